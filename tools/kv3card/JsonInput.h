#pragma once

// Strict reading of the JSON that `kv3card build` turns into card files.
// Every refusal raises the general exception class with the place in the
// document ("zones[0].rows[2].start.time") and the reason, so the user can
// find the faulty value at once.

#include "platform/Exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <initializer_list>

namespace Kv3Card {

// The JSON document in a file; a file that cannot be read or is not JSON
// raises with the reason.
QJsonValue ReadJsonFile(const QString& fileName);

QString MemberPath(const QString& path, const QString& key);
QString ItemPath(const QString& path, int index);

[[noreturn]] void RefuseValue(const QString& path, const QString& reason);

QJsonObject RequireObject(const QJsonValue& value, const QString& path);
// An array; with size >= 0 it must have exactly that many elements.
QJsonArray RequireArray(const QJsonValue& value, const QString& path, int size = -1);
int RequireInt(const QJsonValue& value, const QString& path, int min, int max);
bool RequireBool(const QJsonValue& value, const QString& path);
QString RequireString(const QJsonValue& value, const QString& path);

// A misspelt member would otherwise be dropped without a word.
void RefuseUnknownMembers(const QJsonObject& object, const QString& path,
                          std::initializer_list<const char*> known);

} // namespace Kv3Card
