#include "ZoneEdit.h"

#include "SchedulePage.h"

TZoneEdit::TZoneEdit(TSchedulePage& page, const QString& name, int day, int zone, TGridRows before, TGridRows after,
                     int row)
    : QUndoCommand(name), Page(page), FDay(day), FZone(zone), Before(std::move(before)), After(std::move(after)),
      Row(row)
{
}

void TZoneEdit::undo()
{
    Page.ShowEditedRows(FDay, FZone, Before, Row);
}

void TZoneEdit::redo()
{
    if (!Pushed) {
        Pushed = true;
        return;
    }
    Page.ShowEditedRows(FDay, FZone, After, Row);
}
