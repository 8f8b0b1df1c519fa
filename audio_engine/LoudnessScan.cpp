/*
 * Runs one ffmpeg child per queued file, up to FMostRunning at once, and each child writes its
 * ebur128 log to its own file in the work folder. Poll collects the finished children, turns each
 * log into a result and deletes the log, then fills the free slots from the queue. The work folder
 * and the tool are made at the first start and reused after that. A file that cannot be started
 * comes back as a failed result from the same Poll.
 */
#include "LoudnessScan.h"

#include "AudioError.h"
#include "AudioWorkFolder.h"
#include "platform/FileType.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace {

// The log ffmpeg writes for one file is read whole: a summary and a few
// lines of stream information, or the errors.
constexpr qint64 LargestLog = 1 << 20;

QString ReadLog(const QString& path)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(log.read(LargestLog));
}

} // namespace

// idealThreadCount can report less than one, so the limit is kept at one child or more.
TLoudnessScan::TLoudnessScan(QString toolPayload)
    : FPayload(std::move(toolPayload)), FMostRunning(std::max(1, QThread::idealThreadCount()))
{
}

TLoudnessScan::~TLoudnessScan()
{
    Cancel();
    // Children are killed first, and the tools go before the folder they may be unpacked into.
    FTools.reset(); // tools unpacked inside the work folder
    FFolder.reset();
}

void TLoudnessScan::SetMostRunning(int children)
{
    FMostRunning = std::max(1, children);
}

void TLoudnessScan::Add(const QStringList& files)
{
    FQueue.insert(FQueue.end(), files.begin(), files.end());
}

bool TLoudnessScan::Idle() const
{
    return FQueue.empty() && FRunning.empty();
}

void TLoudnessScan::Cancel()
{
    FQueue.clear();
    for (TRunning& run : FRunning) {
        run.Process->Cancel();
        QFile::remove(run.Log);
    }
    FRunning.clear();
}

QString TLoudnessScan::PrepareTool()
{
    // The path found once is kept, so the disk is looked at only on the first start.
    if (!FTool.isEmpty())
        return FTool;
    try {
        if (!FFolder)
            FFolder = std::make_unique<TAudioWorkFolder>();
        if (!FTools)
            FTools = std::make_unique<TBundledAudioTools>(FPayload, TBundledAudioTools::InstalledFolder(),
                                                          TBundledAudioTools::UserCacheFolder());
        // Only Exception is wrapped with the message prefix; other exceptions reach StartNext's
        // handler as they are.
        FTool = FTools->Prepare(FFolder->Path());
    } catch (const Exception& error) {
        throw EAudioError(QStringLiteral("Не удалось подготовить встроенный FFmpeg: ") + error.Message());
    }
    return FTool;
}

std::vector<TLoudnessScan::TResult> TLoudnessScan::Poll()
{
    std::vector<TResult> results;
    for (auto run = FRunning.begin(); run != FRunning.end();) {
        uint32_t exitCode = 0;
        if (!run->Process->Poll(exitCode)) {
            ++run;
            continue;
        }
        results.push_back(Finish(*run, exitCode));
        QFile::remove(run->Log);
        run = FRunning.erase(run);
    }
    // A file that fails to start leaves its slot free and the queue shorter, so the loop moves on
    // to the next file in the same Poll.
    while (!FQueue.empty() && int(FRunning.size()) < FMostRunning)
        StartNext(results);
    return results;
}

void TLoudnessScan::StartNext(std::vector<TResult>& results)
{
    TRunning run;
    run.File = FQueue.front();
    FQueue.pop_front();
    try {
        // A FIFO would make ffmpeg wait for a writer, a device could have
        // effects of its own: only a regular file is opened.
        if (const int status = RegularFileStatus(run.File))
            throw Exception(IsMissingFileError(status) ? QStringLiteral("Звуковой файл не найден") : FileErrorText(status));
        const QString tool = PrepareTool();
        // The counter gives every child a log name of its own.
        run.Log = FFolder->FilePath(QStringLiteral("loudness-%1.log").arg(++FNextLog));
        QStringList arguments = LoudnessLogArguments();
        arguments << QStringLiteral("-protocol_whitelist") << QStringLiteral("file");
        // ffmpeg runs in the tool's folder: a relative name would be looked
        // for there.
        arguments += AudioFileInput(QFileInfo(run.File).absoluteFilePath());
        arguments += FirstAudioStream;
        arguments << QStringLiteral("-af") << LoudnessMeterFilter() << QStringLiteral("-f") << QStringLiteral("null")
                  << QStringLiteral("-");
        auto process = std::make_unique<TAudioProcess>();
        process->Start(tool, arguments, run.Log);
        run.Process = std::move(process);
    } catch (const Exception& error) {
        results.push_back({run.File, false, {}, error.Message()});
    } catch (const std::exception& error) {
        results.push_back({run.File, false, {}, QString::fromLocal8Bit(error.what())});
    }
    // A run without a process has already put its failure into results and is not kept.
    if (!run.Process) {
        if (!run.Log.isEmpty())
            QFile::remove(run.Log); // created before the child failed to start
        return;
    }
    FRunning.push_back(std::move(run));
}

TLoudnessScan::TResult TLoudnessScan::Finish(const TRunning& run, uint32_t exitCode) const
{
    TResult result{run.File, false, {}, {}};
    const QString log = ReadLog(run.Log);
    // A zero exit alone is not enough: the log must also hold a summary.
    if (exitCode == 0 && ParseLoudnessSummary(log, result.Loudness)) {
        result.Measured = true;
        return result;
    }
    result.Error = LoudnessLogErrors(log);
    // When the log holds no errors, a zero exit means ffmpeg found no sound. An exit code above
    // 128 is read as the signal, so 137 gives signal 9.
    if (result.Error.isEmpty())
        result.Error = exitCode == 0 ? QStringLiteral("в файле нет звука")
                       : exitCode > 128 ? QStringLiteral("FFmpeg остановлен сигналом %1").arg(exitCode - 128)
                                        : QStringLiteral("FFmpeg не сообщил причину (%1)").arg(exitCode);
    return result;
}
