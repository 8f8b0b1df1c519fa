// The player's algorithms against the simulated wave-out device: the test
// moves the device's clock by hand and inspects what the device "played".

#include "PcmFiles.h"
#include "audio_engine/AudioError.h"
#include "audio_engine/AudioPlayback.h"
#include "audio_engine/AudioTypes.h"
#include "platform/SimulatedWaveOut.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Five seconds at 44100 Hz, 220500 frames; both test files have this length.
constexpr std::int64_t FileFrames = 5 * 44100;

// Milliseconds read back for a source frame: rounded up.
std::int64_t MsOf(std::int64_t frame)
{
    // Ceiling division: frame 1 gives 1 ms, frame 44100 gives exactly 1000 ms, frame 44101 gives
    // 1001 ms.
    return (frame * 1000 + 44099) / 44100;
}

// Polls after every step of the device's clock until playback ends; returns
// the number of polls that still reported playing.
int PlayOut(TAudioPlayback& playback, TSimulatedWaveOut& device, std::int64_t step)
{
    int polls = 0;
    // The cap turns a playback that never ends into a fatal failure instead of a hung test.
    while (polls < 100000) {
        device.Advance(step);
        if (!playback.Poll())
            return polls;
        ++polls;
    }
    qFatal("playback does not end");
}

} // namespace

class TestPlaybackSimulated : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FIndexed;   // IndexedFrame, 5 s
    // Levels chosen so that halving them leaves .5, which tests how the fades round.
    QString FLevel;     // constant L = 32767, R = -16381, 5 s

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FIndexed = FDir.filePath("indexed.pcm");
        WritePcm(FIndexed, MakePcm(FileFrames, IndexedFrame));
        FLevel = FDir.filePath("level.pcm");
        WritePcm(FLevel, MakePcm(FileFrames, [](std::int64_t) { return TFrame{32767, -16381}; }));
    }

    void nonLoopingRangeEndsAtItsEnd_data()
    {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<qint64>("step");
        // 2205 frames are 50 ms at 44100 Hz.
        QTest::newRow("one second, 50 ms polls") << qint64(0) << qint64(1000) << qint64(2205);
        QTest::newRow("uneven clock steps") << qint64(500) << qint64(1700) << qint64(1000);
        // 10 ms is 441 frames, less than the 2205 frames one buffer holds in
        // rangeShorterThanABuffer.
        QTest::newRow("shorter than a buffer") << qint64(100) << qint64(110) << qint64(100);
        // 5000 ms ends at frame 220500, the file's last frame exactly.
        QTest::newRow("up to the file's last frame") << qint64(4000) << qint64(5000) << qint64(2205);
    }

    void nonLoopingRangeEndsAtItsEnd()
    {
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        QFETCH(qint64, step);
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        playback.Play(FIndexed, startMs, endMs, 0, 0, false);
        QVERIFY(playback.Playing());
        QCOMPARE(playback.LengthMs(), endMs - startMs);
        const std::int64_t first = MsToFrames(startMs);
        const std::int64_t frames = MsToFrames(endMs) - first;
        std::int64_t lastMs = startMs;
        while (true) {
            device.Advance(step);
            const std::int64_t played = device.Played();
            const bool playing = playback.Poll();
            // Poll reports playing exactly until the device has played all.
            QCOMPARE(playing, played < frames);
            if (!playing)
                break;
            const std::int64_t ms = playback.PositionMs();
            QCOMPARE(ms, MsOf(first + played));
            QVERIFY(ms >= lastMs);
            lastMs = ms;
        }
        // After the end the position is endMs exactly, and the device is closed.
        QCOMPARE(playback.PositionMs(), endMs);
        QVERIFY(!playback.Playing());
        QVERIFY(!device.IsOpen());
        // Without fades the device received the range unchanged, once.
        QFile file(FIndexed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte offset is the frame times 4, so the file is compared from the range's first frame.
        QVERIFY(file.seek(first * 4));
        QCOMPARE(device.Heard(), file.read(frames * 4));
    }

    void rangeShorterThanABuffer_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("once") << false;
        QTest::newRow("looped") << true;
    }

    void rangeShorterThanABuffer()
    {
        QFETCH(bool, loop);
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        playback.Play(FIndexed, 1000, 1010, 0, 0, loop);
        // 1000 ms is source frame 44100.
        const std::int64_t first = 44100;
        // Without loop one partial buffer; with loop all four full, the
        // range repeated inside each.
        QCOMPARE(device.Written(), loop ? 4 * 2205 : 441);
        QCOMPARE(device.QueuedCount(), loop ? 4 : 1);
        // 541 frames are the 441-frame range plus 100: without loop the range is over, with loop
        // it is 100 frames into its second pass.
        device.Advance(441 + 100);
        // Only the looped range is still playing.
        QVERIFY(playback.Poll() == loop);
        if (!loop) {
            QCOMPARE(playback.PositionMs(), 1010);
            QCOMPARE(FrameCount(device.Heard()), 441);
            return;
        }
        // In the second pass the position wraps back to the range start plus 100 frames.
        QCOMPARE(playback.PositionMs(), MsOf(first + 100));
        for (int i = 0; i < 5; ++i) {
            device.Advance(2205);
            QVERIFY(playback.Poll());
        }
        const QByteArray heard = device.Heard();
        for (std::int64_t i = 0; i < FrameCount(heard); ++i)
            QCOMPARE(FrameAt(heard, i).Right, std::int16_t((first + i % 441) % 30000));
        // A loop never ends by itself, so it is stopped here.
        playback.Stop();
    }

    void loopWrapsPosition()
    {
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        playback.Play(FIndexed, 200, 300, 0, 0, true);   // 4410 frames from 8820
        device.Advance(4000);
        QVERIFY(playback.Poll());
        QCOMPARE(playback.PositionMs(), MsOf(8820 + 4000));
        // 4000 + 1000 frames minus the 4410 of the first pass leave 590.
        device.Advance(1000);   // 590 frames into the second pass
        QVERIFY(playback.Poll());
        QCOMPARE(playback.PositionMs(), MsOf(8820 + 590));
        // It never ends by itself.
        for (int i = 0; i < 100; ++i) {
            device.Advance(2205);
            QVERIFY(playback.Poll());
            const std::int64_t ms = playback.PositionMs();
            // Every looped position stays inside the 200 to 300 ms range.
            QVERIFY(ms >= 200 && ms <= 300);
        }
    }

    // Gains are those of the source frame: the named frames of a 2000-4000 ms
    // range with a 1000 ms fade-in and a 10 ms (441 frames) fade-out. Both
    // passes of a loop are faded alike. Halves round to even: 32767 / 2 =
    // 16383.5 gives 16384, -16381 / 2 = -8190.5 gives -8190.
    void fadeGains_data()
    {
        QTest::addColumn<qint64>("offset");   // frames after the range start
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::newRow("first frame silent") << qint64(0) << 0 << 0;
        // 11025 frames are a quarter of the 44100-frame fade-in: 32767 / 4 = 8191.75 gives 8192,
        // and -16381 / 4 = -4095.25 gives -4095.
        QTest::newRow("quarter of the fade-in") << qint64(11025) << 8192 << -4095;
        QTest::newRow("middle of the fade-in: half level") << qint64(22050) << 16384 << -8190;
        QTest::newRow("end of the fade-in: full level") << qint64(44100) << 32767 << -16381;
        // The range is 88200 frames (2000 ms). 442 frames before its end is one frame before the
        // 441-frame fade-out starts.
        QTest::newRow("before the fade-out: full level") << qint64(88200 - 442) << 32767 << -16381;
        // 147 of 441 is a third: 32767 / 3 = 10922.33 gives 10922, and -16381 / 3 = -5460.33 gives
        // -5460.
        QTest::newRow("fade-out at one third") << qint64(88200 - 147) << 10922 << -5460;
        // The last frame keeps a gain of 1/441: 32767 / 441 = 74.3 gives 74, and -16381 / 441 =
        // -37.1 gives -37.
        QTest::newRow("last frame at 1/FFadeOut") << qint64(88199) << 74 << -37;
    }

    void fadeGains()
    {
        QFETCH(qint64, offset);
        QFETCH(int, left);
        QFETCH(int, right);
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        playback.Play(FLevel, 2000, 4000, 1000, 10, true);
        // Collects at least two whole passes of the 88200-frame loop before checking.
        while (FrameCount(device.Heard()) < 2 * 88200) {
            device.Advance(2205);
            QVERIFY(playback.Poll());
        }
        for (std::int64_t pass = 0; pass < 2; ++pass) {
            // The same offset is checked in both passes, so the second pass must be faded exactly
            // like the first.
            const TFrame frame = FrameAt(device.Heard(), pass * 88200 + offset);
            QCOMPARE(int(frame.Left), left);
            QCOMPARE(int(frame.Right), right);
        }
    }

    // The device's 32-bit counter starts close to its wrap; the position must
    // run on smoothly across it in each of the three time formats.
    void positionAcrossCounterWrap_data()
    {
        QTest::addColumn<uint>("format");
        QTest::addColumn<uint>("offset");
        // Each offset leaves the counter short of its wrap within the first second played: 3000
        // samples, 30000 bytes (7500 frames) or 300 ms.
        QTest::newRow("samples") << uint(wtSamples) << uint(0xFFFFFFFFu - 3000);
        QTest::newRow("bytes") << uint(wtBytes) << uint(0xFFFFFFFFu - 30000);
        QTest::newRow("milliseconds") << uint(wtMs) << uint(0xFFFFFFFFu - 300);
        // An offset of 0 gives a run without a wrap, to compare against.
        QTest::newRow("no wrap") << uint(wtSamples) << uint(0);
    }

    void positionAcrossCounterWrap()
    {
        QFETCH(uint, format);
        QFETCH(uint, offset);
        TSimulatedWaveOut device(offset);
        device.SetTimeFormat(format);
        TAudioPlayback playback(device);
        playback.Play(FIndexed, 1000, 2000, 0, 0, false);
        while (true) {
            device.Advance(1000);
            const std::int64_t played = device.Played();
            if (!playback.Poll())
                break;
            // What the player can know of `played` in the device's units.
            std::int64_t known = played;
            if (format == wtMs)
                known = played * 1000 / 44100 * 44100 / 1000;
            QCOMPARE(playback.PositionMs(), MsOf(44100 + known));
        }
        // All 44100 frames of the range were heard, none lost or repeated at the wrap.
        QCOMPARE(FrameCount(device.Heard()), 44100);
        QCOMPARE(playback.PositionMs(), 2000);
    }

    // A device that counts whole milliseconds cannot show a played frame
    // count that is no whole number of milliseconds; the range must still
    // end, exactly when its last frame has been played.
    void millisecondCounterEnds_data()
    {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::newRow("whole milliseconds of frames") << qint64(1000) << qint64(2000);
        // 1134 ms give a frame count that is not a whole number of milliseconds.
        QTest::newRow("a fraction of a millisecond over") << qint64(100) << qint64(1234);
        QTest::newRow("one millisecond") << qint64(7) << qint64(8);
        // 13 ms is less than one buffer.
        QTest::newRow("shorter than a buffer") << qint64(1000) << qint64(1013);
    }

    void millisecondCounterEnds()
    {
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        TSimulatedWaveOut device;
        device.SetTimeFormat(wtMs);
        TAudioPlayback playback(device);
        playback.Play(FIndexed, startMs, endMs, 0, 0, false);
        const std::int64_t frames = MsToFrames(endMs) - MsToFrames(startMs);
        while (true) {
            // Steps of 10 frames are finer than one millisecond (44.1 frames), so the check below
            // meets the exact last frame.
            device.Advance(10);
            const std::int64_t played = device.Played();
            const bool playing = playback.Poll();
            // The end must come when the last frame is played, although the millisecond counter
            // cannot show that count exactly.
            QCOMPARE(playing, played < frames);
            if (!playing)
                break;
        }
        QCOMPARE(FrameCount(device.Heard()), frames);
        QCOMPARE(playback.PositionMs(), endMs);
        QVERIFY(!device.IsOpen());
    }

    void updateRange_data()
    {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<qint64>("advance");   // frames played before the change
        QTest::addColumn<qint64>("newStartMs");
        QTest::addColumn<qint64>("newEndMs");
        QTest::addColumn<int>("newFadeMs");
        QTest::addColumn<bool>("newLoop");
        QTest::addColumn<bool>("restarts");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("positionMs");   // afterwards

        // 4410 frames = 100 ms played; 200 ms more are queued.
        QTest::newRow("unchanged values: no restart")
            << qint64(0) << qint64(1000) << false << qint64(4410)
            << qint64(0) << qint64(1000) << 0 << false << false << true << qint64(100);
        QTest::newRow("only fades change: no restart")
            << qint64(0) << qint64(1000) << false << qint64(4410)
            << qint64(0) << qint64(1000) << 500 << false << false << true << qint64(100);
        QTest::newRow("end moves later: no restart")
            << qint64(0) << qint64(1000) << false << qint64(4410)
            << qint64(0) << qint64(1500) << 0 << false << false << true << qint64(100);
        QTest::newRow("start moves but stays before the position: no restart")
            << qint64(0) << qint64(1000) << false << qint64(4410)
            << qint64(50) << qint64(1000) << 0 << false << false << true << qint64(100);
        QTest::newRow("loop switched on: no restart")
            << qint64(0) << qint64(1000) << false << qint64(4410)
            << qint64(0) << qint64(1000) << 0 << true << false << true << qint64(100);
        // The new start of 500 ms lies past the 100 ms position, so playback restarts there.
        QTest::newRow("start past the position: restart at the new start")
            << qint64(0) << qint64(1000) << false << qint64(4410)
            << qint64(500) << qint64(1000) << 0 << false << true << true << qint64(500);
        // Without loop an end of 80 ms, before the 100 ms position, stops playback, and the
        // position reads the new end.
        QTest::newRow("end before the position without loop: stop at the new end")
            << qint64(0) << qint64(1000) << false << qint64(4410)
            << qint64(0) << qint64(80) << 0 << false << false << false << qint64(80);
        // With loop the same case restarts at the new start of 20 ms instead of stopping.
        QTest::newRow("end before the position with loop: restart at the start")
            << qint64(0) << qint64(1000) << true << qint64(4410)
            << qint64(20) << qint64(80) << 0 << true << true << true << qint64(20);
        // 300 ms are written (100 played and 200 queued), which reaches past the new 200 ms end.
        // Playback restarts at 100 ms so the queued audio beyond the end is dropped.
        QTest::newRow("end cuts queued audio: restart at the position")
            << qint64(0) << qint64(1000) << false << qint64(4410)
            << qint64(0) << qint64(200) << 0 << false << true << true << qint64(100);
        // The loop is 4410 frames. After 1000 frames played, the four queued 2205-frame buffers
        // already hold the jump back, so a moved start restarts at MsOf(1000) = 23 ms.
        QTest::newRow("loop range moves while a wrapped buffer is queued: restart")
            << qint64(0) << qint64(100) << true << qint64(1000)
            << qint64(10) << qint64(100) << 0 << true << true << true << qint64(MsOf(1000));
        QTest::newRow("loop off while a wrapped buffer is queued: restart at the position")
            << qint64(0) << qint64(100) << true << qint64(1000)
            << qint64(0) << qint64(100) << 0 << false << true << true << qint64(MsOf(1000));
        // 300 ms written of a 1000 ms range: no jump back is queued yet, so switching loop off
        // needs no restart.
        QTest::newRow("loop off, wrap not yet queued: no restart")
            << qint64(0) << qint64(1000) << true << qint64(4410)
            << qint64(0) << qint64(1000) << 0 << false << false << true << qint64(100);
    }

    void updateRange()
    {
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        QFETCH(bool, loop);
        QFETCH(qint64, advance);
        QFETCH(qint64, newStartMs);
        QFETCH(qint64, newEndMs);
        QFETCH(int, newFadeMs);
        QFETCH(bool, newLoop);
        QFETCH(bool, restarts);
        QFETCH(bool, playing);
        QFETCH(qint64, positionMs);
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        playback.Play(FIndexed, startMs, endMs, 0, 0, loop);
        device.Advance(advance);
        QVERIFY(playback.Poll());
        // A restart or a stop shows as a rise in the reset count from this point.
        const int resets = device.ResetCount();
        playback.UpdateRange(newStartMs, newEndMs, newFadeMs, newFadeMs, newLoop);
        // A stop resets the device too; it is told apart by Playing.
        QCOMPARE(device.ResetCount() > resets, restarts || !playing);
        QCOMPARE(playback.Playing(), playing);
        QCOMPARE(playback.PositionMs(), positionMs);
        // The length follows the new range even when the update stopped playback.
        QCOMPARE(playback.LengthMs(), newEndMs - newStartMs);
    }

    // After loop is switched off with the jump back already queued, the old
    // loop start must not be heard: the rest of the range plays, then it ends.
    void loopOffDropsQueuedWrap()
    {
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        playback.Play(FIndexed, 0, 100, 0, 0, true);
        // 1000 of the range's 4410 frames are played, and the queued 8820 frames already run into
        // the second pass.
        device.Advance(1000);
        QVERIFY(playback.Poll());
        playback.UpdateRange(0, 100, 0, 0, false);
        PlayOut(playback, device, 2205);
        QCOMPARE(playback.PositionMs(), 100);
        const QByteArray heard = device.Heard();
        // Exactly one pass of 4410 frames was heard, and frame i is source frame i.
        QCOMPARE(FrameCount(heard), 4410);
        for (std::int64_t i = 0; i < FrameCount(heard); ++i)
            QCOMPARE(FrameAt(heard, i).Right, std::int16_t(i));
    }

    void badRangesInPlay_data()
    {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::newRow("negative start") << qint64(-1) << qint64(1000);
        QTest::newRow("end equal to start") << qint64(1000) << qint64(1000);
        QTest::newRow("end before start") << qint64(1000) << qint64(999);
        // 5000 ms already end at the file's last frame.
        QTest::newRow("end one millisecond beyond the file") << qint64(0) << qint64(5001);
        // Times 44100 frames per second, this value no longer fits in 64 bits.
        QTest::newRow("end too large to convert") << qint64(0) << qint64(INT64_MAX / 1000);
    }

    void badRangesInPlay()
    {
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        try {
            playback.Play(FIndexed, startMs, endMs, 0, 0, false);
            QFAIL("bad range accepted");
        } catch (const EAudioError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Недопустимые границы фрагмента"));
        }
        // A refused range leaves nothing playing and the device closed, and Poll just reports not
        // playing.
        QVERIFY(!playback.Playing());
        QVERIFY(!device.IsOpen());
        QVERIFY(!playback.Poll());
    }

    void badRangeInUpdateRangeKeepsPlaying_data()
    {
        // Reuses the rows of badRangesInPlay.
        badRangesInPlay_data();
    }

    void badRangeInUpdateRangeKeepsPlaying()
    {
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        playback.Play(FIndexed, 1000, 2000, 0, 0, false);
        device.Advance(2205);
        QVERIFY(playback.Poll());
        QVERIFY_THROWS_EXCEPTION(EAudioError, playback.UpdateRange(startMs, endMs, 0, 0, false));
        QVERIFY(playback.Playing());
        // The only reset is the one from Play: the refused update did not touch the device.
        QCOMPARE(device.ResetCount(), 1);
        QCOMPARE(playback.LengthMs(), 1000);
        // 44100 frames at 2205 per step take 20 steps. One is done, and of the remaining 19 polls
        // the last reports the end, so 18 report playing.
        QCOMPARE(PlayOut(playback, device, 2205), 18);
        QCOMPARE(playback.PositionMs(), 2000);
    }

    void updateRangeWhileStoppedDoesNothing()
    {
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        // While stopped, even nonsense values are ignored without an exception.
        playback.UpdateRange(-5, -10, -1, -1, true);
        QVERIFY(!playback.Playing());
        QVERIFY(!device.IsOpen());
    }

    void endAtTheFilesLastFrameIsAccepted()
    {
        // 5000 ms is exactly the file; 5001 ms would add 44 frames.
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        playback.Play(FIndexed, 4990, 5000, 0, 0, false);
        QVERIFY(playback.Playing());
    }

    void stopTwiceKeepsThePosition()
    {
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        // A Stop before any Play must do nothing harmful.
        playback.Stop();
        playback.Play(FIndexed, 1000, 2000, 0, 0, false);
        // 4410 frames are 100 ms, so the position becomes 1100 ms.
        device.Advance(4410);
        QVERIFY(playback.Poll());
        playback.Stop();
        QVERIFY(!device.IsOpen());
        // Stopping unprepares every header it prepared.
        QCOMPARE(device.PreparedCount(), 0);
        // From here a position query on the device fails, so the second Stop and the PositionMs
        // below must not ask the device.
        device.FailCall(wcGetPosition, wrDeviceLost);
        playback.Stop();
        // Read without touching the (now failing) device.
        QCOMPARE(playback.PositionMs(), 1100);
        QVERIFY(!playback.Poll());
    }

    void deviceFailures_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<bool>("inPlay");   // fails already in Play, or only in Poll
        QTest::newRow("open") << int(wcOpen) << true;
        QTest::newRow("prepare") << int(wcPrepareHeader) << true;
        QTest::newRow("reset") << int(wcReset) << true;
        QTest::newRow("write in Play") << int(wcWrite) << true;
        QTest::newRow("restart") << int(wcRestart) << true;
        QTest::newRow("position in Poll") << int(wcGetPosition) << false;
        QTest::newRow("write in Poll") << int(wcWrite) << false;
    }

    void deviceFailures()
    {
        QFETCH(int, call);
        QFETCH(bool, inPlay);
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        // Device failures come as the wave result's text with a fixed prefix.
        const QString expected = QStringLiteral("Воспроизведение: ") + WaveResultText(wrNoDevice);
        if (inPlay) {
            device.FailCall(TWaveCall(call), wrNoDevice);
            try {
                playback.Play(FIndexed, 0, 1000, 0, 0, false);
                QFAIL("device failure not reported");
            } catch (const EAudioError& e) {
                QCOMPARE(e.Message(), expected);
            }
            QVERIFY(!playback.Playing());
            // The fault is cleared with wrNoError before the device's state is checked.
            device.FailCall(TWaveCall(call), wrNoError);
            QVERIFY(!device.IsOpen());
            return;
        }
        playback.Play(FIndexed, 0, 1000, 0, 0, false);
        device.Advance(2205);
        device.FailCall(TWaveCall(call), wrNoDevice);
        try {
            playback.Poll();
            QFAIL("device failure not reported");
        } catch (const EAudioError& e) {
            QCOMPARE(e.Message(), expected);
        }
        // The editor stops after such an error; that must close the device.
        device.FailCall(TWaveCall(call), wrNoError);
        playback.Stop();
        QVERIFY(!device.IsOpen());
    }

    void positionFormats()
    {
        TSimulatedWaveOut unusable;
        // The device reports a time format the player cannot read a position from, and Play must
        // refuse it before leaving the device open.
        unusable.SetTimeFormat(8);
        TAudioPlayback first(unusable);
        try {
            first.Play(FIndexed, 0, 1000, 0, 0, false);
            QFAIL("unusable time format accepted");
        } catch (const EAudioError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Не удалось определить позицию воспроизведения"));
        }
        QVERIFY(!unusable.IsOpen());

        TSimulatedWaveOut changing;
        TAudioPlayback second(changing);
        second.Play(FIndexed, 0, 1000, 0, 0, false);
        changing.Advance(2205);
        QVERIFY(second.Poll());
        // The format changes under a running playback, and the next position read must notice it.
        changing.SetTimeFormat(wtBytes);
        try {
            second.PositionMs();
            QFAIL("changed time format accepted");
        } catch (const EAudioError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Изменился формат позиции воспроизведения"));
        }
    }

    void missingFile()
    {
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        try {
            playback.Play(FDir.filePath("missing.pcm"), 0, 1000, 0, 0, false);
            QFAIL("missing file accepted");
        } catch (const EAudioError&) {
            // EAudioError is caught first so that a missing file reported as an audio error fails
            // the test.
            QFAIL("a missing file is a file error, not an audio error");
        } catch (const Exception& e) {
            QVERIFY(e.Message().contains("missing.pcm"));
        }
        QVERIFY(!playback.Playing());
        QVERIFY(!device.IsOpen());
    }

    // The file is cut short while it plays: the next fill that reaches past
    // the new end reports it, and stopping closes the device.
    void fileCutShortWhilePlaying()
    {
        const QString name = FDir.filePath("cut.pcm");
        QFile::remove(name);
        QVERIFY(QFile::copy(FIndexed, name));
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        playback.Play(name, 0, 2000, 0, 0, false);
        // The file is cut to 44100 frames (1 s) while the range asks for 2 s.
        QVERIFY(QFile::resize(name, 44100 * 4));
        try {
            PlayOut(playback, device, 2205);
            QFAIL("reading past the end of the file was not reported");
        } catch (const EAudioError&) {
            QFAIL("a read error is a file error, not an audio error");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Не удалось прочитать %1: файл короче ожидаемого").arg(name));
        }
        playback.Stop();
        QVERIFY(!device.IsOpen());
        // What was heard before is the file's beginning, unchanged.
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(FrameCount(device.Heard()) > 0);
        // The range starts at frame 0, so the heard bytes must equal the file's first bytes.
        QCOMPARE(device.Heard(), file.read(device.Heard().size()));
    }

    void playAgainRestartsCleanly()
    {
        TSimulatedWaveOut device;
        TAudioPlayback playback(device);
        playback.Play(FIndexed, 0, 1000, 0, 0, true);
        device.Advance(3000);
        QVERIFY(playback.Poll());
        // Play while a loop is running replaces it, and the position is the new start at once.
        playback.Play(FIndexed, 2000, 2100, 0, 0, false);
        QCOMPARE(playback.PositionMs(), 2000);
        PlayOut(playback, device, 2205);
        QCOMPARE(playback.PositionMs(), 2100);
    }
};

QTEST_GUILESS_MAIN(TestPlaybackSimulated)
#include "tst_playback_simulated.moc"
