// Output of kv3card: UTF-8 lines, results on standard output, errors on
// standard error.

#include "CardCommand.h"

#include <cstdio>

namespace Kv3Card {

void PrintError(const QString& subject, const QString& reason)
{
    std::fputs((subject + ": " + reason + '\n').toUtf8().constData(), stderr);
}

void PrintLine(const QString& line)
{
    std::fputs((line + '\n').toUtf8().constData(), stdout);
}

int ReportWrite(const TReplaceOutcome& outcome)
{
    if (!outcome.InPlace()) {
        PrintError(outcome.FileName, outcome.FailureText());
        return ExitProblems;
    }
    if (outcome.Status == TReplaceOutcome::Unconfirmed)
        PrintError(outcome.FileName, "warning: " + outcome.Warning());
    return ExitOk;
}

} // namespace Kv3Card
