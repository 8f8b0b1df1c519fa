// Output of kv3card: UTF-8 lines, results on standard output, errors on
// standard error. Card content is untrusted: a name holding ESC or BEL
// would retitle or clear the terminal, so no control character is printed
// as it is.

#include "CardCommand.h"

#include "device_files/MusicName.h"

#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Kv3Card {

namespace {

// The first failed write to standard output, as its errno; 0 while none.
int OutputError = 0;

void Put(const QString& text, FILE* stream)
{
    if (std::fputs(text.toUtf8().constData(), stream) == EOF && stream == stdout && OutputError == 0)
        OutputError = errno != 0 ? errno : EIO;
}

// Every line with its control characters shown as \xNN; line breaks stay.
QString VisibleLines(const QString& text)
{
    QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = Kv3Binary::VisibleName(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void PrintError(const QString& subject, const QString& reason)
{
    Put(VisibleLines(subject + ": " + reason) + '\n', stderr);
}

void PrintLine(const QString& line)
{
    Put(VisibleLines(line) + '\n', stdout);
}

void PrintJson(const QString& json)
{
    // The writer escapes C0 controls in strings already; DEL and the C1
    // controls (a terminal takes U+009B as CSI) become \u escapes, which
    // stand for the same characters.
    QString safe;
    safe.reserve(json.size());
    for (const QChar c : json)
        safe += c.unicode() >= 0x7F && c.unicode() <= 0x9F ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                                           : QString(c);
    Put(safe + '\n', stdout);
}

int FinishOutput(int exitCode, int failedCode)
{
    if (std::fflush(stdout) != 0 && OutputError == 0)
        OutputError = errno != 0 ? errno : EIO;
    if (OutputError == 0 && std::ferror(stdout))
        OutputError = EIO;
    if (OutputError == 0)
        return exitCode;
    Put(QStringLiteral("kv3card: standard output: ") + QString::fromLocal8Bit(std::strerror(OutputError)) + '\n', stderr);
    return failedCode;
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
