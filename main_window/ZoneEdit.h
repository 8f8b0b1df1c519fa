#pragma once

// One edit of the schedule grid on the undo stack: the rows of its day and
// zone before and after it, whole. Snapshots rather than inverse operations:
// a zone holds at most 50 rows, and every kind of edit (rows added, deleted
// or cleared, a time typed, relays, music) is undone the same way.

#include "ScheduleTimeGrid.h"

#include <QUndoCommand>

class TSchedulePage;

class TZoneEdit : public QUndoCommand
{
public:
    // row is the grid row the edit was made in, selected when it is undone
    // or redone.
    TZoneEdit(TSchedulePage& page, const QString& name, int day, int zone, TGridRows before, TGridRows after,
              int row);

    int Day() const { return FDay; }
    int Zone() const { return FZone; }

    void undo() override;
    void redo() override;

private:
    TSchedulePage& Page;
    int FDay;
    int FZone;
    TGridRows Before;
    TGridRows After;
    int Row;
    // The stack redoes a command as it is pushed; the grid already shows it.
    bool Pushed = false;
};
