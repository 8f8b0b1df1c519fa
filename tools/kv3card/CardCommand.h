#pragma once

// What every kv3card command shares: its entry in the command table, the
// exit codes, and the error that means "the command line itself is wrong".

#include "platform/Exception.h"
#include "platform/ReplaceOutcome.h"

#include <QStringList>

namespace Kv3Card {

constexpr int ExitOk = 0;
constexpr int ExitProblems = 1;  // a card with problems, or input that was refused
constexpr int ExitUsage = 2;

// The command line does not match the command's usage; the dispatcher
// prints the usage and exits with ExitUsage.
class EUsageError : public Exception
{
public:
    using Exception::Exception;
};

// Whether a command lays out text in fonts, which only a QGuiApplication
// can do.
enum class TCommandNeeds { Core, Fonts };

struct TCardCommand
{
    const char* Name;
    const char* Usage;   // argument synopsis after the command name
    const char* Summary;
    int (*Run)(const QStringList& arguments);  // arguments after the command name
    TCommandNeeds Needs = TCommandNeeds::Core;
    // The exit code when standard output could not take the result: 1, or
    // 2 where 1 is a result of its own (cards that differ, a card with
    // problems).
    int OutputFailedExit = ExitProblems;
};

// One line on standard error: "subject: reason".
void PrintError(const QString& subject, const QString& reason);
// A line of standard output, UTF-8, its control characters shown as \xNN
// (line breaks stay); PrintError's lines likewise.
void PrintLine(const QString& line);
// A JSON document on standard output, with no control character raw.
void PrintJson(const QString& json);
// Flushes standard output: exitCode when everything printed reached it,
// else failedCode, with the reason on standard error (a full disk,
// /dev/full).
int FinishOutput(int exitCode, int failedCode);
// Reports what a file's write left to say: a failure (ExitProblems), or a
// warning for a file in place whose flush could not be confirmed (ExitOk).
int ReportWrite(const TReplaceOutcome& outcome);

} // namespace Kv3Card
