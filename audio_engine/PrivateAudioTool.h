#pragma once

#include "BundledAudioTools.h"

#include <QString>
#include <memory>

class TAudioWorkFolder;

// The bundled ffmpeg of one audio service (the music preview, the loudness
// scan, the loudness levelling), with a private work folder for its logs
// and files. Nothing is made until the tool is first needed; both go with
// this object, the unpacked tool before its folder.
class TPrivateAudioTool
{
public:
    // toolPayload: the archive the ffmpeg tool is unpacked from.
    explicit TPrivateAudioTool(QString toolPayload = TBundledAudioTools::EmbeddedPayload);
    TPrivateAudioTool(const TPrivateAudioTool&) = delete;
    TPrivateAudioTool& operator=(const TPrivateAudioTool&) = delete;
    ~TPrivateAudioTool();

    // The tool ready to run, its work folder made and the tool unpacked at
    // the first call; raises EAudioError saying why not.
    const QString& Prepare();
    // The full path of name inside the work folder, once Prepare succeeded.
    QString WorkFile(const QString& name) const;

private:
    QString FPayload;
    std::unique_ptr<TAudioWorkFolder> FFolder;
    std::unique_ptr<TBundledAudioTools> FTools;
    QString FTool;
};
