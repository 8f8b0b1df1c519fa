#include "WheelFocusGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QWheelEvent>

namespace {

// The control whose value the wheel would change: the watched widget or the
// list, spin box or masked field it is part of (a spin box's own line edit).
QWidget* ValueControl(QWidget* widget)
{
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            return w;
        if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->inputMask().isEmpty())
            return w;
    }
    return nullptr;
}

QAbstractScrollArea* ScrollAreaAround(QWidget* control)
{
    for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    return nullptr;
}

} // namespace

TWheelFocusGuard::TWheelFocusGuard(QWidget* window) : QObject(window), FWindow(window)
{
    qApp->installEventFilter(this);
}

bool TWheelFocusGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Wheel)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != FWindow)
        return false;
    QWidget* control = ValueControl(widget);
    if (!control)
        return false;
    if (event->type() == QEvent::Show) {
        // A list takes the focus from the wheel by default, before any
        // filter sees the turn, so that the first turn over it would change
        // its value after all. Every control is shown before it can be
        // turned, and by then it belongs to the window.
        if (control == widget && control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()))
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (QAbstractScrollArea* area = ScrollAreaAround(control)) {
        QWidget* viewport = area->viewport();
        const QPointF position = viewport->mapFromGlobal(wheel->globalPosition());
        QWheelEvent forwarded(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                              wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                              wheel->source());
        QCoreApplication::sendEvent(viewport, &forwarded);
    }
    // Accepted, or Qt would offer it to the parents as well.
    wheel->accept();
    return true;
}
