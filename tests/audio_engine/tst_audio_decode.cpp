// A load decoding in segments side by side: the PCM is that of one decode,
// byte for byte, for every kind of file; a join that cannot be proven falls
// back to one decode; a failure, a cancel and the end of a load leave no
// child and no file; every child gets the pinned input and the bare
// environment. And the arithmetic behind it: the plan, the proof of a join,
// the length read from the headers.
#include "TestAudio.h"
#include "audio_engine/AudioDecode.h"
#include "audio_engine/AudioLengthEstimate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

using namespace TestAudio;

namespace {

// Three segments of at least 30 s each.
constexpr int Seconds = 95;
constexpr int Segments = 3;

// Noise that no stretch of repeats, the way recorded sound does not.
QByteArray Noise(qint64 frames, quint32 seed = 7)
{
    return MakePcm(frames, [&seed](qint64) {
        seed = seed * 1664525u + 1013904223u;
        return std::pair<qint16, qint16>(qint16(seed >> 16), qint16(seed >> 8));
    });
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Chunk(const QByteArray& id, const QByteArray& body, quint32 declared)
{
    QByteArray chunk = id;
    for (int shift = 0; shift < 32; shift += 8)
        chunk.append(char((declared >> shift) & 0xFF));
    chunk += body;
    if (body.size() % 2)
        chunk.append('\0');
    return chunk;
}

// A WAV file of 16-bit stereo at 44.1 kHz holding pcm, written by hand:
// an odd-sized chunk before the data, a chunk after it, and the data's
// length as declared.
QByteArray HandMadeWav(const QByteArray& pcm, quint32 declared)
{
    const QByteArray format("\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00", 16);
    const QByteArray body = "WAVE" + Chunk("fmt ", format, 16) + Chunk("LIST", "INFOx", 5)
                            + Chunk("data", pcm, declared) + Chunk("id3 ", "abcd", 4);
    return Chunk("RIFF", body, quint32(body.size()));
}

// A WAV file of the given fmt chunk body and chunks after it.
QByteArray WavOf(const QByteArray& format, const QByteArray& chunks)
{
    const QByteArray body = "WAVE" + Chunk("fmt ", format, quint32(format.size())) + chunks;
    return Chunk("RIFF", body, quint32(body.size()));
}

} // namespace

class TestAudioDecode : public QObject
{
    Q_OBJECT

    QTemporaryDir FInputs;
    QTemporaryDir FTemp; // the documents' temporary directory
    QString FSource, FCbr, FVbr, FWav, FMono48, FLow22, FShort, FJoined, FCover, FWavMono22, FWavChunks, FWavStreamed, FWavTwoData, FWavShortFormat;

    QString Input(const QString& name) const { return FInputs.filePath(name); }

    // Encodes the generated source (from second from on, seconds long) with
    // the real ffmpeg.
    QString Encode(const QString& name, const QStringList& options, int seconds, int from = 0)
    {
        const QString path = Input(name);
        RunFfmpeg(QStringList{"-ss", QString::number(from), "-t", QString::number(seconds), "-i", FSource}
                  + options + QStringList{path});
        return path;
    }

    void Load(TAudioDocument& document, const QString& file)
    {
        document.OpenFile(file);
        QVERIFY(PollUntilDone(document, 120000));
    }

    // The files of a load that must be gone once it has ended: PCM files
    // and the other segments' logs.
    QStringList LoadFilesIn(const QString& folder)
    {
        return QDir(folder).entryList({"*.pcm", "ffmpeg-*.log"}, QDir::Files);
    }

    // A stand-in tool that fails when its arguments hold pattern (a case
    // pattern of the shell) and otherwise runs the real ffmpeg.
    QString FailingWhen(const QString& name, const QByteArray& pattern)
    {
        const QString tool = Input(name);
        WriteStandInTool(tool, "#!/bin/sh\ncase \" $* \" in " + pattern
                                   + ") echo 'segment failed' >&2; exit 1;; esac\nexec /usr/bin/ffmpeg \"$@\"\n");
        return tool;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FInputs.isValid() && FTemp.isValid());
        qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
        FSource = Input("source.wav");
        const QString length = QString::number(2 * Seconds);
        RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length, "-f", "lavfi",
                   "-i", "anoisesrc=amplitude=0.1:sample_rate=44100:duration=" + length, "-filter_complex",
                   "[0][1]amix=inputs=2,tremolo=f=0.5:d=0.7", "-ac", "2", "-c:a", "pcm_s16le", FSource});
        const QStringList lame{"-c:a", "libmp3lame"};
        FCbr = Encode("cbr.mp3", lame + QStringList{"-b:a", "192k"}, Seconds);
        FVbr = Encode("vbr.mp3", lame + QStringList{"-q:a", "4"}, Seconds);
        FWav = Encode("pcm.wav", {"-c:a", "pcm_s16le"}, Seconds);
        FWavMono22 = Encode("mono 22 kHz.wav", {"-c:a", "pcm_s16le", "-ar", "22050", "-ac", "1"}, Seconds);
        // 70 s and half a frame of noise.
        const QByteArray noise = Noise(70 * 44100).append("\x01\x02", 2);
        FWavChunks = Input("chunks.wav");
        FWavStreamed = Input("streamed.wav");
        for (const auto& [path, declared] : {std::pair{FWavChunks, quint32(noise.size())}, std::pair{FWavStreamed, 0u}}) {
            QFile wav(path);
            QVERIFY(wav.open(QIODevice::WriteOnly));
            wav.write(HandMadeWav(noise, declared));
        }
        // Headers ffmpeg reads otherwise than they look: of two data chunks
        // it plays the last (a second of tone after a tenth of silence), and
        // a 14-byte fmt chunk has no bit count, so its data is 8-bit.
        const QByteArray pcmFormat("\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00", 16);
        const QByteArray tone = Noise(44100, 11);
        const QByteArray silence(4410 * 4, '\0');
        FWavTwoData = Input("two data chunks.wav");
        FWavShortFormat = Input("14-byte fmt.wav");
        for (const auto& [path, bytes] :
             {std::pair{FWavTwoData, WavOf(pcmFormat, Chunk("data", silence, quint32(silence.size()))
                                                          + Chunk("data", tone, quint32(tone.size())))},
              std::pair{FWavShortFormat, WavOf(pcmFormat.left(14), Chunk("data", tone, quint32(tone.size())))}}) {
            QFile wav(path);
            QVERIFY(wav.open(QIODevice::WriteOnly));
            wav.write(bytes);
        }
        FMono48 = Encode("mono 48 kHz.mp3", lame + QStringList{"-ar", "48000", "-ac", "1", "-b:a", "128k"}, Seconds);
        FLow22 = Encode("22 kHz.mp3", lame + QStringList{"-ar", "22050", "-b:a", "64k"}, Seconds);
        FShort = Encode("short.mp3", lame + QStringList{"-b:a", "192k"}, 50);
        // A picture in the tag before the audio: seeks reckon from where the
        // audio begins.
        FCover = Input("cover.mp3");
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1", Input("cover.png")});
        RunFfmpeg({"-i", FCbr, "-i", Input("cover.png"), "-map", "0:a", "-map", "1:v", "-c:a", "copy", "-c:v",
                   "png", "-disposition:v", "attached_pic", "-id3v2_version", "3", FCover});
        // A recording put together from two of different bit rates, without
        // a header that would count its frames: seeks reckoned from the
        // first bit rate land elsewhere, so its joins never match.
        const QString first = Encode("128k.mp3", lame + QStringList{"-b:a", "128k", "-write_xing", "0"}, 50);
        const QString second = Encode("320k.mp3", lame + QStringList{"-b:a", "320k", "-write_xing", "0"}, 50, 50);
        FJoined = Input("joined.mp3");
        QFile joined(FJoined);
        QVERIFY(joined.open(QIODevice::WriteOnly));
        joined.write(ReadAll(first) + ReadAll(second));
    }

    // Every document removes everything it made, and leaves no child.
    void cleanup()
    {
        QCOMPARE(Entries(FTemp.path()), QStringList());
        QCOMPARE(ChildProcesses(), QList<qint64>());
    }

    void sameAsOneDecode_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("segments");
        // The WAV file's data was copied, with no ffmpeg at all.
        QTest::addColumn<bool>("copied");
        QTest::newRow("CBR MP3") << FCbr << Segments << false;
        QTest::newRow("VBR MP3") << FVbr << Segments << false;
        QTest::newRow("MP3 behind a cover picture") << FCover << Segments << false;
        QTest::newRow("WAV in the engine's PCM") << FWav << 1 << true;
        QTest::newRow("WAV with chunks around its data") << FWavChunks << 1 << true;
        QTest::newRow("WAV without its data's length") << FWavStreamed << 2 << false;
        QTest::newRow("WAV with two data chunks") << FWavTwoData << 1 << false;
        QTest::newRow("WAV with a 14-byte fmt chunk") << FWavShortFormat << 1 << false;
        QTest::newRow("mono 22.05 kHz WAV") << FWavMono22 << Segments << false;
        QTest::newRow("mono 48 kHz MP3") << FMono48 << Segments << false;
        QTest::newRow("22.05 kHz MP3") << FLow22 << Segments << false;
        QTest::newRow("shorter than a minute") << FShort << 1 << false;
        QTest::newRow("joins that cannot be proven") << FJoined << 1 << false;
    }
    void sameAsOneDecode()
    {
        QFETCH(QString, file);
        QFETCH(int, segments);
        QFETCH(bool, copied);
        // A cache of its own, so that it shows whether this load unpacked.
        const QTemporaryDir cache;
        const QByteArray userCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        TAudioDocument document;
        if (userCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", userCache);
        document.SetMostSegments(Segments);
        Load(document, file);
        QCOMPARE(document.DecodedSegments(), segments);
        // Copied, the tools were not even unpacked.
        QCOMPARE(QDir(cache.path() + "/kv3").entryList({"ffmpeg-*"}, QDir::Dirs).isEmpty(), copied);
        QVERIFY(QDir(document.WorkFolder()).entryList({"ffmpeg-*"}, QDir::Dirs).isEmpty());
        const QByteArray pcm = ReadAll(document.PCMFile());
        const QByteArray serial = DecodeToPcm(file);
        QCOMPARE(pcm.size(), serial.size());
        QVERIFY(pcm == serial);
        // The peaks folded from the stretches as they grew are those of the
        // whole file.
        QCOMPARE(document.Frames(), pcm.size() / 4);
        QCOMPARE(document.Peaks(), ReferencePeaks(pcm, 2048));
        QCOMPARE(document.DetailPeaks(), ReferencePeaks(pcm, DetailCount(document.Frames())));
        QCOMPARE(LoadFilesIn(document.WorkFolder()), QStringList{QFileInfo(document.PCMFile()).fileName()});
    }

    // The share decoded grows while the segments decode, is complete while
    // the peaks are finished, and there is none without a load.
    void progress()
    {
        TAudioDocument document;
        document.SetMostSegments(Segments);
        QCOMPARE(document.LoadProgress(), -1);
        document.OpenFile(FCbr);
        QList<int> seen{document.LoadProgress()};
        while (!document.Poll()) {
            if (seen.last() != document.LoadProgress())
                seen << document.LoadProgress();
            QThread::msleep(2);
        }
        QCOMPARE(seen.first(), 0);
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY2(seen[i] > seen[i - 1] && seen[i] <= 100, qPrintable(QString::number(seen[i])));
        QCOMPARE(document.LoadProgress(), -1);
    }

    // A later segment that fails may have met damage a decode from the
    // start would pass: the file is decoded again in one piece.
    void laterSegmentFailingFallsBack()
    {
        TAudioDocument document;
        document.SetMostSegments(Segments);
        document.SetToolPath(FailingWhen("fails after a seek", "*' -ss '*"));
        Load(document, FCbr);
        QCOMPARE(document.DecodedSegments(), 1);
        QVERIFY(ReadAll(document.PCMFile()) == DecodeToPcm(FCbr));
    }

    // The first segment decodes from the start as one decode would: its
    // failure is the file's, with the usual message, and nothing is left.
    void firstSegmentFailing()
    {
        TAudioDocument document;
        document.SetMostSegments(Segments);
        document.SetToolPath(FailingWhen("fails at the start", "*' -ss '*) ;; *' -t '*"));
        QCOMPARE(MessageOf([&] { Load(document, FCbr); }),
                 QStringLiteral("Ошибка обработки звука (1): segment failed\r\n"));
        QCOMPARE(document.Operation(), aoNone);
        QVERIFY(document.PCMFile().isEmpty());
        QCOMPARE(ChildProcesses(), QList<qint64>());
        QCOMPARE(LoadFilesIn(document.WorkFolder()), QStringList());
    }

    void cancelDuringParallelLoad()
    {
        TAudioDocument document;
        document.SetMostSegments(Segments);
        Load(document, FShort);
        const QString pcm = document.PCMFile();
        const TAudioPeaks peaks = document.Peaks();
        document.OpenFile(FCbr);
        QCOMPARE(ChildProcesses().size(), Segments);
        QVERIFY(!document.Poll());
        document.Cancel();
        QCOMPARE(ChildProcesses(), QList<qint64>());
        QCOMPARE(LoadFilesIn(document.WorkFolder()), QStringList{QFileInfo(pcm).fileName()});
        QCOMPARE(document.Operation(), aoNone);
        QCOMPARE(document.SourceFile(), FShort);
        QCOMPARE(document.Peaks(), peaks);
        QVERIFY(!document.Poll());

        // A copy of a WAV file's data stops as well, its PCM gone.
        document.OpenFile(FWav);
        document.Cancel();
        QCOMPARE(LoadFilesIn(document.WorkFolder()), QStringList{QFileInfo(pcm).fileName()});
        QCOMPARE(document.SourceFile(), FShort);
    }

    // Every child reads only the file, as MP3, through the local protocols,
    // with nothing of the test's environment but the search path, the
    // locale and its library folder.
    void everyChildPinnedAndBare()
    {
        const QString records = Input("records");
        QVERIFY(QDir().mkpath(records));
        const QString tool = Input("recording tool");
        WriteStandInTool(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(records)
                                   + "/arguments-'$$\ntr '\\0' '\\n' < /proc/$$/environ > '"
                                   + QFile::encodeName(records) + "/environment-'$$\nexec /usr/bin/ffmpeg \"$@\"\n");
        qputenv("FFREPORT", "file=" + QFile::encodeName(Input("report.log")));
        TAudioDocument document;
        document.SetMostSegments(Segments);
        document.SetToolPath(tool);
        Load(document, FCbr);
        qunsetenv("FFREPORT");
        QCOMPARE(document.DecodedSegments(), Segments);
        const QStringList argumentFiles = QDir(records).entryList({"arguments-*"});
        QCOMPARE(argumentFiles.size(), Segments);
        for (const QString& name : argumentFiles) {
            const QStringList arguments = QString::fromUtf8(ReadAll(records + "/" + name)).split('\n');
            const int input = arguments.indexOf("-i");
            QVERIFY(input > 0);
            QCOMPARE(arguments.mid(input - 2, 4), (QStringList{"-f", "mp3", "-i", FCbr}));
            QCOMPARE(arguments.mid(4, 2), (QStringList{"-protocol_whitelist", "file,pipe"}));
            QCOMPARE(arguments.count("-i"), 1);
            const QString environment = records + "/environment-" + name.section('-', 1);
            for (const QString& variable : QString::fromUtf8(ReadAll(environment)).split('\n', Qt::SkipEmptyParts)) {
                const QString key = variable.section('=', 0, 0);
                QVERIFY2(QStringList({"LD_LIBRARY_PATH", "PATH", "LANG", "LANGUAGE"}).contains(key)
                             || key.startsWith("LC_"),
                         qPrintable(variable));
            }
        }
        QVERIFY(!QFileInfo::exists(Input("report.log")));
    }

    void plan_data()
    {
        QTest::addColumn<qint64>("estimatedFrames");
        QTest::addColumn<int>("mostSegments");
        QTest::addColumn<QList<qint64>>("startSeconds");
        const qint64 second = 44100;
        QTest::newRow("unknown length") << qint64(-1) << 8 << QList<qint64>{0};
        QTest::newRow("59.9 s") << 59 * second + 44000 << 8 << QList<qint64>{0};
        QTest::newRow("one minute") << 60 * second << 8 << QList<qint64>{0, 30};
        QTest::newRow("one processor") << 3600 * second << 1 << QList<qint64>{0};
        QTest::newRow("hour, two processors") << 3600 * second << 2 << QList<qint64>{0, 1800};
        QTest::newRow("hour, eight") << 3600 * second << 8
                                     << QList<qint64>{0, 450, 900, 1350, 1800, 2250, 2700, 3150};
        QTest::newRow("100 s, eight") << 100 * second + 5 << 8 << QList<qint64>{0, 33, 66};
    }
    void plan()
    {
        QFETCH(qint64, estimatedFrames);
        QFETCH(int, mostSegments);
        QFETCH(QList<qint64>, startSeconds);
        QList<qint64> starts;
        for (int64_t start : PlanSegments(estimatedFrames, mostSegments))
            starts << start;
        for (qint64& start : startSeconds)
            start *= 44100;
        QCOMPARE(starts, startSeconds);
    }

    void overlapProof_data()
    {
        const qint64 frames = TAudioDecode::OverlapFrames;
        const QByteArray noise = Noise(frames);
        QByteArray changed = noise;
        changed[int(frames * 2)] = char(changed[int(frames * 2)] ^ 1);
        const QByteArray tone = MakePcm(frames, [](qint64 i) {
            const qint16 v = qint16(i % 100 * 300 - 15000);
            return std::pair<qint16, qint16>(v, qint16(-v));
        });
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("proven");
        QTest::newRow("same noise") << noise << noise << true;
        QTest::newRow("one bit differs") << noise << changed << false;
        QTest::newRow("shorter") << noise << noise.left(noise.size() - 4) << false;
        QTest::newRow("nothing") << QByteArray() << QByteArray() << false;
        QTest::newRow("silence") << QByteArray(frames * 4, '\0') << QByteArray(frames * 4, '\0') << false;
        QTest::newRow("tone of 100 frames") << tone << tone << false;
    }
    void overlapProof()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, proven);
        QCOMPARE(OverlapProvesJoin(before, after), proven);
    }

    // The length from the headers, against the real decode.
    void lengthFromHeaders_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("CBR MP3 with an Info header") << FCbr;
        QTest::newRow("VBR MP3 with a Xing header") << FVbr;
        QTest::newRow("CBR MP3 without one") << Input("128k.mp3");
        QTest::newRow("WAV") << FWav;
        QTest::newRow("mono 48 kHz MP3") << FMono48;
        QTest::newRow("22.05 kHz MP3") << FLow22;
        QTest::newRow("MP3 behind a cover picture") << FCover;
    }
    void lengthFromHeaders()
    {
        QFETCH(QString, file);
        const qint64 decoded = DecodeToPcm(file).size() / 4;
        const qint64 estimated = EstimatePcmFrames(file);
        // Encoder delay and padding are not taken off: less than two MP3
        // frames, a tenth of a second even at half the rate.
        QVERIFY2(qAbs(estimated - decoded) <= 4410,
                 qPrintable(QStringLiteral("%1 estimated, %2 decoded").arg(estimated).arg(decoded)));
    }

    void lengthUnknown_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("These are lesson notes, not audio.\n");
        QTest::newRow("WAV without a data chunk") << QByteArray("RIFF\x04\0\0\0WAVE", 12);
        QTest::newRow("sync words in junk") << QByteArray(100000, '\xff');
    }
    void lengthUnknown()
    {
        QFETCH(QByteArray, content);
        const QString file = Input("unknown.mp3");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        QCOMPARE(EstimatePcmFrames(file), qint64(-1));
    }

    // A FIFO in a music file's place (swapped in after the folder was
    // listed) is not waited on: no writer ever comes.
    void fifoIsNoAudio()
    {
        const QString fifo = Input("swapped.mp3");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QCOMPARE(EstimatePcmFrames(fifo), qint64(-1));
        QVERIFY(!HasAudioHeaders(fifo));
        qint64 offset = 0, bytes = 0;
        QVERIFY(!FindEnginePcm(fifo, offset, bytes));
    }
};

QTEST_GUILESS_MAIN(TestAudioDecode)
#include "tst_audio_decode.moc"
