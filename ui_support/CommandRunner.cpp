/*
 * Runs a command between CommandStarting and CommandEnded and turns the program's Exception, or
 * any std::exception, into text that RunCommand shows in an error box. The scope lives until
 * RunCommand returns, so the error box falls inside the command's bracket. CommandEnded still runs
 * if the command or the box throws.
 */
#include "CommandRunner.h"

#include "UserDialogs.h"
#include "platform/Exception.h"

#include <QString>
#include <exception>

namespace {

class TCommandScope
{
public:
    explicit TCommandScope(TUserDialogs& dialogs) : Dialogs(dialogs) { Dialogs.CommandStarting(); }
    ~TCommandScope() { Dialogs.CommandEnded(); }
    TCommandScope(const TCommandScope&) = delete;
    TCommandScope& operator=(const TCommandScope&) = delete;

private:
    TUserDialogs& Dialogs;
};

} // namespace

bool RunCommand(TUserDialogs& dialogs, QWidget* parent, const std::function<void()>& command)
{
    const TCommandScope scope(dialogs);
    // Exceptions of any other type are not caught here; they leave through the scope, whose
    // destructor still calls CommandEnded.
    const std::optional<QString> failure = CommandFailure(command);
    if (failure)
        dialogs.ErrorBox(parent, *failure);
    return !failure;
}

std::optional<QString> CommandFailure(const std::function<void()>& command)
{
    try {
        command();
        return std::nullopt;
    } catch (const Exception& error) {
        return error.Message();
    } catch (const std::exception& error) {
        // Faults outside our own classes (allocation, library errors) are still
        // shown rather than ending the program.
        return QString::fromLocal8Bit(error.what());
    }
}
