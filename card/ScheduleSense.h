#pragma once

// The sense of one zone's rows as a school's day: the controller plays
// whatever the rows say, so these are the rules that catch a schedule it
// would play wrongly. Each finding names the zone and the row(s); the card
// check adds the file and the day.

#include "CardCheck.h"

#include "device_files/ScheduleZone.h"

namespace ScheduleSense {

// zone counts from 0; the rows in the order the schedule grid shows them,
// rows[i] the number of items[i] there (i + 1 when rows is empty).
TCardFindings ZoneFindings(const TScheduleItems& items, int zone, const std::vector<int>& rows = {});

// "(зона 1, строка 3)" for zone 0 and row 3: where a finding of a row is.
QString RowPlace(int zone, int row);

} // namespace ScheduleSense
