// Measures playback through the sound server named by PULSE_SERVER (or the
// desktop's own):
// 1. position accuracy: a 3 s range whose frames carry their own index is
//    played while the sink's monitor is recorded; at every 50 ms poll the
//    position is compared with the last frame the monitor had delivered;
// 2. CPU time (user + system, all threads, getrusage) of playing a 1 s range
//    with 300 ms fades, polled every 50 ms as the editor does.

#include "audio_engine/AudioPlayback.h"
#include "platform/Exception.h"
#include "platform/PulseWaveOut.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start, TClock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - start).count();
}

double CpuMs(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Frame i carries i + 1 (so silence means "nothing yet"): left = (i + 1) div
// 30000, right = (i + 1) mod 30000.
QByteArray IndexedPcm(std::int64_t frames)
{
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    for (std::int64_t i = 0; i < frames; ++i) {
        qToLittleEndian<qint16>(qint16((i + 1) / 30000), pcm.data() + i * 4);
        qToLittleEndian<qint16>(qint16((i + 1) % 30000), pcm.data() + i * 4 + 2);
    }
    return pcm;
}

QByteArray SinePcm(std::int64_t frames)
{
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto v = qint16(std::lround(20000 * std::sin(2 * M_PI * 441 * double(i) / 44100)));
        qToLittleEndian<qint16>(v, pcm.data() + i * 4);
        qToLittleEndian<qint16>(v, pcm.data() + i * 4 + 2);
    }
    return pcm;
}

struct TMonitorPoint {
    TClock::time_point Time;
    std::int64_t Frames;   // source frames delivered by the monitor so far
};

class TMonitor
{
public:
    bool Start()
    {
        const pa_sample_spec sampleFormat = {PA_SAMPLE_S16LE, 44100, 2};
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = 441 * 4 / 2;   // 5 ms
        attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
        int code = 0;
        FSimple = pa_simple_new(nullptr, "kv3-playback-bench", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor",
                                &sampleFormat, nullptr, &attr, &code);
        if (!FSimple) {
            std::fprintf(stderr, "cannot record the monitor: %s\n", pa_strerror(code));
            return false;
        }
        FThread = std::thread([this] {
            char chunk[220 * 4];
            while (!FStop && pa_simple_read(FSimple, chunk, sizeof chunk, nullptr) == 0) {
                std::int64_t last = 0;
                for (size_t i = 0; i + 4 <= sizeof chunk; i += 4)
                    last = std::max<std::int64_t>(last, qFromLittleEndian<qint16>(chunk + i) * 30000
                                                            + qFromLittleEndian<qint16>(chunk + i + 2));
                std::lock_guard lock(FMutex);
                FFrames = std::max(FFrames, last);
                FPoints.push_back({TClock::now(), FFrames});
                ++FChunks;
                FThreadCpuMs = CpuMs(RUSAGE_THREAD);
            }
        });
        // Let the null sink leave its long idle block first.
        while (FChunks < 20)
            QThread::msleep(5);
        return true;
    }

    std::vector<TMonitorPoint> Finish()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FSimple)
            pa_simple_free(FSimple);
        FSimple = nullptr;
        std::lock_guard lock(FMutex);
        return FPoints;
    }

    // CPU time the recording thread has used so far.
    std::atomic<double> FThreadCpuMs{0};

private:
    pa_simple* FSimple = nullptr;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<int> FChunks{0};
    std::mutex FMutex;
    std::int64_t FFrames = 0;
    std::vector<TMonitorPoint> FPoints;
};

void MeasureAccuracy(TWaveOut& device, const QString& file)
{
    TMonitor monitor;
    if (!monitor.Start())
        return;
    TAudioPlayback playback(device);
    std::vector<std::pair<TClock::time_point, std::int64_t>> polls;
    const auto start = TClock::now();
    playback.Play(file, 0, 3000, 0, 0, false);
    while (playback.Poll()) {
        polls.push_back({TClock::now(), playback.PositionMs()});
        QThread::msleep(50);
    }
    const double wall = MsSince(start, TClock::now());
    QThread::msleep(100);
    const std::vector<TMonitorPoint> points = monitor.Finish();
    std::vector<double> diffs;
    for (const auto& [time, positionMs] : polls) {
        auto it = std::upper_bound(points.begin(), points.end(), time,
                                   [](TClock::time_point t, const TMonitorPoint& p) { return t < p.Time; });
        if (it == points.begin())
            continue;
        const double monitorMs = std::prev(it)->Frames * 1000.0 / 44100;
        // Only while both are inside the range: before the monitor shows the
        // first frame and after the last nothing can be compared.
        if (monitorMs > 50 && positionMs > 0 && positionMs < 2950)
            diffs.push_back(double(positionMs) - monitorMs);
    }
    if (diffs.empty()) {
        std::printf("accuracy: no comparable polls\n");
        return;
    }
    std::sort(diffs.begin(), diffs.end());
    double sum = 0;
    for (double d : diffs)
        sum += d;
    std::printf("accuracy: 3 s range in %.0f ms wall; PositionMs - monitor position over %zu polls: "
                "mean %+.1f ms, median %+.1f ms, min %+.1f ms, max %+.1f ms\n",
                wall, diffs.size(), sum / diffs.size(), diffs[diffs.size() / 2], diffs.front(), diffs.back());
}

void MeasureCpu(TWaveOut& device, const QString& file)
{
    // Keep the null sink rendering so the playback starts at once; the
    // recording thread's own CPU time is taken off the process's.
    TMonitor warm;
    if (!warm.Start())
        return;
    TAudioPlayback playback(device);
    const auto start = TClock::now();
    const double cpuStart = CpuMs();
    const double monitorStart = warm.FThreadCpuMs;
    playback.Play(file, 500, 1500, 300, 300, false);
    const double opening = CpuMs() - cpuStart - (warm.FThreadCpuMs - monitorStart);
    int polls = 0;
    while (playback.Poll()) {
        ++polls;
        QThread::msleep(50);
    }
    const double cpu = CpuMs() - cpuStart;
    const double monitor = warm.FThreadCpuMs - monitorStart;
    const double wall = MsSince(start, TClock::now());
    warm.Finish();
    std::printf("cpu: 1 s range with 300 ms fades: %.1f ms CPU (user + system, the player and libpulse's thread) "
                "in %.0f ms wall, %d polls; of it %.1f ms in Play (connecting to the server, first 200 ms)\n",
                cpu - monitor, wall, polls, opening);
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString indexed = dir.filePath("indexed.pcm");
    const QString sine = dir.filePath("sine.pcm");
    for (const auto& [name, pcm] : {std::pair{indexed, IndexedPcm(4 * 44100)}, std::pair{sine, SinePcm(2 * 44100)}}) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(pcm) != pcm.size())
            return 1;
    }
    TPulseWaveOut device;
    try {
        MeasureAccuracy(device, indexed);
        MeasureCpu(device, sine);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
