#include "Cp866.h"

#include <QStringConverter>

namespace Kv3Binary {
namespace {

// The controller only knows DOS Cyrillic. One converter pair serves the whole
// program; it is created on first use and lives until the program ends. The
// code page is single-byte, so the converters carry no state between calls.
QStringDecoder& Decoder()
{
    static QStringDecoder decoder("IBM866", QStringConverter::Flag::Stateless);
    return decoder;
}

QStringEncoder& Encoder()
{
    static QStringEncoder encoder("IBM866", QStringConverter::Flag::Stateless);
    return encoder;
}

} // namespace

QString DecodeCp866(const QByteArray& bytes)
{
    return Decoder().decode(bytes);
}

QByteArray EncodeCp866(const QString& text)
{
    return Encoder().encode(text);
}

bool IsCp866Representable(const QString& text)
{
    // The encoder silently substitutes what it cannot map, so the honest test
    // is whether the text survives the round trip.
    return DecodeCp866(EncodeCp866(text)) == text;
}

} // namespace Kv3Binary
