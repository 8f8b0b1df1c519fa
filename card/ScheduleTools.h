#pragma once

// The schedule rules behind the schedule page's tools: moving rows in time,
// filling a zone with evenly built lessons. Plain functions on the rows of a
// zone (TScheduleItems); the page applies their result as one edit. Qt Core
// only.

#include "device_files/ScheduleZone.h"

#include <vector>

namespace ScheduleTools {

constexpr int MinutesPerDay = 24 * 60;

// The rows of one zone to be moved, and which of them (indices into Items).
struct TShiftTarget
{
    int Zone = 0;
    TScheduleItems Items;
    std::vector<int> Rows;
};

// Moves the chosen rows of every target by minutes (negative: earlier),
// start and end times alike, seconds kept. All or nothing: when a time
// would leave 00:00-23:59 it raises a message naming each such row (zone
// and row number, counted from 1) and changes nothing.
void ShiftTimes(std::vector<TShiftTarget>& targets, int minutes);

// Lessons one after another: the first starts at FirstStart (minutes of
// the day), each lasts LessonMinutes, and Breaks[k] minutes pass between
// lesson k+1 and lesson k+2. Every lesson's start and end copy StartJob and
// EndJob (music, media, relays) with their times set.
struct TLessonTemplate
{
    int FirstStart = 8 * 60;
    int LessonMinutes = 45;
    int LessonCount = 6;
    std::vector<int> Breaks;
    TScheduleJob StartJob;
    TScheduleJob EndJob;
};

// The longest allowed lesson or break: the day itself.
constexpr int MaxSpanMinutes = MinutesPerDay - 1;

// The rows of the template; raises, naming the first lesson that would end
// after 23:59, when the lessons do not fit into the day, when the zone could
// not hold them (Kv3Binary::ZoneCapacityFault), and for a count outside
// 1 ... the rows a zone holds or a break list of another length.
TScheduleItems BuildLessons(const TLessonTemplate& lessons);

} // namespace ScheduleTools
