// Start-to-sound time of the music preview: each run sends what "Старт"
// sends (stop and close of the previous preview, open, play) and takes the
// time from the first command to the arrival of the first non-silent block
// on the default sink's monitor. The first run also unpacks the bundled
// ffmpeg and is shown apart; the median is over the runs after it.
#include "MonitorRecorder.h"
#include "audio_engine/PreviewPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Anything above the faintest dither counts as sound.
constexpr int NonSilentLevel = 64;

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int Send(TPreviewPlayer& player, const QString& command)
{
    const int code = player.SendString(command);
    if (code != 0 && !command.startsWith(QLatin1String("stop")) && !command.startsWith(QLatin1String("close")))
        qFatal("%s: code %d", qPrintable(command), code);
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString file = args.size() > 1 && !args[1].isEmpty() ? args[1] : QStringLiteral(DEMO_MP3);
    const int runs = args.size() > 2 ? args[2].toInt() : 11;

    TMonitorRecorder recorder;
    QString error;
    if (!recorder.Start(error) || !recorder.WaitForSink())
        qFatal("no sound server to record from: %s (run under scripts/test-sound-server.sh)", qPrintable(error));

    TPreviewPlayer player;
    std::vector<double> later;
    for (int run = 0; run < runs; ++run) {
        const std::int64_t from = recorder.Frames();
        const std::int64_t start = SteadyNs();
        Send(player, QStringLiteral("stop kv3preview"));
        Send(player, QStringLiteral("close kv3preview"));
        Send(player, QStringLiteral("open \"") + file + QStringLiteral("\" alias kv3preview"));
        const std::int64_t opened = SteadyNs();
        Send(player, QStringLiteral("play kv3preview"));
        const std::int64_t played = SteadyNs();

        QElapsedTimer clock;
        clock.start();
        std::int64_t loud = -1;
        while ((loud = FirstLoudFrame(recorder.Recorded(), from, NonSilentLevel)) < 0 && clock.elapsed() < 5000)
            QThread::msleep(2);
        if (loud < 0)
            qFatal("run %d: no sound within 5 s", run + 1);
        const double ms = double(recorder.ArrivalNs(loud) - start) / 1e6;
        std::printf("run %2d: %6.1f ms to sound (open %5.1f ms, play %4.1f ms)%s\n", run + 1, ms,
                    double(opened - start) / 1e6, double(played - opened) / 1e6,
                    run == 0 ? " - unpacks the tool" : "");
        if (run > 0)
            later.push_back(ms);
        Send(player, QStringLiteral("close kv3preview"));
        QThread::msleep(300);
    }
    if (!later.empty()) {
        std::sort(later.begin(), later.end());
        std::printf("median of runs 2-%d: %.1f ms (goal: 300 ms)\n", runs, later[later.size() / 2]);
    }
    return 0;
}
