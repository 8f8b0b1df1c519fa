#pragma once

// Runs one user command and turns any exception it raises into an error box,
// so that no exception ever reaches the Qt event loop and the window stays
// usable after a failed command.

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TUserDialogs;

// Returns true when the command finished without an exception.
bool RunCommand(TUserDialogs& dialogs, QWidget* parent, const std::function<void()>& command);

// Runs the command and returns the message of the exception it raised, or
// nothing when it finished: for callers that decide themselves whether the
// message is shown.
std::optional<QString> CommandFailure(const std::function<void()>& command);

// A handler for a signal that runs a member command of a window or page
// through RunCommand.
template <class TOwner>
std::function<void()> CommandOf(TUserDialogs& dialogs, TOwner* owner, void (TOwner::*command)())
{
    return [&dialogs, owner, command] { RunCommand(dialogs, owner, [owner, command] { (owner->*command)(); }); };
}
