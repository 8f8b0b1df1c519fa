/*
 * Prepares the bundled ffmpeg only when first asked for. The first successful Prepare makes the
 * work folder and the unpacker, unpacks the tool into that folder and keeps its path, so later
 * calls return it at once. Destruction drops the unpacker before the folder.
 */
#include "PrivateAudioTool.h"

#include "AudioError.h"
#include "AudioWorkFolder.h"

TPrivateAudioTool::TPrivateAudioTool(QString toolPayload) : FPayload(std::move(toolPayload))
{
}

TPrivateAudioTool::~TPrivateAudioTool()
{
    FTools.reset(); // the unpacked tool lies inside the work folder
    FFolder.reset();
}

const QString& TPrivateAudioTool::Prepare()
{
    // A failed Prepare leaves FTool empty, so the next call tries again, reusing any folder or
    // unpacker already made.
    if (!FTool.isEmpty())
        return FTool;
    try {
        if (!FFolder)
            FFolder = std::make_unique<TAudioWorkFolder>();
        if (!FTools)
            FTools = std::make_unique<TBundledAudioTools>(FPayload, TBundledAudioTools::InstalledFolder(),
                                                          TBundledAudioTools::UserCacheFolder());
        FTool = FTools->Prepare(FFolder->Path());
    } catch (const Exception& error) {
        throw EAudioError(QStringLiteral("Не удалось подготовить встроенный FFmpeg: ") + error.Message());
    } catch (const std::exception& error) {
        throw EAudioError(QStringLiteral("Не удалось подготовить встроенный FFmpeg: ")
                          + QString::fromLocal8Bit(error.what()));
    }
    return FTool;
}

QString TPrivateAudioTool::WorkFile(const QString& name) const
{
    // Empty until a Prepare has made the folder.
    return FFolder ? FFolder->FilePath(name) : QString();
}
