// kv3card: checks, compares, dumps and builds the files of a KV3 memory card from the
// command line. Each command lives in its own source file; this file only
// dispatches to the command named by the first argument.

#include "CardCommand.h"
#include "QtMessages.h"

#include "Kv3Version.h"

#include "platform/EarlyTerminationHandlers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

namespace Kv3Card {

int RunCheckCommand(const QStringList& arguments);
int RunDiffCommand(const QStringList& arguments);
int RunDumpCommand(const QStringList& arguments);
int RunBuildCommand(const QStringList& arguments);
int RunPeaksCommand(const QStringList& arguments);
int RunFragmentCommand(const QStringList& arguments);
int RunPdfCommand(const QStringList& arguments);
int RunLoudnessCommand(const QStringList& arguments);

namespace {

const TCardCommand Commands[] = {
    {"check", "ROOT", "check every file of a card folder", RunCheckCommand, TCommandNeeds::Core, ExitUsage},
    {"diff", "CARD_A CARD_B", "print what differs from one card folder to another", RunDiffCommand,
     TCommandNeeds::Core, ExitUsage},
    {"dump", "FILE", "print a day, settings or music list file as JSON", RunDumpCommand},
    {"build", "day|settings|music JSON OUT [--target FW09.09.2026|FW12.02.2026]",
     "write a card file from JSON", RunBuildCommand},
    {"peaks", "AUDIO [--columns N]", "print the waveform peaks of an audio file as JSON", RunPeaksCommand},
    {"fragment", "AUDIO OUT --start HH:MM:SS.mmm --end HH:MM:SS.mmm [--fade-in SECONDS] [--fade-out SECONDS] [--loudness LUFS] [--overwrite]",
     "save a fragment of an audio file as MP3 or WAV, with fades, evened out to a loudness with --loudness",
     RunFragmentCommand},
    {"loudness", "AUDIO...", "print the integrated loudness and true peak of audio files", RunLoudnessCommand},
    {"pdf", "ROOT OUT.pdf [--day 0-7] [--portrait]",
     "print the card's bell schedule to an A4 PDF, one page per zone", RunPdfCommand, TCommandNeeds::Fonts},
};

TCommandNeeds CommandNeeds(const char* name)
{
    for (const TCardCommand& command : Commands)
        if (qstrcmp(name, command.Name) == 0)
            return command.Needs;
    return TCommandNeeds::Core;
}

// Written whole into the stream's buffer: FinishOutput then finds out
// whether it reached standard output.
void PrintUsage(FILE* stream)
{
    QString text;
    QTextStream out(&text);
    out << "usage: kv3card COMMAND ARGUMENTS\n       kv3card --version\n";
    for (const TCardCommand& command : Commands)
        out << "  kv3card " << command.Name << ' ' << command.Usage << "\n      " << command.Summary << '\n';
    out.flush();
    std::fputs(text.toUtf8().constData(), stream);
}

// The position of the first argument that names no file exactly: bytes the
// system's encoding cannot decode would be read as U+FFFD, and the command
// would write a file of another name. 0 when every one is exact.
int FirstInexactArgument(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (QFile::encodeName(QFile::decodeName(argv[i])) != argv[i])
            return i;
    return 0;
}

} // namespace
} // namespace Kv3Card

int main(int argc, char* argv[])
{
    using namespace Kv3Card;
    // A command that lays out text runs on Qt's offscreen platform: no
    // display is needed, whatever platform the user's session names.
    KeepQtNotesOffStandardError();
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && CommandNeeds(argv[1]) == TCommandNeeds::Fonts) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (const int inexact = FirstInexactArgument(argc, argv)) {
        PrintError("kv3card", QString("argument %1 is not valid in the system's encoding (UTF-8): "
                                      "a file of that name cannot be named exactly")
                                  .arg(inexact));
        return ExitUsage;
    }
    // TERM, INT, HUP and PIPE end a command through its clean-up: an audio
    // command's work folder and unfinished output are deleted.
    const TTerminationSignals terminationSignals;
    QStringList arguments = app->arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() == "--help" || arguments.first() == "-h") {
        PrintUsage(arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? ExitUsage : FinishOutput(ExitOk, ExitProblems);
    }
    if (arguments.first() == "--version") {
        PrintLine(QStringLiteral("kv3card ") + QLatin1String(Kv3Version));
        return FinishOutput(ExitOk, ExitProblems);
    }
    if (const int signal = ReceivedTerminationSignal())
        return 128 + signal;  // nothing has been started yet
    const QString name = arguments.takeFirst();
    for (const TCardCommand& command : Commands) {
        if (name != QLatin1String(command.Name))
            continue;
        try {
            const int exitCode = FinishOutput(command.Run(arguments), command.OutputFailedExit);
            return terminationSignals.Received() ? 128 + terminationSignals.Received() : exitCode;
        } catch (const EUsageError& e) {
            PrintError("kv3card " + name, e.Message());
            QTextStream(stderr) << "usage: kv3card " << command.Name << ' ' << command.Usage << '\n';
            return ExitUsage;
        } catch (const std::bad_alloc&) {
            PrintError("kv3card " + name, "out of memory");
            return ExitProblems;
        } catch (const std::exception& e) {
            // Commands report their own errors with the file they concern;
            // this only keeps an unforeseen one from aborting the program.
            PrintError("kv3card " + name, QString::fromUtf8(e.what()));
            return ExitProblems;
        }
    }
    PrintError("kv3card", "unknown command \"" + name + "\"");
    PrintUsage(stderr);
    return ExitUsage;
}
