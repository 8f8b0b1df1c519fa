/*
 * Filters every wheel event in the application and offers it to the audio editor only while the
 * editor is the current page and the event's widget belongs to the pages' window. The event stops
 * only if the editor handles it.
 */
#include "AudioWheelRoute.h"

#include "audio_editor/AudioEditor.h"

#include <QApplication>
#include <QTabWidget>
#include <QWheelEvent>

TAudioWheelRoute::TAudioWheelRoute(QTabWidget* pages, TAudioEditor* editor)
    : QObject(pages), FPages(pages), FEditor(editor)
{
    qApp->installEventFilter(this);
}

bool TAudioWheelRoute::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || FPages->currentWidget() != FEditor)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Wheel events in other top-level windows, such as dialogs, pass through untouched.
    if (!widget || widget->window() != FPages->window())
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!FEditor->HandleWaveMouseWheel(wheel->modifiers(), wheel->angleDelta().y(),
                                       wheel->globalPosition().toPoint()))
        return false;
    // Accepted, or Qt would offer it to the parents as well.
    wheel->accept();
    return true;
}
