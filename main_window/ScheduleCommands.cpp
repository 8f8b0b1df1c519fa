// The schedule toolbar's commands: rows are added, deleted and cleared in the
// grid only; saving a day or repeating it on other weekdays commits the grid
// and writes day files.

#include "MainForm.h"
#include "RepeatDaysDialog.h"
#include "ScheduleTimeGrid.h"
#include "UserDialogs.h"

#include "device_files/ValueText.h"

#include <QComboBox>
#include <QDir>
#include <QSignalBlocker>

namespace {

// 07:55 in minutes; with an empty grid SuggestNextTime returns this plus 5, which is 08:00.
constexpr int LatestDefaultMinutes = 7 * 60 + 55;
constexpr int LessonMinutes = 45;

QString MinutesToText(int minutes)
{
    // Both parts are zero-padded to two digits: 480 gives "08:00" and 545 gives "09:05".
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int TextToMinutes(const QString& text)
{
    std::int32_t hour = 0, minute = 0, second = 0;
    // The parse result is ignored; AddScheduleRow passes text from SuggestNextTime, which is HH:MM
    // made by MinutesToText from a clamped value.
    Kv3Binary::TryParseTime(text, hour, minute, second);
    return hour * 60 + minute;
}

} // namespace

bool TMainForm::ConfirmDiscard()
{
    if (!ScheduleGridDirty)
        return true;
    return Dialogs.Question(this, QStringLiteral("В текущей таблице расписания есть несохранённые изменения. "
                                                 "Отменить их?"));
}

void TMainForm::DayOrZoneChange()
{
    // When the user keeps the changes, or the new zone cannot be shown, the
    // boxes go back to the day and zone the grid holds, so a later commit
    // stores the rows where they came from.
    if (!ConfirmDiscard()) {
        RestoreShownSelection();
        return;
    }
    try {
        ShowZone();
    } catch (...) {
        RestoreShownSelection();
        throw;
    }
}

void TMainForm::RestoreShownSelection()
{
    // Signals are blocked so that putting the boxes back does not call DayOrZoneChange again. A
    // negative ShownDay or ShownZone leaves that box as it is.
    const QSignalBlocker dayBlocker(DayCombo);
    const QSignalBlocker zoneBlocker(ZoneCombo);
    if (ShownDay >= 0)
        DayCombo->setCurrentIndex(ShownDay);
    if (ShownZone >= 0)
        ZoneCombo->setCurrentIndex(ShownZone);
}

QString TMainForm::SuggestNextTime() const
{
    int latest = LatestDefaultMinutes;
    // Row 0 is skipped, as in the other row loops here, and unparsable cells are ignored. For
    // example, a latest end of 08:45 gives 08:50, and the clamp turns a 23:57 end into 23:59.
    for (int row = 1; row < ScheduleGrid->RowCount(); ++row)
        for (int col : {ScheduleColumn::Start, ScheduleColumn::End}) {
            std::int32_t hour = 0, minute = 0, second = 0;
            if (Kv3Binary::TryParseTime(ScheduleGrid->Cell(col, row), hour, minute, second))
                latest = std::max(latest, hour * 60 + minute);
        }
    return MinutesToText(Kv3Binary::Clamp(latest + 5, 0, 1439));
}

int TMainForm::NewScheduleRow()
{
    // After this the grid has row 0 and at least one row below it.
    if (ScheduleGrid->RowCount() < 2)
        ScheduleGrid->SetRowCount(2);
    int row = 0;
    // A lone row without a start time is the empty placeholder left by ClearZone or a fresh grid,
    // so it is reused rather than a second row being added.
    if (ScheduleGrid->RowCount() == 2 && Kv3Binary::TrimText(ScheduleGrid->Cell(ScheduleColumn::Start, 1)).isEmpty()) {
        row = 1;
    } else {
        ScheduleGrid->SetRowCount(ScheduleGrid->RowCount() + 1);
        row = ScheduleGrid->RowCount() - 1;
    }
    ScheduleGrid->ClearRow(row);
    return row;
}

void TMainForm::AddScheduleRow(bool lesson)
{
    const int row = NewScheduleRow();
    const QString start = SuggestNextTime();
    // The number written is the grid row index, so a reused placeholder gets 1.
    ScheduleGrid->SetCell(ScheduleColumn::Number, row, QString::number(row));
    ScheduleGrid->SetCell(ScheduleColumn::Type, row, lesson ? LessonText : EventText);
    ScheduleGrid->SetCell(ScheduleColumn::Start, row, start);
    // A lesson ends 45 minutes after its start, clamped to 23:59: 08:00 gives 08:45 and 23:30
    // gives 23:59. An event gets no end.
    ScheduleGrid->SetCell(ScheduleColumn::End, row,
                          lesson ? MinutesToText(Kv3Binary::Clamp(TextToMinutes(start) + LessonMinutes, 0, 1439))
                                 : QString());
    for (int relay = 0; relay < RelaysPerJob; ++relay)
        ScheduleGrid->SetCell(ScheduleColumn::FirstRelay + relay, row, Kv3Binary::RelayToText({}));

    // Moving to the new row is refused like any other move while the current
    // cell holds a bad time.
    const int col = std::max(ScheduleGrid->CurrentCol(), ScheduleColumn::Type);
    bool canSelect = true;
    if (row != ScheduleGrid->CurrentRow())
        GridSelectCell(col, row, canSelect);
    if (canSelect)
        ScheduleGrid->SetCurrent(col, row);
    // The editor loads whatever row is current, which stays the old row when the move was refused.
    LoadRelayEditor(ScheduleGrid->CurrentRow());
    ScheduleGridDirty = true;
}

void TMainForm::AddEvent()
{
    AddScheduleRow(false);
}

void TMainForm::AddLesson()
{
    AddScheduleRow(true);
}

void TMainForm::DeleteRow()
{
    const int row = ScheduleGrid->CurrentRow();
    if (row <= 0)
        return;
    // The rows below move up with everything they carry, the values the grid
    // does not show included; row numbers move with them unchanged.
    if (ScheduleGrid->RowCount() < 3)
        ScheduleGrid->ClearRow(1);
    else
        ScheduleGrid->removeRow(row - 1);
    LoadRelayEditor(ScheduleGrid->CurrentRow());
    ScheduleGridDirty = true;
}

void TMainForm::ClearZone()
{
    if (!Dialogs.Question(this, QStringLiteral("Очистить расписание выбранного дня и зоны?")))
        return;
    // This leaves just the empty placeholder row, the same shape NewScheduleRow reuses.
    ScheduleGrid->SetRowCount(2);
    ScheduleGrid->ClearRow(1);
    LoadRelayEditor(ScheduleGrid->CurrentRow());
    ScheduleGridDirty = true;
}

void TMainForm::WriteDayFile(int day)
{
    // The schedule folder is created first so the day file has a directory to go into.
    QDir().mkpath(ScheduleFolder());
    Kv3Binary::WriteFileBytes(DayFilePath(day), Kv3Binary::BuildDayFile(Schedules[day]));
    SchedulePresent[day] = true;
}

void TMainForm::SaveDay()
{
    // The grid is committed into Schedules first, so the file holds what is on screen.
    CommitZone();
    const int day = DayCombo->currentIndex();
    WriteDayFile(day);
    SetStatus(QStringLiteral("Сохранено: ") + DayFilePath(day));
}

void TMainForm::RepeatToDays()
{
    const int source = DayCombo->currentIndex();
    // Only DAY0...DAY6 can be a source; the warning names DAY7 as excluded.
    if (source < 0 || source > 6) {
        Dialogs.Warning(this, QStringLiteral("Выберите обычный день недели DAY0...DAY6. "
                                             "DAY7 предпраздничный не копируется."));
        return;
    }
    QStringList captions;
    for (int day = 0; day < DayCombo->count(); ++day)
        captions << DayCombo->itemText(day);
    TRepeatDaysDialog dialog(this, captions, source, [this](int n) { return Scaled(n); });
    if (Dialogs.RunModal(dialog) != QDialog::Accepted)
        return;
    const std::vector<int> days = dialog.ChosenDays();
    if (days.empty()) {
        Dialogs.Warning(this, QStringLiteral("Выберите хотя бы один день недели для повторения расписания."));
        return;
    }
    QStringList chosen;
    for (int day : days)
        chosen << captions[day];
    if (!Dialogs.Question(this, QStringLiteral("Скопировать расписание выбранного дня в эти дни?\r\n")
                                    + chosen.join(QStringLiteral("\r\n"))
                                    + QStringLiteral("\r\nРасписания выбранных дней будут заменены.")))
        return;

    // The commit happens only after every question is answered yes, so cancelling leaves the grid
    // and the files untouched. The source day is written as well, since its grid was just
    // committed.
    CommitZone();
    // copy is taken after the commit, so each target receives the grid as shown.
    const TBytes copy = Schedules[source];
    WriteDayFile(source);
    for (int day : days) {
        Schedules[day] = copy;
        // Each target gets its own copy, re-stamped before it is written.
        Kv3Binary::StampSaveTime(Schedules[day], 0);
        Kv3Binary::RestampDayImage(Schedules[day]);
        WriteDayFile(day);
    }
    // The grid was committed above, so nothing in it is unsaved any more.
    ScheduleGridDirty = false;
    SetStatus(QStringLiteral("Расписание скопировано на выбранные дни: ") + QString::number(days.size()));
}
