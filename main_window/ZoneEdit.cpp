/*
 * Keeps a zone's rows from before and after an edit. On undo or redo it hands the matching
 * snapshot, the cell and the stored flag to the schedule page.
 */
#include "ZoneEdit.h"

#include "SchedulePage.h"

TZoneEdit::TZoneEdit(TSchedulePage& page, const QString& name, int day, int zone, TGridRows before, TGridRows after,
                     TGridCell at, bool stored)
    : TPageEdit(page, name), Schedule(page), FDay(day), FZone(zone), Before(std::move(before)),
      After(std::move(after)), At(at), Stored(stored)
{
}

void TZoneEdit::ShowEdit(bool after)
{
    Schedule.ShowEditedRows(FDay, FZone, after ? After : Before, At, Stored);
}
