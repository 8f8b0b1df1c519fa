#include "CommandLine.h"

#include "audio_engine/PreviewPlayer.h"
#include "card/CardLocations.h"
#include "main_window/MainForm.h"
#include "platform/PulseWaveOut.h"
#include "platform/EarlyTerminationHandlers.h"
#include "ui_support/QtTranslations.h"
#include "ui_support/UserDialogs.h"

#include "Kv3Version.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

namespace {

QStringList CommandLineArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return arguments;
}

// The window's own icon, for title bars and task lists. X11 hands the window
// manager every size the icon has, each decoded; the large sizes for
// launchers come from the installed desktop entry instead.
QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/%1/org.kv3.ScheduleEditor.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char* argv[])
{
    const TEditorCommandLine line = ParseEditorCommandLine(CommandLineArguments(argc, argv));
    switch (line.Action) {
    case TEditorCommandLine::TAction::Help:
        std::fputs(EditorHelpText().toLocal8Bit().constData(), stdout);
        return 0;
    case TEditorCommandLine::TAction::Version:
        std::fputs(EditorVersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case TEditorCommandLine::TAction::Refuse:
        std::fputs(("Kv3ScheduleEditor: " + line.Refusal + "\n\n" + EditorHelpText()).toLocal8Bit().constData(),
                   stderr);
        return 2;
    case TEditorCommandLine::TAction::Run:
        break;
    }

    QApplication app(argc, argv);
    // TERM, INT, HUP and PIPE quit the event loop: the window and the audio
    // editor are destroyed as on a normal exit, and delete their temporary
    // files. Unsaved edits are asked about only when the user closes.
    const TTerminationSignals terminationSignals;
    QCoreApplication::setApplicationVersion(QLatin1String(Kv3Version));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kv3.ScheduleEditor"));
    InstallRussianQtTranslations(app);

    // A technician often carries the editor on the card itself, so its own
    // folder comes first when it holds a card; an installed editor starts
    // with a mounted card or the card used last time, which the window
    // chooses when its search of the mounted volumes answers; it never waits
    // for that search.
    const QString startFolder =
        CardLocations::ImmediateStartFolder(line.CardFolder, QCoreApplication::applicationDirPath());
    TSystemDialogs dialogs;
    // The desktop's sound server plays the audio editor's fragments and the
    // music preview.
    TPulseWaveOut soundDevice;
    TPreviewPlayer previewDevice;
    TMainForm window(dialogs, {soundDevice, previewDevice}, startFolder);
    // The load's file buffers and working copies are freed by now; their
    // pages go back to the system instead of staying with the process.
    malloc_trim(0);
    window.show();
    // Decoding every size of the icon would hold the window back; the
    // window manager takes the icon a moment after the window appears.
    QTimer::singleShot(0, [] { QApplication::setWindowIcon(ApplicationIcon()); });
    return QApplication::exec();
}
