// The window's layout rules. Lengths are designed at 96 pixels per inch.
// Qt already lays out in device-independent pixels and multiplies them by
// the screen's device pixel ratio, so LayoutPPI stays 96 wherever Qt does the
// scaling; it differs only when the logical density itself is not 96 (a
// screen or desktop that enlarges fonts without a pixel ratio), and only then
// does Scaled() enlarge our pixel lengths. Nothing is scaled twice.

#include "FlagScope.h"
#include "MainForm.h"
#include "ScheduleTimeGrid.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <cmath>

namespace {

// The platform's MulDiv: a × b / c rounded to the nearest integer.
int MulDiv(int a, int b, int c)
{
    return static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}

int CaptionWidth(const QPushButton* button)
{
    return QFontMetrics(button->font()).horizontalAdvance(button->text());
}

} // namespace

int TMainForm::Scaled(int n) const
{
    return MulDiv(n, LayoutPPI, 96);
}

void TMainForm::Place(QWidget* control, int left, int top, int width, int height)
{
    FixedPlacements.push_back({control, QRect(left, top, width, height)});
    control->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
}

void TMainForm::PlaceFixedControls()
{
    for (const TPlacement& placement : FixedPlacements) {
        const QRect& r = placement.Design;
        placement.Control->setGeometry(Scaled(r.left()), Scaled(r.top()), Scaled(r.width()), Scaled(r.height()));
    }
}

void TMainForm::UpdateLayout()
{
    if (!UiReady || UpdatingLayout)
        return;
    TFlagScope updating(UpdatingLayout);

    // Folder bar, right to left: the buttons keep their captions' width and
    // the folder box takes what is left.
    int x = TopPanel->width() - Scaled(8);
    for (QPushButton* button : {SaveAllButton, LoadButton, BrowseButton}) {
        const int width = CaptionWidth(button) + Scaled(24);
        button->setGeometry(x - width, Scaled(8), width, Scaled(28));
        x -= width + Scaled(6);
    }
    RootEdit->resize(x - RootEdit->x(), RootEdit->height());
    TopPanel->setFixedHeight(Scaled(44));

    FlowToolbar(ScheduleToolbar, {ScheduleSelectors, AddEventButton, AddLessonButton, DeleteScheduleButton,
                                  ClearZoneButton, SaveDayButton, RepeatWeekButton});

    const int relays = RelayCount();
    ApplyRelayEditorButton->move(ApplyRelayEditorButton->x(), Scaled(30 * relays + 52));
    ClearRelayEditorButton->move(ClearRelayEditorButton->x(), Scaled(30 * relays + 52));
    RelayEditorPanel->resize(RelayEditorPanel->width(), Scaled(30 * relays + 100));
    PlaceSideContent();

    LayoutScheduleColumns();
}

void TMainForm::PlaceSideContent()
{
    // The side column scrolls vertically only: its content is as wide as the
    // visible area, and the relay editor sits at its bottom.
    ScheduleSideScroll->setFixedWidth(Scaled(340));
    const QWidget* viewport = ScheduleSideScroll->viewport();
    const int height = std::max(Scaled(280) + RelayEditorPanel->height(), viewport->height());
    ScheduleSideContent->resize(viewport->width(), height);
    RelayEditorPanel->setGeometry(0, height - RelayEditorPanel->height(), viewport->width(),
                                  RelayEditorPanel->height());
}

void TMainForm::FlowToolbar(QWidget* panel, const std::vector<QWidget*>& controls)
{
    const int gap = Scaled(6);
    const int margin = Scaled(8);
    const int height = Scaled(28);
    int x = margin;
    int y = margin;
    for (QWidget* control : controls) {
        int width = control->width();
        if (const auto* button = qobject_cast<const QPushButton*>(control))
            width = std::max(CaptionWidth(button) + Scaled(24), Scaled(90));
        if (x > margin && panel->width() - margin < x + width) {
            x = margin;
            y += height + gap;
        }
        control->setGeometry(x, y, width, height);
        x += width + gap;
    }
    panel->setFixedHeight(y + height + margin);
}

void TMainForm::ChangeDensity(int m, int d)
{
    if (!UiReady || m == d || d <= 0)
        return;
    {
        TFlagScope updating(UpdatingLayout);
        resize(MulDiv(width(), m, d), MulDiv(height(), m, d));
        LayoutPPI = MulDiv(LayoutPPI, m, d);
        PlaceFixedControls();
    }
    UpdateLayout();
}

void TMainForm::FollowScreenDensity()
{
    QScreen* display = screen();
    if (!display)
        return;
    connect(display, &QScreen::logicalDotsPerInchChanged, this, &TMainForm::FollowScreenDensity,
            Qt::UniqueConnection);
    const int ppi = qRound(display->logicalDotsPerInch());
    if (ppi != LayoutPPI)
        ChangeDensity(ppi, LayoutPPI);
}

bool TMainForm::event(QEvent* event)
{
    // The native window exists from the first show on; from then it tells
    // when the window moves to another screen.
    if (event->type() == QEvent::Show && windowHandle())
        connect(windowHandle(), &QWindow::screenChanged, this, &TMainForm::FollowScreenDensity,
                Qt::UniqueConnection);
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        UpdateLayout();
    return QMainWindow::eventFilter(watched, event);
}
