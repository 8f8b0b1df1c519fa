#pragma once

// The edits pushed onto a history while a group lives are undone and redone
// as one item, named for the whole command.

#include <QUndoStack>

class TEditGroup
{
public:
    TEditGroup(QUndoStack& history, const QString& name) : History(history) { History.beginMacro(name); }
    ~TEditGroup() { History.endMacro(); }
    TEditGroup(const TEditGroup&) = delete;
    TEditGroup& operator=(const TEditGroup&) = delete;

private:
    QUndoStack& History;
};
