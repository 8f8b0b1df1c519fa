/*
 * Decides which music names the card's files can hold, and turns any name into one that can be
 * stored. The checks are layered. MusicNameFault refuses control characters, separators and "." or
 * "..". StoredMusicNameFault adds code page 866 and blank ends. MusicNameProblem adds the 255-byte
 * limit, and MusicFileNameFault adds FAT's forbidden characters. StorableMusicName maps a name
 * character by character, then numbers copies until the taken callback reports a free name. An
 * empty string means no fault.
 */
#include "MusicName.h"

#include "Cp866.h"
#include "ValueText.h"

namespace Kv3Binary {
namespace {

// Characters a FAT card refuses in a file name, besides the path separators.
const QString FatForbidden = QStringLiteral("\"*:<>?|");

// One character as the card can store it in a file name.
QString StorableChar(QChar c)
{
    // These substitutions run before the forbidden-character test, so a straight double quote
    // becomes "'" rather than "_".
    switch (c.unicode()) {
    case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:  // dashes, minus
        return QStringLiteral("-");
    case '"': case 0x00AB: case 0x00BB: case 0x201C: case 0x201D: case 0x201E:  // quotes
    case 0x2018: case 0x2019: case 0x02BC:  // apostrophes
        return QStringLiteral("'");
    case 0x2026:  // ellipsis
        return QStringLiteral("...");
    default:
        break;
    }
    const QString text(c);
    // Control characters, path separators and FAT-forbidden characters all become "_".
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\')
        || FatForbidden.contains(c))
        return QStringLiteral("_");
    // Whatever code page 866 can encode is kept as it is.
    if (IsCp866Representable(text))
        return text;
    // An accented letter decomposes into its base letter and the accents.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    // For example, "ō" decomposes to "o" plus a macron, and the "o" is kept. A decomposition whose
    // first part is not a representable letter gives "_".
    if (decomposed.size() > 1 && decomposed.front().isLetter() && IsCp866Representable(decomposed.left(1)))
        return decomposed.left(1);
    return QStringLiteral("_");
}

QString StorableText(const QString& text)
{
    QString storable;
    // Iterates over UTF-16 units: a surrogate pair yields "_" for its high half, and its low half
    // is skipped.
    for (const QChar c : text) {
        // A character beyond the 16-bit plane (an emoji) is one "_".
        if (c.isLowSurrogate())
            continue;
        storable += c.isHighSurrogate() ? QStringLiteral("_") : StorableChar(c);
    }
    return storable;
}

} // namespace

QString MusicNameFault(const QString& name)
{
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("Имя музыки содержит управляющий символ");
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("Имя музыки содержит разделитель пути");
    }
    // Only these exact names are refused; "..." or ".mp3" pass.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("Имя музыки не может быть «.» или «..»");
    return QString();
}

QString StoredMusicNameFault(const QString& name)
{
    const QString fault = MusicNameFault(name);
    if (!fault.isEmpty())
        return fault;
    // Tested after MusicNameFault, so a control character is reported as such rather than as
    // unencodable.
    if (!IsCp866Representable(name))
        return QStringLiteral("Имя музыки не представимо в кодовой странице 866");
    // For example, "song.mp3 " is refused.
    if (TrimText(name) != name)
        return QStringLiteral("Имя музыки начинается или кончается пробелом");
    return QString();
}

QString MusicNameProblem(const QString& name)
{
    const QString fault = StoredMusicNameFault(name);
    if (!fault.isEmpty())
        return fault;
    // The limit is measured in encoded bytes.
    if (EncodeCp866(name).size() > MaxMusicNameBytes)
        return QStringLiteral("Имя музыки длиннее %1 байт").arg(MaxMusicNameBytes);
    return QString();
}

QString MusicFileNameFault(const QString& name)
{
    const QString fault = StoredMusicNameFault(name);
    if (!fault.isEmpty())
        return fault;
    // Runs only after the stored-name checks have passed.
    for (const QChar c : name)
        if (FatForbidden.contains(c))
            return QStringLiteral("Имя файла содержит символ, недопустимый на карте: %1").arg(c);
    return QString();
}

QString StorableMusicName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    // The last dot splits off the extension: "a.b.mp3" gives base "a.b" and extension ".mp3". A
    // name with no dot is all base.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = TrimText(StorableText(dot < 0 ? name : name.left(dot)));
    const QString extension = dot < 0 ? QString() : TrimText(StorableText(name.mid(dot)));
    // ".mp3" has an empty base and becomes "_.mp3".
    if (base.isEmpty() || base == QLatin1String("."))
        base = QStringLiteral("_");
    QString candidate = base + extension;
    // If "song.mp3" is taken, "song (2).mp3" is tried, then "song (3).mp3", until taken returns
    // false.
    for (int copy = 2; taken(candidate); ++copy)
        candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(copy).arg(extension);
    return candidate;
}

QString VisibleName(const QString& name)
{
    QString visible;
    // For example, TAB is shown as \x09.
    for (const QChar c : name)
        visible += c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return visible;
}

} // namespace Kv3Binary
