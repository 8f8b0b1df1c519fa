// The real backend against a PulseAudio server: the test command starts a
// private one with a null sink (scripts/test-sound-server.sh), and the test
// records that sink's monitor to see what the server was given to play.

#include "MonitorRecorder.h"
#include "PcmFiles.h"
#include "audio_engine/AudioError.h"
#include "audio_engine/AudioPlayback.h"
#include "platform/PulseWaveOut.h"
#include "platform/WaveOut.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>
#include <cmath>

namespace {

constexpr std::int64_t FileFrames = 3 * 44100;

// A rising tone (441 Hz up by 100 Hz per second): no stretch of it repeats,
// so a stretch of the recording can be found by its content alone.
TFrame SineFrame(std::int64_t i)
{
    const double t = double(i) / 44100;
    const double value = 20000 * std::sin(2 * M_PI * (441 * t + 50 * t * t));
    return {std::int16_t(std::lround(value)), std::int16_t(-std::lround(value))};
}

} // namespace

class TestPlaybackSoundServer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FSine;
    QByteArray FSource;
    // Records the monitor for the whole run; null without a server.
    std::unique_ptr<TMonitorRecorder> FRecorder;
    QString FNoServer;
    // One device for every player, as the program keeps one for its whole
    // run, so every test also opens it again after the one before.
    TPulseWaveOut FDevice;

#define REQUIRE_SERVER()                          \
    do {                                          \
        if (!FRecorder)                           \
            QSKIP(qPrintable(FNoServer));         \
    } while (false)

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FSine = FDir.filePath("sine.pcm");
        FSource = MakePcm(FileFrames, SineFrame);
        WritePcm(FSine, FSource);
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
            FNoServer = "PULSE_SERVER is not set: run under scripts/test-sound-server.sh, which starts a private server";
            return;
        }
        auto recorder = std::make_unique<TMonitorRecorder>();
        QString error;
        if (!recorder->Start(error)) {
            FNoServer = QStringLiteral("the sound server %1 is unreachable: %2")
                            .arg(qEnvironmentVariable("PULSE_SERVER"), error);
            return;
        }
        QVERIFY2(recorder->WaitForSink(), "the sound server's monitor delivers nothing");
        FRecorder = std::move(recorder);
    }

    // One second with 200 ms fades: Poll reports playing for about a second
    // of wall time, the position only moves forward and ends at the range
    // end, and the server received exactly the faded source.
    void playsOneSecondWithFades()
    {
        REQUIRE_SERVER();
        TAudioPlayback playback(FDevice);
        QElapsedTimer clock;
        clock.start();
        playback.Play(FSine, 1000, 2000, 200, 200, false);
        std::int64_t last = 1000;
        int moves = 0;
        while (playback.Poll() && clock.elapsed() < 5000) {
            const std::int64_t ms = playback.PositionMs();
            QVERIFY2(ms >= last, qPrintable(QStringLiteral("position went back from %1 to %2").arg(last).arg(ms)));
            QVERIFY(ms <= 2000);
            moves += ms > last;
            last = ms;
            QThread::msleep(20);
        }
        const qint64 elapsed = clock.elapsed();
        QVERIFY(!playback.Playing());
        QCOMPARE(playback.PositionMs(), 2000);
        QVERIFY2(elapsed >= 800 && elapsed <= 2000, qPrintable(QStringLiteral("played for %1 ms").arg(elapsed)));
        QVERIFY(moves >= 10);
        QThread::msleep(200);
        // The whole recording: the monitor may place the range's first frames
        // before the moment Play was called (see below).
        const QByteArray recorded = FRecorder->Recorded();

        // The expected output, computed from the source by the fade rule.
        const std::int64_t first = 44100, frames = 44100, fade = 8820;
        QByteArray expected = MakePcm(frames, [&](std::int64_t i) {
            const double gain = std::clamp(std::min({1.0, double(i) / fade, double(frames - i) / fade}), 0.0, 1.0);
            const TFrame f = FrameAt(FSource, first + i);
            return TFrame{std::int16_t(std::nearbyint(gain * f.Left)), std::int16_t(std::nearbyint(gain * f.Right))};
        });
        // Find the range in the recording by a stretch at full level.
        const auto same = [](TFrame a, TFrame b) { return std::abs(a.Left - b.Left) <= 1 && std::abs(a.Right - b.Right) <= 1; };
        const std::int64_t probe = frames / 2;
        std::int64_t offset = -1;
        for (std::int64_t o = 0; offset < 0 && o + probe + 441 <= FrameCount(recorded); ++o) {
            std::int64_t k = 0;
            while (k < 441 && same(FrameAt(recorded, o + probe + k), FrameAt(expected, probe + k)))
                ++k;
            if (k == 441)
                offset = o;
        }
        QVERIFY2(offset >= 0, "the range is not in the monitor's recording");
        QVERIFY2(offset + frames <= FrameCount(recorded),
                 qPrintable(QStringLiteral("range at frame %1 of %2 recorded").arg(offset).arg(FrameCount(recorded))));
        // The first 50 ms are left out: when a stream starts, the sink
        // rewinds the silence it had rendered ahead and mixes the stream in,
        // but its monitor cannot take back the silence it already delivered,
        // so the stream's first milliseconds may be missing from it.
        int differing = 0;
        for (std::int64_t i = 2205; i < frames; ++i) {
            const TFrame got = FrameAt(recorded, offset + i);
            const TFrame want = FrameAt(expected, i);
            if (!same(got, want)) {
                if (differing < 10)
                    qWarning("frame %lld: got %d %d want %d %d", (long long)i, got.Left, got.Right, want.Left, want.Right);
                ++differing;
            }
        }
        QCOMPARE(differing, 0);
        // Silence after the range: nothing beyond its end was played.
        QCOMPARE(FirstLoudFrame(recorded, offset + frames), -1);
    }

    void loopedRangeWraps()
    {
        REQUIRE_SERVER();
        TAudioPlayback playback(FDevice);
        playback.Play(FSine, 0, 300, 0, 0, true);
        QElapsedTimer clock;
        clock.start();
        std::int64_t last = 0;
        int wraps = 0;
        while (clock.elapsed() < 1300) {
            QVERIFY(playback.Poll());
            const std::int64_t ms = playback.PositionMs();
            QVERIFY(ms >= 0 && ms <= 300);
            wraps += ms < last;
            last = ms;
            QThread::msleep(20);
        }
        QVERIFY2(wraps >= 2, qPrintable(QStringLiteral("%1 wraps").arg(wraps)));
        playback.Stop();
        QVERIFY(!playback.Playing());
    }

    // A caller that stalls for longer than the 200 ms queue: the server runs
    // dry, the next poll refills, and the position neither jumps ahead nor
    // goes back, and still ends at the range end.
    void callerStallLongerThanTheQueue()
    {
        REQUIRE_SERVER();
        TAudioPlayback playback(FDevice);
        playback.Play(FSine, 0, 800, 0, 0, false);
        std::int64_t last = 0;
        bool stalled = false;
        QElapsedTimer clock;
        clock.start();
        while (playback.Poll() && clock.elapsed() < 5000) {
            const std::int64_t ms = playback.PositionMs();
            QVERIFY2(ms >= last, qPrintable(QStringLiteral("position went back from %1 to %2").arg(last).arg(ms)));
            last = ms;
            if (!stalled && ms > 100) {
                stalled = true;
                QThread::msleep(400);
                // Poll first, as the editor's timer does; nothing beyond what
                // was queued before the stall has been heard.
                QVERIFY(playback.Poll());
                const std::int64_t after = playback.PositionMs();
                QVERIFY(after >= ms);
                QVERIFY2(after <= ms + 250, qPrintable(QStringLiteral("%1 ms after the stall").arg(after)));
                last = after;
            }
            QThread::msleep(20);
        }
        QVERIFY(stalled);
        QVERIFY(!playback.Playing());
        QCOMPARE(playback.PositionMs(), 800);
    }

    // The server drops the player's connection while it plays: the next poll
    // reports the lost server, stopping closes everything, and a new Play
    // connects afresh. The player reaches the server through a second socket
    // whose module is unloaded, which ends only the connections made to it.
    void lostConnectionIsReported()
    {
        REQUIRE_SERVER();
        const QString socket = FDir.filePath("second-socket");
        QProcess pactl;
        pactl.start("pactl", {"load-module", "module-native-protocol-unix", "auth-anonymous=1", "socket=" + socket});
        QVERIFY(pactl.waitForFinished(5000));
        const QString module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        QVERIFY2(pactl.exitCode() == 0, pactl.readAllStandardError().constData());
        TAudioPlayback playback(FDevice);
        {
            const QByteArray server = qgetenv("PULSE_SERVER");
            const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", server); });
            qputenv("PULSE_SERVER", "unix:" + socket.toUtf8());
            playback.Play(FSine, 0, 2000, 0, 0, false);
        }
        QVERIFY(playback.Poll());
        pactl.start("pactl", {"unload-module", module});
        QVERIFY(pactl.waitForFinished(5000));
        QVERIFY2(pactl.exitCode() == 0, pactl.readAllStandardError().constData());
        QElapsedTimer clock;
        clock.start();
        try {
            while (clock.elapsed() < 5000 && playback.Poll())
                QThread::msleep(20);
            QFAIL("the lost connection was not reported");
        } catch (const EAudioError& e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Воспроизведение: ") + WaveResultText(wrDeviceLost)),
                     qPrintable(e.Message()));
        }
        playback.Stop();
        QVERIFY(!playback.Playing());
        playback.Play(FSine, 0, 100, 0, 0, false);
        QVERIFY(playback.Poll());
        playback.Stop();
    }

    // Without a sound server the player fails cleanly with the device's text,
    // and works again once a server is there.
    void withoutSoundServerFailsCleanly()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + FDir.filePath("no-such-server").toUtf8());
        TAudioPlayback playback(FDevice);
        try {
            playback.Play(FSine, 0, 1000, 0, 0, false);
            QFAIL("playing without a sound server succeeded");
        } catch (const EAudioError& e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Воспроизведение: ") + WaveResultText(wrNoDevice)),
                     qPrintable(e.Message()));
        }
        QVERIFY(!playback.Playing());
        QVERIFY(!playback.Poll());
        QCOMPARE(playback.PositionMs(), 0);
        playback.Stop();
        if (server.isEmpty()) {
            qunsetenv("PULSE_SERVER");
            return;
        }
        qputenv("PULSE_SERVER", server);
        REQUIRE_SERVER();
        playback.Play(FSine, 0, 100, 0, 0, false);
        QVERIFY(playback.Playing());
        playback.Stop();
    }
};

QTEST_GUILESS_MAIN(TestPlaybackSoundServer)
#include "tst_playback_sound_server.moc"
