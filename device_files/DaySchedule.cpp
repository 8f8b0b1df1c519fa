/*
 * Finds where each of the four zones keeps its event records and its row table inside a day image,
 * and checks and normalises that image before it is written. A zone's event area is a 4-byte
 * header (the event count, then a word set to 0xFFFF) followed by 274-byte records. Row tables
 * follow all the event areas. Each is a 4-byte header (the row count, then a word set to 0) and
 * two-byte entries holding a row's start and end event indices. Rows and events must name each
 * other both ways, through the row entries and each record's back-reference.
 */
#include "DaySchedule.h"

#include "MusicName.h"

namespace Kv3Binary {
namespace {

// The first event area starts 8 bytes into the image; nothing here reads or writes the bytes
// before it.
constexpr std::int32_t EventsBase = 8;
constexpr std::int32_t RowsBase = EventsBase + ZoneCount * ZoneEventAreaSize;  // 109624
// Validation refuses a full zone: the controller never uses the last slot.
constexpr std::int32_t MaxValidEvents = MaxZoneEvents - 1;

// Throws, so validation stops at the first fault it finds.
[[noreturn]] void Fail(const QString& message)
{
    throw EKv3FormatError(message);
}

// The word is read unsigned and reinterpreted as signed, so 0xFFFF comes back as -1 and fails the
// row < 0 check below.
std::int16_t BackReference(const TBytes& image, std::int32_t zone, std::int32_t event)
{
    return static_cast<std::int16_t>(GetU16(image, EventRecordOffset(zone, event) + EventBackRefPos));
}

} // namespace

std::int32_t ZoneEventsOffset(std::int32_t zone)
{
    // Zone 1: 8 + 27404 = 27412.
    return EventsBase + ZoneEventAreaSize * zone;
}

std::int32_t ZoneRowsOffset(std::int32_t zone)
{
    // Zone 1: 109624 + 104 = 109728.
    return RowsBase + ZoneRowTableSize * zone;
}

std::int32_t EventRecordOffset(std::int32_t zone, std::int32_t event)
{
    // Skips the zone's 4-byte header; zone 0, event 2 is at 8 + 4 + 548 = 560.
    return ZoneEventsOffset(zone) + 4 + EventRecordSize * event;
}

// Checks that events and rows of every zone point at each other consistently
// and that every time is valid BCD, then normalises the header words and the
// unused row entries. Zones are handled in turn, so a failure in a later zone
// leaves the earlier ones already normalised.
void ValidateDayImage(TBytes& image)
{
    for (std::int32_t z = 0; z < ZoneCount; ++z) {
        const std::int32_t zoneNumber = z + 1;
        const std::int32_t e = ZoneEventsOffset(z);
        const std::int32_t r = ZoneRowsOffset(z);
        const std::int32_t n = GetU16(image, e);
        const std::int32_t m = GetU16(image, r);
        // At most 99 events and 50 rows, and a zone with events but no rows, or rows but no
        // events, is refused.
        if (n > MaxValidEvents || m > MaxZoneRows || (n == 0) != (m == 0))
            Fail(QStringLiteral("Неверное количество уроков или событий в зоне %1").arg(zoneNumber));

        for (std::int32_t j = 0; j < m; ++j) {
            const std::int32_t start = GetU8(image, r + 4 + 2 * j);
            const std::int32_t end = GetU8(image, r + 5 + 2 * j);
            // An end byte of 255 marks a single event with no end.
            if (start >= n || (end != NoEndEvent && end >= n))
                Fail(QStringLiteral("Неверная ссылка на событие: зона %1, строка %2").arg(zoneNumber).arg(j + 1));
            // A row's start event must point back at that same row.
            if (BackReference(image, z, start) != j)
                Fail(QStringLiteral("Неверная связь начала урока со строкой расписания"));
            if (end != NoEndEvent && BackReference(image, z, end) != j)
                Fail(QStringLiteral("Неверная связь конца урока со строкой расписания"));
        }

        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t rec = EventRecordOffset(z, k);
            // Bytes 0, 1 and 2 of a record are hour, minute and second in BCD.
            if (!IsValidBcd(GetU8(image, rec), 23) || !IsValidBcd(GetU8(image, rec + 1), 59)
                || !IsValidBcd(GetU8(image, rec + 2), 59))
                Fail(QStringLiteral("Неверное время: зона %1, событие %2").arg(zoneNumber).arg(k + 1));
            const std::int32_t row = BackReference(image, z, k);
            if (row < 0 || row >= m)
                Fail(QStringLiteral("Событие не связано со строкой расписания"));
            // Each event must be either the start or the end of the row it names.
            if (GetU8(image, r + 4 + 2 * row) != k && GetU8(image, r + 5 + 2 * row) != k)
                Fail(QStringLiteral("Неверная обратная ссылка события"));
            // The music field may not hold a control character, a path separator, or the name "."
            // or "..".
            const QString fault = MusicNameFault(GetFixedText(image, rec + EventMusicPos, EventMusicWidth));
            if (!fault.isEmpty())
                Fail(QStringLiteral("%1: зона %2, событие %3").arg(fault).arg(zoneNumber).arg(k + 1));
        }

        // Runs only once the zone has passed every check.
        PutU16(image, e + 2, 0xFFFF);
        PutU16(image, r + 2, 0);
        FillBytes(image, r + 4 + 2 * m, (MaxZoneRows - m) * 2, 0);
    }
}

} // namespace Kv3Binary
