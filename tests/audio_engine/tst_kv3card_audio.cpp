// kv3card's audio commands, run as the program itself on generated audio.
#include "TestAudio.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>

using namespace TestAudio;

namespace {

constexpr int Loud = 20000;

struct TRun
{
    int ExitCode = -1;
    QByteArray Out;
    QString Error;
};

} // namespace

class TestKv3CardAudio : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    QTemporaryDir FTemp;
    QString FSource;
    // Long enough for a signal to reach the command while ffmpeg decodes it
    // (a WAV file of the engine's PCM, like FSource, is only copied).
    QString FLongSource;

    TRun Kv3Card(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", FTemp.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KV3CARD_PATH), arguments);
        TRun run;
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
            run.ExitCode = process.exitCode();
        run.Out = process.readAllStandardOutput();
        run.Error = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

private slots:
    void initTestCase()
    {
        FSource = FDir.filePath("звонок.wav");
        WriteWav(FSource, MakePcm(3 * 44100, [](qint64 i) {
                     const qint16 value = i / 50 % 2 ? Loud : -Loud;
                     return std::pair<qint16, qint16>(value, value);
                 }));
        FLongSource = FDir.filePath("long mono.wav");
        RunFfmpeg({"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=600", "-ac", "1", "-c:a", "pcm_s16le",
                   FLongSource});
    }

    void cleanup()
    {
        QCOMPARE(Entries(FTemp.path()), QStringList()); // the work folder is gone
    }

    void overviewPeaks()
    {
        const TRun run = Kv3Card({"peaks", FSource});
        QCOMPARE(run.ExitCode, 0);
        const QJsonObject result = QJsonDocument::fromJson(run.Out).object();
        QCOMPARE(result.value("source").toString(), FSource);
        QCOMPARE(result.value("durationMs").toInteger(), 3000);
        QCOMPARE(result.value("frames").toInteger(), 3 * 44100);
        const QJsonArray peaks = result.value("peaks").toArray();
        QCOMPARE(peaks.size(), 2048);
        for (const QJsonValue& peak : peaks)
            QCOMPARE(peak.toDouble(), double(Loud) / 32768);
    }

    void columnPeaks()
    {
        const TRun run = Kv3Card({"peaks", FSource, "--columns", "7"});
        QCOMPARE(run.ExitCode, 0);
        const QJsonArray peaks = QJsonDocument::fromJson(run.Out).object().value("peaks").toArray();
        QCOMPARE(peaks.size(), 7);
        QCOMPARE(peaks.at(6).toDouble(), double(Loud) / 32768);
    }

    void fragmentWithFades()
    {
        const QString out = FDir.filePath("cut.wav");
        const TRun run = Kv3Card({"fragment", FSource, out, "--start", "00:00:00.500", "--end", "00:00:02.500",
                                  "--fade-in", "0.5", "--fade-out", "1"});
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Out, (out + " 00:00:02.000\n").toUtf8());
        const QByteArray pcm = DecodeToPcm(out);
        QCOMPARE(pcm.size(), 2 * 44100 * 4);
        QVERIFY(PeakOf(pcm, 0, 10) < Loud / 100);
        QVERIFY(PeakOf(pcm, 30000, 40000) >= Loud - 1);
        QVERIFY(PeakOf(pcm, 88200 - 10, 88200) < Loud / 100);

        const TRun again = Kv3Card({"fragment", FSource, out, "--start", "00:00:00.000", "--end", "00:00:01.000"});
        QCOMPARE(again.ExitCode, 1);
        QCOMPARE(again.Error, out + ": Файл уже существует\n");
        const TRun overwrite = Kv3Card({"fragment", FSource, out, "--start", "00:00:00.000", "--end",
                                        "00:00:01.000", "--overwrite"});
        QCOMPARE(overwrite.ExitCode, 0);
        QCOMPARE(DecodeToPcm(out).size(), 44100 * 4);
    }

    // One line a file in the order given, the values ebur128 itself
    // reports; a file that cannot be measured is named with its reason and
    // the exit code is 1, the others still printed.
    void loudness()
    {
        const QString quiet = FDir.filePath("тихий.wav");
        WriteWav(quiet, SteppedTone(6 * 44100, 0.05));
        const QString text = FDir.filePath("text.mp3");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not audio\n");
        file.close();
        auto line = [](const QString& path) {
            const TFfmpegLoudness expected = FfmpegLoudness(path);
            return QString("%1 %2 LUFS %3 dBTP\n").arg(path).arg(expected.Integrated, 0, 'f', 1).arg(expected.TruePeak, 0, 'f', 1);
        };
        const TRun both = Kv3Card({"loudness", quiet, FSource});
        QCOMPARE(both.ExitCode, 0);
        QCOMPARE(QString::fromUtf8(both.Out), line(quiet) + line(FSource));
        QCOMPARE(both.Error, QString());

        // A name relative to the working folder is the file there.
        QProcess relative;
        relative.setWorkingDirectory(FDir.path());
        relative.start(QStringLiteral(KV3CARD_PATH), {"loudness", "тихий.wav"});
        QVERIFY(relative.waitForFinished(60000));
        QCOMPARE(relative.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(relative.readAllStandardOutput()), line(quiet));

        const TRun failing = Kv3Card({"loudness", text, quiet});
        QCOMPARE(failing.ExitCode, 1);
        QCOMPARE(QString::fromUtf8(failing.Out), line(quiet));
        QVERIFY2(failing.Error.startsWith(text + ": ") && !failing.Error.contains("[error]"), qPrintable(failing.Error));
    }

    // --loudness brings the saved fragment to the target, its true peak at
    // most -1 dBTP, as ffmpeg measures the output.
    void fragmentEvenedOut_data()
    {
        QTest::addColumn<double>("target");
        QTest::newRow("-16") << -16.0;
        QTest::newRow("-23.5") << -23.5;
    }
    void fragmentEvenedOut()
    {
        QFETCH(double, target);
        const QString source = FDir.filePath("stepped.wav");
        WriteWav(source, SteppedTone(10 * 44100, 0.03));
        const QString out = FDir.filePath("evened.mp3");
        const TRun run = Kv3Card({"fragment", source, out, "--start", "00:00:00.000", "--end", "00:00:09.000",
                                  "--loudness", QString::number(target), "--overwrite"});
        QCOMPARE(run.ExitCode, 0);
        const TFfmpegLoudness measured = FfmpegLoudness(out);
        QVERIFY2(std::abs(measured.Integrated - target) <= 0.5, qPrintable(QString::number(measured.Integrated)));
        QVERIFY(measured.TruePeak <= -1);
    }

    // Starts kv3card with arguments and waits until its work folder exists,
    // that is, until the audio command is under way.
    void StartUntilWorking(QProcess& process, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", FTemp.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KV3CARD_PATH), arguments);
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!Entries(FTemp.path()).isEmpty(), 30000);
    }

    // TERM, INT, HUP and PIPE end an audio command through its clean-up:
    // the work folder with the unpacked tools goes, and the exit code says
    // which signal ended it.
    void signalsEndThroughCleanUp_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("TERM") << SIGTERM;
        QTest::newRow("INT") << SIGINT;
        QTest::newRow("HUP") << SIGHUP;
        QTest::newRow("PIPE") << SIGPIPE;
    }
    void signalsEndThroughCleanUp()
    {
        QFETCH(int, signal);
        QProcess process;
        StartUntilWorking(process, {"peaks", FLongSource});
        QVERIFY(::kill(pid_t(process.processId()), signal) == 0);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signal);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), FLongSource + ": interrupted by a signal\n");
    }

    // A hang-up the parent ignores (nohup) stays ignored: the command ends
    // its work.
    void ignoredHangUpStaysIgnored()
    {
        QProcess process;
        process.setChildProcessModifier([] { std::signal(SIGHUP, SIG_IGN); });
        StartUntilWorking(process, {"peaks", FLongSource});
        ::kill(pid_t(process.processId()), SIGHUP);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QJsonDocument::fromJson(process.readAllStandardOutput()).object().value("frames").toInteger(), 600 * 44100);
    }

    // A card that fills up during a save: ffmpeg's words name the file the
    // user asked for, not the hidden file the fragment was rendered into,
    // and nothing is left on the card.
    void fullCardNamesTheTarget()
    {
        const QString card = FDir.filePath("card");
        QVERIFY(QDir().mkpath(card));
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", card}) != 0)
            QSKIP("mounting a small tmpfs needs root");
        const QString out = card + "/cut.wav";
        const TRun run = Kv3Card({"fragment", FSource, out, "--start", "00:00:00.000", "--end", "00:00:02.000"});
        const QStringList left = QDir(card).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QProcess::execute("umount", {card});
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(run.Error.startsWith(out + ": Ошибка обработки звука (") && run.Error.contains("cut.wav")
                     && !run.Error.contains(".kv3-"),
                 qPrintable(run.Error));
        QCOMPARE(left, QStringList());
    }

    // What a KILL leaves is removed by the next program, which finds nobody
    // holding the folder's lock.
    void killLeavesNothingAfterTheNextRun()
    {
        QProcess process;
        StartUntilWorking(process, {"peaks", FLongSource});
        QVERIFY(::kill(pid_t(process.processId()), SIGKILL) == 0);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(Entries(FTemp.path()).size(), 1);
        QCOMPARE(Kv3Card({"peaks", FSource, "--columns", "3"}).ExitCode, 0);
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        const QString missing = FDir.filePath("absent.mp3");
        QTest::newRow("missing file") << QStringList{"peaks", missing} << 1 << missing + ": Звуковой файл не найден\n";
        QTest::newRow("past the end")
            << QStringList{"fragment", FSource, FDir.filePath("x.mp3"), "--start", "00:00:00.000", "--end", "00:00:03.001"}
            << 1 << FDir.filePath("x.mp3") + ": Начало должно быть раньше конца, в пределах дорожки\n";
        QTest::newRow("bad time")
            << QStringList{"fragment", FSource, FDir.filePath("x.mp3"), "--start", "0:00", "--end", "00:00:01.000"}
            << 2 << "kv3card fragment: --start needs a time HH:MM:SS.mmm, not \"0:00\"\n";
        // Read as the MP3 its name says, a playlist is no audio, and the
        // file it names is never read.
        const QString playlist = WriteDemuxerTraps(FDir.path(), FSource).at(0);
        QTest::newRow("playlist named .mp3") << QStringList{"peaks", playlist} << 1
                                              << playlist + ": Ошибка обработки звука (";
        // A mistyped or repeated option is named, not taken for a file.
        QTest::newRow("unknown option")
            << QStringList{"fragment", FSource, FDir.filePath("x.mp3"), "--start", "00:00:00.000", "--end",
                           "00:00:01.000", "--fadein", "1"}
            << 2 << "kv3card fragment: unknown option --fadein\n";
        QTest::newRow("repeated option")
            << QStringList{"fragment", FSource, FDir.filePath("x.mp3"), "--start", "00:00:00.000", "--start",
                           "00:00:00.500", "--end", "00:00:01.000"}
            << 2 << "kv3card fragment: --start is given twice\n";
        const QString loudness = "kv3card fragment: --loudness needs LUFS from -70 to -5";
        for (const QString& value : {"-4", "-71", "loud", "-16,5"})
            QTest::newRow(qPrintable("loudness " + value))
                << QStringList{"fragment", FSource, FDir.filePath("x.mp3"), "--start", "00:00:00.000", "--end",
                               "00:00:01.000", "--loudness", value}
                << 2 << loudness;
        QTest::newRow("loudness of nothing") << QStringList{"loudness"} << 2
                                             << "kv3card loudness: expected one or more audio files\n";
        QTest::newRow("unknown peaks option") << QStringList{"peaks", FSource, "--colums", "3"} << 2
                                              << "kv3card peaks: unknown option --colums\n";
        const QString columns = "kv3card peaks: --columns needs a whole number from 1 to 100000\n";
        QTest::newRow("no columns") << QStringList{"peaks", FSource, "--columns", "0"} << 2 << columns;
        QTest::newRow("too many columns") << QStringList{"peaks", FSource, "--columns", "2147483647"} << 2 << columns;
    }
    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        const TRun run = Kv3Card(arguments);
        QCOMPARE(run.ExitCode, exitCode);
        QVERIFY2(run.Error.startsWith(error), qPrintable(run.Error));
        QVERIFY(run.Out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKv3CardAudio)
#include "tst_kv3card_audio.moc"
