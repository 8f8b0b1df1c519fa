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
    // row is the grid row the edit was made in, selected when it is undone
    // or redone.
    TZoneEdit(TSchedulePage& page, const QString& name, int day, int zone, TGridRows before, TGridRows after,
              int row);

protected:
    void ShowEdit(bool after) override;

private:
    TSchedulePage& Schedule;
    int FDay;
    int FZone;
    TGridRows Before;
    TGridRows After;
    int Row;
};
