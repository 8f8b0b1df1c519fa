#pragma once

// One edit on the undo stack, made on one page of the window. The window
// turns to that page before the edit is undone or redone, so the user sees
// what changed. The stack redoes a command as it is pushed; the page
// already shows the edit then, so that first redo does nothing.

#include <QUndoCommand>

class QWidget;

class TPageEdit : public QUndoCommand
{
public:
    TPageEdit(QWidget& page, const QString& name) : QUndoCommand(name), FPage(page) {}

    QWidget& Page() const { return FPage; }

    void undo() final { ShowEdit(false); }
    void redo() final
    {
        if (!Pushed) {
            Pushed = true;
            return;
        }
        ShowEdit(true);
    }

protected:
    // The page shows what it held before the edit, or after it.
    virtual void ShowEdit(bool after) = 0;

private:
    QWidget& FPage;
    bool Pushed = false;
};

// The page edit a command on the stack is, or the first one of a group of
// them (edits of several zones at once, made as one).
inline const TPageEdit* PageEditOf(const QUndoCommand* command)
{
    if (const auto* edit = dynamic_cast<const TPageEdit*>(command))
        return edit;
    for (int i = 0; command && i < command->childCount(); ++i)
        if (const TPageEdit* edit = PageEditOf(command->child(i)))
            return edit;
    return nullptr;
}
