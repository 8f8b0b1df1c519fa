#include "MusicName.h"

#include "Cp866.h"

namespace Kv3Binary {

QString MusicNameFault(const QString& name)
{
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return QStringLiteral("Имя музыки содержит управляющий символ");
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("Имя музыки содержит разделитель пути");
    }
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("Имя музыки не может быть «.» или «..»");
    return QString();
}

QString StoredMusicNameFault(const QString& name)
{
    const QString fault = MusicNameFault(name);
    if (!fault.isEmpty() || IsCp866Representable(name))
        return fault;
    return QStringLiteral("Имя музыки не представимо в кодовой странице 866");
}

QString VisibleName(const QString& name)
{
    QString visible;
    for (const QChar c : name)
        visible += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return visible;
}

} // namespace Kv3Binary
