// kv3card fragment: cuts a fragment of an audio file with fades and saves it
// as MP3 or WAV, exactly as the audio editor's "save fragment" does.

#include "AudioCommandLoop.h"
#include "CardCommand.h"
#include "audio_engine/AudioDocument.h"
#include "audio_engine/AudioTimeText.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace Kv3Card {

namespace {

int64_t TimeOption(QStringList& arguments, const QString& name)
{
    const qsizetype at = arguments.indexOf(name);
    if (at < 0)
        throw EUsageError(name + " is required");
    const QString text = OptionValue(arguments, at);
    int64_t ms = 0;
    if (!TryParseAudioTime(text, ms))
        throw EUsageError(name + " needs a time HH:MM:SS.mmm, not \"" + text + "\"");
    return ms;
}

// Fade lengths in seconds, to the millisecond.
int32_t FadeOption(QStringList& arguments, const QString& name)
{
    const qsizetype at = arguments.indexOf(name);
    if (at < 0)
        return 0;
    const QString text = OptionValue(arguments, at);
    static const QRegularExpression seconds(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,3})?$"));
    if (!seconds.match(text).hasMatch())
        throw EUsageError(name + " needs seconds such as 2 or 1.5, not \"" + text + "\"");
    return int32_t(qRound64(text.toDouble() * 1000));
}

} // namespace

int RunFragmentCommand(const QStringList& commandArguments)
{
    QStringList arguments = commandArguments;
    const int64_t start = TimeOption(arguments, QStringLiteral("--start"));
    const int64_t end = TimeOption(arguments, QStringLiteral("--end"));
    const int32_t fadeIn = FadeOption(arguments, QStringLiteral("--fade-in"));
    const int32_t fadeOut = FadeOption(arguments, QStringLiteral("--fade-out"));
    const bool overwrite = arguments.removeAll(QStringLiteral("--overwrite")) > 0;
    if (arguments.size() != 2 || arguments.at(0).startsWith("--") || arguments.at(1).startsWith("--"))
        throw EUsageError("expected an audio file and an output file");
    const QString audio = arguments.at(0);
    const QString output = arguments.at(1);

    QString subject = audio;
    try {
        TAudioDocument document;
        LoadAudio(document, audio);
        subject = output;
        document.SaveFragment(output, start, end, fadeIn, fadeOut, overwrite);
        RunAudioOperation(document);
        PrintLine(QFileInfo(output).absoluteFilePath() + " " + FormatAudioTime(end - start));
        return ExitOk;
    } catch (const Exception& error) {
        PrintError(subject, error.Message());
        return ExitProblems;
    }
}

} // namespace Kv3Card
