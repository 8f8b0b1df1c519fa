#pragma once

#include "AudioProcess.h"
#include "AudioTypes.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// One decode of an audio file into the engine's PCM file by ffmpeg, in
// segments decoded side by side, one child each: decoding MP3 is one thread,
// and a long recording opens in a fraction of the time on a machine with
// several processors. Every child writes its stretch straight into its
// place in the one PCM file, through a descriptor of its own positioned
// there. The result must be the PCM a single decode gives, byte for byte;
// after a seek the decoder needs a moment to settle, so every segment but
// the first starts a second early and drops that second, and every join is
// proven: the 100 ms after it are decoded by both segments that meet there
// and compared. A join that cannot be proven leaves the decode to one
// child: the owner then starts a decode of one segment. A WAV file whose
// data is the engine's PCM already needs no ffmpeg at all: its data is
// copied into the PCM file on a thread of its own.
class TAudioDecode
{
public:
    // The second decoded and dropped before a segment, and the stretch after
    // each join decoded twice. Multiples of 10 ms, so that ffmpeg's
    // microsecond times cut them to the frame.
    static constexpr int64_t PrerollFrames = PcmSampleRate;
    static constexpr int64_t OverlapFrames = PcmSampleRate / 10;

    enum TState { dsRunning, dsDecoded, dsUnproven, dsFailed };

    // Creates pcmFile (raises when it is there) and starts a child of tool
    // for each segment, which begins at the frame starts names (the first
    // at 0). The first child logs into logFile, the others into files
    // beside it. Raises when a child cannot be started, and then leaves no
    // child behind; the PCM file is the caller's to remove.
    TAudioDecode(const QString& tool, const QString& source, const QString& pcmFile, const QString& logFile,
                 const std::vector<int64_t>& starts);
    // Creates pcmFile as above and copies bytes of source from offset into
    // it.
    TAudioDecode(const QString& source, qint64 offset, qint64 bytes, const QString& pcmFile);
    TAudioDecode(const TAudioDecode&) = delete;
    TAudioDecode& operator=(const TAudioDecode&) = delete;
    // Kills every child still running and removes the other segments' logs.
    ~TAudioDecode();

    // dsRunning while a child runs; dsDecoded once all have ended well and
    // every join is proven; dsUnproven as soon as a join cannot be proven or
    // a later segment fails (its children are then killed); dsFailed when
    // the first segment failed: ExitCode() and the log tell why. A copy
    // that failed raises.
    TState Poll();
    uint32_t ExitCode() const { return FExitCode; }

    int Segments() const { return int(FSegments.size()); }
    // The stretch of the PCM file segment i writes begins at this frame;
    // the stretches follow each other without gaps.
    int64_t RegionFirst(int i) const { return FSegments[size_t(i)].First; }
    // Whole frames segment i has written so far, as of the last Poll.
    int64_t RegionFrames(int i) const { return FSegments[size_t(i)].Written / PcmBytesPerFrame; }
    // Frames written by all segments, as of the last Poll.
    int64_t DecodedFrames() const;

private:
    struct TSegment
    {
        std::unique_ptr<TAudioProcess> Process;
        QString Log;
        int Output = -1;  // on the PCM file, its offset shared with the child
        int Overlap = -1; // the pipe the child writes the 100 ms after its join into
        QByteArray OverlapPcm;
        int64_t Join = 0;  // the frame where its decoded PCM joins the segment before
        int64_t First = 0; // the first frame it writes into the PCM file
        int64_t End = -1;  // the frame where its stretch ends; -1 at the end of the file
        int64_t Written = 0; // bytes
        bool Running = false;
    };

    void CreateOutput(const QString& pcmFile);
    void Start(const QString& tool, const QString& source, const QByteArray& pcmFile, int index);
    TState PollSegments();
    void Copy(qint64 offset, qint64 bytes);
    TState PollCopy();
    void ReadOverlap(TSegment& segment);
    bool JoinProven(int index);
    void Stop();

    std::vector<TSegment> FSegments;
    std::vector<bool> FProven;
    int FReader = -1;
    // The copy: the source's descriptor, the thread, what it has copied, and
    // how it ended (0 well, else an errno of the source or the PCM file).
    QString FCopySource;
    int FCopyFrom = -1;
    std::thread FCopier;
    std::atomic<int64_t> FCopied{0};
    std::atomic<bool> FCopyDone{false};
    std::atomic<bool> FCopyStopped{false};
    int FCopyError = 0;
    bool FCopyReadFailed = false;
    TState FState = dsRunning;
    uint32_t FExitCode = 0;
};

// The first frame of each segment a decode of a file of about
// estimatedFrames frames is split into: whole seconds, at most mostSegments
// of them and none shorter than half a minute, so that a file shorter than
// a minute, or of unknown length (-1), is decoded as one.
std::vector<int64_t> PlanSegments(int64_t estimatedFrames, int mostSegments);

// Whether the PCM one segment decoded after a join proves the join: the
// same bytes as the segment before decoded there, and bytes that do not
// repeat themselves within the stretch (silence, or a tone of a whole
// number of frames per period, would match a segment that started a
// little early or late just as well).
bool OverlapProvesJoin(const QByteArray& before, const QByteArray& after);
