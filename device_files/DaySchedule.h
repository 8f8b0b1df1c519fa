#pragma once

// Layout of the day payload (four zones of events and rows) and the check
// every day image passes before it is written.

#include "BinaryPrimitives.h"

namespace Kv3Binary {

constexpr std::int32_t ZoneCount = 4;
constexpr std::int32_t MaxZoneEvents = 100;   // record slots per zone
constexpr std::int32_t MaxZoneRows = 50;
constexpr std::int32_t EventRecordSize = 274;
constexpr std::uint8_t NoEndEvent = 255;
constexpr std::int32_t ZoneEventAreaSize = 4 + MaxZoneEvents * EventRecordSize;  // counts + records
constexpr std::int32_t ZoneRowTableSize = 4 + 2 * MaxZoneRows;                   // counts + row entries
constexpr std::int32_t EventBackRefPos = 14;  // in a record: the owning row, signed 16-bit
constexpr std::int32_t EventMusicPos = 16;     // in a record: the music name, code page 866
constexpr std::int32_t EventMusicWidth = 256;  // zero-terminated within the field

std::int32_t ZoneEventsOffset(std::int32_t zone);
std::int32_t ZoneRowsOffset(std::int32_t zone);
std::int32_t EventRecordOffset(std::int32_t zone, std::int32_t event);

void ValidateDayImage(TBytes& image);

} // namespace Kv3Binary
