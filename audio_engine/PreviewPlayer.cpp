#include "PreviewPlayer.h"

#include "AudioWorkFolder.h"
#include "platform/Exception.h"
#include "platform/MediaControlCommand.h"
#include "platform/MediaControlErrors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long "open" waits for the first decoded sound: a file on a stalled
// network folder must not freeze the window for good.
constexpr qint64 DecodeTimeoutMs = 5000;

// The pipe holds about six seconds of sound, so a decoder that a busy
// machine holds back for a while does not starve the output.
constexpr int PipeBytes = 1 << 20;

} // namespace

TPreviewPlayer::TPreviewPlayer(QString toolPayload) : FPayload(std::move(toolPayload))
{
}

TPreviewPlayer::~TPreviewPlayer()
{
    EndSound();
    FTools.reset(); // deletes a tool unpacked inside the work folder
    for (const QString& file : {FLog, FPipe})
        if (!file.isEmpty())
            QFile::remove(file);
}

int TPreviewPlayer::SendString(const QString& text)
{
    TMediaCommand command;
    if (const int parsed = ParseMediaCommand(text, command))
        return parsed;
    if (command.Verb == TMediaVerb::Open)
        return Open(command.Alias, command.Path);
    if (FAlias.isEmpty() || command.Alias != FAlias)
        return mceDeviceNotOpen;
    if (command.Verb == TMediaVerb::Play)
        return Play();
    EndSound();
    if (command.Verb == TMediaVerb::Close) {
        FAlias.clear();
        FInput.clear();
    }
    return mceNone;
}

int TPreviewPlayer::Open(const QString& alias, const QString& path)
{
    if (!FAlias.isEmpty())
        return mceAliasInUse;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return mceCannotOpenFile;
    file.close();
    if (const int connected = Connected())
        return connected;
    if (const int prepared = PrepareTool())
        return prepared;
    // ffmpeg reads the file through its file protocol and nothing else, so
    // a name with ':' or a leading '-' stays a file name.
    FInput = QStringLiteral("file:") + path;
    if (const int decoding = StartDecoder()) {
        FInput.clear();
        return decoding;
    }
    FAlias = alias;
    return mceNone;
}

int TPreviewPlayer::Play()
{
    // Playing again, or after a stop, starts the file from its beginning.
    if (!FUnplayed)
        if (const int decoding = StartDecoder())
            return decoding;
    FUnplayed = false;
    if (const int connected = Connected())
        return connected;
    const TPulseAnswer answer = FOutput.Play(FPipeRead);
    if (answer != TPulseAnswer::Done) {
        EndSound();
        return answer == TPulseAnswer::NoAnswer ? mceServerSilent : mcePlaybackFailed;
    }
    return mceNone;
}

int TPreviewPlayer::Connected()
{
    switch (FOutput.Connect()) {
    case TPulseAnswer::Done:
        return mceNone;
    case TPulseAnswer::NoAnswer:
        return mceServerSilent;
    case TPulseAnswer::Refused:
        break;
    }
    return mceDeviceUnavailable;
}

int TPreviewPlayer::PrepareTool()
{
    if (!FTool.isEmpty())
        return mceNone;
    try {
        if (!FFolder)
            FFolder = std::make_unique<TAudioWorkFolder>();
        if (!FTools)
            FTools = std::make_unique<TBundledAudioTools>(FPayload, TBundledAudioTools::InstalledFolder(),
                                                          TBundledAudioTools::UserCacheFolder());
        FTool = FTools->Prepare(FFolder->Path());
        FLog = FFolder->FilePath(QStringLiteral("preview.log"));
        FPipe = FFolder->FilePath(QStringLiteral("preview.pcm"));
    } catch (const std::exception&) {
        return mcePlayerUnavailable;
    }
    if (::mkfifo(QFile::encodeName(FPipe).constData(), 0600) != 0 && errno != EEXIST) {
        FTool.clear();
        return mcePlayerUnavailable;
    }
    return mceNone;
}

// Starts ffmpeg decoding the open file into the pipe and waits until sound
// comes out of it, or ffmpeg gives up on the file.
int TPreviewPlayer::StartDecoder()
{
    EndSound();
    // Opened before ffmpeg opens the other end, which would wait for it.
    FPipeRead = ::open(QFile::encodeName(FPipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (FPipeRead < 0)
        return mcePlayerUnavailable;
    ::fcntl(FPipeRead, F_SETPIPE_SZ, PipeBytes); // a smaller pipe works too
    try {
        // The file is read only as the format its extension names.
        FDecoder.Start(FTool,
                       QStringList{QStringLiteral("-protocol_whitelist"), QStringLiteral("file")}
                           + AudioFileInput(FInput)
                           + QStringList{QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-vn"),
                                         QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-ac"),
                                         QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                                         QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-y"),
                                         QStringLiteral("file:") + FPipe},
                       FLog, TAudioProcess::TPriority::Interactive);
    } catch (const Exception&) {
        EndSound();
        return mceCannotOpenFile;
    }
    QElapsedTimer clock;
    clock.start();
    pollfd ready{FPipeRead, POLLIN, 0};
    uint32_t exitCode = 0;
    while (::poll(&ready, 1, 5) <= 0 || !(ready.revents & POLLIN)) {
        // Without sound in the pipe, an ended decoder found nothing to play.
        if (FDecoder.Poll(exitCode) || clock.elapsed() > DecodeTimeoutMs) {
            const bool tooSlow = clock.elapsed() > DecodeTimeoutMs;
            EndSound();
            return tooSlow ? mceCannotOpenFile : mceUnsupportedFormat;
        }
    }
    FUnplayed = true;
    return mceNone;
}

void TPreviewPlayer::EndSound()
{
    FOutput.Stop();
    FDecoder.Cancel();
    if (FPipeRead >= 0)
        ::close(FPipeRead);
    FPipeRead = -1;
    FUnplayed = false;
}
