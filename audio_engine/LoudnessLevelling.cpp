/*
 * Levels queued files one by one through a shared tool. Poll takes the next file and hands it to
 * the scan, which is limited to one child. Once the file's loudness is known, Poll starts one
 * ffmpeg render with the loudnorm filter built from it, then reports the render's outcome.
 * FCurrent stays set from the start of the measurement until the result is returned, and Idle
 * looks at it. A render handed out stays on disk only until the next Poll or Cancel.
 */
#include "LoudnessLevelling.h"

#include "AudioError.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The part of ffmpeg's errors shown for a file that failed.
constexpr qint64 LogExcerptLength = 1800;

} // namespace

TLoudnessLevelling::TLoudnessLevelling(const TLoudnessTarget& target, QString toolPayload)
    : FTarget(target), FTool(std::make_shared<TPrivateAudioTool>(std::move(toolPayload))), FScan(FTool)
{
    // One file at a time: a cancel leaves every file either done or
    // untouched, and the card is written one file after another anyway.
    FScan.SetMostRunning(1);
}

TLoudnessLevelling::~TLoudnessLevelling()
{
    Cancel();
}

void TLoudnessLevelling::Add(const QStringList& files)
{
    FQueue.insert(FQueue.end(), files.begin(), files.end());
}

void TLoudnessLevelling::Cancel()
{
    FQueue.clear();
    FScan.Cancel();
    FRender.Cancel();
    FRendering = false;
    FCurrent.clear();
    RemoveWorkFiles();
    if (!FHanded.isEmpty())
        QFile::remove(FHanded);
    FHanded.clear();
}

void TLoudnessLevelling::RemoveWorkFiles()
{
    for (const QString& file : {FOutput, FLog})
        if (!file.isEmpty())
            QFile::remove(file);
    FOutput.clear();
    FLog.clear();
}

std::optional<TLoudnessLevelling::TResult> TLoudnessLevelling::Poll()
{
    // The render handed out last time is deleted first, so the caller must take it away before
    // polling again.
    if (!FHanded.isEmpty())
        QFile::remove(FHanded);
    FHanded.clear();
    if (FRendering) {
        uint32_t exitCode = 0;
        if (!FRender.Poll(exitCode))
            return std::nullopt;
        return FinishRender(exitCode);
    }
    if (FCurrent.isEmpty()) {
        if (FQueue.empty())
            return std::nullopt;
        FCurrent = FQueue.front();
        FQueue.pop_front();
        // The scan runs only this one file, so its result vector holds this file or nothing.
        FScan.Add({FCurrent});
    }
    return TakeMeasurement(FScan.Poll());
}

std::optional<TLoudnessLevelling::TResult>
TLoudnessLevelling::TakeMeasurement(const std::vector<TLoudnessScan::TResult>& measured)
{
    // An empty result means the measurement is still running.
    if (measured.empty())
        return std::nullopt;
    const TLoudnessScan::TResult& first = measured.front();
    if (!first.Measured)
        return Failed(QStringLiteral("не удалось измерить громкость: ") + first.Error);
    try {
        StartRender(first.Loudness);
    } catch (const Exception& error) {
        RemoveWorkFiles();
        return Failed(error.Message());
    } catch (const std::exception& error) {
        RemoveWorkFiles();
        return Failed(QString::fromLocal8Bit(error.what()));
    }
    return std::nullopt;
}

void TLoudnessLevelling::StartRender(const TLoudness& measured)
{
    const QString filter = LoudnessNormFilter(measured, FTarget);
    // For example, a target of -23 and a measured -18 give a gain of -5.
    FGain = FTarget.Integrated - measured.Integrated;
    const QString tool = FTool->Prepare();
    const QString source = QFileInfo(FCurrent).absoluteFilePath();
    // Rendered in the format the file is read as, so that it can take the
    // file's place under the same name.
    const QString format = PinnedAudioFormat(source).isEmpty() ? QStringLiteral("wav") : PinnedAudioFormat(source);
    // The counter keeps each render's output and log names apart within the work folder.
    ++FNextFile;
    FOutput = FTool->WorkFile(QStringLiteral("levelled-%1.%2").arg(FNextFile).arg(format));
    FLog = FTool->WorkFile(QStringLiteral("levelled-%1.log").arg(FNextFile));
    // -n makes ffmpeg refuse to overwrite an existing output, and the whitelist confines it to
    // plain files.
    QStringList arguments{QStringLiteral("-n"), QStringLiteral("-protocol_whitelist"), QStringLiteral("file")};
    arguments += AudioFileInput(source);
    arguments += FirstAudioStream;
    arguments << QStringLiteral("-af") << CheckedArgument(filter);
    arguments += SavedAudioEncoding(FOutput);
    arguments << CheckedArgument(FOutput);
    FRender.Start(tool, arguments, FLog);
    FRendering = true;
}

TLoudnessLevelling::TResult TLoudnessLevelling::FinishRender(uint32_t exitCode)
{
    FRendering = false;
    if (exitCode != 0) {
        QFile log(FLog);
        QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.read(LogExcerptLength)).trimmed() : QString();
        // With no log text, an exit code above 128 is read as the signal that ended ffmpeg, so 137
        // reports signal 9.
        if (text.isEmpty())
            text = exitCode > 128 ? QStringLiteral("FFmpeg остановлен сигналом %1").arg(exitCode - 128)
                                  : QStringLiteral("FFmpeg не сообщил причину (%1)").arg(exitCode);
        RemoveWorkFiles();
        return Failed(text);
    }
    // The log is deleted and the output becomes FHanded, removed by the next Poll or Cancel.
    // Clearing FCurrent lets the next Poll take the next queued file.
    TResult result{FCurrent, true, FGain, FOutput, {}};
    QFile::remove(FLog);
    FLog.clear();
    FHanded = FOutput;
    FOutput.clear();
    FCurrent.clear();
    return result;
}

TLoudnessLevelling::TResult TLoudnessLevelling::Failed(const QString& error)
{
    // FCurrent is cleared so that the next Poll moves on to the next queued file.
    TResult result{FCurrent, false, 0, {}, error};
    FCurrent.clear();
    return result;
}
