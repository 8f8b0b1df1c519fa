#pragma once

// One edit of the schedule grid on the undo stack: the rows of its day and
// zone before and after it, whole. Snapshots rather than inverse operations:
// a zone holds at most 50 rows, and every kind of edit (rows added, deleted
// or cleared, a time typed, relays, music) is undone the same way.

#include "PageEdit.h"
#include "ScheduleTimeGrid.h"

class TSchedulePage;

class TZoneEdit : public TPageEdit
{
public:
    // col and row are the grid cell the edit was made in, selected alone
    // when it is undone or redone. A stored edit is one of a command that
    // changed several zones: its rows go into the card whenever they are
    // shown, so that no later question about the grid's rows can leave the
    // command half applied or half undone.
    TZoneEdit(TSchedulePage& page, const QString& name, int day, int zone, TGridRows before, TGridRows after,
              TGridCell at, bool stored);

protected:
    void ShowEdit(bool after) override;

private:
    TSchedulePage& Schedule;
    int FDay;
    int FZone;
    TGridRows Before;
    TGridRows After;
    TGridCell At;
    bool Stored;
};
