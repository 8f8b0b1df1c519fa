#pragma once

// Code page 866 (DOS Cyrillic), through which every text of the
// controller's files passes, byte for byte as the system's IBM866 converter
// has always written it.

#include <QByteArray>
#include <QString>

namespace Kv3Binary {

QString DecodeCp866(const QByteArray& bytes);
QByteArray EncodeCp866(const QString& text);
// True when every character of text has a code page 866 byte.
bool IsCp866Representable(const QString& text);

} // namespace Kv3Binary
