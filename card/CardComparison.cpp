#include "CardComparison.h"

#include "device_files/DayFile.h"
#include "device_files/DaySchedule.h"
#include "device_files/SettingsFields.h"
#include "device_files/SettingsFile.h"
#include "device_files/ValueText.h"
#include "platform/FileNames.h"

#include <QHash>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

using namespace Kv3Binary;

namespace {

using EKind = TCardDifferenceKind;

const QString Arrow = QStringLiteral(" → ");
const QString SettingsFileName = QStringLiteral("STNG.BIN");
const QString MusicListName = QStringLiteral("MUSIC.TXT");
const QString MusicFolderName = QStringLiteral("KV_MUSIC");

class TDifferences
{
public:
    void Add(EKind kind, const QString& where, const QString& what) { FList.push_back({kind, where, what}); }
    std::vector<TCardDifference> Take() { return std::move(FList); }

private:
    std::vector<TCardDifference> FList;
};

// A file on one card only; the other shows it as the editor would.
template <class T>
void CompareFilePresence(TDifferences& out, const QString& name, const std::optional<T>& a, const std::optional<T>& b)
{
    if (a.has_value() != b.has_value())
        out.Add(EKind::File, name, b ? QStringLiteral("файл добавлен") : QStringLiteral("файл удалён"));
}

// Rows

// The time as the grid shows it, with the seconds a card may hold besides.
QString JobTime(const TScheduleJob& job)
{
    const QString time = TimeToText(job);
    return job.Second == 0 ? time : time + QStringLiteral(":%1").arg(job.Second, 2, 10, QLatin1Char('0'));
}

QString RowTime(const TScheduleItem& item)
{
    return item.IsLesson ? JobTime(item.StartJob) + QStringLiteral("–") + JobTime(item.EndJob)
                         : JobTime(item.StartJob);
}

QString RowKind(const TScheduleItem& item)
{
    return item.IsLesson ? QStringLiteral("урок") : QStringLiteral("событие");
}

// The music cell's text, with the medium where it is not the SD card.
QString JobMusic(const TScheduleJob& job)
{
    const QString music = MusicDisplayText(job);
    if (music.isEmpty())
        return QStringLiteral("нет");
    if (job.MediaType == Media::SdCard || job.MediaType == Media::Stop)
        return music;
    return music + QStringLiteral(" (") + MediaTypeToText(job.MediaType) + QLatin1Char(')');
}

// "1 вкл, 3 импульс:5", the relays that act; "нет" when none does.
QString JobRelays(const TScheduleJob& job)
{
    QStringList relays;
    for (int relay = 0; relay < RelaysPerJob; ++relay)
        if (job.Relays[relay] != TRelaySetting{})
            relays << QString::number(relay + 1) + QLatin1Char(' ') + RelayToText(job.Relays[relay]);
    return relays.isEmpty() ? QStringLiteral("нет") : relays.join(QStringLiteral(", "));
}

bool HasMusic(const TScheduleJob& job)
{
    return !MusicDisplayText(job).isEmpty();
}

bool HasRelays(const TScheduleJob& job)
{
    return job.Relays != decltype(job.Relays){};
}

QString RowText(const TScheduleItem& item)
{
    QString text = RowKind(item) + QLatin1Char(' ') + RowTime(item);
    const bool lesson = item.IsLesson;
    if (HasMusic(item.StartJob) || (lesson && HasMusic(item.EndJob)))
        text += QStringLiteral(", музыка ") + JobMusic(item.StartJob)
                + (lesson ? QStringLiteral(" / ") + JobMusic(item.EndJob) : QString());
    if (HasRelays(item.StartJob) || (lesson && HasRelays(item.EndJob)))
        text += QStringLiteral(", реле ") + JobRelays(item.StartJob)
                + (lesson ? QStringLiteral(" / ") + JobRelays(item.EndJob) : QString());
    return text;
}

QString RowChange(const TScheduleItem& a, const TScheduleItem& b)
{
    QStringList parts;
    const auto change = [&parts](const QString& what, const QString& before, const QString& after) {
        if (before != after)
            parts << what + QLatin1Char(' ') + before + Arrow + after;
    };
    if (a.IsLesson != b.IsLesson)
        parts << RowKind(a) + Arrow + RowKind(b);
    change(QStringLiteral("время"), RowTime(a), RowTime(b));
    const bool lessons = a.IsLesson && b.IsLesson;
    change(lessons ? QStringLiteral("музыка начала") : QStringLiteral("музыка"), JobMusic(a.StartJob),
           JobMusic(b.StartJob));
    if (lessons)
        change(QStringLiteral("музыка конца"), JobMusic(a.EndJob), JobMusic(b.EndJob));
    change(lessons ? QStringLiteral("реле начала") : QStringLiteral("реле"), JobRelays(a.StartJob),
           JobRelays(b.StartJob));
    if (lessons)
        change(QStringLiteral("реле конца"), JobRelays(a.EndJob), JobRelays(b.EndJob));
    return parts.join(QStringLiteral("; "));
}

// The same kind of row with the same music at its start and, for a lesson,
// at its end: a row the user most likely changed the time or relays of.
bool SameKindAndMusic(const TScheduleItem& a, const TScheduleItem& b)
{
    return a.IsLesson == b.IsLesson && JobMusic(a.StartJob) == JobMusic(b.StartJob)
           && (!a.IsLesson || JobMusic(a.EndJob) == JobMusic(b.EndJob));
}

bool SharesTime(const TScheduleItem& a, const TScheduleItem& b)
{
    return JobTime(a.StartJob) == JobTime(b.StartJob)
           || (a.IsLesson && b.IsLesson && JobTime(a.EndJob) == JobTime(b.EndJob));
}

// Two rows that may be one row changed, when no row of the same kind and
// music is left for either: the same start, or the same kind with the same
// end or the same start music.
bool SameRowChanged(const TScheduleItem& a, const TScheduleItem& b)
{
    if (JobTime(a.StartJob) == JobTime(b.StartJob))
        return true;
    if (a.IsLesson != b.IsLesson)
        return false;
    return (a.IsLesson && JobTime(a.EndJob) == JobTime(b.EndJob))
           || (HasMusic(a.StartJob) && JobMusic(a.StartJob) == JobMusic(b.StartJob));
}

int StartMinute(const TScheduleItem& item)
{
    return JobMinuteOfDay(item.StartJob);
}

// Rows equal on both cards anchor the comparison (their longest common
// sequence); the others were removed, added or changed. A changed row keeps
// its kind and music far more often than its time (a lesson moved earlier
// sorts before rows it followed, on the other side of an anchor), so the
// rows left over are paired across the whole zone: first those of the same
// kind and music that share a start or an end, then those of the same kind
// and music nearest in time, then those SameRowChanged finds, and last the
// only removed and only added row between two anchors. Rows are numbered
// as the schedule grid numbers them: by the second card for an added or
// changed row, by the first for a removed one; the lines follow the rows'
// numbers.
void CompareZone(TDifferences& out, const QString& zoneWhere, const TScheduleItems& a, const TScheduleItems& b)
{
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // common[i][j]: the length of the longest common sequence of a[i..] and b[j..].
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);

    // The rows between two anchors, of each card.
    struct TGap
    {
        std::vector<std::size_t> Removed;
        std::vector<std::size_t> Added;
    };
    std::vector<TGap> gaps(1);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            if (!gaps.back().Removed.empty() || !gaps.back().Added.empty())
                gaps.emplace_back();
            ++i;
            ++j;
        } else if (j == m || (i < n && common[i + 1][j] >= common[i][j + 1])) {
            gaps.back().Removed.push_back(i++);
        } else {
            gaps.back().Added.push_back(j++);
        }
    }

    constexpr std::size_t None = SIZE_MAX;
    // pairedWith[j]: the row of a that b[j] was changed from.
    std::vector<std::size_t> pairedWith(m, None);
    std::vector<bool> removedPaired(n, false);
    std::vector<std::size_t> removed;
    std::vector<std::size_t> added;
    for (const TGap& gap : gaps) {
        removed.insert(removed.end(), gap.Removed.begin(), gap.Removed.end());
        added.insert(added.end(), gap.Added.begin(), gap.Added.end());
    }
    const auto link = [&](std::size_t r, std::size_t k) {
        pairedWith[k] = r;
        removedPaired[r] = true;
    };
    // Each removed row in turn takes the unpaired added row that fits and
    // starts nearest to it.
    const auto pairWhere = [&](const auto& fits) {
        for (std::size_t r : removed) {
            if (removedPaired[r])
                continue;
            std::size_t best = None;
            for (std::size_t k : added)
                if (pairedWith[k] == None && fits(a[r], b[k])
                    && (best == None
                        || std::abs(StartMinute(b[k]) - StartMinute(a[r]))
                               < std::abs(StartMinute(b[best]) - StartMinute(a[r]))))
                    best = k;
            if (best != None)
                link(r, best);
        }
    };
    pairWhere([](const TScheduleItem& x, const TScheduleItem& y) { return SameKindAndMusic(x, y) && SharesTime(x, y); });
    pairWhere(SameKindAndMusic);
    pairWhere(SameRowChanged);
    for (const TGap& gap : gaps)
        if (gap.Removed.size() == 1 && gap.Added.size() == 1 && !removedPaired[gap.Removed[0]]
            && pairedWith[gap.Added[0]] == None)
            link(gap.Removed[0], gap.Added[0]);

    const auto rowWhere = [&zoneWhere](std::size_t index) {
        return zoneWhere + QStringLiteral(", строка %1").arg(index + 1);
    };
    // Each line with its row number; at one number an added or changed row
    // comes before a removed one.
    std::vector<std::pair<std::pair<std::size_t, int>, TCardDifference>> lines;
    for (std::size_t k : added)
        lines.push_back({{k, 0},
                         {EKind::Row, rowWhere(k),
                          pairedWith[k] != None ? RowChange(a[pairedWith[k]], b[k])
                                                : QStringLiteral("добавлена: ") + RowText(b[k])}});
    for (std::size_t r : removed)
        if (!removedPaired[r])
            lines.push_back({{r, 1}, {EKind::Row, rowWhere(r), QStringLiteral("удалена: ") + RowText(a[r])}});
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& line : lines)
        out.Add(line.second.Kind, line.second.Where, line.second.What);
}

void CompareDay(TDifferences& out, int day, const std::optional<TBytes>& a, const std::optional<TBytes>& b)
{
    CompareFilePresence(out, QStringLiteral("DAY%1.BIN").arg(day), a, b);
    const TBytes empty = NewDayImage();
    for (int zone = 0; zone < ZoneCount; ++zone)
        CompareZone(out, CardLayout::DayCaption(day) + QStringLiteral(", зона %1").arg(zone + 1),
                    DecodeZone(a.value_or(empty), zone), DecodeZone(b.value_or(empty), zone));
}

// Settings

QString FlagText(bool on)
{
    return on ? QStringLiteral("вкл") : QStringLiteral("выкл");
}

QString FieldText(const TBytes& image, const TSettingsField& field)
{
    using K = TSettingsFieldKind;
    QStringList parts;
    switch (field.Kind) {
    case K::Stamp:
        break;
    case K::Range:
        return QString::number(ReadRangeField(image, *field.Range));
    case K::Flag:
    case K::ExternalRelays:
    case K::ExternalRelaysCopy:
        return FlagText(ReadFlag(image, field.Offset));
    case K::Ip:
        return IpToText(ReadIp(image, field.Offset));
    case K::MzOrderTable:
        // A queue length per row, a zone index per position.
        for (int row = 0; row < MzZones; ++row) {
            QString positions;
            for (int position = 0; position < MzZones; ++position)
                positions += QString::number(ReadMzOrder(image, row, position)) + QLatin1Char(' ');
            parts << positions.trimmed();
        }
        return parts.join(QStringLiteral(" | "));
    case K::MzRelayBySchedule:
        for (int relay = 0; relay < MzRelays; ++relay)
            parts << (ReadMzRelayBySchedule(image, relay) ? QStringLiteral("по расписанию") : QStringLiteral("по зонам"));
        return parts.join(QStringLiteral(", "));
    case K::MzRelayZoneMap:
        // A relay's zones as four digits, zone 1 first.
        for (int relay = 0; relay < MzRelays; ++relay) {
            QString zones;
            for (int zone = 0; zone < MzZones; ++zone)
                zones += ReadMzRelayZone(image, relay, zone) ? QLatin1Char('1') : QLatin1Char('0');
            parts << zones;
        }
        return parts.join(QLatin1Char(' '));
    }
    return QString();
}

bool SameBytes(const TBytes& a, const TBytes& b, std::int32_t offset, std::int32_t width)
{
    return std::equal(a.begin() + offset, a.begin() + offset + width, b.begin() + offset);
}

void CompareSettings(TDifferences& out, const TCardContent& a, const TCardContent& b)
{
    CompareFilePresence(out, SettingsFileName, a.Settings, b.Settings);
    if (a.Settings && b.Settings && a.SettingsLegacy != b.SettingsLegacy) {
        const auto layout = [](bool legacy) {
            return FirmwareCaption(legacy ? TKv3FirmwareFormat::ffFebruary2026 : TKv3FirmwareFormat::ffSeptember2026);
        };
        out.Add(EKind::Setting, SettingsFileName,
                QStringLiteral("формат ") + layout(a.SettingsLegacy) + Arrow + layout(b.SettingsLegacy));
    }
    const TBytes defaults = NewSettingsImage();
    const TBytes& first = a.Settings ? *a.Settings : defaults;
    const TBytes& second = b.Settings ? *b.Settings : defaults;
    // A file in the FW12.02.2026 layout holds no internet, RS-485 and NTP
    // settings: beside it, those of the other file have nothing to differ from.
    const bool legacy = (a.Settings && a.SettingsLegacy) || (b.Settings && b.SettingsLegacy);
    for (const TSettingsField* field : SettingsFields()) {
        // Every save renews the stamp: it tells when, not what.
        if (field->Kind == TSettingsFieldKind::Stamp || (legacy && !LegacyLayoutHolds(*field))
            || SameBytes(first, second, field->Offset, SettingsFieldWidth(*field)))
            continue;
        const QString before = FieldText(first, *field);
        const QString after = FieldText(second, *field);
        // Two stored values the editor shows alike (beyond a range, or two
        // ways of saying "on") still differ on the card: their bytes say how.
        const auto bytes = [&field](const TBytes& image) {
            const auto start = reinterpret_cast<const char*>(image.data()) + field->Offset;
            return QString::fromLatin1(QByteArray(start, SettingsFieldWidth(*field)).toHex(' '));
        };
        out.Add(EKind::Setting, SettingsFileName,
                QLatin1String(field->Name) + QStringLiteral(": ")
                    + (before != after ? before + Arrow + after
                                       : QStringLiteral("в файле ") + bytes(first) + Arrow + bytes(second)
                                             + QStringLiteral(" (показывается как ") + after + QLatin1Char(')')));
    }
    const std::vector<bool> named = NamedSettingsBytes();
    int unnamed = 0;
    const std::int32_t compared = legacy ? SettingsLegacySize - 4 : SettingsBlockSize;
    for (std::int32_t pos = 0; pos < compared; ++pos)
        unnamed += !named[pos] && first[pos] != second[pos];
    if (unnamed > 0)
        out.Add(EKind::Setting, SettingsFileName, QStringLiteral("байтов вне названных полей различается: %1").arg(unnamed));
}

// Music

QString EntryText(const TMusicEntry& entry)
{
    return entry.FileName + QStringLiteral(" (") + MediaTypeToText(entry.MediaType) + QLatin1Char(')');
}

// The entries by their names as the card tells them apart (a name spelt in
// another case of A-Z is the same file), the first of each name only.
std::map<QString, TMusicEntry> EntriesByName(const TMusicEntries& entries, QStringList& order)
{
    std::map<QString, TMusicEntry> byName;
    for (const TMusicEntry& entry : entries)
        if (byName.emplace(FileNameKey(entry.FileName), entry).second)
            order << FileNameKey(entry.FileName);
    return byName;
}

void CompareMusicList(TDifferences& out, const TCardContent& a, const TCardContent& b)
{
    CompareFilePresence(out, MusicListName, a.MusicList, b.MusicList);
    QStringList orderA;
    QStringList orderB;
    const std::map<QString, TMusicEntry> first = EntriesByName(a.MusicList.value_or(TMusicEntries{}), orderA);
    const std::map<QString, TMusicEntry> second = EntriesByName(b.MusicList.value_or(TMusicEntries{}), orderB);
    for (const QString& key : orderA) {
        const auto other = second.find(key);
        const TMusicEntry& entry = first.at(key);
        if (other == second.end())
            out.Add(EKind::MusicEntry, MusicListName, QStringLiteral("удалена запись ") + EntryText(entry));
        else if (other->second.MediaType != entry.MediaType)
            out.Add(EKind::MusicEntry, MusicListName,
                    QStringLiteral("запись ") + EntryText(entry) + Arrow + EntryText(other->second));
    }
    for (const QString& key : orderB)
        if (!first.count(key))
            out.Add(EKind::MusicEntry, MusicListName, QStringLiteral("добавлена запись ") + EntryText(second.at(key)));
}

void CompareMusicFiles(TDifferences& out, const QStringList& a, const QStringList& b)
{
    QHash<QString, QString> first;
    for (const QString& name : a)
        first.insert(FileNameKey(name), name);
    QHash<QString, QString> second;
    for (const QString& name : b)
        second.insert(FileNameKey(name), name);
    QStringList removed;
    for (const QString& name : a)
        if (!second.contains(FileNameKey(name)))
            removed << name;
    QStringList added;
    for (const QString& name : b)
        if (!first.contains(FileNameKey(name)))
            added << name;
    SortFileNames(removed);
    SortFileNames(added);
    for (const QString& name : removed)
        out.Add(EKind::MusicFile, MusicFolderName, QStringLiteral("удалён файл ") + name);
    for (const QString& name : added)
        out.Add(EKind::MusicFile, MusicFolderName, QStringLiteral("добавлен файл ") + name);
}

} // namespace

QStringList TCardComparison::Lines() const
{
    QStringList lines;
    for (const TCardDifference& difference : Differences)
        lines << difference.Line();
    return lines;
}

QString TCardComparison::Summary() const
{
    if (Equal())
        return QStringLiteral("нет различий");
    std::map<EKind, int> counts;
    for (const TCardDifference& difference : Differences)
        ++counts[difference.Kind];
    const std::pair<EKind, const char*> captions[] = {
        {EKind::File, "файлов карты"},           {EKind::Row, "строк"},
        {EKind::Setting, "настроек"},      {EKind::MusicEntry, "записей списка музыки"},
        {EKind::MusicFile, "файлов музыки"},
    };
    QStringList parts;
    for (const auto& [kind, caption] : captions)
        if (counts[kind] > 0)
            parts << QString::fromUtf8(caption) + QStringLiteral(": %1").arg(counts[kind]);
    return parts.join(QStringLiteral(", "));
}

TCardComparison CompareCards(const TCardContent& a, const TCardContent& b)
{
    TDifferences out;
    for (int day = 0; day < CardLayout::DayCount; ++day)
        CompareDay(out, day, a.Days[day], b.Days[day]);
    CompareSettings(out, a, b);
    CompareMusicList(out, a, b);
    if (a.MusicFiles && b.MusicFiles)
        CompareMusicFiles(out, *a.MusicFiles, *b.MusicFiles);
    return {out.Take(), a.MusicFiles.has_value() != b.MusicFiles.has_value()};
}
