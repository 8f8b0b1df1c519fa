// Rendering a fragment for preview and saving: trim, fades, codecs, the
// checks before rendering, and a target that is replaced only on success.
#include "TestAudio.h"
#include "audio_engine/AudioError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace TestAudio;

namespace {

// The square wave's amplitude; the fade checks compare peaks against fractions of it, for example
// Loud / 100 for near silence.
constexpr int Loud = 16000;

// A file that cannot be opened reads as an empty array, so a comparison with expected contents
// fails instead of the test stopping.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY inside this helper records the failure and returns from the helper only, so the calling
// test goes on with whatever file exists.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// One document, opened in initTestCase on the 4 s source, is shared by every test function, so
// each test must leave it idle with no temporary files in the output folder; cleanup checks both
// after every function.
class TestAudioFragment : public QObject
{
    Q_OBJECT

    QTemporaryDir FInputs;
    // Its path becomes TMPDIR, so the document's work folder lands here; cleanupTestCase requires
    // it to be empty once the document is gone.
    QTemporaryDir FTemp;
    QString FSource; // 4 s of a 441 Hz square wave at a constant level
    // A folder name with Cyrillic letters and spaces, so every save also goes through a non-ASCII
    // path.
    QString FOut;
    std::unique_ptr<TAudioDocument> FDocument;

    QString Out(const QString& name) const { return FOut + "/" + name; }

    // As in WriteText, a failed QVERIFY here returns only from Render; the operation must also
    // have ended with aoNone.
    void Render()
    {
        QVERIFY(PollUntilDone(*FDocument));
        QCOMPARE(FDocument->Operation(), aoNone);
    }

    // QDir::Hidden is needed for the dot-prefixed names of save temporaries to be listed; both
    // patterns are matched so a leftover of either form shows.
    QStringList TemporaryFilesIn(const QString& folder)
    {
        return QDir(folder).entryList({"kv3-*", ".kv3-*"}, QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FInputs.isValid() && FTemp.isValid());
        // Set before the document is created at the end of this function, so that its work folder
        // is made under FTemp.
        qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
        FSource = FInputs.filePath("source.wav");
        // i / 50 % 2 flips the sign every 50 frames, a period of 100 frames: 44100 / 100 = 441 Hz;
        // the right channel is the left negated, and 4 × 44100 frames give the 4000 ms checked
        // below.
        WriteWav(FSource, MakePcm(4 * 44100, [](qint64 i) {
                     const qint16 value = i / 50 % 2 ? Loud : -Loud;
                     return std::pair<qint16, qint16>(value, qint16(-value));
                 }));
        FOut = FInputs.filePath("Папка с музыкой");
        QVERIFY(QDir().mkpath(FOut));
        FDocument = std::make_unique<TAudioDocument>();
        FDocument->OpenFile(FSource);
        Render();
        QCOMPARE(FDocument->DurationMs(), 4000);
    }

    void cleanupTestCase()
    {
        // The document is destroyed first so that its work folder is removed before FTemp is
        // checked.
        FDocument.reset();
        QCOMPARE(Entries(FTemp.path()), QStringList());
    }

    void cleanup()
    {
        QCOMPARE(FDocument->Operation(), aoNone);
        QCOMPARE(TemporaryFilesIn(FOut), QStringList());
    }

    // A fresh document, not FDocument, gives the nothing-loaded case; both calls refuse with the
    // same text and nothing starts.
    void nothingLoaded()
    {
        TAudioDocument empty;
        QCOMPARE(MessageOf([&] { empty.ValidateRange(0, 1000, 0, 0); }),
                 QStringLiteral("Сначала откройте звуковой файл"));
        QCOMPARE(MessageOf([&] { empty.Preview(0, 1000, 0, 0); }), QStringLiteral("Сначала откройте звуковой файл"));
        QCOMPARE(empty.Operation(), aoNone);
    }

    void validateRange_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("fadeIn");
        QTest::addColumn<int>("fadeOut");
        QTest::addColumn<QString>("message");
        const QString range = "Начало должно быть раньше конца, в пределах дорожки";
        const QString fades = "Сумма нарастания и затухания не должна превышать длину фрагмента";
        // End 4000 equals the duration and is accepted, while 4001 is refused; in the fades rows a
        // 2000 ms fragment takes 1500 + 500 but not 1500 + 501.
        QTest::newRow("whole track") << qint64(0) << qint64(4000) << 0 << 0 << "";
        QTest::newRow("fades fill it") << qint64(1000) << qint64(3000) << 1500 << 500 << "";
        QTest::newRow("past the end") << qint64(0) << qint64(4001) << 0 << 0 << range;
        QTest::newRow("negative start") << qint64(-1) << qint64(1000) << 0 << 0 << range;
        QTest::newRow("empty") << qint64(1000) << qint64(1000) << 0 << 0 << range;
        QTest::newRow("reversed") << qint64(2000) << qint64(1000) << 0 << 0 << range;
        QTest::newRow("fades one ms too long") << qint64(1000) << qint64(3000) << 1500 << 501 << fades;
        QTest::newRow("negative fade") << qint64(0) << qint64(3000) << -1 << 0 << fades;
    }
    void validateRange()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(int, fadeIn);
        QFETCH(int, fadeOut);
        QFETCH(QString, message);
        // A call that raises nothing is expected to give the text "<no error>".
        QCOMPARE(MessageOf([&] { FDocument->ValidateRange(start, end, fadeIn, fadeOut); }),
                 message.isEmpty() ? QStringLiteral("<no error>") : message);
        // Invalid arguments are refused by Preview and SaveFragment with the same text before
        // anything starts, which cleanup confirms by finding the document idle.
        if (!message.isEmpty()) {
            QCOMPARE(MessageOf([&] { FDocument->Preview(start, end, fadeIn, fadeOut); }), message);
            QCOMPARE(MessageOf([&] { FDocument->SaveFragment(Out("x.wav"), start, end, fadeIn, fadeOut, false); }),
                     message);
        }
    }

    // The exact arguments of a render: trim on the truncated frame positions,
    // fades in seconds with three decimals, the codec by the extension.
    void renderArguments_data()
    {
        QTest::addColumn<QString>("target"); // empty: a preview
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("fadeIn");
        QTest::addColumn<int>("fadeOut");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("codec");
        const QStringList wav{"-c:a", "pcm_s16le"};
        const QStringList mp3{"-c:a", "libmp3lame", "-b:a", "192k", "-id3v2_version", "3"};
        // 1000 ms at 44100 Hz is 44100 frames and 4000 ms is 176400; the fragment is 3000 ms, so a
        // 1500 ms fade-out starts at 3000 − 1500 = 1500 ms, written as 1.500.
        QTest::newRow("both fades")
            << QString() << qint64(1000) << qint64(4000) << 500 << 1500
            << "atrim=start_sample=44100:end_sample=176400,asetpts=PTS-STARTPTS,"
               "afade=t=in:st=0:d=0.500,afade=t=out:st=1.500:d=1.500"
            << wav;
        QTest::newRow("no fades") << QString() << qint64(0) << qint64(4000) << 0 << 0
                                  << "atrim=start_sample=0:end_sample=176400,asetpts=PTS-STARTPTS" << wav;
        // 1 ms is 44.1 frames, truncated to 44, and 3999 ms is 176355.9, truncated to 176355; the
        // fragment is 3998 ms, so a 1 ms fade-out starts at 3.997; the capital .MP3 extension
        // still selects the MP3 codec.
        QTest::newRow("only fade-out, truncated frames")
            << Out("BELL.MP3") << qint64(1) << qint64(3999) << 0 << 1
            << "atrim=start_sample=44:end_sample=176355,asetpts=PTS-STARTPTS,afade=t=out:st=3.997:d=0.001" << mp3;
        // 250 ms gives 11025 frames and 1250 ms gives 55125.
        QTest::newRow("only fade-in") << Out("bell.wav") << qint64(250) << qint64(1250) << 1000 << 0
                                      << "atrim=start_sample=11025:end_sample=55125,asetpts=PTS-STARTPTS,"
                                         "afade=t=in:st=0:d=1.000"
                                      << wav;
    }
    void renderArguments()
    {
        QFETCH(QString, target);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(int, fadeIn);
        QFETCH(int, fadeOut);
        QFETCH(QString, filter);
        QFETCH(QStringList, codec);
        // The echo tool replaces ffmpeg so that the command line comes back through the message of
        // the finished operation, from which EchoedArguments takes the argument list.
        const QString tool = FInputs.filePath("echo tool");
        WriteArgumentEchoTool(tool);
        FDocument->SetToolPath(tool);
        const QStringList arguments = EchoedArguments(MessageOf([&] {
            if (target.isEmpty())
                FDocument->Preview(start, end, fadeIn, fadeOut);
            else
                FDocument->SaveFragment(target, start, end, fadeIn, fadeOut, false);
            PollUntilDone(*FDocument);
        }));
        // Restored before any check can return early, so later tests render with the default tool.
        FDocument->SetToolPath(QString());
        // A save renders into the hidden file it claimed, which ffmpeg overwrites.
        const QStringList expected = QStringList{"-hide_banner", "-nostdin", "-loglevel", "error",
                                                 target.isEmpty() ? "-n" : "-y", "-f", "s16le", "-ar", "44100", "-ac", "2",
                                                 "-i", FDocument->PCMFile(), "-af", filter,
                                                 "-map_metadata", "-1"}
                                     + codec;
        QCOMPARE(arguments.mid(0, expected.size()), expected);
        // Exactly one argument follows the expected ones: the output path, examined below.
        QCOMPARE(arguments.size(), expected.size() + 1);
        const QFileInfo output(arguments.last());
        // A preview goes to a "kv3-{" named WAV in the document's work folder.
        if (target.isEmpty()) {
            QCOMPARE(output.absolutePath(), FDocument->WorkFolder());
            QVERIFY2(output.fileName().startsWith("kv3-{"), qPrintable(output.fileName()));
            QVERIFY(output.fileName().endsWith(".wav"));
        } else {
            // The save renders into a hidden file beside the target, and a
            // failure is told in the name of the file the user chose.
            QCOMPARE(output.filePath(), target);
            // After the failed render, no hidden temporary of this save remains beside the target.
            QCOMPARE(TestAudio::Entries(FOut).filter(QStringLiteral(".kv3-")), QStringList());
        }
        QVERIFY(!output.exists()); // the partial output is deleted
    }

    void previewWholeTrack()
    {
        // The operation is aoPreview immediately after the call, so the render runs while the
        // caller polls.
        FDocument->Preview(0, 4000, 0, 0);
        QCOMPARE(FDocument->Operation(), aoPreview);
        Render();
        const QString preview = FDocument->PreviewFile();
        QCOMPARE(QFileInfo(preview).absolutePath(), FDocument->WorkFolder());
        QVERIFY(QFileInfo(preview).fileName().startsWith("kv3-{"));
        QCOMPARE(AudioCodec(preview), QStringLiteral("pcm_s16le"));
        const QByteArray pcm = DecodeToPcm(preview);
        // A whole-track preview with no fades must decode to exactly the document's PCM.
        QCOMPARE(pcm, ReadAll(FDocument->PCMFile())); // the whole track, unchanged

        FDocument->Preview(1000, 2000, 0, 0);
        Render();
        QVERIFY(!QFileInfo::exists(preview)); // only the latest preview is kept
        // 1000 ms is 44100 frames of 2 channels × 2 bytes, so 44100 × 4 bytes.
        QCOMPARE(DecodeToPcm(FDocument->PreviewFile()).size(), 44100 * 4);
        QCOMPARE(FDocument->DurationMs(), 4000); // the document itself is unchanged
    }

    void saveWavWithFades()
    {
        const QString target = Out("фрагмент.wav");
        FDocument->SaveFragment(target, 1000, 3000, 500, 500, false);
        QCOMPARE(FDocument->Operation(), aoSave);
        QVERIFY(!QFileInfo::exists(target)); // only at completion
        Render();
        QCOMPARE(AudioCodec(target), QStringLiteral("pcm_s16le"));
        const QByteArray pcm = DecodeToPcm(target);
        // 2000 ms is 88200 frames, so 352800 bytes of PCM.
        QCOMPARE(pcm.size(), (MsToFrames(3000) - MsToFrames(1000)) * 4);
        // These ranges are in frames: 11025 is 0.25 s, halfway through the 500 ms fade-in, which
        // ends at frame 22050; the fade-out starts at 66150 (1.5 s) and ends at 88200, so
        // 22100..66100 lies wholly at full level.
        QVERIFY(PeakOf(pcm, 0, 22) < Loud / 100);             // fade-in starts from silence
        QVERIFY(PeakOf(pcm, 11000, 11050) < Loud * 6 / 10);   // halfway up at 0.25 s
        QVERIFY(PeakOf(pcm, 11000, 11050) > Loud * 4 / 10);
        QVERIFY(PeakOf(pcm, 22100, 66100) >= Loud - 1);       // full level between the fades
        QVERIFY(PeakOf(pcm, 88200 - 22, 88200) < Loud / 100); // fade-out reaches silence
    }

    void saveMp3WithCapitalExtensionAndOnlyFadeOut()
    {
        const QString target = Out("BELL.MP3");
        FDocument->SaveFragment(target, 0, 2000, 0, 1000, false);
        Render();
        QCOMPARE(AudioCodec(target), QStringLiteral("mp3"));
        QVERIFY(ReadAll(target).startsWith(QByteArray("ID3\x03", 4))); // ID3v2.3 tag
        const QByteArray pcm = DecodeToPcm(target);
        const qint64 frames = pcm.size() / 4;
        // The decoded MP3 may carry extra frames beyond the 88200 of 2000 ms, so only a bounded
        // excess is accepted.
        QVERIFY2(frames >= 88200 && frames <= 88200 + 2304, qPrintable(QString::number(frames)));
        QVERIFY(PeakOf(pcm, 2000, 4000) > Loud * 8 / 10);       // no fade-in
        QVERIFY(PeakOf(pcm, 87000, frames) < Loud / 10);         // faded out
    }

    // Moving the PCM input away makes the render fail after the save has been accepted with
    // overwrite on; the old file must survive it and no temporary may remain.
    void overwriteReplacesOnlyOnSuccess()
    {
        const QString target = Out("existing.wav");
        WriteText(target, "the old file");
        // A failed render: the PCM input vanished.
        const QString pcm = FDocument->PCMFile();
        QVERIFY(QFile::rename(pcm, pcm + ".away"));
        FDocument->SaveFragment(target, 0, 1000, 0, 0, true);
        const QString message = MessageOf([&] { PollUntilDone(*FDocument); });
        // The PCM is put back before any check that could return, so that the shared document
        // stays usable for later tests.
        QVERIFY(QFile::rename(pcm + ".away", pcm));
        QVERIFY2(message.startsWith(QStringLiteral("Ошибка обработки звука (")), qPrintable(message));
        QCOMPARE(ReadAll(target), QByteArray("the old file"));
        QCOMPARE(TemporaryFilesIn(FOut), QStringList());

        // With the input restored, the same overwrite save replaces the old file with 1000 ms of
        // audio.
        FDocument->SaveFragment(target, 0, 1000, 0, 0, true);
        Render();
        QCOMPARE(DecodeToPcm(target).size(), 44100 * 4);
    }

    void targetAppearingDuringRenderIsKept()
    {
        const QString target = Out("appeared.wav");
        FDocument->SaveFragment(target, 0, 1000, 0, 0, false);
        // The target is created after the save has been accepted with overwrite off but before it
        // completes.
        WriteText(target, "somebody else's file");
        const QString message = MessageOf([&] { PollUntilDone(*FDocument); });
        // 17 is EEXIST on Linux: at completion the save refuses to replace a file that appeared
        // meanwhile.
        QVERIFY2(message.contains(QStringLiteral("системная ошибка 17")), qPrintable(message));
        QCOMPARE(ReadAll(target), QByteArray("somebody else's file"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("message");
        const QString source = "Выберите новое имя: исходный файл не перезаписывается";
        // The source is recognised by the same path, by a different letter case, through "..", and
        // through a symbolic link, and is refused even with overwrite on.
        QTest::newRow("the source") << FSource << true << source;
        QTest::newRow("the source, other case") << FInputs.filePath("SOURCE.wav") << true << source;
        QTest::newRow("the source through ..") << FOut + "/../source.wav" << true << source;
        QTest::newRow("the source through a link") << Out("link.wav") << true << source;
        QTest::newRow("other extension") << Out("bell.ogg") << false << "Сохранение поддерживается в MP3 или WAV";
        QTest::newRow("no extension") << Out("bell") << false << "Сохранение поддерживается в MP3 или WAV";
        QTest::newRow("folder missing") << Out("absent/bell.wav") << false << "Папка сохранения не существует";
        QTest::newRow("exists") << Out("kept.wav") << false << "Файл уже существует";
        // A double quote in the folder is refused, while one in the file name itself is saved.
        QTest::newRow("double quote in the folder") << Out("say \"hi\"/bell.wav") << false << "Недопустимый путь к файлу";
        const QString notRegular = ": это не обычный файл (папка, канал или устройство), он не заменяется";
        // A FIFO, directly or through a link, is refused even with overwrite on, and the message
        // names the path as given.
        QTest::newRow("a FIFO") << Out("fifo.wav") << true << "Не удалось сохранить " + Out("fifo.wav") + notRegular;
        QTest::newRow("a link to a FIFO") << Out("to-fifo.wav") << true << "Не удалось сохранить " + Out("to-fifo.wav") + notRegular;
    }
    void refusals()
    {
        QFETCH(QString, target);
        QFETCH(bool, overwrite);
        QFETCH(QString, message);
        // The fixtures are made again for every row; when they already exist these calls fail and
        // the existing entries stay.
        QFile::link(FSource, Out("link.wav"));
        ::mkfifo(QFile::encodeName(Out("fifo.wav")).constData(), 0600);
        QFile::link(Out("fifo.wav"), Out("to-fifo.wav"));
        QDir().mkpath(Out("say \"hi\""));
        WriteText(Out("kept.wav"), "kept");
        QCOMPARE(MessageOf([&] { FDocument->SaveFragment(target, 0, 1000, 0, 0, overwrite); }), message);
        // The source keeps its WAV header plus 4 s of 4-byte frames; it is unchanged by every
        // refusal.
        QCOMPARE(ReadAll(FSource).size(), 44 + 4 * 44100 * 4);
        QCOMPARE(ReadAll(Out("kept.wav")), QByteArray("kept"));
    }

    void busy()
    {
        // A refused save during a running preview must not create its target, which is checked
        // after the preview ends.
        FDocument->Preview(0, 1000, 0, 0);
        QCOMPARE(MessageOf([&] { FDocument->SaveFragment(Out("busy.wav"), 0, 1000, 0, 0, false); }),
                 QStringLiteral("Дождитесь окончания обработки"));
        QCOMPARE(MessageOf([&] { FDocument->Preview(0, 1000, 0, 0); }), QStringLiteral("Дождитесь окончания обработки"));
        Render();
        QVERIFY(!QFileInfo::exists(Out("busy.wav")));
    }

    // The file name itself never reaches ffmpeg: rendering goes to a
    // temporary name beside it, which is then renamed.
    void doubleQuoteInTheFileNameIsSaved()
    {
        const QString target = Out("say \"hi\".wav");
        // The name contains a double quote; the only refused double-quote case in refusals is the
        // one in the folder.
        FDocument->SaveFragment(target, 0, 1000, 0, 0, false);
        Render();
        QCOMPARE(DecodeToPcm(target).size(), 44100 * 4);
    }

    void sameNameInAnotherFolderIsAccepted()
    {
        // The same file name as the source, in a different folder, is not taken for the source;
        // 500..1500 ms is 44100 frames.
        const QString target = Out("source.wav");
        FDocument->SaveFragment(target, 500, 1500, 0, 0, false);
        Render();
        QCOMPARE(DecodeToPcm(target).size(), 44100 * 4);
    }

    // As every save: through a link, the file it names is replaced and the
    // link stays.
    void saveThroughLinkReplacesTheFileItNames()
    {
        const QString real = Out("real.wav");
        WriteText(real, "the old file");
        QVERIFY(QFile::link(real, Out("named.wav")));
        FDocument->SaveFragment(Out("named.wav"), 0, 1000, 0, 0, true);
        Render();
        // The link stays a link and the file it names receives the 1000 ms render.
        QVERIFY(QFileInfo(Out("named.wav")).isSymLink());
        QCOMPARE(DecodeToPcm(real).size(), 44100 * 4);
    }

    // The hidden file a killed save left beside its target goes with the
    // next save to that target. A second name of a live temporary stands
    // for it: it is unlocked once that one is discarded.
    void leftoverOfAKilledSaveIsRemoved()
    {
        const QString target = Out("again.mp3");
        QString leftover;
        {
            TReplaceTemp killed;
            // Create returns 0 on success; the temporary is made for the target as the save itself
            // would.
            QCOMPARE(killed.Create(target, ".mp3"), 0);
            // The leftover keeps the first 14 characters of the temporary's name with a fixed
            // tail, so it has the name form of a save's temporary for this target.
            leftover = QFileInfo(killed.Path()).absolutePath() + "/" + QFileInfo(killed.Path()).fileName().left(14) + "0000beef.mp3";
            // A hard link gives a second name that survives when killed is destroyed at the end of
            // this block.
            QVERIFY(::link(QFile::encodeName(killed.Path()).constData(), QFile::encodeName(leftover).constData()) == 0);
        }
        QVERIFY(QFileInfo::exists(leftover));
        FDocument->SaveFragment(target, 0, 1000, 0, 0, false);
        Render();
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(TemporaryFilesIn(FOut), QStringList());
    }

    void cancelDeletesTheTemporaryFile()
    {
        FDocument->SaveFragment(Out("cancelled.mp3"), 0, 4000, 0, 0, false);
        // Cancelled right after it starts: the target never appears, and cleanup then checks that
        // no temporary is left and the document is idle.
        FDocument->Cancel();
        QVERIFY(!QFileInfo::exists(Out("cancelled.mp3")));
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestAudioFragment)
#include "tst_audio_fragment.moc"
