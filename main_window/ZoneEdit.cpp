#include "ZoneEdit.h"

#include "SchedulePage.h"

TZoneEdit::TZoneEdit(TSchedulePage& page, const QString& name, int day, int zone, TGridRows before, TGridRows after,
                     int row)
    : TPageEdit(page, name), Schedule(page), FDay(day), FZone(zone), Before(std::move(before)),
      After(std::move(after)), Row(row)
{
}

void TZoneEdit::ShowEdit(bool after)
{
    Schedule.ShowEditedRows(FDay, FZone, after ? After : Before, Row);
}
