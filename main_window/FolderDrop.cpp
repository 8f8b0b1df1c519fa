/*
 * An event filter that lets the watched widgets accept a drag only when it carries a single
 * folder, and turns such a drop into the Dropped signal.
 */
#include "FolderDrop.h"

#include "ui_support/FileDrop.h"

#include <QDropEvent>
#include <QWidget>

TFolderDrop::TFolderDrop(const std::initializer_list<QWidget*>& targets, QObject* parent) : QObject(parent)
{
    for (QWidget* target : targets) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

bool TFolderDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (FileDrop::SingleFolder(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        // Returning true for every drag event, accepted or ignored, keeps the target widget from
        // handling it itself, so a line edit never inserts the URL as text.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = FileDrop::SingleFolder(drop->mimeData());
        if (!folder.isEmpty()) {
            drop->acceptProposedAction();
            emit Dropped(folder);
        }
        // A drop without a single folder is also consumed, and nothing is emitted.
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
