// kv3card fragment: cuts a fragment of an audio file with fades and saves it
// as MP3 or WAV, exactly as the audio editor's "save fragment" does, and
// with --loudness brought to a loudness target as its "Выровнять громкость"
// does.

#include "AudioCommandLoop.h"
#include "CardCommand.h"
#include "CommandOptions.h"
#include "audio_engine/AudioDocument.h"
#include "audio_engine/AudioTimeText.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace Kv3Card {

namespace {

// Both --start and --end are required; the text is parsed by TryParseAudioTime into milliseconds,
// and a failure names the option and the text given.
int64_t TimeOption(const TCommandOptions& options, const QString& name)
{
    if (!options.Has(name))
        throw EUsageError(name + " is required");
    const QString text = options.Value(name);
    int64_t ms = 0;
    if (!TryParseAudioTime(text, ms))
        throw EUsageError(name + " needs a time HH:MM:SS.mmm, not \"" + text + "\"");
    return ms;
}

// Fade lengths in seconds, to the millisecond.
int32_t FadeOption(const TCommandOptions& options, const QString& name)
{
    if (!options.Has(name))
        return 0;
    const QString text = options.Value(name);
    static const QRegularExpression seconds(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,3})?$"));
    if (!seconds.match(text).hasMatch())
        throw EUsageError(name + " needs seconds such as 2 or 1.5, not \"" + text + "\"");
    // The pattern caps the value at 999999.999 s, so the milliseconds fit int32_t; qRound64
    // absorbs the binary error of the decimal, e.g. "1.5" gives 1500 and "0.001" gives 1.
    return int32_t(qRound64(text.toDouble() * 1000));
}

// The loudness target in LUFS, in the range loudnorm takes.
std::optional<TLoudnessTarget> LoudnessOption(const TCommandOptions& options)
{
    if (!options.Has(QStringLiteral("--loudness")))
        return std::nullopt;
    const QString text = options.Value(QStringLiteral("--loudness"));
    static const QRegularExpression lufs(QStringLiteral("^-?[0-9]{1,2}(\\.[0-9])?$"));
    const double value = text.toDouble();
    // The pattern allows at most two integer digits and one decimal, e.g. "-14.5"; the range check
    // then applies the bounds, and the message prints them.
    if (!lufs.match(text).hasMatch() || value < QuietestLoudnessTarget || value > LoudestLoudnessTarget)
        throw EUsageError(QString("--loudness needs LUFS from %1 to %2 such as -16 or -14.5, not \"%3\"")
                              .arg(QuietestLoudnessTarget).arg(LoudestLoudnessTarget).arg(text));
    // Only the integrated loudness is set; the target's other fields keep their defaults.
    TLoudnessTarget target;
    target.Integrated = value;
    return target;
}

} // namespace

int RunFragmentCommand(const QStringList& commandArguments)
{
    // The options and the count of files are all checked before the audio is opened, so a usage
    // error reads no file.
    const TCommandOptions options(commandArguments, {"--start", "--end", "--fade-in", "--fade-out", "--loudness"}, {"--overwrite"});
    const int64_t start = TimeOption(options, QStringLiteral("--start"));
    const int64_t end = TimeOption(options, QStringLiteral("--end"));
    const int32_t fadeIn = FadeOption(options, QStringLiteral("--fade-in"));
    const int32_t fadeOut = FadeOption(options, QStringLiteral("--fade-out"));
    const std::optional<TLoudnessTarget> loudness = LoudnessOption(options);
    const bool overwrite = options.Has(QStringLiteral("--overwrite"));
    const QStringList& arguments = options.Positional();
    if (arguments.size() != 2)
        throw EUsageError("expected an audio file and an output file");
    const QString audio = arguments.at(0);
    const QString output = arguments.at(1);

    // subject names the file an error is blamed on: the audio file while it loads, and the output
    // file from then on.
    QString subject = audio;
    try {
        TAudioDocument document;
        LoadAudio(document, audio);
        subject = output;
        // The target is set before SaveFragment starts the save, and RunAudioOperation then drives
        // the save to its end, raising its error.
        document.SetLoudnessTarget(loudness);
        document.SaveFragment(output, start, end, fadeIn, fadeOut, overwrite);
        RunAudioOperation(document);
        // The line gives the output's absolute path and the fragment's length end − start, e.g. a
        // start of 10000 ms and an end of 40500 ms give 30500 ms.
        PrintLine(QFileInfo(output).absoluteFilePath() + " " + FormatAudioTime(end - start));
        return ReportWrite(document.SaveOutcome());
    } catch (const Exception& error) {
        PrintError(subject, error.Message());
        return ExitProblems;
    }
}

} // namespace Kv3Card
