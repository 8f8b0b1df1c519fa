/*
 * Forwards each paint, mouse, key and focus event as a signal and leaves the handling to whoever
 * connects. A key press is marked ignored before the signal, so only a slot that accepts it stops
 * it; the rest reaches QWidget's handler and the parents. event() runs the base handling first,
 * then clears the capture flag on a mouse ungrab or hide and signals the loss.
 */
#include "AudioWaveView.h"

#include <QKeyEvent>
#include <QMouseEvent>

TAudioWaveView::TAudioWaveView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::TabFocus);
    // Tracking makes moves without a held button reach MouseMoved too.
    setMouseTracking(true);
}

void TAudioWaveView::paintEvent(QPaintEvent* event)
{
    emit Painted(event);
}

void TAudioWaveView::mousePressEvent(QMouseEvent* event)
{
    emit MousePressed(event);
}

void TAudioWaveView::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMoved(event);
}

void TAudioWaveView::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseReleased(event);
}

void TAudioWaveView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
}

void TAudioWaveView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit MouseLeft();
}

void TAudioWaveView::keyPressEvent(QKeyEvent* event)
{
    // Qt delivers key events already accepted; resetting it here lets the check after the signal
    // see whether any slot used the key.
    event->ignore();
    emit KeyPressed(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

void TAudioWaveView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    emit FocusChanged();
}

void TAudioWaveView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    emit FocusChanged();
}

bool TAudioWaveView::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    // A popup or another window taking the mouse ends our hold on it.
    if (FCapture && (event->type() == QEvent::UngrabMouse || event->type() == QEvent::Hide)) {
        FCapture = false;
        emit CaptureLost();
    }
    return result;
}
