#include "SchedulePage.h"

#include "ui_support/CommandRunner.h"
#include "ConvertError.h"
#include "ui_support/FlagScope.h"
#include "LayoutDensity.h"
#include "RelayEditor.h"
#include "RowMusicPanel.h"
#include "ScheduleTimeGrid.h"
#include "ZoneEdit.h"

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

namespace {

// A row the card never held starts at 08:00:00 with no music and no relay
// actions; its end job is a copy of it.
TScheduleItem NewScheduleItem()
{
    TScheduleItem item;
    Kv3Binary::SetJobTime(item.StartJob, 8, 0, 0);
    item.EndJob = item.StartJob;
    return item;
}

} // namespace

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

    for (QWidget* watched : std::initializer_list<QWidget*>{ScheduleToolbar, ScheduleSideScroll, ScheduleGridPanel})
        watched->installEventFilter(this);
}

QPushButton* TSchedulePage::MakeButton(const QString& caption, void (TSchedulePage::*command)())
{
    auto* button = new QPushButton(caption, ScheduleToolbar);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, CommandOf(Dialogs, this, command));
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
    for (int col = 0; col < ScheduleColumn::Count; ++col)
        ScheduleGrid->setHorizontalHeaderItem(col, new QTableWidgetItem(col < headers.size() ? headers[col]
                                                                                             : QString()));
    ScheduleGrid->SetRowCount(2);
    for (int col = 0; col < ScheduleColumn::Count; ++col)
        ScheduleGrid->setColumnWidth(col, ScheduleColumn::Width(col));
    ScheduleGrid->SetCurrent(ScheduleColumn::Type, 1);
    // The grid asks only when the target differs from the current cell.
    ScheduleGrid->CanSelectCell = [this](int, int) { return MayLeaveCurrentCell(); };
    connect(ScheduleGrid, &QTableWidget::currentCellChanged, this, &TSchedulePage::FollowCurrentRow);
    connect(ScheduleGrid, &TScheduleTimeGrid::EditTextSet, this, &TSchedulePage::GridSetEditText);
    connect(ScheduleGrid, &TScheduleTimeGrid::FocusLost, this, &TSchedulePage::GridExit);
    connect(ScheduleGrid, &TScheduleTimeGrid::EditEnded, this, [this] {
        if (!LoadingScheduleGrid)
            RecordEdit(QStringLiteral("ввод времени"));
    });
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

bool TSchedulePage::HasUnsavedChanges() const
{
    if (ScheduleGridDirty)
        return true;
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

void TSchedulePage::UpdateLayout()
{
    Density.FlowToolbar(ScheduleToolbar, {ScheduleSelectors, AddEventButton, AddLessonButton, DeleteScheduleButton,
                                          ClearZoneButton, SaveDayButton, RepeatWeekButton, ShiftTimeButton,
                                          TemplateButton, CopyZoneButton});
    RelayEditorPanel->UpdateLayout(RelayCount());
    PlaceSideContent();
    LayoutScheduleColumns();
}

void TSchedulePage::PlaceSideContent()
{
    // The side column scrolls vertically only: its content is as wide as the
    // visible area, the relay editor sits at its bottom and the music panel
    // takes the room above it.
    ScheduleSideScroll->setFixedWidth(Density.Scaled(340));
    const QWidget* viewport = ScheduleSideScroll->viewport();
    const int height = std::max(Density.Scaled(280) + RelayEditorPanel->height(), viewport->height());
    ScheduleSideContent->resize(viewport->width(), height);
    RelayEditorPanel->setGeometry(0, height - RelayEditorPanel->height(), viewport->width(),
                                  RelayEditorPanel->height());
    MusicPickerPanel->setGeometry(0, 0, viewport->width(), height - RelayEditorPanel->height());
}

void TSchedulePage::LayoutScheduleColumns()
{
    const QFontMetrics metrics(ScheduleGrid->font());
    int relayWidth = Density.Scaled(ScheduleColumn::Width(ScheduleColumn::FirstRelay));
    for (int action = 0; action <= ImpulseAction; ++action)
        relayWidth = std::max(relayWidth, metrics.horizontalAdvance(Kv3Binary::RelayToText({action, MaxImpulseSeconds}))
                                              + Density.Scaled(12));

    const int lineWidth = ScheduleGrid->showGrid() ? 1 : 0;
    std::array<int, ScheduleColumn::StartMusic> leadWidths{};
    int sum = 0;
    for (int col = 0; col < ScheduleColumn::StartMusic; ++col) {
        leadWidths[col] = Density.Scaled(ScheduleColumn::Width(col));
        sum += leadWidths[col] + lineWidth;
    }
    for (int i = 0; i < RelaysPerJob; ++i) {
        const int col = ScheduleColumn::FirstRelay + i;
        const bool shown = i < RelayCount();
        ScheduleGrid->setColumnHidden(col, !shown);
        if (shown) {
            ScheduleGrid->setColumnWidth(col, relayWidth);
            sum += relayWidth + lineWidth;
        }
    }
    // On a narrow screen (a 1280-pixel laptop) the type and time columns
    // give up the room their captions and values do not need, so that the
    // last relay column stays in sight beside two readable music columns.
    const int minMusicWidth = Density.Scaled(ScheduleColumn::MinMusicWidth);
    int excess = sum + 2 * (minMusicWidth + lineWidth) + Density.Scaled(8) - ScheduleGrid->viewport()->width();
    const std::pair<int, QStringList> narrowable[] = {
        {ScheduleColumn::Start, {QStringLiteral("Начало"), QStringLiteral("00:00")}},
        {ScheduleColumn::End, {QStringLiteral("Конец"), QStringLiteral("00:00")}},
        {ScheduleColumn::Type, {QStringLiteral("Тип"), LessonText, EventText}},
    };
    for (const auto& [col, texts] : narrowable) {
        if (excess <= 0)
            break;
        int fit = 0;
        for (const QString& text : texts)
            fit = std::max(fit, metrics.horizontalAdvance(text) + Density.Scaled(14));
        const int given = std::clamp(leadWidths[col] - fit, 0, excess);
        leadWidths[col] -= given;
        sum -= given;
        excess -= given;
    }
    for (int col = 0; col < ScheduleColumn::StartMusic; ++col)
        ScheduleGrid->setColumnWidth(col, leadWidths[col]);
    const int rest = ScheduleGrid->viewport()->width() - sum - Density.Scaled(8);
    const int musicWidth = std::max(rest / 2, minMusicWidth);
    ScheduleGrid->setColumnWidth(ScheduleColumn::StartMusic, musicWidth);
    ScheduleGrid->setColumnWidth(ScheduleColumn::EndMusic, musicWidth);
    ScheduleGrid->verticalHeader()->setDefaultSectionSize(metrics.height() + Density.Scaled(10));
    ScheduleGrid->BadCellTextOffset = Density.Scaled(2);
}

void TSchedulePage::ShowZone()
{
    using namespace Kv3Binary;
    TFlagScope loading(LoadingScheduleGrid);
    const int day = DayCombo->currentIndex();
    const int zone = ZoneCombo->currentIndex();
    if (day < 0 || zone < 0)
        return;
    const TGridRows rows = CardZoneRows(day, zone);
    ScheduleGrid->DropEditor();
    ScheduleGrid->SetRows(rows);
    if (ScheduleGrid->CurrentRow() <= 0)
        ScheduleGrid->SetCurrent(ScheduleColumn::Type, 1);
    ShownDay = day;
    ShownZone = zone;
    ScheduleGridDirty = false;
    SettledRows = rows;
    FollowCurrentRow();
    emit ContentChanged();
}

TGridRows TSchedulePage::CardZoneRows(int day, int zone) const
{
    return ItemRows(Kv3Binary::DecodeZone(Card.Schedule(day), zone));
}

TGridRows TSchedulePage::ItemRows(const TScheduleItems& items)
{
    using namespace Kv3Binary;
    TGridRows rows;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const TScheduleItem& item = items[k];
        TGridRow row;
        row.Cells << QString::number(k + 1) << (item.IsLesson ? LessonText : EventText) << TimeToText(item.StartJob)
                  << (item.IsLesson ? TimeToText(item.EndJob) : QString()) << MusicDisplayText(item.StartJob)
                  << (item.IsLesson ? MusicDisplayText(item.EndJob) : QString());
        for (int relay = 0; relay < RelaysPerJob; ++relay)
            row.Cells << RelayToText(item.StartJob.Relays[relay]);
        row.Origin = QVariant::fromValue(item);
        rows << row;
    }
    // An empty zone shows one empty row to type into.
    if (rows.isEmpty())
        rows << TGridRow{QStringList(ScheduleColumn::Count, QString()), QVariant()};
    return rows;
}

void TSchedulePage::MarkGridEdited()
{
    ScheduleGridDirty = true;
    emit ContentChanged();
}

void TSchedulePage::RecordEdit(const QString& name)
{
    MarkGridEdited();
    TGridRows rows = ScheduleGrid->Rows();
    if (rows == SettledRows)
        return;
    // The rows the edit left as they were (moved by one at most, as after a
    // row added or deleted) share their memory with the settled ones: the
    // history of a day of editing holds little more than what changed.
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (const qsizetype j : {i, i + 1, i - 1})
            if (j >= 0 && j < SettledRows.size() && rows[i] == SettledRows[j]) {
                rows[i] = SettledRows[j];
                break;
            }
    EditHistory.push(new TZoneEdit(*this, name, ShownDay, ShownZone, SettledRows, rows, ScheduleGrid->CurrentRow()));
    SettledRows = std::move(rows);
}

TScheduleItems TSchedulePage::GridItems(std::vector<int>& gridRows) const
{
    using namespace Kv3Binary;
    TScheduleItems items;
    for (int row = 1; row < ScheduleGrid->RowCount(); ++row) {
        if (TrimText(ScheduleGrid->Cell(ScheduleColumn::Start, row)).isEmpty())
            continue;
        // The seconds, the end job's relays and the SD/Flash choice are not on
        // screen: they come from the row itself, whatever rows were deleted
        // above it.
        const QVariant origin = ScheduleGrid->RowOrigin(row);
        TScheduleItem item = origin.isValid() ? origin.value<TScheduleItem>() : NewScheduleItem();
        std::int32_t hour = 0, minute = 0, second = 0;
        if (!TryParseTime(ScheduleGrid->Cell(ScheduleColumn::Start, row), hour, minute, second))
            throw Exception(QStringLiteral("Неверное время начала в строке %1").arg(row));
        SetJobTime(item.StartJob, hour, minute, 0);
        item.IsLesson = ScheduleGrid->IsLessonRow(row);
        if (item.IsLesson) {
            if (!TryParseTime(ScheduleGrid->Cell(ScheduleColumn::End, row), hour, minute, second))
                throw Exception(QStringLiteral("Неверное время окончания в строке %1").arg(row));
            SetJobTime(item.EndJob, hour, minute, 0);
        }
        SetJobMusicFromText(item.StartJob, ScheduleGrid->Cell(ScheduleColumn::StartMusic, row));
        if (item.IsLesson)
            SetJobMusicFromText(item.EndJob, ScheduleGrid->Cell(ScheduleColumn::EndMusic, row));
        // The relays hidden while external relays are off keep their cells,
        // which nothing edits then: a card whose external relays are only
        // switched off for a while gets them back unchanged.
        for (int relay = 0; relay < RelaysPerJob; ++relay) {
            TRelaySetting setting;
            if (!TryParseRelay(ScheduleGrid->Cell(ScheduleColumn::FirstRelay + relay, row), setting))
                throw Exception(QStringLiteral("Неверное действие реле в строке %1, Реле %2").arg(row).arg(relay + 1));
            item.StartJob.Relays[relay] = setting;
        }
        items.push_back(item);
        gridRows.push_back(row);
    }
    return items;
}

void TSchedulePage::CommitZone()
{
    const int day = DayCombo->currentIndex();
    const int zone = ZoneCombo->currentIndex();
    if (day < 0 || zone < 0)
        return;
    ValidateTimeCells();

    std::vector<int> storedRows;
    const TScheduleItems items = GridItems(storedRows);
    Card.StoreZone(day, zone, items);

    for (std::size_t k = 0; k < items.size(); ++k)
        ScheduleGrid->SetRowOrigin(storedRows[k], items[k]);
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
    return QStringLiteral("Неверное время в строке %1, столбец \"%2\". Формат ЧЧ:ММ, от 00:00 до 23:59.")
        .arg(row)
        .arg(ScheduleGrid->HeaderText(col));
}

void TSchedulePage::ValidateTimeCells()
{
    for (int row = 1; row < ScheduleGrid->RowCount(); ++row)
        for (int col : {ScheduleColumn::Start, ScheduleColumn::End})
            if (!IsCellValid(col, row)) {
                SetStatus(TimeErrorText(col, row));
                throw EConvertError(TimeErrorText(col, row));
            }
}

bool TSchedulePage::MayLeaveCurrentCell()
{
    if (LoadingScheduleGrid)
        return true;
    const int col = ScheduleGrid->CurrentCol();
    const int row = ScheduleGrid->CurrentRow();
    if (IsCellValid(col, row))
        return true;
    SetStatus(TimeErrorText(col, row));
    return false;
}

void TSchedulePage::GridSetEditText(int col, int row)
{
    if (LoadingScheduleGrid)
        return;
    MarkGridEdited();
    SetStatus(IsCellValid(col, row) ? QString() : TimeErrorText(col, row));
    ScheduleGrid->viewport()->update();
}

void TSchedulePage::GridExit()
{
    const int col = ScheduleGrid->CurrentCol();
    const int row = ScheduleGrid->CurrentRow();
    if (!IsCellValid(col, row))
        SetStatus(TimeErrorText(col, row));
}
