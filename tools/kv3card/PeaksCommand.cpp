// kv3card peaks: the waveform peaks of an audio file as the editor computes
// them, as JSON.

#include "AudioCommandLoop.h"
#include "CardCommand.h"
#include "CommandOptions.h"
#include "audio_engine/AudioDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Kv3Card {

namespace {

// Far wider than any screen; each column costs memory and output.
constexpr int MostColumns = 100000;

} // namespace

// The columns value stays 0 when --columns is not given, which selects the document's own peaks
// below.
int RunPeaksCommand(const QStringList& commandArguments)
{
    const TCommandOptions options(commandArguments, {"--columns"});
    int columns = 0;
    if (options.Has(QStringLiteral("--columns"))) {
        bool ok = false;
        // toInt fails on text that is no whole number or does not fit an int; the range check then
        // limits it to 1..100000.
        columns = options.Value(QStringLiteral("--columns")).toInt(&ok);
        if (!ok || columns <= 0 || columns > MostColumns)
            throw EUsageError(QString("--columns needs a whole number from 1 to %1").arg(MostColumns));
    }
    const QStringList& arguments = options.Positional();
    if (arguments.size() != 1)
        throw EUsageError("expected one audio file");
    const QString audio = arguments.first();

    // Loading and reading the peaks both sit inside the try, so any failure is reported against
    // the audio file name.
    try {
        TAudioDocument document;
        LoadAudio(document, audio);
        // With --columns, the whole duration from 0 to DurationMs is spread over exactly that many
        // columns.
        const TAudioPeaks peaks =
            columns > 0 ? document.ViewPeaks(0, document.DurationMs(), columns) : document.Peaks();
        QJsonArray values;
        // QJsonArray stores numbers as double, so each float sample is widened.
        for (float peak : peaks)
            values.append(double(peak));
        // QJsonObject sorts its keys, so the output order is durationMs, frames, peaks, source
        // whatever the order here.
        const QJsonObject result{{"source", document.SourceFile()},
                                 {"durationMs", qint64(document.DurationMs())},
                                 {"frames", qint64(document.Frames())},
                                 {"peaks", values}};
        // Compact output prints the whole result on a single line.
        PrintJson(QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)));
        return ExitOk;
    } catch (const Exception& error) {
        PrintError(audio, error.Message());
        return ExitProblems;
    }
}

} // namespace Kv3Card
