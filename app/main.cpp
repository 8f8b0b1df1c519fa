#include "main_window/MainForm.h"
#include "platform/PulseWaveOut.h"
#include "platform/TerminationSignals.h"
#include "ui_support/UserDialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // TERM, INT, HUP and PIPE quit the event loop: the window and the audio
    // editor are destroyed as on a normal exit, and delete their temporary
    // files. Unsaved edits are asked about only when the user closes.
    const TTerminationSignals terminationSignals;
    QGuiApplication::setDesktopFileName(QStringLiteral("Kv3ScheduleEditor"));
    TSystemDialogs dialogs;
    // The desktop's sound server plays the audio editor's fragments.
    TPulseWaveOut soundDevice;
    // The card root proposed at start is the folder the program file lies in:
    // a technician carries the editor on the card itself.
    TMainForm window(dialogs, soundDevice, QCoreApplication::applicationDirPath());
    window.show();
    return QApplication::exec();
}
