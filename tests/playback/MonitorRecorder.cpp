/*
 * Records what the sound server's default monitor source plays, using the PulseAudio simple API on
 * a thread of its own. Start opens the record stream and starts that thread. The thread reads
 * blocks of FBlockFrames frames, 4 bytes each, and appends each block to FData and its
 * steady-clock arrival time to FArrivals under FMutex. Recorded, Frames and ArrivalNs take the
 * same mutex to read them. FChunks and FThreadCpuMs are atomics updated once per block, so
 * WaitForSink and ThreadCpuMs can read them without the lock. The destructor stops and joins the
 * thread before it frees the stream, so no read runs on a freed connection.
 */
#include "MonitorRecorder.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>
#include <chrono>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// Monotonic time in nanoseconds, so arrival stamps can be compared with any other steady_clock
// reading the test takes.
std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TMonitorRecorder::~TMonitorRecorder()
{
    // Only a successful Start leaves a joinable thread. The loop checks FStop only between reads,
    // so join waits for the read in progress to return.
    if (FThread.joinable()) {
        FStop = true;
        FThread.join();
    }
    if (FSimple)
        pa_simple_free(FSimple);
}

bool TMonitorRecorder::Start(QString& error)
{
    const pa_sample_spec sampleFormat = {PA_SAMPLE_S16LE, 44100, 2};
    // A short fragment also keeps the null sink rendering in small blocks,
    // so a new stream starts at once instead of after the sink's idle block.
    pa_buffer_attr attr;
    // A value of -1 leaves the field to the server.
    attr.maxlength = std::uint32_t(-1);
    // The size is in bytes, 4 per frame: the default 441 frames give 1764 bytes, 10 ms at 44100
    // Hz.
    attr.fragsize = std::uint32_t(FBlockFrames * 4);
    attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
    int code = 0;
    FSimple = pa_simple_new(nullptr, "kv3-monitor-recorder", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor",
                            &sampleFormat, nullptr, &attr, &code);
    if (!FSimple) {
        error = QString::fromUtf8(pa_strerror(code));
        return false;
    }
    FThread = std::thread([this] {
        QByteArray chunk(FBlockFrames * 4, Qt::Uninitialized);
        // The loop ends on a stop request or on any failed read. After a failure FChunks stops
        // growing, so a later WaitForSink returns false.
        while (!FStop && pa_simple_read(FSimple, chunk.data(), size_t(chunk.size()), nullptr) == 0) {
            const std::int64_t now = SteadyNs();
            {
                std::lock_guard lock(FMutex);
                FData.append(chunk);
                // The stamp is taken after the read returned, when the whole block had arrived, so
                // it is one time for all FBlockFrames frames of the block.
                FArrivals.push_back(now);
            }
            ++FChunks;
            rusage usage{};
            // RUSAGE_THREAD counts this thread's time only, in seconds plus microseconds, and both
            // are turned into milliseconds below.
            getrusage(RUSAGE_THREAD, &usage);
            FThreadCpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
                           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
        }
    });
    return true;
}

bool TMonitorRecorder::WaitForSink()
{
    QElapsedTimer clock;
    clock.start();
    const int start = FChunks;
    // Waits for five more blocks than at the call, giving up after 5 s and polling every 5 ms.
    while (FChunks < start + 5 && clock.elapsed() < 5000)
        QThread::msleep(5);
    return FChunks >= start + 5;
}

QByteArray TMonitorRecorder::Recorded()
{
    std::lock_guard lock(FMutex);
    return FData;
}

std::int64_t TMonitorRecorder::Frames()
{
    std::lock_guard lock(FMutex);
    return FData.size() / 4;
}

std::int64_t TMonitorRecorder::ArrivalNs(std::int64_t frame)
{
    std::lock_guard lock(FMutex);
    // Frame 1000 with 441-frame blocks lies in block 2 (1000 / 441). at() throws std::out_of_range
    // for a frame whose block has not arrived yet.
    return FArrivals.at(std::size_t(frame / FBlockFrames));
}

std::int64_t FirstLoudFrame(const QByteArray& pcm, std::int64_t from, int level)
{
    const std::int64_t frames = pcm.size() / 4;
    // A negative from starts at frame 0. A trailing partial frame is ignored, because frames
    // rounds down.
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < frames; ++i) {
        const char* frame = pcm.constData() + i * 4;
        // A sample counts as loud on either channel. std::abs works on the value promoted to int,
        // so -32768 gives 32768 and does not overflow.
        if (std::abs(qFromLittleEndian<qint16>(frame)) >= level
            || std::abs(qFromLittleEndian<qint16>(frame + 2)) >= level)
            return i;
    }
    return -1;
}
