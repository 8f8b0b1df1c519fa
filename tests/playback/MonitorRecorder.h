#pragma once

// Records the default sink's monitor of the running sound server on a thread
// of its own, as headerless 44100 Hz stereo 16-bit frames, and notes when
// each block arrived: tests check what the server was given to play, the
// benchmarks how soon it began and where playback stood.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct pa_simple;

class TMonitorRecorder
{
public:
    // blockFrames: frames per read, the resolution of the arrival times.
    explicit TMonitorRecorder(std::int64_t blockFrames = 441) : FBlockFrames(blockFrames) {}
    TMonitorRecorder(const TMonitorRecorder&) = delete;
    TMonitorRecorder& operator=(const TMonitorRecorder&) = delete;
    ~TMonitorRecorder();

    // Connects and starts recording; false with the server's reason.
    bool Start(QString& error);

    // Waits until the sink renders in the recorder's small blocks: an idle
    // null sink first sleeps out a block of up to two seconds.
    bool WaitForSink();

    // Everything recorded so far.
    QByteArray Recorded();
    std::int64_t Frames();

    // The steady-clock time, in nanoseconds, at which frame arrived.
    std::int64_t ArrivalNs(std::int64_t frame);

    // CPU time the recording thread has used so far, to be taken off a
    // measurement of the whole process.
    double ThreadCpuMs() const { return FThreadCpuMs; }

private:
    const std::int64_t FBlockFrames;
    std::atomic<double> FThreadCpuMs{0};
    pa_simple* FSimple = nullptr;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<int> FChunks{0};
    std::mutex FMutex;
    QByteArray FData;
    std::vector<std::int64_t> FArrivals;   // one per block
};

// The first frame from index from on whose left or right sample reaches
// level, or -1.
std::int64_t FirstLoudFrame(const QByteArray& pcm, std::int64_t from, int level = 1000);
