#include "main_window/MainForm.h"
#include "ui_support/UserDialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("Kv3ScheduleEditor"));
    TSystemDialogs dialogs;
    // The card root proposed at start is the folder the program file lies in:
    // a technician carries the editor on the card itself.
    TMainForm window(dialogs, QCoreApplication::applicationDirPath());
    window.show();
    return QApplication::exec();
}
