#include "MusicList.h"

#include "Cp866.h"
#include "MusicName.h"
#include "ValueText.h"

#include <QFileInfo>
#include <algorithm>

namespace Kv3Binary {
namespace {

// The media number before the TAB: a valid integer, or else the value of
// its leading digits (so "2x" is 2), 0 when there are none.
std::int32_t LeadingMediaType(const QString& text)
{
    std::int32_t value = 0;
    if (TryStrToInt(text, value))
        return Clamp(value, 0, 255);
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i].unicode() - '0'), 1000);
    return negative ? 0 : Clamp(static_cast<std::int32_t>(magnitude), 0, 255);
}

} // namespace

TMusicEntries ReadMusicListFile(const QString& fileName)
{
    // A link to nowhere or a loop of links is a list that cannot be read,
    // not a missing one.
    if (!QFileInfo::exists(fileName) && !QFileInfo(fileName).isSymLink())
        return {};
    return ParseMusicList(ReadFileBytes(fileName, MusicListLargestSize));
}

TMusicEntries ParseMusicList(TBytes bytes)
{
    TMusicEntries entries;
    // A zero byte ends the text.
    bytes.erase(std::find(bytes.begin(), bytes.end(), std::uint8_t(0)), bytes.end());
    const QString text = DecodeCp866(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<qsizetype>(bytes.size())));
    // Lines end in CR LF, a lone CR or a lone LF.
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                  .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                  .split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        if (TrimText(rawLine).isEmpty())
            continue;
        // The TAB is looked for before the end of the line is trimmed (TAB
        // counts as a blank): "1<TAB>" is media 1 with no name, which the
        // writer then leaves out, not a file named "1".
        qsizetype first = 0;
        while (rawLine[first].unicode() <= 32)
            ++first;
        const QString line = rawLine.mid(first);
        TMusicEntry entry;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab >= 0) {
            entry.MediaType = LeadingMediaType(line.left(tab));
            entry.FileName = TrimText(line.mid(tab + 1));
        } else {
            entry.FileName = TrimText(line);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void ApplyMusicListWriteRules(TMusicEntries& entries)
{
    for (TMusicEntry& entry : entries)
        if (entry.MediaType != Media::SdCard && entry.MediaType != Media::Flash && entry.MediaType != Media::Stop)
            entry.MediaType = Media::None;
}

TBytes BuildMusicListFile(const TMusicEntries& entries)
{
    QString text;
    for (const TMusicEntry& entry : entries) {
        // A blank at either end is refused below, never trimmed away: the
        // list would then name another file than the one on the card.
        const QString& name = entry.FileName;
        if (TrimText(name).isEmpty())
            continue;
        // A CR LF inside a name would write a second entry of the writer's
        // choosing, a NUL would end the list.
        const QString fault = StoredMusicNameFault(name);
        if (!fault.isEmpty())
            throw EKv3FormatError(fault + QStringLiteral(": ") + VisibleName(name));
        text += QString::number(Clamp(entry.MediaType, 0, 255)) + QLatin1Char('\t') + name + QStringLiteral("\r\n");
    }
    const QByteArray encoded = EncodeCp866(text);
    return TBytes(encoded.begin(), encoded.end());
}

TReplaceOutcome WriteMusicListFile(const QString& fileName, const TMusicEntries& entries)
{
    return WriteFileBytes(fileName, BuildMusicListFile(entries));
}

} // namespace Kv3Binary
