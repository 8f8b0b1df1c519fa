// kv3card loudness: the integrated loudness and true peak of audio files as
// the music page shows them, measured side by side.

#include "AudioCommandLoop.h"
#include "CardCommand.h"
#include "CommandOptions.h"
#include "audio_engine/LoudnessScan.h"

#include <QFileInfo>
#include <QMap>
#include <cmath>

namespace Kv3Card {

namespace {

// A number as the command line prints it: C locale, a tenth, "-inf" for
// the true peak of silence.
QString Tenths(double value)
{
    return std::isinf(value) ? QStringLiteral("-inf") : QString::number(value, 'f', 1);
}

} // namespace

int RunLoudnessCommand(const QStringList& commandArguments)
{
    const TCommandOptions options(commandArguments, {});
    const QStringList& files = options.Positional();
    if (files.isEmpty())
        throw EUsageError("expected one or more audio files");

    TLoudnessScan scan;
    QMap<QString, TLoudnessScan::TResult> results;
    scan.Add(files);
    try {
        PollInEventLoop([&](int&) {
            for (TLoudnessScan::TResult& result : scan.Poll())
                results.insert(result.File, std::move(result));
            return scan.Idle();
        });
    } catch (const Exception& error) {
        PrintError("kv3card loudness", error.Message());
        return ExitProblems;
    }
    int exitCode = ExitOk;
    // In the order given, whichever ended first.
    for (const QString& file : files) {
        const TLoudnessScan::TResult& result = results[file];
        if (result.Measured) {
            PrintLine(QFileInfo(file).absoluteFilePath() + ' ' + Tenths(result.Loudness.Integrated) + " LUFS "
                      + Tenths(result.Loudness.TruePeak) + " dBTP");
        } else {
            PrintError(file, result.Error);
            exitCode = ExitProblems;
        }
    }
    return exitCode;
}

} // namespace Kv3Card
