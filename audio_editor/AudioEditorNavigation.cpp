// The visible time window of the waveform and everything that moves it:
// the zoom buttons, the scroll bar, the mouse wheel; the mouse on the view:
// selecting a range, grabbing and dragging a marker, and scrolling the
// window along while a marker is held in its edge zone; and the keys that
// move a marker.

#include "AudioEditor.h"

#include "AudioWaveView.h"
#include "ViewWindow.h"

#include "audio_engine/AudioTimeText.h"
#include "ui_support/FlagScope.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

namespace {

// The steps of a marker moved by the arrow keys: fine enough to trim a
// jingle to a beat, and with Shift a second to get there.
constexpr int64_t MarkerStepMs = 10;
constexpr int64_t MarkerShiftStepMs = 1000;

} // namespace

void TAudioEditor::SetView(int64_t startMs, int64_t lengthMs)
{
    const TViewWindow view = ClampView(startMs, lengthMs, FDoc->DurationMs());
    if (view.Start != FViewStart || view.Length != FViewLength) {
        FVisiblePeaks.clear();
        InvalidateWave();
    }
    FViewStart = view.Start;
    FViewLength = view.Length;
    UpdateViewControls();
}

void TAudioEditor::UpdateViewControls()
{
    const int64_t duration = FDoc->DurationMs();
    const bool ready = duration > 0 && FDoc->Operation() == aoNone;
    FZoomButtons[0]->setEnabled(ready && FViewLength < duration);
    FZoomButtons[1]->setEnabled(ready && FViewLength > 10);
    FZoomButtons[2]->setEnabled(ready);
    FZoomButtons[3]->setEnabled(ready && FEnd > FStart);
    {
        // The thumb reaches the highest window start; the page and line
        // steps follow the window's length.
        TFlagScope updating(FUpdatingView);
        FWaveScroll->setRange(0, int(std::max<int64_t>(0, duration - FViewLength)));
        FWaveScroll->setPageStep(int(ScrollPageStep(FViewLength)));
        FWaveScroll->setSingleStep(int(ScrollLineStep(FViewLength)));
        FWaveScroll->setValue(int(FViewStart));
    }
    FWaveScroll->setEnabled(ready && FViewLength < duration);
    FZoomLabel->setText(ZoomText(duration, FViewLength, locale()));
}

void TAudioEditor::ZoomAround(double factor, int64_t anchorMs, double fraction)
{
    if (FDoc->DurationMs() == 0 || FDoc->Operation() != aoNone)
        return;
    const TViewWindow view = ZoomView({FViewStart, FViewLength}, factor, anchorMs, fraction, FDoc->DurationMs());
    SetView(view.Start, view.Length);
}

void TAudioEditor::ZoomButtonClick(int tag)
{
    if (FDoc->Operation() != aoNone)
        return;
    EndDrag();
    const int64_t centre = FViewStart + FViewLength / 2;
    switch (tag) {
    case 0:
        ZoomAround(0.5, centre, 0.5);
        break;
    case 1:
        ZoomAround(2, centre, 0.5);
        break;
    case 2:
        SetView(0, FDoc->DurationMs());
        break;
    case 3:
        if (FEnd > FStart)
            SetView(FStart, FEnd - FStart);
        break;
    default:
        break;
    }
}

void TAudioEditor::WaveScrollChange()
{
    if (FUpdatingView)
        return;
    EndDrag();
    SetView(FWaveScroll->value(), FViewLength);
}

bool TAudioEditor::IsOverWave(const QPoint& screenPoint) const
{
    const QWidget* box = FScroll->viewport();
    return box->rect().contains(box->mapFromGlobal(screenPoint))
           && FWave->rect().contains(FWave->mapFromGlobal(screenPoint));
}

bool TAudioEditor::HandleWaveMouseWheel(Qt::KeyboardModifiers shift, int wheelDelta, const QPoint& mousePos)
{
    if (!isVisible() || !isEnabled() || !FWave || !FDoc || wheelDelta == 0 || FDoc->Operation() != aoNone
        || FViewLength <= 0)
        return false;
    if (FDragging)
        return true;
    const QWidget* form = window();
    if (!form || !form->isEnabled() || !form->rect().contains(form->mapFromGlobal(mousePos)))
        return false;

    bool zoom = FWheelZoom;
    if (shift & (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (!IsOverWave(mousePos))
            return true;
        zoom = (shift & Qt::ControlModifier) != 0;
    }
    if (zoom) {
        const double factor = WheelZoomFactor(wheelDelta);
        if (IsOverWave(mousePos)) {
            // The time under the pointer stays under it.
            const int x = FWave->mapFromGlobal(mousePos).x();
            const double fraction =
                std::clamp(double(x - Scaled(8)) / std::max(1, FWave->width() - Scaled(16)), 0.0, 1.0);
            ZoomAround(factor, TimeAtX(x), fraction);
        } else {
            ZoomAround(factor, FViewStart + FViewLength / 2, 0.5);
        }
    } else {
        SetView(WheelScrollStart({FViewStart, FViewLength}, wheelDelta), FViewLength);
    }
    return true;
}

void TAudioEditor::ApplicationMessage(QObject* receiver, QMouseEvent* event)
{
    if (!isVisible() || event->button() != Qt::LeftButton)
        return;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != window())
        return;
    // A click on the waveform makes the plain wheel zoom; anywhere else in
    // the window, scroll.
    FWheelZoom = FWave->isEnabled() && IsOverWave(event->globalPosition().toPoint());
}

TAudioMarker TAudioEditor::MarkerAt(int x, int y) const
{
    if (!FWave->isEnabled() || FDoc->DurationMs() == 0 || FViewLength <= 0 || y < Scaled(8)
        || y > FWave->height() - Scaled(32))
        return amNone;
    const TWaveGeometry g = Geometry();
    return PickMarker(x, g.InWindow(FStart) ? g.XAtTime(FStart) : -1, g.InWindow(FEnd) ? g.XAtTime(FEnd) : -1,
                      Scaled(7));
}

void TAudioEditor::UpdateWaveCursor(int x, int y)
{
    const bool sizing = (FDragging && FDragMarker != amNone) || MarkerAt(x, y) != amNone;
    FWave->setCursor(sizing ? Qt::SizeHorCursor : Qt::CrossCursor);
}

void TAudioEditor::WaveMouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || FDoc->Operation() != aoNone || FDoc->DurationMs() == 0)
        return;
    const QPoint p = event->position().toPoint();
    FWheelZoom = true;
    FDragMarker = MarkerAt(p.x(), p.y());
    if (FDragMarker != amNone)
        FKeyMarker = FDragMarker;
    FAnchor = TimeAtX(p.x());
    // A grabbed marker keeps its distance to the pointer.
    FDragOffset = FDragMarker == amStart ? FStart - FAnchor : FDragMarker == amEnd ? FEnd - FAnchor : 0;
    FDragging = true;
    FDragMoved = false;
    FDragStartX = p.x();
    FDragLastX = p.x();
    FDragDirection = 0;
    FAutoScrollDirection = 0;
    FWave->SetMouseCapture(true);
    UpdateWaveCursor(p.x(), p.y());
}

void TAudioEditor::WaveMouseMove(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    MoveTo(p.x(), p.y());
}

void TAudioEditor::MoveTo(int x, int y)
{
    if (!FDragging) {
        UpdateWaveCursor(x, y);
        return;
    }
    // A drag ends as soon as the pointer leaves the visible waveform.
    if (!FWave->rect().contains(x, y) || !IsOverWave(FWave->mapToGlobal(QPoint(x, y)))) {
        EndDrag();
        return;
    }
    if (x != FDragLastX) {
        const int dir = x > FDragLastX ? 1 : -1;
        // Turning back during an auto-scroll: the marker stays where it is
        // relative to the pointer.
        if (FAutoScrollDirection != 0 && dir != FAutoScrollDirection)
            FDragOffset = (FDragMarker == amStart ? FStart : FEnd) - TimeAtX(FDragLastX);
        FDragDirection = dir;
    }
    FDragLastX = x;
    if (FDragMarker != amNone) {
        if (x != FDragStartX)
            FDragMoved = true;
        if (FDragMoved)
            DragMarkerTo(x);
        return;
    }
    // A click that moved less than S(3) selects nothing.
    if (!FDragMoved && std::abs(x - FDragStartX) < Scaled(3))
        return;
    FDragMoved = true;
    const int64_t t = TimeAtX(x);
    SelectRange(std::min(t, FAnchor), std::max(t, FAnchor));
}

void TAudioEditor::WaveMouseUp(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FDragging)
        return;
    const QPoint p = event->position().toPoint();
    MoveTo(p.x(), p.y());
    EndDrag();
    UpdateWaveCursor(p.x(), p.y());
}

void TAudioEditor::EndDrag()
{
    FDragging = false;
    FDragMarker = amNone;
    FAutoScrollDirection = 0;
    if (FDragTimer)
        FDragTimer->stop();
    if (FWave) {
        FWave->setCursor(Qt::CrossCursor);
        FWave->SetMouseCapture(false);
    }
}

void TAudioEditor::DragMarkerTo(int x)
{
    const int64_t duration = FDoc->DurationMs();
    const int64_t current = FDragMarker == amStart ? FStart : FEnd;
    int64_t target = std::clamp<int64_t>(TimeAtX(x) + FDragOffset, 0, duration);
    // At the track's ends a marker can be pushed onto its first or last
    // millisecond whatever its offset.
    if (FViewStart == 0 && x <= Scaled(8))
        target = 0;
    else if (FViewStart + FViewLength == duration && x >= FWave->width() - Scaled(8))
        target = duration;

    FAutoScrollDirection = 0;
    if (FDragDirection < 0) {
        const int64_t edge = FViewStart + FViewLength / 10;
        const bool canMove = FDragMarker == amStart ? FStart > 0 : FStart + 1 < FEnd;
        if (target <= edge && FViewStart > 0 && canMove) {
            FAutoScrollDirection = -1;
            target = std::max(target, std::min(current, edge));
        }
    }
    if (FDragDirection > 0) {
        const int64_t edge = FViewStart + FViewLength - FViewLength / 10;
        const bool canMove = FDragMarker == amEnd ? FEnd < duration : FStart < FEnd - 1;
        if (target >= edge && FViewStart + FViewLength < duration && canMove) {
            FAutoScrollDirection = 1;
            target = std::min(target, std::max(current, edge));
        }
    }

    // The markers stay at least 1 ms apart and never cross.
    if (FDragMarker == amStart) {
        const int64_t moved = std::clamp<int64_t>(target, 0, std::max<int64_t>(FEnd - 1, 0));
        if (moved != FStart)
            SelectRange(moved, FEnd);
    } else {
        const int64_t moved = std::clamp<int64_t>(target, std::min(FStart + 1, duration), duration);
        if (moved != FEnd)
            SelectRange(FStart, moved);
    }
    // Started only when off: a restart at every move would hold it back.
    if (FAutoScrollDirection == 0)
        FDragTimer->stop();
    else if (!FDragTimer->isActive())
        FDragTimer->start();
}

void TAudioEditor::DragTimerTick()
{
    if (!FDragging || !FWave->MouseCapture() || !isVisible() || FDoc->Operation() != aoNone
        || !IsOverWave(QCursor::pos())) {
        EndDrag();
        return;
    }
    const int64_t oldStart = FViewStart;
    SetView(FViewStart + FAutoScrollDirection * AutoScrollStep(FViewLength), FViewLength);
    if (FViewStart == oldStart) {
        // The window reached a track end.
        FAutoScrollDirection = 0;
        FDragTimer->stop();
    } else {
        DragMarkerTo(FDragLastX);
    }
}

bool TAudioEditor::MarkerKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!FWave || !FWave->isEnabled() || FDoc->DurationMs() == 0 || FDoc->Operation() != aoNone
        || (modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    const int64_t step = (modifiers & Qt::ShiftModifier) ? MarkerShiftStepMs : MarkerStepMs;
    switch (key) {
    case Qt::Key_Home:
        FKeyMarker = amStart;
        break;
    case Qt::Key_End:
        FKeyMarker = amEnd;
        break;
    case Qt::Key_Left:
        MoveKeyMarker(-step);
        break;
    case Qt::Key_Right:
        MoveKeyMarker(step);
        break;
    default:
        return false;
    }
    InvalidateScene();
    AnnounceKeyMarker();
    return true;
}

void TAudioEditor::MoveKeyMarker(int64_t deltaMs)
{
    EndDrag();
    const int64_t duration = FDoc->DurationMs();
    // The markers stay at least 1 ms apart and never cross, as when dragged.
    int64_t moved = 0;
    if (FKeyMarker == amEnd) {
        moved = std::clamp<int64_t>(FEnd + deltaMs, std::min(FStart + 1, duration), duration);
        SelectRange(FStart, moved);
    } else {
        moved = std::clamp<int64_t>(FStart + deltaMs, 0, std::max<int64_t>(FEnd - 1, 0));
        SelectRange(moved, FEnd);
    }
    // The window follows a marker that leaves it, keeping a tenth of it
    // ahead of the marker.
    if (moved < FViewStart)
        SetView(moved - FViewLength / 10, FViewLength);
    else if (moved > FViewStart + FViewLength)
        SetView(moved - FViewLength + FViewLength / 10, FViewLength);
}

void TAudioEditor::AnnounceKeyMarker()
{
    // A fault of the fields (fades longer than the fragment) says more.
    if (FFieldsFaulty)
        return;
    ShowStatus(FKeyMarker == amEnd ? QStringLiteral("Конец: ") + FormatAudioTime(FEnd)
                                   : QStringLiteral("Начало: ") + FormatAudioTime(FStart));
}

void TAudioEditor::keyPressEvent(QKeyEvent* event)
{
    // Only while the last click was on the waveform: the panel also has
    // the focus after a click on its file line.
    if (FWheelZoom && MarkerKey(event->key(), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
