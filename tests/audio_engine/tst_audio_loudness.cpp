// Loudness measured by the bundled ffmpeg's ebur128, files side by side, and
// fragments evened out by loudnorm: compared with what the system's ffmpeg
// measures on the same generated signals and on the outputs.
#include "TestAudio.h"
#include "audio_engine/AudioError.h"
#include "audio_engine/LoudnessLevelling.h"
#include "audio_engine/LoudnessScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cmath>
#include <sys/stat.h>

using namespace TestAudio;

namespace {

std::vector<TLoudnessScan::TResult> ScanAll(TLoudnessScan& scan, const QStringList& files)
{
    scan.Add(files);
    std::vector<TLoudnessScan::TResult> results;
    QElapsedTimer clock;
    clock.start();
    while (!scan.Idle() && clock.elapsed() < 60000) {
        for (TLoudnessScan::TResult& result : scan.Poll())
            results.push_back(std::move(result));
        QThread::msleep(5);
    }
    return results;
}

// Every file of files through the levelling, each render copied to
// "<file>.levelled.<its extension>" while it is handed out.
std::vector<TLoudnessLevelling::TResult> LevelAll(TLoudnessLevelling& levelling, const QStringList& files)
{
    levelling.Add(files);
    std::vector<TLoudnessLevelling::TResult> results;
    QElapsedTimer clock;
    clock.start();
    while (!levelling.Idle() && clock.elapsed() < 60000) {
        while (std::optional<TLoudnessLevelling::TResult> result = levelling.Poll()) {
            if (result->Levelled)
                QFile::copy(result->Rendered, result->File + ".levelled." + QFileInfo(result->Rendered).suffix());
            results.push_back(std::move(*result));
        }
        QThread::msleep(5);
    }
    return results;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Tone(qint64 frames, double amplitude)
{
    return MakePcm(frames, [amplitude](qint64 i) {
        const auto value = qint16(std::lround(32767 * amplitude * std::sin(2 * M_PI * 1000 * double(i) / 44100)));
        return std::pair<qint16, qint16>(value, value);
    });
}

} // namespace

class TestAudioLoudness : public QObject
{
    Q_OBJECT

    QTemporaryDir FInputs;
    QTemporaryDir FTemp;

    QString Input(const QString& name) const { return FInputs.filePath(name); }

    // A WAV of pcm, or the same encoded as MP3 when name says so.
    QString WriteAudio(const QString& name, const QByteArray& pcm)
    {
        const QString wav = Input(name + ".source.wav");
        WriteWav(wav, pcm);
        if (!name.endsWith(".mp3"))
            QFile::rename(wav, Input(name));
        else
            RunFfmpeg({"-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a", "libmp3lame", "-b:a", "192k", Input(name)});
        return Input(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FInputs.isValid() && FTemp.isValid());
        qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
    }

    void cleanupTestCase()
    {
        QCOMPARE(Entries(FTemp.path()), QStringList()); // no work folder, tool or log left
    }

    void texts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("loudness");
        QTest::addColumn<QString>("gain");
        QTest::newRow("negative") << -14.24 << QString("\u221214,2 LUFS") << QString("\u221214,2 дБ");
        QTest::newRow("rounds up") << -9.96 << QString("\u221210,0 LUFS") << QString("\u221210,0 дБ");
        QTest::newRow("zero has no sign") << -0.04 << QString("0,0 LUFS") << QString("+0,0 дБ");
        QTest::newRow("positive") << 3.45 << QString("3,5 LUFS") << QString("+3,5 дБ");
    }
    void texts()
    {
        QFETCH(double, value);
        QFETCH(QString, loudness);
        QFETCH(QString, gain);
        QCOMPARE(LoudnessText(value), loudness);
        QCOMPARE(GainText(value), gain);
    }

    // A tone at a known level measures as the system's ffmpeg says, and as
    // the definition says: a 1 kHz sine on both channels measures its peak
    // level in LUFS.
    void measuresAsFfmpeg_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<bool>("stepped");
        QTest::newRow("half scale wav") << "half.wav" << 0.5 << false;
        QTest::newRow("quiet mp3") << "quiet.mp3" << 0.02 << false;
        QTest::newRow("stepped wav") << "stepped.wav" << 0.8 << true;
    }
    void measuresAsFfmpeg()
    {
        QFETCH(QString, name);
        QFETCH(double, amplitude);
        QFETCH(bool, stepped);
        const QString file = WriteAudio(name, stepped ? SteppedTone(8 * 44100, amplitude) : Tone(5 * 44100, amplitude));
        TLoudnessScan scan;
        const auto results = ScanAll(scan, {file});
        QCOMPARE(results.size(), size_t(1));
        QVERIFY2(results[0].Measured, qPrintable(results[0].Error));
        QCOMPARE(results[0].File, file);
        const TFfmpegLoudness expected = FfmpegLoudness(file);
        QCOMPARE(results[0].Loudness.Integrated, expected.Integrated);
        QCOMPARE(results[0].Loudness.TruePeak, expected.TruePeak);
        if (!stepped) {
            QVERIFY(std::abs(results[0].Loudness.Integrated - 20 * std::log10(amplitude)) <= 0.3);
            QCOMPARE(results[0].Loudness.Range, 0.0);
        } else {
            QVERIFY(results[0].Loudness.Range > 3); // the steps are 6 dB apart
        }
        QVERIFY(results[0].Loudness.Threshold < results[0].Loudness.Integrated);
    }

    // Files are measured side by side, each with its own result, in any
    // order of completion; what cannot be measured says why.
    void sideBySide()
    {
        QStringList files;
        for (int i = 0; i < 5; ++i)
            files << WriteAudio(QString("side%1.wav").arg(i), Tone(3 * 44100, 0.1 * (i + 1)));
        QFile text(Input("text.mp3"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no audio here\n");
        text.close();
        const QString fifo = Input("fifo.wav");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString missing = Input("missing.wav");
        const QStringList traps = WriteDemuxerTraps(FInputs.path(), files.first());
        TLoudnessScan scan;
        scan.SetMostRunning(2);
        const auto results = ScanAll(scan, files + QStringList{text.fileName(), fifo, missing} + traps);
        QCOMPARE(results.size(), size_t(files.size() + 3 + traps.size()));
        QMap<QString, TLoudnessScan::TResult> byFile;
        for (const auto& result : results)
            byFile.insert(result.File, result);
        for (int i = 0; i < files.size(); ++i) {
            QVERIFY2(byFile[files[i]].Measured, qPrintable(byFile[files[i]].Error));
            QCOMPARE(byFile[files[i]].Loudness.Integrated, FfmpegLoudness(files[i]).Integrated);
        }
        for (const QString& file : QStringList{text.fileName(), fifo, missing} + traps) {
            QVERIFY2(!byFile[file].Measured, qPrintable(file));
            QVERIFY2(!byFile[file].Error.isEmpty(), qPrintable(file));
            QVERIFY2(!byFile[file].Error.contains("[info]"), qPrintable(byFile[file].Error));
        }
        QCOMPARE(byFile[missing].Error, QString("Звуковой файл не найден"));
        QVERIFY2(byFile[text.fileName()].Error.contains("mp3"), qPrintable(byFile[text.fileName()].Error));
    }

    // Evened out, a quiet and a loud fragment both measure at the target
    // (within half an LU) with the true peak below its limit, in the saved
    // file of either format and in the preview.
    void evenedFragment_data()
    {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<QString>("target");
        QTest::newRow("quiet to mp3") << 0.01 << "quiet.mp3";
        QTest::newRow("loud to wav") << 0.95 << "loud.wav";
        QTest::newRow("loud to mp3") << 0.95 << "loud.mp3";
        QTest::newRow("quiet preview") << 0.01 << QString();
    }
    void evenedFragment()
    {
        QFETCH(double, amplitude);
        QFETCH(QString, target);
        const QString source = WriteAudio("source.wav", SteppedTone(12 * 44100, amplitude));
        TAudioDocument document;
        document.OpenFile(source);
        QVERIFY(PollUntilDone(document));
        const TLoudnessTarget loudness{-16, -1};
        document.SetLoudnessTarget(loudness);
        const QString output = target.isEmpty() ? QString() : Input("evened " + target);
        if (output.isEmpty())
            document.Preview(1000, 11000, 500, 500);
        else
            document.SaveFragment(output, 1000, 11000, 500, 500, true);
        QVERIFY(PollUntilDone(document));
        QString made = output;
        if (made.isEmpty()) { // raw PCM: measured in a WAV of its own
            made = Input("preview.wav");
            WriteWav(made, ReadAll(document.PreviewFile()));
        }
        const TFfmpegLoudness measured = FfmpegLoudness(made);
        QVERIFY2(std::abs(measured.Integrated - loudness.Integrated) <= 0.5, qPrintable(QString::number(measured.Integrated)));
        QVERIFY2(measured.TruePeak <= loudness.TruePeak, qPrintable(QString::number(measured.TruePeak)));
        // Still the engine's format and the fragment's length.
        const qint64 frames = DecodeToPcm(made).size() / 4;
        if (made.endsWith(".wav"))
            QCOMPARE(frames, MsToFrames(11000) - MsToFrames(1000));
        else
            QVERIFY(std::abs(frames - (MsToFrames(11000) - MsToFrames(1000))) < 4000); // the encoder's padding
    }

    // Without a target, or with it set and taken away again, a save is
    // byte for byte what the render's documented command line makes.
    void untickedIsByteIdentical()
    {
        const QString source = WriteAudio("plain.wav", SteppedTone(6 * 44100, 0.3));
        TAudioDocument document;
        document.OpenFile(source);
        QVERIFY(PollUntilDone(document));
        for (const QString& ext : {QString("wav"), QString("mp3")}) {
            const QString reference = Input("reference." + ext);
            const QStringList codec = ext == "mp3" ? QStringList{"-c:a", "libmp3lame", "-b:a", "192k", "-id3v2_version", "3"}
                                                   : QStringList{"-c:a", "pcm_s16le"};
            RunFfmpeg(QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", "44100",
                                  "-ac", "2", "-i", document.PCMFile(), "-af",
                                  "atrim=start_sample=22050:end_sample=220500,asetpts=PTS-STARTPTS,"
                                  "afade=t=in:st=0:d=0.250,afade=t=out:st=4.000:d=0.500",
                                  "-map_metadata", "-1"}
                      + codec + QStringList{reference});
            for (bool targetTakenAway : {false, true}) {
                if (targetTakenAway) {
                    document.SetLoudnessTarget(TLoudnessTarget{});
                    document.SetLoudnessTarget(std::nullopt);
                }
                const QString saved = Input(QString("unticked-%1.%2").arg(targetTakenAway).arg(ext));
                document.SaveFragment(saved, 500, 5000, 250, 500, false);
                QVERIFY(PollUntilDone(document));
                QVERIFY(ReadAll(saved) == ReadAll(reference));
            }
        }
    }

    // Whole files evened out in their own formats, each measured first; a
    // file that is silent or no audio is refused with the reason.
    void levelledFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("amplitude"); // negative: not audio
        QTest::addColumn<QString>("codec");    // empty: refused
        QTest::addColumn<QString>("error");
        QTest::newRow("quiet WAV") << "quiet.wav" << 0.01 << "pcm_s16le" << QString();
        QTest::newRow("loud MP3") << "loud.mp3" << 0.95 << "mp3" << QString();
        QTest::newRow("silence") << "silent.wav" << 0.0 << QString() << "Звук слишком тихий, чтобы выровнять его громкость";
        QTest::newRow("not audio") << "text.mp3" << -1.0 << QString() << "не удалось измерить громкость: ";
    }
    void levelledFiles()
    {
        QFETCH(QString, name);
        QFETCH(double, amplitude);
        QFETCH(QString, codec);
        QFETCH(QString, error);
        QString source = Input(name);
        if (amplitude < 0) {
            QFile text(source);
            QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no audio in here") > 0);
        } else {
            source = WriteAudio(name, SteppedTone(8 * 44100, amplitude));
        }
        const QByteArray original = ReadAll(source);
        const TLoudnessTarget target{-16, -1};
        TLoudnessLevelling levelling(target);
        const std::vector<TLoudnessLevelling::TResult> results = LevelAll(levelling, {source});
        QCOMPARE(results.size(), size_t(1));
        QCOMPARE(results[0].File, source);
        QCOMPARE(ReadAll(source), original); // the file itself is the caller's
        if (codec.isEmpty()) {
            QVERIFY(!results[0].Levelled);
            QVERIFY2(results[0].Error.startsWith(error), qPrintable(results[0].Error));
            return;
        }
        QVERIFY2(results[0].Levelled, qPrintable(results[0].Error));
        const QString made = source + ".levelled." + QFileInfo(name).suffix();
        QCOMPARE(AudioCodec(made), codec);
        const TFfmpegLoudness measured = FfmpegLoudness(made);
        QVERIFY2(std::abs(measured.Integrated - target.Integrated) <= 0.5, qPrintable(QString::number(measured.Integrated)));
        QVERIFY2(measured.TruePeak <= target.TruePeak, qPrintable(QString::number(measured.TruePeak)));
        QVERIFY2(std::abs(results[0].Gain - (target.Integrated - FfmpegLoudness(source).Integrated)) <= 0.2,
                 qPrintable(QString::number(results[0].Gain)));
    }

    // A cancel stops the file under way and forgets the rest; its render
    // and log go (the work folder is checked empty at the end).
    void levellingCancelled()
    {
        const QString a = WriteAudio("long a.wav", SteppedTone(60 * 44100, 0.1));
        const QString b = WriteAudio("long b.wav", SteppedTone(60 * 44100, 0.1));
        TLoudnessLevelling levelling(TLoudnessTarget{});
        levelling.Add({a, b});
        QVERIFY(!levelling.Poll());
        QCOMPARE(levelling.Current(), a);
        levelling.Cancel();
        QVERIFY(levelling.Idle());
        QVERIFY(!levelling.Poll());
    }

    // Silence has no level to bring anywhere: refused with a reason, and
    // the document is ready again.
    void silenceIsRefused()
    {
        const QString source = WriteAudio("silence.wav", QByteArray(3 * 44100 * 4, '\0'));
        TAudioDocument document;
        document.OpenFile(source);
        QVERIFY(PollUntilDone(document));
        document.SetLoudnessTarget(TLoudnessTarget{});
        const QString output = Input("silence out.wav");
        const QString message = MessageOf([&] {
            document.SaveFragment(output, 0, 3000, 0, 0, false);
            PollUntilDone(document);
        });
        QCOMPARE(message, QString("Звук слишком тихий, чтобы выровнять его громкость"));
        QCOMPARE(document.Operation(), aoNone);
        QVERIFY(!QFile::exists(output));
        QCOMPARE(Entries(FInputs.path()).filter(".kv3-"), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestAudioLoudness)
#include "tst_audio_loudness.moc"
