#pragma once

#include "AudioProcess.h"
#include "BundledAudioTools.h"
#include "PrivateAudioTool.h"
#include "platform/MediaControl.h"
#include "platform/PulsePcmPlayer.h"

#include <QString>
#include <memory>

// The media-control service behind the music preview, on the desktop's sound
// server. "open" connects to the server and starts the bundled ffmpeg
// decoding the file into a pipe, and succeeds once decoded sound comes out;
// "play" hands the pipe to the server's default output and returns at once;
// "stop" and "close" silence it and end the decoder. The sound never
// outlives this object, and ffmpeg dies with the program. One device, under
// the alias of the last successful "open".
class TPreviewPlayer : public TMediaControl
{
public:
    // toolPayload: the archive the ffmpeg tool is unpacked from, at the
    // first "open"; the unpacked tool is deleted with this object.
    explicit TPreviewPlayer(QString toolPayload = TBundledAudioTools::EmbeddedPayload);
    TPreviewPlayer(const TPreviewPlayer&) = delete;
    TPreviewPlayer& operator=(const TPreviewPlayer&) = delete;
    ~TPreviewPlayer() override;

    int SendString(const QString& command) override;

private:
    int Open(const QString& alias, const QString& path);
    int Play();
    // Connects to the sound server: 0, or why not.
    int Connected();
    int PrepareTool();
    int StartDecoder();
    void EndSound();

    TPrivateAudioTool FToolFolder;
    QString FTool;
    QString FLog;
    QString FPipe;          // the named pipe the decoder writes into
    int FPipeRead = -1;     // its read end while a decoder runs
    bool FUnplayed = false; // the decoder's output is still whole
    TAudioProcess FDecoder;
    TPulsePcmPlayer FOutput;
    QString FAlias;   // empty while nothing is open
    QString FInput;   // ffmpeg's input for the open file
};
