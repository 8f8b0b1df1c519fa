// The schedule page's commands: rows are added, deleted and cleared in the
// grid only; saving a day or repeating it on other weekdays commits the grid
// and writes day files. The relay editor's commands write a row's relay
// cells. With external relays off the controller has relay 1 only; the
// other four stay in the rows as they were and are written back unchanged.

#include "LayoutDensity.h"
#include "RelayEditor.h"
#include "TargetChoiceDialog.h"
#include "SchedulePage.h"
#include "ScheduleTimeGrid.h"
#include "ui_support/FlagScope.h"
#include "ui_support/UserDialogs.h"

#include "card/Kv3Card.h"
#include "device_files/ScheduleZone.h"
#include "device_files/ValueText.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QUndoStack>

#include <algorithm>

namespace {

// The suggestion starts from 07:55, so the first row of an empty zone is offered 08:00 (475 + 5 =
// 480 minutes).
constexpr int LatestDefaultMinutes = 7 * 60 + 55;
// A new lesson ends this many minutes after its start: 08:00 gives 08:45.
constexpr int LessonMinutes = 45;

// Two-digit zero-padded hours and minutes; 485 gives "08:05". Nothing is clamped here, so callers
// keep minutes within 0..1439 to stay below 24:00.
QString MinutesToText(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Any seconds parsed are dropped, so "08:05:30" gives 485. The parse result is not checked; the
// one caller passes text that MinutesToText made.
int TextToMinutes(const QString& text)
{
    std::int32_t hour = 0, minute = 0, second = 0;
    Kv3Binary::TryParseTime(text, hour, minute, second);
    return hour * 60 + minute;
}

} // namespace

bool TSchedulePage::ConfirmDiscard()
{
    // A clean grid loses nothing, so no question is asked.
    if (!ScheduleGridDirty)
        return true;
    return Dialogs.Question(this, QStringLiteral("В текущей таблице расписания есть несохранённые изменения. "
                                                 "Отменить их?"));
}

void TSchedulePage::DayOrZoneChange()
{
    // When the user keeps the changes, or the new zone cannot be shown, the
    // boxes go back to the day and zone the grid holds, so a later commit
    // stores the rows where they came from.
    if (!ConfirmDiscard()) {
        RestoreShownSelection();
        SetStatus(ShownZoneText() + QStringLiteral(": изменения таблицы оставлены"));
        return;
    }
    // If ShowZone throws, the boxes are reset to the zone still in the grid and the exception is
    // rethrown, so the caller still sees the error.
    try {
        ShowZone();
    } catch (...) {
        RestoreShownSelection();
        throw;
    }
    // The line follows what is shown, never a row of the zone left.
    const std::size_t rows = Kv3Binary::DecodeZone(Card.Schedule(ShownDay), ShownZone).size();
    SetStatus(ShownZoneText() + (rows == 0 ? QStringLiteral(": строк нет") : QStringLiteral(": строк %1").arg(rows)));
}

QString TSchedulePage::ShownZoneText() const
{
    // The zone index is shown from 1, so ShownZone 0 reads "зона 1".
    return QStringLiteral("%1, зона %2").arg(DayCombo->itemText(ShownDay)).arg(ShownZone + 1);
}

void TSchedulePage::RestoreShownSelection()
{
    // Blocking both boxes means that setting them back emits no index-change signal. Before
    // anything is shown (-1), a box is left as it is.
    const QSignalBlocker dayBlocker(DayCombo);
    const QSignalBlocker zoneBlocker(ZoneCombo);
    if (ShownDay >= 0)
        DayCombo->setCurrentIndex(ShownDay);
    if (ShownZone >= 0)
        ZoneCombo->setCurrentIndex(ShownZone);
}

// Takes the latest start or end time in any schedule row (from row 1) and adds five minutes. Rows
// 08:00–08:45 give 08:50. Row 0 is skipped, and cells that do not parse are ignored. 23:58 gives
// 1443, which is clamped to 1439, "23:59".
QString TSchedulePage::SuggestNextTime() const
{
    int latest = LatestDefaultMinutes;
    for (int row = 1; row < ScheduleGrid->RowCount(); ++row)
        for (int col : {ScheduleColumn::Start, ScheduleColumn::End}) {
            std::int32_t hour = 0, minute = 0, second = 0;
            if (Kv3Binary::TryParseTime(ScheduleGrid->Cell(col, row), hour, minute, second))
                latest = std::max(latest, hour * 60 + minute);
        }
    return MinutesToText(Kv3Binary::Clamp(latest + 5, 0, 1439));
}

int TSchedulePage::NewScheduleRow()
{
    // The grid keeps row 0 plus at least one schedule row.
    if (ScheduleGrid->RowCount() < 2)
        ScheduleGrid->SetRowCount(2);
    int row = 0;
    // A single row with an empty start, as ClearZone leaves it, is reused instead of adding a
    // second row.
    if (ScheduleGrid->RowCount() == 2 && Kv3Binary::TrimText(ScheduleGrid->Cell(ScheduleColumn::Start, 1)).isEmpty()) {
        row = 1;
    } else {
        ScheduleGrid->SetRowCount(ScheduleGrid->RowCount() + 1);
        row = ScheduleGrid->RowCount() - 1;
    }
    // A reused or new row is emptied, so no values from an earlier row remain in it.
    ScheduleGrid->ClearRow(row);
    return row;
}

void TSchedulePage::AddScheduleRow(bool lesson)
{
    const int row = NewScheduleRow();
    const QString start = SuggestNextTime();
    // The number cell is the grid row index of the new row.
    ScheduleGrid->SetCell(ScheduleColumn::Number, row, QString::number(row));
    ScheduleGrid->SetCell(ScheduleColumn::Type, row, lesson ? LessonText : EventText);
    ScheduleGrid->SetCell(ScheduleColumn::Start, row, start);
    // An event gets no end time. A lesson's end is clamped: 23:30 plus 45 would be 1455, which
    // becomes 1439, "23:59".
    ScheduleGrid->SetCell(ScheduleColumn::End, row,
                          lesson ? MinutesToText(Kv3Binary::Clamp(TextToMinutes(start) + LessonMinutes, 0, 1439))
                                 : QString());
    // Every relay cell, hidden ones included, starts as the empty relay.
    for (int relay = 0; relay < RelaysPerJob; ++relay)
        ScheduleGrid->SetCell(ScheduleColumn::FirstRelay + relay, row, Kv3Binary::RelayToText({}));

    // Moving to the new row is refused like any other move while the current
    // cell holds a bad time.
    const int col = std::max(ScheduleGrid->CurrentCol(), ScheduleColumn::Type);
    // When the reused row is already current there is no move, so no leave check is made.
    if (row == ScheduleGrid->CurrentRow() || MayLeaveCurrentCell())
        ScheduleGrid->SetCurrent(col, row);
    FollowCurrentRow();
    RecordEdit(lesson ? QStringLiteral("добавление урока") : QStringLiteral("добавление события"));
}

void TSchedulePage::AddEvent()
{
    AddScheduleRow(false);
}

void TSchedulePage::AddLesson()
{
    AddScheduleRow(true);
}

void TSchedulePage::DeleteRow()
{
    const int row = ScheduleGrid->CurrentRow();
    const int col = ScheduleGrid->CurrentCol();
    // Row 0 or no current row means there is nothing to delete.
    if (row <= 0)
        return;
    // The rows below move up with everything they carry, the values the grid
    // does not show included; row numbers move with them unchanged.
    if (ScheduleGrid->RowCount() < 3)
        ScheduleGrid->ClearRow(1);
    else
        ScheduleGrid->removeRow(row - 1);
    FollowCurrentRow();
    // Undone, the row comes back where it was, and is the one selected.
    RecordEditAt(QStringLiteral("удаление строки"), {col, row});
}

void TSchedulePage::ClearZone()
{
    // Only the shown zone in the grid is cleared; the card changes only when the grid is
    // committed.
    if (!Dialogs.Question(this, QStringLiteral("Очистить расписание выбранного дня и зоны?")))
        return;
    // One empty row is left, which the next add reuses.
    ScheduleGrid->SetRowCount(2);
    ScheduleGrid->ClearRow(1);
    FollowCurrentRow();
    RecordEdit(QStringLiteral("очистку зоны"));
}

void TSchedulePage::SaveDay()
{
    Card.RequireLoaded();
    // The grid's rows go into the day image first, so the saved day file holds them. The day saved
    // is the box's day.
    CommitZone();
    const int day = DayCombo->currentIndex();
    if (Card.SaveDays({day})) {
        SetStatus(QStringLiteral("Сохранено: ") + Card.DayFilePath(day));
    }
    // Emitted whether or not SaveDays succeeded, so the window can refresh its unsaved marks
    // either way.
    emit ContentChanged();
}

void TSchedulePage::RepeatToDays()
{
    const int source = DayCombo->currentIndex();
    // Only DAY0–DAY6 can be a source; index 7, the day before a holiday, is refused.
    if (source < 0 || source > 6) {
        Dialogs.Warning(this, QStringLiteral("Выберите обычный день недели DAY0...DAY6. "
                                             "DAY7 предпраздничный не копируется."));
        return;
    }
    QStringList captions;
    for (int day = 0; day < DayCombo->count(); ++day)
        captions << DayCombo->itemText(day);
    // The weekdays only: the day before a holiday is never a copy's target.
    TTargetChoiceDialog::TChoice choice;
    choice.Title = QStringLiteral("Выбор дней недели");
    choice.Caption = QStringLiteral("Куда повторить расписание: ") + captions.value(source);
    choice.Targets = captions.mid(0, 7);
    choice.BoxName = QStringLiteral("DayBox");
    choice.Source = source;
    choice.SourceMark = QStringLiteral(" (исходный)");
    choice.CheckedAtFirst = true;
    // The dialog is given Density.Scaled, so its sizes follow the page's layout density.
    TTargetChoiceDialog dialog(this, choice, [this](int n) { return Density.Scaled(n); });
    if (Dialogs.RunModal(dialog) != QDialog::Accepted)
        return;
    const std::vector<int> days = dialog.Chosen();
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

    Card.RequireLoaded();
    // The shown zone is committed before copying, so the copies carry the grid's rows rather than
    // the card's older ones.
    CommitZone();
    Card.CopyDay(source, days);
    // The source day is saved along with the targets, since the commit may have changed its image
    // too.
    std::vector<int> written{source};
    written.insert(written.end(), days.begin(), days.end());
    if (Card.SaveDays(written)) {
        SetStatus(QStringLiteral("Расписание скопировано на выбранные дни: ") + QString::number(days.size()));
    }
    emit ContentChanged();
}

void TSchedulePage::TurnToZone(int day, int zone)
{
    // Asking for the zone already shown does nothing, and its uncommitted rows stay in the grid.
    if (day == ShownDay && zone == ShownZone)
        return;
    // A dirty grid is stored under its own day and zone before the boxes move.
    if (ScheduleGridDirty)
        CommitZone();
    {
        // The boxes are set silently, so no discard question runs for this turn.
        const QSignalBlocker dayBlocker(DayCombo);
        const QSignalBlocker zoneBlocker(ZoneCombo);
        DayCombo->setCurrentIndex(day);
        ZoneCombo->setCurrentIndex(zone);
    }
    ShowZone();
}

void TSchedulePage::ShowRow(int day, int zone, int row)
{
    if (zone < 0)
        zone = std::max(ZoneCombo->currentIndex(), 0);
    TurnToZone(day, zone);
    // A row outside the grid leaves the cursor where it was; the status line then names the grid's
    // current row.
    if (row > 0 && row < ScheduleGrid->RowCount()) {
        ScheduleGrid->SetCurrent(std::max(ScheduleGrid->CurrentCol(), int(ScheduleColumn::Type)), row);
        FollowCurrentRow();
    }
    ScheduleGrid->setFocus(Qt::OtherFocusReason);
    SetStatus(QStringLiteral("%1, зона %2, строка %3").arg(DayCombo->itemText(day)).arg(zone + 1)
                  .arg(ScheduleGrid->CurrentRow()));
}

void TSchedulePage::FocusGrid()
{
    // With no schedule row current, the cursor goes to row 1 in the Type column.
    if (ScheduleGrid->CurrentRow() <= 0)
        ScheduleGrid->SetCurrent(ScheduleColumn::Type, 1);
    ScheduleGrid->setFocus(Qt::ShortcutFocusReason);
}

int TSchedulePage::RelayCount() const
{
    return RelayCountFor(ExternalRelays);
}

void TSchedulePage::ApplyRelayCount(bool externalRelays)
{
    ExternalRelays = externalRelays;
    const int relays = RelayCount();
    for (int i = 0; i < RelaysPerJob; ++i) {
        const int col = ScheduleColumn::FirstRelay + i;
        // Captions are numbered only with five relays; a single relay column just reads "Реле".
        ScheduleGrid->horizontalHeaderItem(col)->setText(ExternalRelays ? QStringLiteral("Реле %1").arg(i + 1)
                                                                        : QStringLiteral("Реле"));
        // Hidden columns keep their cell values; only their visibility changes.
        ScheduleGrid->setColumnHidden(col, i >= relays);
        if (i < relays)
            ScheduleGrid->setColumnWidth(col, Density.Scaled(ScheduleColumn::Width(col)));
    }
    RelayEditorPanel->SetRelayCount(relays);
    emit LayoutRequested();
    // The editor is reloaded so it shows the new relay count for the current row.
    LoadRelayEditor(ScheduleGrid->CurrentRow());
}

void TSchedulePage::LoadRelayEditor(int row)
{
    // This may run before the relay editor exists.
    if (!RelayEditorPanel)
        return;
    // Starts with every relay empty, so a header row or an out-of-range row shows all "нет".
    TRowRelays relays{};
    // A cell that does not parse shows as "нет"; the commit reports it.
    if (row > 0 && row < ScheduleGrid->RowCount())
        for (int i = 0; i < RelaysPerJob; ++i)
            Kv3Binary::TryParseRelay(ScheduleGrid->Cell(ScheduleColumn::FirstRelay + i, row), relays[i]);
    RelayEditorPanel->ShowRelays(relays);
}

int TSchedulePage::SelectedScheduleRow()
{
    const int row = ScheduleGrid->CurrentRow();
    // A row with an empty start, such as the placeholder an empty zone keeps, counts as no
    // schedule row.
    if (row <= 0 || row >= ScheduleGrid->RowCount()
        || Kv3Binary::TrimText(ScheduleGrid->Cell(ScheduleColumn::Start, row)).isEmpty()) {
        Dialogs.Warning(this, QStringLiteral("Выберите строку расписания"));
        return 0;
    }
    return row;
}

void TSchedulePage::ApplyRelayEditor()
{
    const int row = SelectedScheduleRow();
    if (row == 0)
        return;
    // Only the relays shown are set; hidden ones keep their values.
    const TRowRelays relays = RelayEditorPanel->ChosenRelays(RelayCount());
    // With external relays off only column 0 is written; the other four keep their values.
    for (int i = 0; i < RelayCount(); ++i)
        ScheduleGrid->SetCell(ScheduleColumn::FirstRelay + i, row, Kv3Binary::RelayToText(relays[i]));
    RecordEdit(QStringLiteral("применение реле"));
    LoadRelayEditor(row);
    SetStatus(QStringLiteral("Реле применено к строке ") + QString::number(row));
}

void TSchedulePage::ClearRelayEditor()
{
    const int row = SelectedScheduleRow();
    if (row == 0)
        return;
    // As in ApplyRelayEditor, only shown relays are cleared.
    for (int i = 0; i < RelayCount(); ++i)
        ScheduleGrid->SetCell(ScheduleColumn::FirstRelay + i, row, Kv3Binary::RelayToText({}));
    RecordEdit(QStringLiteral("очистку реле"));
    LoadRelayEditor(ScheduleGrid->CurrentRow());
    SetStatus(QStringLiteral("Реле строки очищены: ") + QString::number(row));
}
