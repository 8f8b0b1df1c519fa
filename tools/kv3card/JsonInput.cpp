// Strict JSON input for the build command.

#include "JsonInput.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace Kv3Card {

// A parse failure reports the byte offset into the raw file that Qt gives. An array document comes
// back as an array and anything else as the object, so callers check the shape with RequireObject
// or RequireArray.
QJsonValue ReadJsonFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("cannot read the file: " + file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw Exception(QString("broken JSON at byte %1: %2").arg(error.offset).arg(error.errorString()));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QString MemberPath(const QString& path, const QString& key)
{
    // Members of the root have no leading dot: ("", "zones") gives "zones", and ("zones[0]",
    // "rows") gives "zones[0].rows".
    return path.isEmpty() ? key : path + '.' + key;
}

QString ItemPath(const QString& path, int index)
{
    // ("zones", 2) gives "zones[2]"; a root array gives "[0]", "[1]" and so on.
    return path + '[' + QString::number(index) + ']';
}

void RefuseValue(const QString& path, const QString& reason)
{
    // The root has an empty path, so a refusal there reads "document: expected an object".
    throw Exception((path.isEmpty() ? QString("document") : path) + ": " + reason);
}

QJsonObject RequireObject(const QJsonValue& value, const QString& path)
{
    if (!value.isObject())
        RefuseValue(path, "expected an object");
    return value.toObject();
}

QJsonArray RequireArray(const QJsonValue& value, const QString& path, int size)
{
    if (!value.isArray())
        RefuseValue(path, "expected an array");
    const QJsonArray array = value.toArray();
    // The default size of -1 accepts an array of any length.
    if (size >= 0 && array.size() != size)
        RefuseValue(path, QString("expected %1 elements, found %2").arg(size).arg(array.size()));
    return array;
}

int RequireInt(const QJsonValue& value, const QString& path, int min, int max)
{
    // JSON numbers all arrive as doubles, so 3.0 passes as 3 and 2.5 fails the floor test. A
    // missing or non-number value fails isDouble.
    const double number = value.toDouble(NAN);
    if (!value.isDouble() || number != std::floor(number))
        RefuseValue(path, "expected an integer");
    // The integer test comes first, so a fraction reports "expected an integer" and not a range.
    // Precision 17 prints large values in full, e.g. 1e20 as "1e+20". The cast below only ever
    // sees values within min..max.
    if (number < min || number > max)
        RefuseValue(path, QString("%1 is out of range %2..%3").arg(number, 0, 'g', 17).arg(min).arg(max));
    return static_cast<int>(number);
}

bool RequireBool(const QJsonValue& value, const QString& path)
{
    if (!value.isBool())
        RefuseValue(path, "expected true or false");
    return value.toBool();
}

QString RequireString(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        RefuseValue(path, "expected a string");
    return value.toString();
}

void RefuseUnknownMembers(const QJsonObject& object, const QString& path,
                          std::initializer_list<const char*> known)
{
    // Every key is compared against each known name, and the first unknown one raises with its
    // full path, e.g. "zones[0].colour: unknown member". Absent members are not reported here; the
    // Require calls refuse them as Undefined values.
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (const char* name : known)
            found = found || it.key() == QLatin1String(name);
        if (!found)
            RefuseValue(MemberPath(path, it.key()), "unknown member");
    }
}

} // namespace Kv3Card
