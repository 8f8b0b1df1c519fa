/*
 * Converts one zone of a day image to schedule rows and back. Decoding reads each row's start
 * event and, for a lesson, its end event into a TScheduleItem. Encoding sorts the rows by start
 * time and expands each into one or two job entries. It then sorts those entries by time and
 * creation order and writes the event records, back-references, row table and headers. It restamps
 * the image last. Both sorts go through ExchangeSort so the order matches the controller's. Within
 * a record: BCD time at bytes 0 to 2, relay words from 4, back-reference at 14, music at 16, media
 * at 272.
 */
#include "ScheduleZone.h"

#include "DayFile.h"
#include "DaySchedule.h"
#include "MusicName.h"

#include <algorithm>
#include <utility>

namespace Kv3Binary {
namespace {

// Five 16-bit relay words occupy bytes 4 to 13, ending just before the back-reference at 14.
constexpr std::int32_t RelayPos = 4;
// Follows the 256-byte music field that starts at 16; 16 + 256 = 272.
constexpr std::int32_t MediaPos = 272;

// The exchange sort the controller's rows have always been written in. It is
// not stable; the row order in the file is exactly what it produces, so it
// must not be replaced by a library sort.
template <typename T, typename Less>
void ExchangeSort(std::vector<T>& list, Less less)
{
    // Equal keys are never swapped, yet order can still change: start times 9, 9, 8 become 8, 9, 9
    // with the two nines reversed.
    for (std::size_t a = 0; a < list.size(); ++a)
        for (std::size_t c = a + 1; c < list.size(); ++c)
            if (less(list[c], list[a]))
                std::swap(list[a], list[c]);
}

} // namespace

void ClearJob(TScheduleJob& job)
{
    // Resets to 00:00:00, no music, Media::None and every relay action 0.
    job = TScheduleJob{};
}

TScheduleJob DecodeJob(const TBytes& image, std::int32_t zone, std::int32_t event)
{
    const std::int32_t rec = EventRecordOffset(zone, event);
    TScheduleJob job;
    job.Hour = BcdToInt(GetU8(image, rec));
    job.Minute = BcdToInt(GetU8(image, rec + 1));
    job.Second = BcdToInt(GetU8(image, rec + 2));
    job.MediaType = GetU8(image, rec + MediaPos);
    job.Music = GetFixedText(image, rec + EventMusicPos, EventMusicWidth);
    for (int r = 0; r < RelaysPerJob; ++r) {
        const std::uint16_t word = GetU16(image, rec + RelayPos + 2 * r);
        // The action is in bits 13 to 15 and the seconds in the low 12 bits; bit 12 is ignored.
        // For example, 0xC00A decodes to action 6, 10 seconds.
        job.Relays[r].Action = (word >> 13) & 7;
        job.Relays[r].Seconds = word & 0x0FFF;
    }
    return job;
}

void EncodeJob(TBytes& image, std::int32_t zone, std::int32_t event, const TScheduleJob& job)
{
    const std::int32_t rec = EventRecordOffset(zone, event);
    // The whole record is zeroed first, back-reference included, so no earlier content survives;
    // EncodeZone writes the back-reference afterwards.
    FillBytes(image, rec, EventRecordSize, 0);
    PutU8(image, rec, IntToBcd(job.Hour));
    PutU8(image, rec + 1, IntToBcd(job.Minute));
    PutU8(image, rec + 2, IntToBcd(job.Second));
    // A name that fails StoredMusicNameFault throws EKv3FormatError.
    const QString fault = StoredMusicNameFault(job.Music);
    if (!fault.isEmpty())
        throw EKv3FormatError(fault + QStringLiteral(": ") + VisibleName(job.Music));
    PutFixedText(image, rec + EventMusicPos, EventMusicWidth, job.Music);
    PutU8(image, rec + MediaPos, static_cast<std::uint32_t>(Clamp(job.MediaType, 0, 255)));
    for (int r = 0; r < RelaysPerJob; ++r) {
        const TRelaySetting& relay = job.Relays[r];
        // Only an impulse keeps a duration; bit 12 stays clear.
        std::uint32_t word = static_cast<std::uint32_t>(Clamp(relay.Action, 0, 7)) << 13;
        // Other actions store 0 seconds, so their Seconds decode back as 0.
        if (relay.Action == ImpulseAction)
            word |= static_cast<std::uint32_t>(Clamp(relay.Seconds, 0, MaxImpulseSeconds));
        PutU16(image, rec + RelayPos + 2 * r, word);
    }
}

void CheckZoneCounts(const TBytes& image, std::int32_t zone)
{
    // An out-of-range zone is clamped: 7 becomes 3 and -1 becomes 0.
    zone = Clamp(zone, 0, ZoneCount - 1);
    // Allows 100 events, one more than ValidateDayImage accepts.
    if (GetU16(image, ZoneEventsOffset(zone)) > MaxZoneEvents)
        throw EKv3FormatError(QStringLiteral("Schedule zone has too many jobs"));
    if (GetU16(image, ZoneRowsOffset(zone)) > MaxZoneRows)
        throw EKv3FormatError(QStringLiteral("Schedule zone has too many items"));
}

TScheduleItems DecodeZone(const TBytes& bytes, std::int32_t zone)
{
    // Normalises the whole byte array on every call, once for each zone decoded.
    return DecodeNormalizedZone(NormalizeDayImage(bytes), zone);
}

TScheduleItems DecodeNormalizedZone(const TBytes& image, std::int32_t zone)
{
    zone = Clamp(zone, 0, ZoneCount - 1);
    CheckZoneCounts(image, zone);
    const std::int32_t rows = ZoneRowsOffset(zone);
    const std::int32_t n = GetU16(image, ZoneEventsOffset(zone));
    const std::int32_t m = GetU16(image, rows);

    // Times and back-references are not checked: a zone that would fail
    // validation must still be shown so the user can repair it.
    TScheduleItems items;
    for (std::int32_t j = 0; j < m; ++j) {
        const std::int32_t start = GetU8(image, rows + 4 + 2 * j);
        const std::int32_t end = GetU8(image, rows + 5 + 2 * j);
        // A row pointing past the event count is dropped, so fewer items than rows can come back.
        if (start >= n || (end != NoEndEvent && end >= n))
            continue;
        TScheduleItem item;
        item.IsLesson = end != NoEndEvent;
        item.StartJob = DecodeJob(image, zone, start);
        if (item.IsLesson)
            item.EndJob = DecodeJob(image, zone, end);
        items.push_back(std::move(item));
    }
    return items;
}

std::int32_t JobSecondsOfDay(const TScheduleJob& job)
{
    // Clamped, so 25:70:00 still gives 23*3600 + 59*60 = 86340.
    return Clamp(job.Hour, 0, 23) * 3600 + Clamp(job.Minute, 0, 59) * 60 + Clamp(job.Second, 0, 59);
}

std::int32_t JobMinuteOfDay(const TScheduleJob& job)
{
    // For example, 08:30:59 gives 30659 / 60 = 510.
    return JobSecondsOfDay(job) / 60;
}

void SortItemsByStart(TScheduleItems& items)
{
    // Compares start times only; rows with equal starts end in whatever order ExchangeSort leaves
    // them.
    ExchangeSort(items, [](const TScheduleItem& c, const TScheduleItem& a) {
        return JobSecondsOfDay(c.StartJob) < JobSecondsOfDay(a.StartJob);
    });
}

void SortJobEntries(TJobEntries& entries)
{
    ExchangeSort(entries, [](const TJobEntry& c, const TJobEntry& a) {
        const std::int32_t keyC = JobSecondsOfDay(c.Job);
        const std::int32_t keyA = JobSecondsOfDay(a.Job);
        // Order breaks ties, so at equal times earlier rows come first and a lesson's start
        // precedes its end.
        return keyC < keyA || (keyC == keyA && c.Order < a.Order);
    });
}

QString ZoneCapacityFault(const TScheduleItems& items)
{
    if (items.size() > std::size_t(MaxZoneRows))
        return QStringLiteral("Too many schedule items");
    const auto lessons = std::count_if(items.begin(), items.end(), [](const TScheduleItem& item) { return item.IsLesson; });
    // 50 rows with 49 lessons make 99 events, which is accepted; with 50 lessons they make 100,
    // which is refused.
    if (items.size() + std::size_t(lessons) >= std::size_t(MaxZoneEvents))
        return QStringLiteral("Too many jobs in schedule zone");
    return QString();
}

// Rewrites the whole zone from the rows: events in time order (a lesson's
// start before its end at equal times), each pointing back at its row, and
// the row table pointing at the events. Both limits are checked before
// anything is written, so a refused encode leaves the image as it was.
void EncodeZone(TBytes& image, std::int32_t zone, const TScheduleItems& items)
{
    TBytes normalized;
    // An image of the wrong size is normalised into a copy, which replaces image only after the
    // capacity check has passed.
    const bool replace = image.size() != std::size_t(DayImageSize);
    if (replace)
        normalized = NormalizeDayImage(image);
    zone = Clamp(zone, 0, ZoneCount - 1);
    const QString fault = ZoneCapacityFault(items);
    if (!fault.isEmpty())
        throw EKv3FormatError(fault);

    TScheduleItems sorted = items;
    SortItemsByStart(sorted);
    TJobEntries entries;
    std::int32_t order = 0;
    for (std::size_t c = 0; c < sorted.size(); ++c) {
        // ItemIndex is the position after sorting, so the row table is written in start-time
        // order.
        entries.push_back({static_cast<std::int32_t>(c), false, order++, sorted[c].StartJob});
        if (sorted[c].IsLesson)
            entries.push_back({static_cast<std::int32_t>(c), true, order++, sorted[c].EndJob});
    }
    SortJobEntries(entries);

    if (replace)
        image = std::move(normalized);
    std::uint8_t startIndex[MaxZoneRows];
    std::uint8_t endIndex[MaxZoneRows];
    // 255 stays in endIndex for single events; every row's startIndex is overwritten in the loop.
    std::fill(std::begin(startIndex), std::end(startIndex), NoEndEvent);
    std::fill(std::begin(endIndex), std::end(endIndex), NoEndEvent);
    const std::int32_t events = ZoneEventsOffset(zone);
    const std::int32_t rows = ZoneRowsOffset(zone);
    // Clears the whole zone, so records beyond the new count are zeroed too.
    FillBytes(image, events, ZoneEventAreaSize, 0);
    FillBytes(image, rows, ZoneRowTableSize, 0);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        TScheduleJob job = entries[i].Job;
        // Clamping keeps the BCD times within the ranges ValidateDayImage accepts.
        job.Hour = Clamp(job.Hour, 0, 23);
        job.Minute = Clamp(job.Minute, 0, 59);
        job.Second = Clamp(job.Second, 0, 59);
        const auto k = static_cast<std::int32_t>(i);
        EncodeJob(image, zone, k, job);
        PutU16(image, EventRecordOffset(zone, k) + EventBackRefPos, static_cast<std::uint32_t>(entries[i].ItemIndex));
        (entries[i].IsEnd ? endIndex : startIndex)[entries[i].ItemIndex] = static_cast<std::uint8_t>(k);
    }
    for (std::size_t c = 0; c < sorted.size(); ++c) {
        PutU8(image, rows + 4 + 2 * static_cast<std::int32_t>(c), startIndex[c]);
        PutU8(image, rows + 5 + 2 * static_cast<std::int32_t>(c), endIndex[c]);
    }
    // Headers take the same normal form that ValidateDayImage writes.
    PutU16(image, events, static_cast<std::uint32_t>(entries.size()));
    PutU16(image, events + 2, 0xFFFF);
    PutU16(image, rows, static_cast<std::uint32_t>(sorted.size()));
    PutU16(image, rows + 2, 0);
    // Comes last, after every byte of the zone has been written.
    RestampDayImage(image);
}

} // namespace Kv3Binary
