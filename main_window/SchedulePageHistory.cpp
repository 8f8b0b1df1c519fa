// The schedule page's history: how its commands become edits of the undo
// stack and how an undone or redone edit is shown. The grid's rows as last
// shown, committed or recorded are the settled rows; an edit is what differs
// from them, recorded by RecordEdit as a TZoneEdit of the rows before and
// after. Zones of the day not in the grid are stored as edits of their own
// (StoreZoneAsEdit), grouped with the grid's by TEditGroup.

#include "SchedulePage.h"
#include "ZoneEdit.h"

#include "card/Kv3Card.h"
#include "ui_support/CommandRunner.h"
#include "ui_support/FlagScope.h"

#include <QComboBox>
#include <QUndoStack>

#include <algorithm>

std::function<void()> TSchedulePage::Command(void (TSchedulePage::*command)())
{
    return [this, command] {
        RunCommand(Dialogs, this, [this, command] { (this->*command)(); });
        CheckEditsRecorded();
    };
}

void TSchedulePage::CheckEditsRecorded() const
{
    // Before a zone is shown there are no settled rows; while a time is
    // typed the rows run ahead of the history until the typing ends and is
    // recorded.
    if (ShownDay < 0 || ScheduleGrid->IsTyping() || ScheduleGrid->Rows() == SettledRows)
        return;
    if (RequireRecordedEdits)
        qFatal("A schedule command changed the rows without recording the edit");
    qWarning("A schedule command changed the rows without recording the edit");
}

void TSchedulePage::MarkGridEdited()
{
    ScheduleGridDirty = true;
    emit ContentChanged();
}

bool TSchedulePage::GridMatchesCard() const
{
    if (ShownDay < 0)
        return true;
    // The rows as the card shows them are no change, though storing them
    // would drop the seconds the grid does not show.
    const TGridRows rows = ScheduleGrid->Rows();
    if (rows == ScheduleRows::ZoneRows(Card.Schedule(ShownDay), ShownZone))
        return true;
    try {
        std::vector<int> gridRows;
        return Card.ZoneHolds(ShownDay, ShownZone, ScheduleRows::RowItems(rows, gridRows));
    } catch (const Exception&) {
        // A bad time is a change the card cannot even take.
        return false;
    }
}

TShownZone TSchedulePage::ShownRows() const
{
    TShownZone shown;
    if (ShownDay < 0 || !GridMatchesCard())
        return shown;
    shown.Items = ScheduleRows::RowItems(ScheduleGrid->Rows(), shown.Rows);
    shown.Day = ShownDay;
    shown.Zone = ShownZone;
    return shown;
}

void TSchedulePage::RecordEdit(const QString& name)
{
    RecordEditAt(name, {ScheduleGrid->CurrentCol(), ScheduleGrid->CurrentRow()});
}

void TSchedulePage::RecordEditAt(const QString& name, TGridCell at, bool stored)
{
    TGridRows rows = ScheduleGrid->Rows();
    if (rows == SettledRows) {
        // Typing that changed nothing (Escape, or the same time typed over
        // itself) is no edit and leaves no unsaved mark of its own.
        ScheduleGridDirty = !GridMatchesCard();
        emit ContentChanged();
        return;
    }
    MarkGridEdited();
    // The rows the edit left as they were (moved by one at most, as after a
    // row added or deleted) share their memory with the settled ones: the
    // history of a day of editing holds little more than what changed.
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (const qsizetype j : {i, i + 1, i - 1})
            if (j >= 0 && j < SettledRows.size() && rows[i] == SettledRows[j]) {
                rows[i] = SettledRows[j];
                break;
            }
    EditHistory.push(new TZoneEdit(*this, name, ShownDay, ShownZone, SettledRows, rows, at, stored));
    SettledRows = std::move(rows);
    if (stored)
        CommitZone();
}

void TSchedulePage::ShowRowsAsEdit(const TScheduleItems& items, const QString& name, bool stored)
{
    {
        TFlagScope loading(LoadingScheduleGrid);
        ScheduleGrid->DropEditor();
        ScheduleGrid->SetRows(ScheduleRows::ItemRows(items));
        ScheduleGrid->SetCurrent(std::max(ScheduleGrid->CurrentCol(), int(ScheduleColumn::Type)), 1);
    }
    FollowCurrentRow();
    RecordEditAt(name, {ScheduleGrid->CurrentCol(), 1}, stored);
}

void TSchedulePage::StoreZoneAsEdit(int zone, const QString& name, const std::function<void()>& store)
{
    const TGridRows before = ScheduleRows::ZoneRows(Card.Schedule(ShownDay), zone);
    store();
    const TGridRows after = ScheduleRows::ZoneRows(Card.Schedule(ShownDay), zone);
    if (after != before)
        EditHistory.push(new TZoneEdit(*this, name, ShownDay, zone, before, after, {}, true));
    emit ContentChanged();
}

void TSchedulePage::EndTyping()
{
    ScheduleGrid->DropEditor();
}

void TSchedulePage::ShowEditedRows(int day, int zone, const TGridRows& rows, TGridCell at, bool stored)
{
    TurnToZone(day, zone);
    {
        TFlagScope loading(LoadingScheduleGrid);
        ScheduleGrid->DropEditor();
        ScheduleGrid->SetRows(rows);
        ScheduleGrid->SetCurrent(std::max(at.Col, int(ScheduleColumn::Type)),
                                 std::clamp(at.Row, 1, ScheduleGrid->RowCount() - 1));
    }
    SettledRows = rows;
    // Undone back to what the card holds, the rows are no change.
    if (stored)
        CommitZone();
    else
        ScheduleGridDirty = !GridMatchesCard();
    emit ContentChanged();
    FollowCurrentRow();
    SetStatus(QStringLiteral("%1, зона %2, строка %3").arg(DayCombo->itemText(day)).arg(zone + 1)
                  .arg(ScheduleGrid->CurrentRow()));
}
