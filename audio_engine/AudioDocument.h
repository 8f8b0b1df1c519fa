#pragma once

#include "AudioDecode.h"
#include "AudioLoudness.h"
#include "AudioPeakBuilder.h"
#include "AudioProcess.h"
#include "AudioTypes.h"
#include "AudioWorkFolder.h"
#include "BundledAudioTools.h"
#include "platform/FileReplace.h"
#include "platform/ReplaceOutcome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The model behind the audio fragment editor. It decodes the user's MP3 or
// WAV file with ffmpeg into raw PCM in a private work folder, folds that PCM
// into waveform peaks, answers peak requests for any range and width, and
// renders fragments for preview and saving. A load decodes a long file in
// segments side by side (TAudioDecode) and folds the PCM into the peaks
// while ffmpeg is still writing it, so little is left once it ends.
// Every operation is asynchronous:
// a method starts ffmpeg and returns, and the owner calls Poll from a timer
// until it reports the end. One operation runs at a time; a load that fails
// or is cancelled leaves the previously loaded file in place.
class TAudioDocument
{
public:
    // toolPayload: the archive the ffmpeg tool is unpacked from.
    explicit TAudioDocument(QString toolPayload = TBundledAudioTools::EmbeddedPayload);
    TAudioDocument(const TAudioDocument&) = delete;
    TAudioDocument& operator=(const TAudioDocument&) = delete;
    ~TAudioDocument();

    void OpenFile(const QString& fileName);
    void Preview(int64_t startMs, int64_t endMs, int32_t fadeInMs, int32_t fadeOutMs);
    void SaveFragment(const QString& fileName, int64_t startMs, int64_t endMs, int32_t fadeInMs,
                      int32_t fadeOutMs, bool overwrite);
    // Previews and saves after this bring the fragment to target; without
    // one (the default) they render it as it is. An evened preview is raw
    // PCM in the engine's format, to be played as it is.
    void SetLoudnessTarget(std::optional<TLoudnessTarget> target) { FLoudnessTarget = target; }
    void ValidateRange(int64_t startMs, int64_t endMs, int32_t fadeInMs, int32_t fadeOutMs) const;
    // Raises EAudioError when fileName is the open file, under any spelling
    // (a link, ".."): a fragment never replaces its own source.
    void RefuseSource(const QString& fileName) const;

    // Advances the running operation; true exactly once, when it completed.
    // Raises EAudioError (or a file error) when it failed; the document is
    // idle again then.
    bool Poll();
    void Cancel();

    // Count peak levels for [startMs, startMs + lengthMs), element 0 left.
    TAudioPeaks ViewPeaks(int64_t startMs, int64_t lengthMs, int32_t count) const;

    TAudioOperation Operation() const { return FOperation; }
    // How the last completed save left its file: written, or in place with
    // its durability unconfirmed.
    const TReplaceOutcome& SaveOutcome() const { return FSaveOutcome; }
    const QString& ToolPath() const { return FTool; }
    void SetToolPath(const QString& tool) { FTool = tool; }
    const QString& SourceFile() const { return FSource; }
    const QString& PCMFile() const { return FPCM; }
    const QString& PreviewFile() const { return FPreview; }
    int64_t DurationMs() const { return FDuration; }
    int64_t Frames() const { return FFrames; }
    const TAudioPeaks& Peaks() const { return FPeaks; }
    const TAudioPeaks& DetailPeaks() const { return FDetailPeaks; }
    // Empty until the folder could be made.
    const QString& WorkFolder() const { return FFolder; }
    // True while a finished decode is being folded into the peaks.
    bool Scanning() const { return FTotalFrames > 0; }
    // Frames of the new PCM file folded into the peaks so far, during a load.
    int64_t ScannedFrames() const { return FBuilder ? FBuilder->Frames() : 0; }
    // The share of the running load's file decoded, in percent: 0 ... 99
    // while ffmpeg decodes, 100 once the peaks are being completed; -1 when
    // no load runs, or when the file's headers do not tell its length.
    int LoadProgress() const;

    // How many segments a load may decode side by side: by default the
    // processors, at most 8; 1 decodes every file in one piece.
    void SetMostSegments(int segments) { FMostSegments = segments; }
    // The segments the last completed load was decoded in: 1 for a file
    // decoded in one piece, also when a join could not be proven.
    int DecodedSegments() const { return FDecodedSegments; }

    // How long one Poll may keep scanning; 0 does one step per Poll (at
    // most 1 MiB of PCM read, or about as much work folding the peaks).
    void SetScanBudgetMs(qint64 ms) { FScanBudgetMs = ms; }

    static constexpr int OverviewPeakCount = 2048;

private:
    static QString MakeWorkFileName(const QString& folder, const QString& suffix);
    QString EnsureTool();
    // Makes the work folder unless it is there; raises why it cannot.
    void EnsureWorkFolder();
    void StartFragment(int64_t startMs, int64_t endMs, int32_t fadeInMs, int32_t fadeOutMs);
    QStringList PcmInput() const;
    void StartRender(const QString& filter);
    void StartFragmentMeasure(const QString& filter);
    void StartEvenedRender();
    [[noreturn]] void RaiseProcessError(uint32_t exitCode) const;
    void StartDecode(const std::vector<int64_t>& segmentStarts);
    bool PollDecode(const QElapsedTimer& clock);
    bool ScanDecoded(const QElapsedTimer& clock);
    void OpenScan();
    bool ScanChunk();
    void ReadFrames(int64_t first, int64_t count, char* to);
    bool ScanRest(const QElapsedTimer& clock);
    void CompleteLoad();
    void EndScan();
    void CompleteRender();

    // Renders; a load runs its children in FDecode.
    std::unique_ptr<TAudioProcess> FProcess;
    std::unique_ptr<TBundledAudioTools> FTools;
    QString FFolder;
    QString FLog;
    QString FPCM;
    QString FPending;
    QString FSource;
    QString FNewSource;
    QString FDestination;
    QString FPreview;
    QString FTool;
    TAudioOperation FOperation = aoNone;
    bool FOverwrite = false;
    TReplaceOutcome FSaveOutcome;
    int64_t FDuration = 0;
    TAudioPeaks FPeaks;
    TAudioPeaks FDetailPeaks;
    int64_t FFrames = 0;
    // During a load: the decode writing the new PCM file, the file open for
    // reading, the peaks being built from it, and the frames of each
    // segment's stretch folded in so far.
    std::unique_ptr<TAudioDecode> FDecode;
    std::unique_ptr<QFile> FScan;
    std::unique_ptr<TAudioPeakBuilder> FBuilder;
    std::vector<int64_t> FRegionScanned;
    QByteArray FScanBuffer;
    // Frames of the new PCM file; 0 while ffmpeg still writes it.
    int64_t FTotalFrames = 0;
    // The new file's length as its headers tell it; -1 when they do not.
    int64_t FEstimatedFrames = -1;
    int FMostSegments;
    int FDecodedSegments = 0;
    // One Poll folds PCM into the peaks for about this long, so that a whole
    // track is scanned in a tick or two while the user interface never
    // waits noticeably.
    qint64 FScanBudgetMs = 15;
    std::optional<TLoudnessTarget> FLoudnessTarget;
    // While a fragment is measured before it is evened out: its filter.
    QString FMeasuredFilter;
    // Held while the work folder exists, so that a later program removes
    // the folder of a document that was killed, and only of such a one.
    std::unique_ptr<TAudioWorkFolder> FWork;
    // The hidden file beside the target that a save renders into.
    TReplaceTemp FSaveTemp;
};
