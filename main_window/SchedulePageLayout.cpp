// How the schedule page lays itself out: the toolbar's rows, the side column
// of music panel and relay editor, and the grid's column widths for the
// window's size, font and relay count.

#include "LayoutDensity.h"
#include "RelayEditor.h"
#include "RowMusicPanel.h"
#include "SchedulePage.h"

#include "device_files/ValueText.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <array>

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
