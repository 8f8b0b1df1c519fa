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
    try {
        command();
        return true;
    } catch (const Exception& error) {
        dialogs.ErrorBox(parent, error.Message());
    } catch (const std::exception& error) {
        // Faults outside our own classes (allocation, library errors) are still
        // shown rather than ending the program.
        dialogs.ErrorBox(parent, QString::fromLocal8Bit(error.what()));
    }
    return false;
}
