#pragma once

#include "platform/ChildProcess.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Runs one ffmpeg child at a time, normally at lowered priority, with
// standard input from the null device and standard output and error in a log
// file. The caller polls it from a timer; nothing here blocks except Cancel,
// which waits the few milliseconds a killed child needs to go.
class TAudioProcess
{
public:
    // Every run starts with these, ahead of the caller's arguments: no
    // banner, never read standard input, and log errors only, so that the
    // log holds just what the user needs to see when ffmpeg fails.
    static inline const QStringList FixedArguments{
        QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
        QStringLiteral("-loglevel"), QStringLiteral("error")};

    TAudioProcess() = default;
    TAudioProcess(const TAudioProcess&) = delete;
    TAudioProcess& operator=(const TAudioProcess&) = delete;
    ~TAudioProcess() { Cancel(); }

    // Work the user does not sit waiting for runs at lowered priority;
    // what the user hears at once (the music preview) does not.
    enum class TPriority { Background, Interactive };

    // Starts tool with the fixed arguments and then arguments; logFile is
    // created empty, and the child gets descriptors as 3, 4, ... (its
    // outputs "pipe:3", "pipe:4", ...). Raises on any failure, and then owns
    // no process.
    void Start(const QString& tool, const QStringList& arguments, const QString& logFile,
               TPriority priority = TPriority::Background, const std::vector<int>& descriptors = {});

    // True exactly once, when the owned process has ended; exitCode is then
    // its exit code. False while it runs or when none is owned.
    bool Poll(uint32_t& exitCode);

    // Kills the owned process, if any, and waits until it has ended.
    void Cancel();

private:
    TChildProcess FChild;
};

// The command-line form of one argument: the text in double quotes. Raises
// "Недопустимый путь к файлу" for a double quote or NUL in it.
QString QuoteArgument(const QString& path);

// The argument itself, after the same check as QuoteArgument: every path and
// filter text of an ffmpeg run passes through this.
const QString& CheckedArgument(const QString& path);

// The input of a run that reads an audio file: the file, checked as
// CheckedArgument does, read only as the format its extension names (MP3 or
// WAV), and as one of those two when it has another extension. ffmpeg
// would otherwise choose the demuxer by the content, and a text file named
// .mp3 could be a playlist or a concat script that makes it read other
// files.
QStringList AudioFileInput(const QString& path);
// The output option that takes the first audio stream of such an input
// only, any video (cover pictures) dropped.
inline const QStringList FirstAudioStream{QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-vn")};
// The encoder of a saved audio file, by its extension: MP3 at 192 kbit/s
// for ".mp3" (any case), 16-bit PCM WAV otherwise, as the card's music is
// saved.
QStringList SavedAudioEncoding(const QString& fileName);
// The format an audio file is read as by its extension: "mp3", "wav", or
// empty for another extension.
QString PinnedAudioFormat(const QString& path);
