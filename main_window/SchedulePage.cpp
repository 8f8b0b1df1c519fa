/*
 * Builds the schedule page from a toolbar of day and zone boxes with command buttons, the time
 * grid, and a scrolling side column holding the music panel and the relay editor. The grid shows
 * one zone of one day of the card. ShowZone loads that zone from the card, and CommitZone
 * validates the time cells and stores the rows back; both record ShownDay and ShownZone and clear
 * ScheduleGridDirty. ShowZone holds LoadingScheduleGrid through a TFlagScope while it fills the
 * grid, and with the flag set the grid's handlers skip validation, edit marking and undo records.
 * Resizes of the watched panels and showing the page ask the owner for a new layout through
 * LayoutRequested.
 */
#include "SchedulePage.h"

#include "ui_support/CommandRunner.h"
#include "ConvertError.h"
#include "ui_support/FlagScope.h"
#include "LayoutDensity.h"
#include "RelayEditor.h"
#include "RowMusicPanel.h"
#include "ScheduleTimeGrid.h"

#include "card/Kv3Card.h"
#include "device_files/ValueText.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

TSchedulePage::TSchedulePage(TKv3Card& card, TUserDialogs& dialogs, TLayoutDensity& density, QUndoStack& editHistory,
                             std::function<QString()> musicFolderPath, QWidget* parent)
    : QWidget(parent),
      Card(card),
      Dialogs(dialogs),
      Density(density),
      EditHistory(editHistory),
      MusicFolderPath(std::move(musicFolderPath))
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    BuildToolbar();
    page->addWidget(ScheduleToolbar);

    ScheduleGridPanel = new QWidget(this);
    page->addWidget(ScheduleGridPanel, 1);
    BuildGrid(ScheduleGridPanel);

    // The side column is a fixed 340 pixels wide with horizontal scrolling off, and its content is
    // sized to 340x530 by hand, so a shorter page scrolls the column vertically.
    ScheduleSideScroll = new QScrollArea(ScheduleGridPanel);
    ScheduleSideScroll->setObjectName(QStringLiteral("ScheduleSideScroll"));
    ScheduleSideScroll->setFrameShape(QFrame::NoFrame);
    ScheduleSideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from the grid straight to the music list; the column scrolls
    // to whichever of its controls has the focus.
    ScheduleSideScroll->setFocusPolicy(Qt::NoFocus);
    ScheduleSideScroll->setFixedWidth(340);
    ScheduleSideContent = new QWidget(ScheduleSideScroll);
    ScheduleSideContent->resize(340, 530);
    ScheduleSideScroll->setWidget(ScheduleSideContent);
    ScheduleGridPanel->layout()->addWidget(ScheduleSideScroll);

    MusicPickerPanel = new TRowMusicPanel(Density, ScheduleSideContent);
    // Every panel click runs through CommandOf or RunCommand with Dialogs, like the toolbar
    // commands; the two preview clicks are only passed on as this page's signals.
    connect(MusicPickerPanel, &TRowMusicPanel::RefreshClicked, this,
            CommandOf(Dialogs, this, &TSchedulePage::RefreshMusicFileList));
    connect(MusicPickerPanel, &TRowMusicPanel::PlayClicked, this, &TSchedulePage::PreviewRequested);
    connect(MusicPickerPanel, &TRowMusicPanel::StopPreviewClicked, this, &TSchedulePage::PreviewStopRequested);
    connect(MusicPickerPanel, &TRowMusicPanel::AssignClicked, this,
            [this](bool end) { RunCommand(Dialogs, this, [this, end] { ApplySelectedMusic(end); }); });
    connect(MusicPickerPanel, &TRowMusicPanel::ClearClicked, this,
            [this](bool end) { RunCommand(Dialogs, this, [this, end] { ClearRowMusic(end); }); });
    connect(MusicPickerPanel, &TRowMusicPanel::StopMarkClicked, this,
            [this](bool end) { RunCommand(Dialogs, this, [this, end] { StopRowMusic(end); }); });
    connect(MusicPickerPanel, &TRowMusicPanel::FileDoubleClicked, this,
            CommandOf(Dialogs, this, &TSchedulePage::MusicFileListDblClick));

    // The relay editor is made after the music panel above it, so that Tab
    // reaches the two in the order they stand.
    RelayEditorPanel = new TRelayEditor(Density, ScheduleSideContent);
    connect(RelayEditorPanel, &TRelayEditor::ApplyClicked, this,
            CommandOf(Dialogs, this, &TSchedulePage::ApplyRelayEditor));
    connect(RelayEditorPanel, &TRelayEditor::ClearClicked, this,
            CommandOf(Dialogs, this, &TSchedulePage::ClearRelayEditor));

    // These three panels are watched so that their resizes reach eventFilter.
    for (QWidget* watched : std::initializer_list<QWidget*>{ScheduleToolbar, ScheduleSideScroll, ScheduleGridPanel})
        watched->installEventFilter(this);
}

QPushButton* TSchedulePage::MakeButton(const QString& caption, void (TSchedulePage::*command)())
{
    auto* button = new QPushButton(caption, ScheduleToolbar);
    // Auto-default is off so that Enter in a box does not fall through to a toolbar button.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, Command(command));
    return button;
}

void TSchedulePage::BuildToolbar()
{
    ScheduleToolbar = new QWidget(this);
    ScheduleToolbar->setFixedHeight(44);
    ScheduleSelectors = new QWidget(ScheduleToolbar);
    DayCombo = new QComboBox(ScheduleSelectors);
    DayCombo->setObjectName(QStringLiteral("DayCombo"));
    for (int day = 0; day < CardLayout::DayCount; ++day)
        DayCombo->addItem(CardLayout::DayCaption(day));
    // Linux fonts are wider than the 150 pixels were designed for: the day
    // box grows until "DAY7 Предпраздничный" fits, and the zone box moves
    // along.
    const int wider = std::max(0, DayCombo->sizeHint().width() - 150);
    Density.Place(ScheduleSelectors, 0, 0, 324 + wider, 28);
    Density.Place(new QLabel(QStringLiteral("День"), ScheduleSelectors), 2, 7, 32, 16);
    Density.Place(DayCombo, 36, 3, 150 + wider, 22);
    Density.Place(new QLabel(QStringLiteral("Зона"), ScheduleSelectors), 198 + wider, 7, 38, 16);
    ZoneCombo = new QComboBox(ScheduleSelectors);
    ZoneCombo->setObjectName(QStringLiteral("ZoneCombo"));
    ZoneCombo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    Density.Place(ZoneCombo, 238 + wider, 3, 78, 22);
    for (QComboBox* box : {DayCombo, ZoneCombo})
        connect(box, &QComboBox::currentIndexChanged, this, CommandOf(Dialogs, this, &TSchedulePage::DayOrZoneChange));

    AddEventButton = MakeButton(QStringLiteral("Добавить событие"), &TSchedulePage::AddEvent);
    AddEventButton->setObjectName(QStringLiteral("AddEventButton"));
    AddLessonButton = MakeButton(QStringLiteral("Добавить урок"), &TSchedulePage::AddLesson);
    AddLessonButton->setObjectName(QStringLiteral("AddLessonButton"));
    DeleteScheduleButton = MakeButton(QStringLiteral("Удалить строку"), &TSchedulePage::DeleteRow);
    ClearZoneButton = MakeButton(QStringLiteral("Очистить зону"), &TSchedulePage::ClearZone);
    SaveDayButton = MakeButton(QStringLiteral("Сохранить день"), &TSchedulePage::SaveDay);
    SaveDayButton->setObjectName(QStringLiteral("SaveDayButton"));
    RepeatWeekButton = MakeButton(QStringLiteral("Повторить на остальные дни"), &TSchedulePage::RepeatToDays);
    ShiftTimeButton = MakeButton(QStringLiteral("Сдвинуть время…"), &TSchedulePage::ShiftTime);
    ShiftTimeButton->setObjectName(QStringLiteral("ShiftTimeButton"));
    TemplateButton = MakeButton(QStringLiteral("Заполнить по шаблону…"), &TSchedulePage::FillFromTemplate);
    TemplateButton->setObjectName(QStringLiteral("TemplateButton"));
    CopyZoneButton = MakeButton(QStringLiteral("Копировать зону…"), &TSchedulePage::CopyZone);
    CopyZoneButton->setObjectName(QStringLiteral("CopyZoneButton"));
}

void TSchedulePage::BuildGrid(QWidget* gridPanel)
{
    auto* body = new QHBoxLayout(gridPanel);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    ScheduleGrid = new TScheduleTimeGrid(gridPanel);
    ScheduleGrid->setObjectName(QStringLiteral("ScheduleGrid"));
    // Tab moves on to the next control, as everywhere else in the window;
    // the arrow keys walk the cells.
    ScheduleGrid->setTabKeyNavigation(false);
    ScheduleGrid->setColumnCount(ScheduleColumn::Count);
    const QStringList headers{QStringLiteral("#"), QStringLiteral("Тип"), QStringLiteral("Начало"),
                              QStringLiteral("Конец"), QStringLiteral("Музыка начала"),
                              QStringLiteral("Музыка конца")};
    // Columns past the six titles get blank headers.
    for (int col = 0; col < ScheduleColumn::Count; ++col)
        ScheduleGrid->setHorizontalHeaderItem(col, new QTableWidgetItem(col < headers.size() ? headers[col]
                                                                                             : QString()));
    // A fresh grid has row 0 and one empty data row, with the current cell on that row's type
    // column.
    ScheduleGrid->SetRowCount(2);
    for (int col = 0; col < ScheduleColumn::Count; ++col)
        ScheduleGrid->setColumnWidth(col, ScheduleColumn::Width(col));
    ScheduleGrid->SetCurrent(ScheduleColumn::Type, 1);
    // The grid asks only when the target differs from the current cell.
    ScheduleGrid->CanSelectCell = [this](int, int) { return MayLeaveCurrentCell(); };
    connect(ScheduleGrid, &QTableWidget::currentCellChanged, this, &TSchedulePage::FollowCurrentRow);
    connect(ScheduleGrid, &TScheduleTimeGrid::EditTextSet, this, &TSchedulePage::GridSetEditText);
    connect(ScheduleGrid, &TScheduleTimeGrid::FocusLost, this, &TSchedulePage::GridExit);
    // Each finished cell edit made outside loading becomes an undo record for time entry, tied to
    // that cell.
    connect(ScheduleGrid, &TScheduleTimeGrid::EditEnded, this, [this](int col, int row) {
        if (!LoadingScheduleGrid)
            RecordEditAt(QStringLiteral("ввод времени"), {col, row});
    });
    // Delete on a cell runs through RunCommand, like the panel buttons.
    connect(ScheduleGrid, &TScheduleTimeGrid::DeletePressed, this, [this](int col, int row) {
        RunCommand(Dialogs, this, [this, col, row] { DeleteCellMusic(col, row); });
    });
    body->addWidget(ScheduleGrid, 1);
}

bool TSchedulePage::eventFilter(QObject* watched, QEvent* event)
{
    // A panel resized while off screen (before the window first shows, or
    // behind another page) is laid out once, when the page shows.
    if (event->type() == QEvent::Resize && static_cast<QWidget*>(watched)->isVisible())
        emit LayoutRequested();
    return QWidget::eventFilter(watched, event);
}

void TSchedulePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit LayoutRequested();
}

void TSchedulePage::ShowCard()
{
    ShowZone();
    RefreshMusicFileList();
}

void TSchedulePage::CollectIntoCard()
{
    CommitZone();
}

TShownZone TSchedulePage::CollectForCheck()
{
    try {
        // A format refusal while storing returns the grid's own rows with the refusal text; any
        // other exception passes through.
        CommitZone();
    } catch (const EKv3FormatError& refusal) {
        TShownZone unstored;
        unstored.Day = DayCombo->currentIndex();
        unstored.Zone = ZoneCombo->currentIndex();
        // RowItems fills unstored.Rows, the same way it fills storedRows in CommitZone.
        unstored.Items = ScheduleRows::RowItems(ScheduleGrid->Rows(), unstored.Rows);
        unstored.Refusal = refusal.Message();
        return unstored;
    }
    return ShownRows();
}

bool TSchedulePage::HasUnsavedChanges() const
{
    if (ScheduleGridDirty)
        return true;
    // The card is asked about each day as well, so a day committed but not yet written still
    // counts.
    for (int day = 0; day < CardLayout::DayCount; ++day)
        if (Card.Unsaved(day))
            return true;
    return false;
}

QStringList TSchedulePage::UnsavedParts() const
{
    // The grid's rows belong to the zone shown; the card knows its changes
    // by day (days committed but not written, as after a save that failed
    // part-way).
    QStringList parts;
    if (ScheduleGridDirty)
        parts << QStringLiteral("расписание %1, зона %2").arg(DayCombo->itemText(ShownDay)).arg(ShownZone + 1);
    for (int day = 0; day < CardLayout::DayCount; ++day)
        if (Card.Unsaved(day))
            parts << QStringLiteral("расписание ") + DayCombo->itemText(day);
    return parts;
}

void TSchedulePage::ShowZone()
{
    using namespace Kv3Binary;
    TFlagScope loading(LoadingScheduleGrid);
    const int day = DayCombo->currentIndex();
    const int zone = ZoneCombo->currentIndex();
    // With no day or zone selected (index -1), nothing is shown and the grid keeps its rows.
    if (day < 0 || zone < 0)
        return;
    const TGridRows rows = ScheduleRows::ZoneRows(Card.Schedule(day), zone);
    // The cell editor is dropped before the rows are replaced, so no edit in progress is carried
    // onto the new zone's rows.
    ScheduleGrid->DropEditor();
    ScheduleGrid->SetRows(rows);
    // A current row of 0 or none moves to the first data row's type column.
    if (ScheduleGrid->CurrentRow() <= 0)
        ScheduleGrid->SetCurrent(ScheduleColumn::Type, 1);
    ShownDay = day;
    ShownZone = zone;
    ScheduleGridDirty = false;
    // SettledRows records the rows as loaded, with no edit of the user's.
    SettledRows = rows;
    // This is called directly because SetRows and SetCurrent can leave the current cell where it
    // was, and then Qt emits no currentCellChanged.
    FollowCurrentRow();
    emit ContentChanged();
}

void TSchedulePage::CommitZone()
{
    const int day = DayCombo->currentIndex();
    const int zone = ZoneCombo->currentIndex();
    if (day < 0 || zone < 0)
        return;
    // Validation throws on the first bad time before anything is stored, so a refused commit
    // leaves the card and the dirty flag as they were.
    ValidateTimeCells();

    std::vector<int> storedRows;
    // storedRows[k] is the grid row that became items[k], which the loop below relies on.
    const TScheduleItems items = ScheduleRows::RowItems(ScheduleGrid->Rows(), storedRows);
    Card.StoreZone(day, zone, items);

    for (std::size_t k = 0; k < items.size(); ++k)
        ScheduleGrid->SetRowOrigin(storedRows[k], items[k]);
    // Committing also moves ShownDay and ShownZone to the boxes' current selection.
    ShownDay = day;
    ShownZone = zone;
    ScheduleGridDirty = false;
    // The rows now carry what they were stored as; no edit of the user's.
    SettledRows = ScheduleGrid->Rows();
    emit ContentChanged();
}

bool TSchedulePage::IsCellValid(int col, int row) const
{
    return ScheduleGrid->IsCellValid(col, row);
}

QString TSchedulePage::TimeErrorText(int col, int row) const
{
    // The row number shown is the grid row index, which counts data rows from 1 because row 0 is
    // never a schedule row.
    return QStringLiteral("Неверное время в строке %1, столбец \"%2\". Формат ЧЧ:ММ, от 00:00 до 23:59.")
        .arg(row)
        .arg(ScheduleGrid->HeaderText(col));
}

void TSchedulePage::ValidateTimeCells()
{
    // Rows are checked top down, start before end, and only the first bad cell is reported, both
    // on the status line and in the exception.
    for (int row = 1; row < ScheduleGrid->RowCount(); ++row)
        for (int col : {ScheduleColumn::Start, ScheduleColumn::End})
            if (!IsCellValid(col, row)) {
                SetStatus(TimeErrorText(col, row));
                throw EConvertError(TimeErrorText(col, row));
            }
}

bool TSchedulePage::MayLeaveCurrentCell()
{
    // While the grid is loading, moves are always allowed.
    if (LoadingScheduleGrid)
        return true;
    const int col = ScheduleGrid->CurrentCol();
    const int row = ScheduleGrid->CurrentRow();
    // Only the current cell is checked, so a bad time elsewhere does not block the move.
    if (IsCellValid(col, row))
        return true;
    SetStatus(TimeErrorText(col, row));
    return false;
}

void TSchedulePage::GridSetEditText(int col, int row)
{
    if (LoadingScheduleGrid)
        return;
    // Every text change outside loading marks the grid edited, even one that leaves the text
    // invalid, and the status line clears as soon as the text is valid again.
    MarkGridEdited();
    SetStatus(IsCellValid(col, row) ? QString() : TimeErrorText(col, row));
    ScheduleGrid->viewport()->update();
}

void TSchedulePage::GridExit()
{
    const int col = ScheduleGrid->CurrentCol();
    const int row = ScheduleGrid->CurrentRow();
    // Leaving the grid with a bad time only reports it; the focus still goes.
    if (!IsCellValid(col, row))
        SetStatus(TimeErrorText(col, row));
}
