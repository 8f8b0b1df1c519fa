#include "AudioDocument.h"

#include "AudioError.h"
#include "AudioLengthEstimate.h"
#include "platform/Paths.h"
#include "platform/FileRemoval.h"
#include "platform/FileType.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <sys/statvfs.h>

namespace {

// The longest track the editor handles: 99:59:59.999.
constexpr int64_t LongestTrackMs = 359999999;
constexpr int64_t ShortestTrackFrames = 44;

// The part of the log shown to the user when ffmpeg fails.
constexpr int LogExcerptLength = 1800;

// One detail peak per 64 frames (1.45 ms): far finer than a column of any
// range too long to be drawn from the PCM file itself.
constexpr int64_t FramesPerDetailPeak = 64;
// At most 2^18 detail peaks, so the array stays within 1 MiB however long the track.
constexpr int64_t MostDetailPeaks = 262144;

// Beyond eight segments a child's start and pre-roll cost more than its
// share of the work saves.
constexpr int MostDecodeSegments = 8;

QString SilentFailureReason(uint32_t exitCode, const QStringList& folders)
{
    for (const QString& folder : folders) {
        struct statvfs space {};
        if (::statvfs(QFile::encodeName(folder).constData(), &space) == 0 && space.f_bavail == 0)
            return QStringLiteral("нет места на диске в папке %1").arg(folder);
    }
    if (exitCode > 128)
        return QStringLiteral("FFmpeg остановлен сигналом %1").arg(exitCode - 128);
    return QStringLiteral("FFmpeg не сообщил причину");
}

} // namespace

TAudioDocument::TAudioDocument(QString toolPayload)
    : FMostSegments(std::clamp(QThread::idealThreadCount(), 1, MostDecodeSegments))
{
    FTools = std::make_unique<TBundledAudioTools>(std::move(toolPayload), TBundledAudioTools::InstalledFolder(),
                                                  TBundledAudioTools::UserCacheFolder());
    FProcess = std::make_unique<TAudioProcess>();
    // Made at once, which also removes what killed documents left behind
    // (33 MB of tools, the PCM). A temporary folder that takes no new
    // folder (read-only, out of inodes) must not keep the window from
    // opening: the first audio command then tries again and says why.
    try {
        EnsureWorkFolder();
    } catch (const Exception&) {
    }
}

void TAudioDocument::EnsureWorkFolder()
{
    if (FWork)
        return;
    try {
        FWork = std::make_unique<TAudioWorkFolder>();
    } catch (const Exception& error) {
        throw EAudioError(QStringLiteral("Нет рабочей папки для обработки звука: ") + error.Message());
    }
    FFolder = FWork->Path();
    FLog = JoinPath(FFolder, QStringLiteral("ffmpeg.log"));
}

TAudioDocument::~TAudioDocument()
{
    Cancel();
    FProcess.reset();
    FTools.reset(); // deletes tools unpacked inside the work folder
    if (!FPCM.isEmpty())
        RemoveFileInBackground(FPCM);
    for (const QString& file : {FPreview, FLog})
        if (!file.isEmpty())
            QFile::remove(file);
    FWork.reset(); // the folder stays if anything else is still in it
}

QString TAudioDocument::MakeWorkFileName(const QString& folder, const QString& suffix)
{
    return JoinPath(folder, QStringLiteral("kv3-") + NewRegistryGuid() + suffix);
}

QString TAudioDocument::EnsureTool()
{
    if (!FTool.isEmpty())
        return FTool;
    EnsureWorkFolder();
    try {
        return FTools->Prepare(FFolder);
    } catch (const Exception& error) {
        throw EAudioError(QStringLiteral("Не удалось подготовить встроенный FFmpeg: ") + error.Message());
    } catch (const std::exception& error) {
        throw EAudioError(QStringLiteral("Не удалось подготовить встроенный FFmpeg: ")
                          + QString::fromLocal8Bit(error.what()));
    }
}

void TAudioDocument::OpenFile(const QString& fileName)
{
    if (FOperation != aoNone)
        throw EAudioError(QStringLiteral("Дождитесь окончания обработки"));
    // "Not found" only when nothing is there: a folder, FIFO or loop of
    // links is named for what it is.
    const int status = fileName.isEmpty() ? ENOENT : RegularFileStatus(fileName);
    if (IsMissingFileError(status))
        throw EAudioError(QStringLiteral("Звуковой файл не найден"));
    if (status != 0)
        throw EAudioError(QStringLiteral("Не удалось открыть звуковой файл: ") + FileErrorText(status));
    FNewSource = QFileInfo(fileName).absoluteFilePath();
    EnsureWorkFolder();
    try {
        FEstimatedFrames = EstimatePcmFrames(FNewSource);
        StartDecode(PlanSegments(FEstimatedFrames, FMostSegments));
    } catch (...) {
        Cancel();
        throw;
    }
    FOperation = aoLoad;
}

void TAudioDocument::StartDecode(const std::vector<int64_t>& segmentStarts)
{
    FPending = MakeWorkFileName(FFolder, QStringLiteral(".pcm"));
    qint64 offset = 0, bytes = 0;
    if (PinnedAudioFormat(FNewSource) == QLatin1String("wav") && FindEnginePcm(FNewSource, offset, bytes))
        FDecode = std::make_unique<TAudioDecode>(FNewSource, offset, bytes, FPending);
    else
        FDecode = std::make_unique<TAudioDecode>(EnsureTool(), FNewSource, FPending, FLog, segmentStarts);
    FScan = std::make_unique<QFile>(FPending);
    if (!FScan->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Exception(QStringLiteral("Не удалось открыть %1: %2").arg(FPending, FScan->errorString()));
    FBuilder = std::make_unique<TAudioPeakBuilder>();
    FRegionScanned.assign(size_t(FDecode->Segments()), 0);
}

bool TAudioDocument::Poll()
{
    if (FOperation == aoNone)
        return false;
    try {
        QElapsedTimer clock;
        clock.start();
        if (FOperation == aoLoad) {
            if (!Scanning() && !PollDecode(clock))
                return false;
            if (!ScanRest(clock))
                return false;
            CompleteLoad();
        } else {
            uint32_t exitCode = 0;
            if (!FProcess->Poll(exitCode))
                return false;
            if (exitCode != 0)
                RaiseProcessError(exitCode);
            if (!FMeasuredFilter.isEmpty()) {
                StartEvenedRender();
                return false;
            }
            CompleteRender();
        }
        FPending.clear();
        FOperation = aoNone;
        return true;
    } catch (...) {
        Cancel();
        throw;
    }
}

bool TAudioDocument::PollDecode(const QElapsedTimer& clock)
{
    switch (FDecode->Poll()) {
    case TAudioDecode::dsRunning:
        ScanDecoded(clock);
        return false;
    case TAudioDecode::dsFailed:
        RaiseProcessError(FDecode->ExitCode());
    case TAudioDecode::dsUnproven: {
        // Nothing of the segments is kept, not even their peaks: the file
        // is decoded again in one piece, without a word to the user.
        FDecode.reset();
        EndScan();
        RemoveFileInBackground(FPending);
        StartDecode({0});
        return false;
    }
    case TAudioDecode::dsDecoded:
        break;
    }
    OpenScan();
    return true;
}

bool TAudioDocument::ScanDecoded(const QElapsedTimer& clock)
{
    // The segments' stretches in turn, so that each keeps pace with its
    // child; only whole frames, as far as each child has written.
    do {
        if (!ScanChunk())
            return true;
    } while (clock.elapsed() < FScanBudgetMs);
    return false;
}

void TAudioDocument::OpenScan()
{
    const qint64 size = FScan->size();
    const int64_t total = size / PcmBytesPerFrame;
    if (total < ShortestTrackFrames || FramesToMs(total) > LongestTrackMs || size % PcmBytesPerFrame != 0)
        throw EAudioError(QStringLiteral("Пустая или слишком длинная звуковая дорожка"));
    if (FDecode->DecodedFrames() != total) // written past the children's descriptors
        throw Exception(QStringLiteral("Не удалось прочитать %1: размер файла не тот, что записан").arg(FPending));
    FTotalFrames = total;
}

bool TAudioDocument::ScanRest(const QElapsedTimer& clock)
{
    if (!ScanDecoded(clock))
        return false;
    if (FBuilder->Overview().isEmpty()) {
        const int64_t detailCount = std::clamp<int64_t>(FTotalFrames / FramesPerDetailPeak, 1, MostDetailPeaks);
        FBuilder->Start(OverviewPeakCount, detailCount);
    }
    return FBuilder->Fold([this](int64_t first, int64_t count, char* to) { ReadFrames(first, count, to); },
                          clock, FScanBudgetMs);
}

int TAudioDocument::LoadProgress() const
{
    if (FOperation != aoLoad)
        return -1;
    if (Scanning())
        return 100;
    if (FEstimatedFrames <= 0)
        return -1;
    return int(std::min<int64_t>(99, FDecode->DecodedFrames() * 100 / FEstimatedFrames));
}

void TAudioDocument::CompleteLoad()
{
    if (!FPCM.isEmpty())
        RemoveFileInBackground(FPCM);
    FPCM = FPending;
    FSource = FNewSource;
    FDuration = FramesToMs(FTotalFrames);
    FPeaks = std::move(FBuilder->Overview());
    FDetailPeaks = std::move(FBuilder->Detail());
    FFrames = FTotalFrames;
    FDecodedSegments = FDecode->Segments();
    FDecode.reset();
    EndScan();
}

void TAudioDocument::RaiseProcessError(uint32_t exitCode) const
{
    QString text;
    QFile log(FLog);
    if (log.open(QIODevice::ReadOnly))
        text = CrLfLines(log.readAll());
    // A measurement's log holds ffmpeg's report besides its errors.
    if (!FMeasuredFilter.isEmpty())
        text = LoudnessLogErrors(text);
    // An empty log is no reason: a full disk leaves no room even for the
    // log, and a killed tool writes nothing.
    if (text.isEmpty())
        text = SilentFailureReason(exitCode, {FFolder, QFileInfo(FPending).absolutePath()});
    // A save renders into a hidden file beside its target (a full card
    // fails the write of that file); the user knows only the target.
    if (FOperation == aoSave)
        text.replace(FPending, FDestination).replace(QFileInfo(FPending).fileName(), QFileInfo(FDestination).fileName());
    throw EAudioError(QStringLiteral("Ошибка обработки звука (%1): ").arg(exitCode)
                      + text.left(LogExcerptLength));
}

void TAudioDocument::EndScan()
{
    FScan.reset();
    FBuilder.reset();
    FRegionScanned.clear();
    FScanBuffer.clear();
    FTotalFrames = 0;
}

void TAudioDocument::Cancel()
{
    FProcess->Cancel();
    FDecode.reset();
    EndScan();
    if (!FPending.isEmpty())
        RemoveFileInBackground(FPending);
    FPending.clear();
    FSaveTemp.Discard();
    FMeasuredFilter.clear();
    FOperation = aoNone;
}
