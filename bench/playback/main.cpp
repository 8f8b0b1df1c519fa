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
#include "MonitorRecorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start, TClock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - start).count();
}

double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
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

// Blocks of 5 ms: the monitor's position is known to within one.
constexpr std::int64_t MonitorBlockFrames = 220;

struct TMonitorPoint {
    TClock::time_point Time;
    std::int64_t Frames;   // source frames delivered by the monitor so far
};

// When each block of the recording arrived and the highest frame index the
// recording had carried by then.
std::vector<TMonitorPoint> MonitorPoints(TMonitorRecorder& monitor)
{
    const QByteArray pcm = monitor.Recorded();
    std::vector<TMonitorPoint> points;
    std::int64_t frames = 0;
    for (std::int64_t block = 0; (block + 1) * MonitorBlockFrames * 4 <= pcm.size(); ++block) {
        for (std::int64_t i = block * MonitorBlockFrames; i < (block + 1) * MonitorBlockFrames; ++i)
            frames = std::max<std::int64_t>(frames, qFromLittleEndian<qint16>(pcm.constData() + i * 4) * 30000
                                                        + qFromLittleEndian<qint16>(pcm.constData() + i * 4 + 2));
        const auto arrival = std::chrono::nanoseconds(monitor.ArrivalNs(block * MonitorBlockFrames));
        points.push_back({TClock::time_point(arrival), frames});
    }
    return points;
}

// Records the sink's monitor with the null sink already rendering in small
// blocks; false with the reason printed.
bool StartMonitor(TMonitorRecorder& monitor)
{
    QString error;
    if (!monitor.Start(error) || !monitor.WaitForSink()) {
        std::fprintf(stderr, "cannot record the monitor: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

void MeasureAccuracy(TWaveOut& device, const QString& file)
{
    TMonitorRecorder monitor(MonitorBlockFrames);
    if (!StartMonitor(monitor))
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
    const std::vector<TMonitorPoint> points = MonitorPoints(monitor);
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
    TMonitorRecorder warm(MonitorBlockFrames);
    if (!StartMonitor(warm))
        return;
    TAudioPlayback playback(device);
    const auto start = TClock::now();
    const double cpuStart = CpuMs();
    const double monitorStart = warm.ThreadCpuMs();
    playback.Play(file, 500, 1500, 300, 300, false);
    const double opening = CpuMs() - cpuStart - (warm.ThreadCpuMs() - monitorStart);
    int polls = 0;
    while (playback.Poll()) {
        ++polls;
        QThread::msleep(50);
    }
    const double cpu = CpuMs() - cpuStart;
    const double monitor = warm.ThreadCpuMs() - monitorStart;
    const double wall = MsSince(start, TClock::now());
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
