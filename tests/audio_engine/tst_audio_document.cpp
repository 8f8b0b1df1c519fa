// Decoding with the bundled ffmpeg, the scan into peaks, the document's
// errors, cancelling, and that a document leaves nothing behind.
#include "TestAudio.h"
#include "audio_engine/AudioError.h"
#include "platform/FileType.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestAudio;

namespace {

// Sample value that fills the long WAV and the ramp's baseline; Level(Quiet) is 1000/32768, about
// 0.0305.
constexpr int Quiet = 1000;
// Sample value of the constant WAV; its peak, Level(Loud), is 12000/32768, about 0.366.
constexpr int Loud = 12000;
constexpr qint64 LongFrames = 4410000; // 100 s, more than the 95 s read from the file
// Frame of the 30000 spike in the long WAV's right channel; in the 2048-column overview it falls
// in column 2000000*2048/4410000 = 928.
constexpr qint64 SpikeFrame = 2000000;
// Frame of the -32768 sample; its column is 3000000*2048/4410000 = 1393, and it reads 1.0f there,
// so peaks are magnitudes.
constexpr qint64 FullScaleFrame = 3000000;

// Converts a 16-bit sample to the float scale the peaks use, so that -32768 maps to -1 and 32767
// to just under 1.
float Level(int sample)
{
    return float(sample) / 32768.0f;
}

} // namespace

class TestAudioDocument : public QObject
{
    Q_OBJECT

    QTemporaryDir FInputs;
    // initTestCase points TMPDIR here, and cleanup requires it to be empty after every test
    // function.
    QTemporaryDir FTemp; // the documents' temporary directory
    QTemporaryDir FTraps;
    // Input files made once in initTestCase and shared by every test function; none of them are
    // written again afterwards.
    QString FConstantWav, FSineMp3, FCoverMp3, FVideoOnly, FEmpty, FText, FSilentWav, FLongWav, FRampWav,
        FNoiseMp3;

    QString Input(const QString& name) const { return FInputs.filePath(name); }

    // Loads file into document and fails the test on any error.
    void Load(TAudioDocument& document, const QString& file)
    {
        document.OpenFile(file);
        // The state is aoLoad right after OpenFile returns, so the load runs in the background and
        // only Poll moves it on.
        QCOMPARE(document.Operation(), aoLoad);
        QVERIFY(PollUntilDone(document));
        QCOMPARE(document.Operation(), aoNone);
    }

    QString LoadError(const QString& file)
    {
        TAudioDocument document;
        return MessageOf([&] {
            document.OpenFile(file);
            PollUntilDone(document);
        });
    }

    QStringList PcmFilesIn(const QString& folder)
    {
        // Only *.pcm names are listed, because the work folder also holds other files such as the
        // tools and logs.
        return QDir(folder).entryList({"*.pcm"}, QDir::Files);
    }

    // Polls a load to its end as a timer would, and returns how many frames
    // had been folded into the peaks before ffmpeg ended.
    qint64 LoadWatchingScan(TAudioDocument& document, const QString& file)
    {
        // Opens the file, then polls every 5 ms. It records the largest ScannedFrames seen while
        // Scanning() is false, that is, while the decoder is still writing. It returns -1 once 60
        // s have passed.
        document.OpenFile(file);
        qint64 whileDecoding = 0;
        QElapsedTimer clock;
        clock.start();
        while (!document.Poll()) {
            if (!document.Scanning())
                whileDecoding = std::max<qint64>(whileDecoding, document.ScannedFrames());
            if (clock.elapsed() > 60000)
                return -1;
            QThread::msleep(5);
        }
        return whileDecoding;
    }

    // The document's peaks equal those of its PCM file by their definition.
    void ComparePeaksWithFile(const TAudioDocument& document)
    {
        // Reads the whole decoded PCM and rebuilds both peak arrays from it with ReferencePeaks.
        QFile file(document.PCMFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pcm = file.readAll();
        // Each frame is two 16-bit channels, so the file holds 4 bytes per frame; 110250 frames
        // give 441000 bytes.
        QCOMPARE(pcm.size() / 4, document.Frames());
        // The overview is always 2048 columns; the detail array's length comes from DetailCount of
        // the frame count.
        QCOMPARE(document.Peaks(), ReferencePeaks(pcm, 2048));
        QCOMPARE(document.DetailPeaks(), ReferencePeaks(pcm, DetailCount(document.Frames())));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FInputs.isValid() && FTemp.isValid());
        // On Unix QDir::tempPath reads TMPDIR, so every document creates its work folder inside
        // FTemp, where cleanup can inspect it.
        qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
        QCOMPARE(QDir::tempPath(), FTemp.path());

        FConstantWav = Input("constant.wav");
        // 110250 frames at 44100 Hz are 2.5 s. The left channel alternates +Loud and -Loud and the
        // right channel holds Loud/2, so every column's peak is Loud.
        WriteWav(FConstantWav, MakePcm(110250, [](qint64 i) {
                     return std::pair<qint16, qint16>(i % 2 ? Loud : -Loud, Loud / 2);
                 }));
        FSineMp3 = Input("sine.mp3");
        // 3 s of a 440 Hz tone is 132300 frames before any MP3 padding.
        RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-ac", "2",
                   "-c:a", "libmp3lame", "-b:a", "128k", FSineMp3});
        // A Cyrillic name with spaces checks that non-ASCII paths reach the decoder intact.
        FCoverMp3 = Input("Обложка с картинкой.mp3");
        RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x32", "-frames:v", "1", Input("cover.png")});
        // The PNG is added as an attached_pic video stream, so the decoder has to choose the audio
        // stream and ignore the picture.
        RunFfmpeg({"-i", FSineMp3, "-i", Input("cover.png"), "-map", "0:a", "-map", "1:v", "-c:a", "copy",
                   "-c:v", "png", "-disposition:v", "attached_pic", "-id3v2_version", "3", FCoverMp3});
        FVideoOnly = Input("video.avi");
        // This file has video and no audio stream, and its extension is neither .mp3 nor .wav.
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=duration=1:size=64x64:rate=10", "-c:v", "mpeg4", FVideoOnly});
        FEmpty = Input("empty.mp3");
        // Opening the file for writing and dropping the handle leaves a zero-byte file.
        QFile(FEmpty).open(QIODevice::WriteOnly);
        FText = Input("notes.mp3");
        QFile text(FText);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("These are lesson notes, not audio.\n");
        text.close();
        FSilentWav = Input("no samples.wav");
        // A WAV header with no data behind it decodes to zero frames.
        WriteWav(FSilentWav, QByteArray());
        FLongWav = Input("long.wav");
        // 100 s of audio: the left channel stays at Quiet, and the right channel is Quiet except
        // at SpikeFrame and FullScaleFrame.
        WriteWav(FLongWav, MakePcm(LongFrames, [](qint64 i) {
                     const qint16 value = i == SpikeFrame ? 30000 : i == FullScaleFrame ? -32768 : Quiet;
                     return std::pair<qint16, qint16>(Quiet, value);
                 }));
        FNoiseMp3 = Input("noise.mp3");
        // Tremolo makes the noise's level vary, so the MP3 peaks differ from column to column.
        RunFfmpeg({"-f", "lavfi", "-i", "anoisesrc=duration=40:amplitude=0.3:sample_rate=44100", "-af",
                   "tremolo=f=3:d=0.9", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k", FNoiseMp3});
        FRampWav = Input("ramp.wav");
        WriteWav(FRampWav, MakePcm(44100, [](qint64 i) {
                     // The left channel climbs 0, 100, …, 29900 and restarts every 300 frames, so
                     // a peak pins down exactly which frame it came from.
                     return std::pair<qint16, qint16>(qint16(i % 300 * 100), 0);
                 }));
    }

    // Every document removes everything it made in the temporary directory.
    void cleanup()
    {
        // This runs after every test function, once its documents have been destroyed; any
        // leftover file or folder makes that test fail.
        QCOMPARE(Entries(FTemp.path()), QStringList());
    }

    void workFolder()
    {
        TAudioDocument document;
        // Work folders are named kv3- followed by an uppercase GUID in braces; a later test relies
        // on this pattern to remove abandoned folders.
        static const QRegularExpression name(
            "^kv3-\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
        QVERIFY(QFileInfo(document.WorkFolder()).isDir());
        QCOMPARE(QFileInfo(document.WorkFolder()).absolutePath(), FTemp.path());
        QVERIFY2(name.match(QFileInfo(document.WorkFolder()).fileName()).hasMatch(), qPrintable(document.WorkFolder()));
        // A fresh document has nothing to finish, so Poll reports false, and it has no peaks to
        // view.
        QVERIFY(!document.Poll());
        QVERIFY(document.ViewPeaks(0, 1000, 10).isEmpty());
    }

    // A work folder whose document was killed is removed by the next
    // document; a live document's folder, and folders of other names, stay.
    void abandonedWorkFoldersAreRemoved()
    {
        // This folder matches the work-folder pattern and is filled like a real one, with a nested
        // folder and a PCM file, so it must be removed recursively.
        const QString abandoned = FTemp.filePath("kv3-{01234567-89AB-CDEF-0123-456789ABCDEF}");
        QVERIFY(QDir().mkpath(abandoned + "/ffmpeg-{01234567-89AB-CDEF-0123-456789ABCDEF}"));
        QFile pcm(abandoned + "/kv3-{01234567-89AB-CDEF-0123-456789ABCDEF}.pcm");
        QVERIFY(pcm.open(QIODevice::WriteOnly) && pcm.write("pcm") == 3);
        pcm.close();
        // kv3-fuzz-keep has no GUID, so it does not match the pattern and has to survive.
        QVERIFY(QDir().mkpath(FTemp.filePath("kv3-fuzz-keep")));
        {
            TAudioDocument live;
            // Constructing the first document is what removes the abandoned folder.
            QVERIFY(!QFileInfo::exists(abandoned));
            TAudioDocument next;
            // A second document must not take the first one's live folder for abandoned.
            QVERIFY(QFileInfo(live.WorkFolder()).isDir());
            QVERIFY(QFileInfo(FTemp.filePath("kv3-fuzz-keep")).isDir());
        }
        // Removed here by hand, because cleanup requires FTemp to be empty.
        QVERIFY(QDir(FTemp.filePath("kv3-fuzz-keep")).removeRecursively());
    }

    void decode_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("minFrames");
        QTest::addColumn<qint64>("maxFrames");
        QTest::newRow("wav") << FConstantWav << qint64(110250) << qint64(110250);
        // MP3 frames may add padding the decoder does not remove entirely.
        QTest::newRow("mp3") << FSineMp3 << qint64(132300) << qint64(132300 + 2304);
        QTest::newRow("mp3 with cover picture") << FCoverMp3 << qint64(132300) << qint64(132300 + 2304);
    }
    void decode()
    {
        QFETCH(QString, file);
        QFETCH(qint64, minFrames);
        QFETCH(qint64, maxFrames);
        TAudioDocument document;
        Load(document, file);
        QCOMPARE(document.SourceFile(), QFileInfo(file).absoluteFilePath());
        QVERIFY2(document.Frames() >= minFrames && document.Frames() <= maxFrames,
                 qPrintable(QString::number(document.Frames())));
        // Integer division: 110250*1000/44100 gives exactly 2500 ms, and any remainder is dropped.
        QCOMPARE(document.DurationMs(), document.Frames() * 1000 / 44100);
        QCOMPARE(QFileInfo(document.PCMFile()).size(), document.Frames() * 4);
        QCOMPARE(QFileInfo(document.PCMFile()).absolutePath(), document.WorkFolder());
        QVERIFY2(QRegularExpression("^kv3-\\{[0-9A-F-]{36}\\}\\.pcm$").match(QFileInfo(document.PCMFile()).fileName()).hasMatch(),
                 qPrintable(document.PCMFile()));
        QCOMPARE(document.Peaks().size(), 2048);
        // Column 1000 lies in the middle of the 3 s tone, where the sine is at full amplitude.
        QVERIFY(document.Peaks()[1000] > 0.05f); // a lavfi sine, well above silence
        // Poll returned true once in Load; afterwards there is nothing left to report.
        QVERIFY(!document.Poll()); // completed once only
    }

    void constantSignalGivesItsLevel()
    {
        TAudioDocument document;
        Load(document, FConstantWav);
        QCOMPARE(document.DurationMs(), 2500);
        for (float peak : document.Peaks())
            QCOMPARE(peak, Level(Loud));
        // The same level comes back when the view is computed for 300 columns instead of the
        // stored 2048.
        const TAudioPeaks view = document.ViewPeaks(0, document.DurationMs(), 300);
        QCOMPARE(view.size(), 300);
        for (float peak : view)
            QCOMPARE(peak, Level(Loud));
    }

    void longTrackPeaksFromDetailAndFromFile()
    {
        TAudioDocument document;
        Load(document, FLongWav);
        QCOMPARE(document.DurationMs(), 100000);
        // Column = frame * 2048 / frames, with integer division, giving 928 for the spike and 1393
        // for the full-scale sample.
        const qint64 spikeColumn = SpikeFrame * 2048 / LongFrames;
        const qint64 fullColumn = FullScaleFrame * 2048 / LongFrames;
        for (int c = 0; c < 2048; ++c)
            QCOMPARE(document.Peaks()[c], c == spikeColumn ? Level(30000) : c == fullColumn ? 1.0f : Level(Quiet));

        // 100 s: more than 16 MiB of PCM, so from the detail peaks.
        const TAudioPeaks detail = document.ViewPeaks(0, 100000, 100);
        // 95 s: read from the file itself.
        const TAudioPeaks exact = document.ViewPeaks(0, 95000, 95);
        for (const TAudioPeaks& view : {detail, exact}) {
            for (int c = 0; c < view.size(); ++c) {
                // Both views have one second per column (100000/100 and 95000/95 ms), so column c
                // covers frames 44100*c up to 44100*(c+1). The spike falls in column 45 and the
                // full-scale sample in 68.
                const qint64 from = LongFrames * c / 100, to = LongFrames * (c + 1) / 100;
                const float expected = SpikeFrame >= from && SpikeFrame < to       ? Level(30000)
                                       : FullScaleFrame >= from && FullScaleFrame < to ? 1.0f
                                                                                       : Level(Quiet);
                QCOMPARE(view[c], expected);
            }
        }
        // A one-second window around the spike, from the file.
        const TAudioPeaks around = document.ViewPeaks(45000, 1000, 10);
        // (2000000 - 1984500) * 10 / 44100 = 155000 / 44100, so the spike lands in column 3.
        const int spikeInWindow = int((SpikeFrame - 45 * 44100) * 10 / 44100);
        for (int c = 0; c < 10; ++c)
            QCOMPARE(around[c], c == spikeInWindow ? Level(30000) : Level(Quiet));
    }

    void viewPeaksEdges()
    {
        TAudioDocument document;
        Load(document, FRampWav);
        QCOMPARE(document.DurationMs(), 1000);
        // One millisecond is 44 frames; 176 columns give four per frame.
        const TAudioPeaks wide = document.ViewPeaks(0, 1, 176);
        QCOMPARE(wide.size(), 176);
        for (int c = 0; c < 176; ++c)
            QCOMPARE(wide[c], Level(c / 4 % 300 * 100));
        // Starting at 1000 ms equals the duration, so no frames remain to show.
        QVERIFY(document.ViewPeaks(1000, 100, 10).isEmpty());   // starts at the end
        QVERIFY(document.ViewPeaks(5000, 100, 10).isEmpty());   // past the end
        QVERIFY(document.ViewPeaks(0, 0, 10).isEmpty());
        QVERIFY(document.ViewPeaks(0, 100, 0).isEmpty());
        QCOMPARE(document.ViewPeaks(-500, 1, 44), document.ViewPeaks(0, 1, 44)); // clamped to 0
        // From 990 ms only 10 ms remain; the window is cut to that length, yet the requested
        // column count is kept.
        QCOMPARE(document.ViewPeaks(990, 5000, 4).size(), 4);   // clipped to the track
    }

    void errors_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // A path with nothing behind it gives the not-found message, which differs from the
        // message for an entry that exists.
        QTest::newRow("missing") << Input("absent.mp3") << "Звуковой файл не найден";
        // Something that is there is named for what it is, and a FIFO is
        // never opened (that would wait for a writer).
        const QString notRegular = "Не удалось открыть звуковой файл: это не обычный файл (папка, канал или устройство)";
        QTest::newRow("folder") << FInputs.path() << notRegular;
        const QString fifo = Input("fifo.mp3");
        QFile::remove(fifo);
        // mkfifo makes a named pipe; opening it would block until a writer appeared, so the
        // document has to reject it by its type.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QTest::newRow("FIFO") << fifo << notRegular;
        const QString loop = Input("loop.mp3");
        QFile::remove(loop);
        // The link points to itself, so resolving it fails with ELOOP, and the message carries
        // that errno's text.
        QCOMPARE(::symlink("loop.mp3", QFile::encodeName(loop).constData()), 0);
        QTest::newRow("loop of links") << loop << "Не удалось открыть звуковой файл: " + FileErrorText(ELOOP);
        // Only the prefix up to the exit code is fixed, because the decoder's log text that
        // follows varies.
        QTest::newRow("empty") << FEmpty << "Ошибка обработки звука (";
        QTest::newRow("not audio") << FText << "Ошибка обработки звука (";
        // Without an MP3 or WAV extension only those two formats are tried.
        QTest::newRow("not MP3 or WAV") << FVideoOnly << "Ошибка обработки звука (1): [avi @ ";
        // Read as MP3, as the name says, they are no audio and never lead
        // ffmpeg to the file they name.
        const QStringList traps = WriteDemuxerTraps(FTraps.path(), FSineMp3);
        QTest::newRow("HLS playlist named .mp3") << traps[0] << "Ошибка обработки звука (";
        QTest::newRow("concat script named .mp3") << traps[1] << "Ошибка обработки звука (";
        // A header-only WAV, a 43-frame track and a partial final frame all share this message.
        QTest::newRow("no samples") << FSilentWav << "Пустая или слишком длинная звуковая дорожка";
        QTest::newRow("quote in name") << Input("say \"hi\".mp3") << "Недопустимый путь к файлу";
    }
    void errors()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        // Only the name with a quote is created here, so the rejection comes from the path itself
        // and not from the file being absent.
        if (file.contains('"')) {
            QFile named(file);
            QVERIFY(named.open(QIODevice::WriteOnly));
        }
        TAudioDocument document;
        const QString got = MessageOf([&] {
            document.OpenFile(file);
            PollUntilDone(document);
        });
        // A prefix match, since most messages end in variable log text.
        QVERIFY2(got.startsWith(message), qPrintable(got));
        QCOMPARE(document.Operation(), aoNone);
        // A failed load leaves no PCM file behind, and no pending one either.
        QVERIFY(document.PCMFile().isEmpty());
        QCOMPARE(PcmFilesIn(document.WorkFolder()), QStringList());
    }

    // Nothing of the editor's environment but the search path and the
    // locale reaches ffmpeg: FFREPORT would have it write a report file.
    void environmentDoesNotReachTheTool()
    {
        const QString report = FTemp.filePath(QStringLiteral("ffreport.log"));
        // The variable is set before the document starts its decoder; it would make the decoder
        // write its report at this path inside FTemp.
        qputenv("FFREPORT", "file=" + QFile::encodeName(report) + ":level=32");
        TAudioDocument document;
        Load(document, FSineMp3);
        // Unset right after the load, so later tests run without it.
        qunsetenv("FFREPORT");
        QVERIFY(!QFileInfo::exists(report));
    }

    void shortestTrack_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("accepted");
        // 44 frames make 44*1000/44100 = 0 ms. They are still accepted, while 43 frames are
        // refused.
        QTest::newRow("44 frames") << 44 << true;
        QTest::newRow("43 frames") << 43 << false;
    }
    void shortestTrack()
    {
        QFETCH(int, frames);
        QFETCH(bool, accepted);
        const QString file = Input(QStringLiteral("short%1.wav").arg(frames));
        WriteWav(file, MakePcm(frames, [](qint64) { return std::pair<qint16, qint16>(100, 100); }));
        TAudioDocument document;
        const QString message = MessageOf([&] { Load(document, file); });
        if (accepted) {
            QCOMPARE(message, QStringLiteral("<no error>"));
            // The track loads with a duration of 0 ms, so even a 1 ms view is empty.
            QCOMPARE(document.DurationMs(), 0);
            QVERIFY(document.ViewPeaks(0, 1, 10).isEmpty());
        } else {
            QCOMPARE(message, QStringLiteral("Пустая или слишком длинная звуковая дорожка"));
            QCOMPARE(PcmFilesIn(document.WorkFolder()), QStringList());
        }
    }

    // A decoder that ends well but leaves a partial frame at the end.
    void partialFrameRefused()
    {
        const QString tool = Input("partial frame tool");
        // The script writes 177 bytes to descriptor 3, where the PCM output goes: 44 full frames
        // of 4 bytes plus one stray byte. That byte gets the file refused even though 44 frames
        // alone are accepted.
        WriteStandInTool(tool, "#!/bin/sh\nhead -c 177 /dev/zero >&3\n");
        TAudioDocument document;
        document.SetToolPath(tool);
        QCOMPARE(MessageOf([&] { Load(document, FSineMp3); }),
                 QStringLiteral("Пустая или слишком длинная звуковая дорожка"));
        QVERIFY(document.PCMFile().isEmpty());
        QCOMPARE(PcmFilesIn(document.WorkFolder()), QStringList());
    }

    void logExcerptIsCut()
    {
        // A stand-in tool that fails with a 5000-character log.
        const QString tool = Input("failing tool");
        // Each of the 50 lines is 99 zero-padded digits plus a newline, 5000 characters, written
        // to stderr before exiting with code 3.
        WriteStandInTool(tool, "#!/bin/sh\nfor i in $(seq 50); do printf '%099d\\n' $i >&2; done\nexit 3\n");
        TAudioDocument document;
        document.SetToolPath(tool);
        const QString message = MessageOf([&] { Load(document, FSineMp3); });
        QString log;
        for (int i = 1; i <= 50; ++i)
            log += QStringLiteral("%1\r\n").arg(i, 99, 10, QLatin1Char('0'));
        // The message carries lines ending in \r\n, so each line is 101 characters and the log is
        // 5050.
        QCOMPARE(log.size(), 5050);
        // Only the first 1800 characters of the converted log follow the exit code.
        QCOMPARE(message, QStringLiteral("Ошибка обработки звука (3): ") + log.left(1800));
    }

    // A tool that fails without a word still gets a reason in the message.
    void silentFailureIsExplained_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("exit code") << QByteArray("#!/bin/sh\nexit 1\n")
                                   << "Ошибка обработки звука (1): FFmpeg не сообщил причину";
        // A process killed by signal 9 is reported as exit code 128 + 9 = 137, with the signal
        // named in the text.
        QTest::newRow("killed") << QByteArray("#!/bin/sh\nkill -9 $$\n")
                                << "Ошибка обработки звука (137): FFmpeg остановлен сигналом 9";
    }
    void silentFailureIsExplained()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, message);
        const QString tool = Input("silent tool");
        WriteStandInTool(tool, script);
        TAudioDocument document;
        document.SetToolPath(tool);
        QCOMPARE(MessageOf([&] { Load(document, FSineMp3); }), message);
        QFile::remove(tool);
    }

    void decodeArguments()
    {
        const QString tool = Input("echo tool");
        WriteArgumentEchoTool(tool);
        TAudioDocument document;
        document.SetToolPath(tool);
        // The echo tool fails and puts its argument list into the message, and EchoedArguments
        // recovers the list from there.
        const QStringList arguments = EchoedArguments(MessageOf([&] { Load(document, FCoverMp3); }));
        // The output is the descriptor of the PCM file the document made,
        // written a full buffer at a time.
        const QStringList expected{"-hide_banner", "-nostdin", "-loglevel", "error",
                                   "-protocol_whitelist", "file,pipe", "-f", "mp3", "-i", FCoverMp3,
                                   "-map", "0:a:0", "-vn", "-ar", "44100", "-ac", "2",
                                   "-c:a", "pcm_s16le", "-flush_packets", "0", "-f", "s16le", "pipe:3"};
        // -map 0:a:0 takes the first audio stream, which leaves out the cover picture, and -f mp3
        // forces the demuxer to the format the extension names.
        QCOMPARE(arguments, expected);
        // The echoed run ends in an error, so no PCM file is adopted.
        QVERIFY(document.PCMFile().isEmpty());
    }

    void busyAndLoadReplacesPrevious()
    {
        TAudioDocument document;
        Load(document, FConstantWav);
        const QString firstPcm = document.PCMFile();
        // A second load starts without waiting, so the document is busy from here on.
        document.OpenFile(FSineMp3);
        // While a load runs, both OpenFile and Preview throw the wait message and leave the
        // running load untouched.
        QCOMPARE(MessageOf([&] { document.OpenFile(FConstantWav); }), QStringLiteral("Дождитесь окончания обработки"));
        QCOMPARE(MessageOf([&] { document.Preview(0, 1000, 0, 0); }), QStringLiteral("Дождитесь окончания обработки"));
        QVERIFY(PollUntilDone(document));
        QCOMPARE(document.SourceFile(), FSineMp3);
        // Once the new load finishes, the old PCM file is deleted, and only the new one is left in
        // the folder.
        QVERIFY(!QFileInfo::exists(firstPcm));
        QCOMPARE(PcmFilesIn(document.WorkFolder()), QStringList{QFileInfo(document.PCMFile()).fileName()});
    }

    void cancelDuringDecodeKeepsPrevious()
    {
        TAudioDocument document;
        Load(document, FConstantWav);
        const TAudioPeaks peaks = document.Peaks();
        const QString pcm = document.PCMFile();
        document.OpenFile(FLongWav);
        // Cancel is synchronous: as soon as it returns, the operation is aoNone and the earlier
        // track's state is back.
        document.Cancel();
        QCOMPARE(document.Operation(), aoNone);
        QCOMPARE(document.SourceFile(), FConstantWav);
        QCOMPARE(document.DurationMs(), 2500);
        QCOMPARE(document.Peaks(), peaks);
        QCOMPARE(PcmFilesIn(document.WorkFolder()), QStringList{QFileInfo(pcm).fileName()});
        QVERIFY(!document.Poll());
    }

    void cancelDuringScanKeepsPrevious()
    {
        TAudioDocument document;
        Load(document, FConstantWav);
        const TAudioPeaks peaks = document.Peaks();
        const QString pcm = document.PCMFile();
        document.SetScanBudgetMs(0); // one 1 MiB step per poll
        document.OpenFile(FLongWav);
        // Polls until the decoder has finished and the scan of its output has begun, for at most
        // 20000 rounds of 2 ms.
        for (int i = 0; i < 20000 && !document.Scanning(); ++i) {
            QVERIFY(!document.Poll());
            QThread::msleep(2);
        }
        QVERIFY(document.Scanning());
        // 100 s of PCM is 17640000 bytes, about 17 MiB, which takes many 1 MiB steps, so one Poll
        // does not finish the scan.
        QVERIFY(!document.Poll()); // 17 MiB take many steps
        // While the scan runs, the old PCM file and the pending one exist side by side.
        QCOMPARE(PcmFilesIn(document.WorkFolder()).size(), 2);
        document.Cancel();
        QVERIFY(!document.Scanning());
        QCOMPARE(document.SourceFile(), FConstantWav);
        QCOMPARE(document.PCMFile(), pcm);
        QCOMPARE(document.DurationMs(), 2500);
        QCOMPARE(document.Peaks(), peaks);
        QCOMPARE(PcmFilesIn(document.WorkFolder()), QStringList{QFileInfo(pcm).fileName()});
        // The view is computed from the kept PCM file, so it has to show the constant track's
        // level.
        QCOMPARE(document.ViewPeaks(0, 2500, 5), TAudioPeaks(5, Level(Loud)));
    }

    // A decoder that writes its output in bursts, with half frames at the
    // end of most of them: the peaks are folded in while it writes and come
    // out as the peaks of the finished file.
    void peaksWhileDecodingInBursts_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<qint64>("burstBytes");
        // Neither 40001 nor 9000001 is a multiple of 4, so most bursts end partway through a
        // frame.
        QTest::newRow("3 s") << qint64(132301) << qint64(40001);
        // Past 6:20: 262144 detail elements, and the blocks merged once.
        QTest::newRow("6:20 and more") << qint64(16777216 + 4099) << qint64(9000001);
    }
    void peaksWhileDecodingInBursts()
    {
        QFETCH(qint64, frames);
        QFETCH(qint64, burstBytes);
        const QString source = Input("burst source.pcm");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(MakePcm(frames, [](qint64 i) {
                // Pseudo-random values spread across both channels, so that most columns have a
                // different peak.
                const qint16 left = qint16((i * 7919) % 30011 - 15000);
                // Every 100003 frames the right channel reaches -32768, which gives those columns
                // a peak of 1.0.
                const qint16 right = i % 100003 == 77 ? qint16(-32768) : qint16((i * 104729) % 20011 - 10000);
                return std::pair<qint16, qint16>(left, right);
            }));
        }
        const QString tool = Input("burst tool");
        WriteBurstTool(tool, source, burstBytes, "0.05");
        TAudioDocument document;
        document.SetToolPath(tool);
        // The decoder is replaced by the burst tool, so the decoded frames are those in the source
        // file, not those of the MP3.
        const qint64 whileDecoding = LoadWatchingScan(document, FSineMp3);
        // A positive value means frames were folded into the peaks before the decoder finished.
        QVERIFY2(whileDecoding > 0, qPrintable(QString::number(whileDecoding)));
        QCOMPARE(document.Frames(), frames);
        ComparePeaksWithFile(document);
        QFile::remove(source);
    }

    // Real decodes: the peaks equal those of the decoded file.
    void peaksOfRealFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("mp3") << FNoiseMp3;
        QTest::newRow("wav") << FLongWav;
        QTest::newRow("short mp3") << FSineMp3;
    }
    void peaksOfRealFiles()
    {
        QFETCH(QString, file);
        TAudioDocument document;
        // Returns -1 only on a 60 s timeout; the peaks are then checked against the decoded file.
        QVERIFY(LoadWatchingScan(document, file) >= 0);
        ComparePeaksWithFile(document);
    }

    void cancelWhileScanningADecode()
    {
        TAudioDocument document;
        Load(document, FConstantWav);
        const TAudioPeaks peaks = document.Peaks();
        const QString pcm = document.PCMFile();
        const QString tool = Input("slow tool");
        // Small, slow bursts from the 100 s WAV keep the decode running long enough to be
        // cancelled partway through.
        WriteBurstTool(tool, FLongWav, 100000, "0.2");
        document.SetToolPath(tool);
        document.OpenFile(FSineMp3);
        QElapsedTimer clock;
        clock.start();
        // Polls until the first frames have been folded in, giving up after 10 s.
        while (document.ScannedFrames() == 0 && clock.elapsed() < 10000) {
            QVERIFY(!document.Poll());
            QThread::msleep(5);
        }
        QVERIFY(document.ScannedFrames() > 0);
        // Frames have been scanned, yet the after-decode scan has not begun, so the folding took
        // place during decoding.
        QVERIFY(!document.Scanning());
        QCOMPARE(PcmFilesIn(document.WorkFolder()).size(), 2);
        document.Cancel();
        // Cancel clears the scanned-frame count along with the pending PCM file.
        QCOMPARE(document.ScannedFrames(), 0);
        QCOMPARE(document.SourceFile(), FConstantWav);
        QCOMPARE(document.PCMFile(), pcm);
        QCOMPARE(document.Peaks(), peaks);
        QCOMPARE(PcmFilesIn(document.WorkFolder()), QStringList{QFileInfo(pcm).fileName()});
        QVERIFY(!document.Poll());
        // The next load is not disturbed by anything the cancelled one left.
        document.SetToolPath(QString());
        Load(document, FRampWav);
        ComparePeaksWithFile(document);
    }

    void decodeFailingWhileScanned()
    {
        TAudioDocument document;
        Load(document, FConstantWav);
        const TAudioPeaks peaks = document.Peaks();
        const QString tool = Input("failing slow tool");
        WriteBurstTool(tool, FLongWav, 100000, "0.05", 4);
        document.SetToolPath(tool);
        document.OpenFile(FSineMp3);
        qint64 scanned = 0;
        // The loop only ends when Poll throws, and MessageOf catches the throw; if Poll reported
        // completion, the check would fail the test instead.
        const QString message = MessageOf([&] {
            for (;;) {
                QVERIFY(!document.Poll());
                scanned = std::max<qint64>(scanned, document.ScannedFrames());
                QThread::msleep(5);
            }
        });
        QVERIFY(scanned > 0);
        // The tool's stderr line arrives with a \r\n ending, after exit code 1.
        QCOMPARE(message, QStringLiteral("Ошибка обработки звука (1): decoder failed\r\n"));
        QCOMPARE(document.Operation(), aoNone);
        QCOMPARE(document.ScannedFrames(), 0);
        QCOMPARE(document.SourceFile(), FConstantWav);
        QCOMPARE(document.Peaks(), peaks);
        QCOMPARE(PcmFilesIn(document.WorkFolder()), QStringList{QFileInfo(document.PCMFile()).fileName()});
    }

    void toolThatCannotBePrepared()
    {
        const QString payload = Input("broken payload.zip");
        QFile file(payload);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PK but not really");
        file.close();
        // The constructor is given a damaged archive as the tool payload, and unpacking it fails
        // only once OpenFile needs the tool.
        TAudioDocument document(payload);
        const QString message = MessageOf([&] { document.OpenFile(FSineMp3); });
        QVERIFY2(message.startsWith(QStringLiteral("Не удалось подготовить встроенный FFmpeg: Cannot read the archive")),
                 qPrintable(message));
        QCOMPARE(document.Operation(), aoNone);
        // A failed preparation leaves the work folder completely empty.
        QCOMPARE(Entries(document.WorkFolder()), QStringList());
    }

    void everythingRemovedOnDestruction()
    {
        QString folder;
        {
            TAudioDocument document;
            folder = document.WorkFolder();
            Load(document, FConstantWav);
            document.Preview(0, 1000, 0, 0);
            QVERIFY(PollUntilDone(document));
            document.OpenFile(FSineMp3); // destroyed while decoding
            // A preview and an unfinished decode add their own files next to the tools, the log
            // and the loaded PCM.
            QVERIFY(Entries(folder).size() >= 4); // tools, log, PCM, preview, pending PCM
        }
        // The destructor deletes the whole work folder, even with a decode still running.
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_GUILESS_MAIN(TestAudioDocument)
#include "tst_audio_document.moc"
