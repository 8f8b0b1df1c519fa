#pragma once

// One zone of a day image as schedule rows (lessons and single events), and
// back: events ordered by time, each pointing at its row.

#include "BinaryPrimitives.h"
#include "MediaCodes.h"

#include <array>

struct TRelaySetting
{
    std::int32_t Action = 0;   // 0 none, 1 toggle, 2 on, 3 press, 4 off, 6 impulse
    std::int32_t Seconds = 0;  // impulse length, action 6 only
    bool operator==(const TRelaySetting&) const = default;
};

constexpr int RelaysPerJob = 5;
// The only action that keeps a duration, 0 ... MaxImpulseSeconds long (12
// bits of the stored word).
constexpr std::int32_t ImpulseAction = 6;
constexpr std::int32_t MaxImpulseSeconds = 4095;

// The controller drives five relays with external relays connected, and
// relay 1 only without them.
constexpr int RelayCountFor(bool externalRelays)
{
    return externalRelays ? RelaysPerJob : 1;
}

struct TScheduleJob
{
    std::int32_t Hour = 0;
    std::int32_t Minute = 0;
    std::int32_t Second = 0;
    QString Music;
    std::int32_t MediaType = Media::None;
    std::array<TRelaySetting, RelaysPerJob> Relays{};
    bool operator==(const TScheduleJob&) const = default;
};

struct TScheduleItem
{
    bool IsLesson = false;
    TScheduleJob StartJob;
    TScheduleJob EndJob;
    bool operator==(const TScheduleItem&) const = default;
};

using TScheduleItems = std::vector<TScheduleItem>;

struct TJobEntry
{
    std::int32_t ItemIndex = 0;
    bool IsEnd = false;
    std::int32_t Order = 0;
    TScheduleJob Job;
};

using TJobEntries = std::vector<TJobEntry>;

namespace Kv3Binary {

void ClearJob(TScheduleJob& job);
TScheduleJob DecodeJob(const TBytes& image, std::int32_t zone, std::int32_t event);
void EncodeJob(TBytes& image, std::int32_t zone, std::int32_t event, const TScheduleJob& job);
// Raises what DecodeZone raises for a zone of a working image whose event or
// row count is more than a zone holds: without it, the zone can be shown.
void CheckZoneCounts(const TBytes& image, std::int32_t zone);
TScheduleItems DecodeZone(const TBytes& bytes, std::int32_t zone);
// DecodeZone of an image NormalizeDayImage has returned: its checksum is
// not worked out again, as it is for each zone decoded from the bytes.
TScheduleItems DecodeNormalizedZone(const TBytes& image, std::int32_t zone);
std::int32_t JobSecondsOfDay(const TScheduleJob& job);
// The job's minute of the day, 0 ... 1439, its fields clamped as for
// JobSecondsOfDay.
std::int32_t JobMinuteOfDay(const TScheduleJob& job);
void SortItemsByStart(TScheduleItems& items);
void SortJobEntries(TJobEntries& entries);
// Why a zone cannot hold the rows ("Too many schedule items", "Too many
// jobs in schedule zone"), empty when it can: at most MaxZoneRows rows and
// fewer than MaxZoneEvents events, a lesson being two. EncodeZone refuses
// with this message.
QString ZoneCapacityFault(const TScheduleItems& items);
void EncodeZone(TBytes& image, std::int32_t zone, const TScheduleItems& items);

} // namespace Kv3Binary
