// "Выровнять громкость…" on the music page, with the real ffmpeg on files
// of a card in a temporary folder: the selected files come out at the
// target in their own formats, their originals in a backup of the card
// that restores them byte for byte; a file that cannot be evened out keeps
// its original and is named; "Отмена" leaves the files not yet done as
// they were.

#include "MusicTestSupport.h"

#include "audio_engine/LoudnessScan.h"
#include "audio_engine/TestAudio.h"
#include "card/CardBackups.h"
#include "main_window/BackupsDialog.h"

#include <QPushButton>
#include <QProgressBar>
#include <QTemporaryDir>

using namespace TestCard;
using namespace TestMusic;

namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each file's loudness as the music page measures it.
QMap<QString, TLoudnessScan::TResult> Measure(const QStringList& files)
{
    TLoudnessScan scan;
    scan.Add(files);
    QMap<QString, TLoudnessScan::TResult> results;
    QElapsedTimer clock;
    clock.start();
    while (!scan.Idle() && clock.elapsed() < 60000) {
        for (TLoudnessScan::TResult& result : scan.Poll())
            results.insert(result.File, result);
        QTest::qWait(20);
    }
    for (TLoudnessScan::TResult& result : scan.Poll())
        results.insert(result.File, result);
    return results;
}

// The window on the card, its music page shown with every file measured.
std::unique_ptr<TMainForm> MeasuredMusicPage(TScriptedDialogs& dialogs, const QString& root)
{
    auto form = ShownForm(dialogs, root);
    ShowPage(*form, QStringLiteral("MusicTab"));
    const auto* progress = Child<QLabel>(*form, QStringLiteral("LoudnessProgress"));
    if (!QTest::qWaitFor([progress] { return progress->text().isEmpty(); }, 60000))
        qWarning("the music files were not measured");
    return form;
}

// The renders of the levelling still in the programs' work folders.
QStringList LeftRenders()
{
    QStringList left;
    const QDir temp(QDir::tempPath());
    for (const QString& folder : temp.entryList({QStringLiteral("kv3-*")}, QDir::Dirs | QDir::Hidden))
        left += QDir(temp.filePath(folder)).entryList({QStringLiteral("levelled-*")}, QDir::Files | QDir::Hidden);
    return left;
}

QPushButton* LevelButton(const TMainForm& form)
{
    return Child<QPushButton>(form, QStringLiteral("LevelLoudnessButton"));
}

} // namespace

class TestMusicLevelling : public QObject
{
    Q_OBJECT

private slots:
    void levelsTheSelectionAndRestores();
    void cancelLeavesTheRestUntouched();
};

void TestMusicLevelling::levelsTheSelectionAndRestores()
{
    QTemporaryDir root;
    const QString folder = MusicFolder(root.path());
    QDir().mkpath(folder);
    // About -40 and -10 LUFS, the loud one as MP3.
    const QString quiet = folder + "/тихий.wav";
    TestAudio::WriteWav(quiet, TestAudio::SteppedTone(8 * 44100, 0.012));
    TestAudio::WriteWav(root.filePath("loud.wav"), TestAudio::SteppedTone(8 * 44100, 0.5));
    const QString loud = folder + "/LOUD.MP3";
    TestAudio::RunFfmpeg({"-i", root.filePath("loud.wav"), "-c:a", "libmp3lame", "-b:a", "128k", "-f", "mp3", loud});
    const QString broken = folder + "/broken.mp3";
    WriteFile(broken, "not audio at all");
    const QString untouched = folder + "/other.wav";
    TestAudio::WriteWav(untouched, TestAudio::SteppedTone(2 * 44100, 0.3));
    WriteMusicList(root.path(), {{1, "тихий.wav"}, {1, "LOUD.MP3"}, {1, "broken.mp3"}, {1, "other.wav"}});
    QMap<QString, QByteArray> original;
    for (const QString& file : {quiet, loud, broken, untouched})
        original.insert(QFileInfo(file).fileName(), Bytes(file));

    TScriptedDialogs dialogs;
    auto form = MeasuredMusicPage(dialogs, root.path());
    QTableWidget* grid = MusicGrid(*form);
    grid->clearSelection();
    for (int row : {0, 1, 2})
        grid->item(row, 1)->setSelected(true);
    dialogs.Answers = {true};
    int modalResult = -1;
    dialogs.OnModal = [&](QDialog& dialog) {
        if (!QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 120000))
            qWarning("the levelling did not end");
        modalResult = dialog.result();
        return modalResult;
    };
    LevelButton(*form)->click();

    // One question listing every file with its change.
    QCOMPARE(dialogs.Questions.size(), 1);
    const QString question = dialogs.Questions[0];
    QVERIFY2(question.startsWith(QStringLiteral("Выровнять громкость до −16,0 LUFS?")), qPrintable(question));
    QVERIFY2(question.contains(QRegularExpression(QStringLiteral("тихий\\.wav: \\+\\d+,\\d дБ"))), qPrintable(question));
    QVERIFY2(question.contains(QRegularExpression(QStringLiteral("LOUD\\.MP3: −\\d+,\\d дБ"))), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("broken.mp3: громкость не измерена")), qPrintable(question));
    QVERIFY(!question.contains(QStringLiteral("other.wav")));
    QCOMPARE(modalResult, int(QDialog::Accepted));

    // The file that could not be evened out is named and kept.
    QCOMPARE(dialogs.Errors.size(), 1);
    QVERIFY2(dialogs.Errors[0].contains(QStringLiteral("broken.mp3: ")), qPrintable(dialogs.Errors[0]));
    QVERIFY(!dialogs.Errors[0].contains(QStringLiteral("LOUD")));
    QCOMPARE(Bytes(broken), original["broken.mp3"]);
    QCOMPARE(Bytes(untouched), original["other.wav"]);
    QVERIFY2(form->StatusText().startsWith(QStringLiteral("Громкость выровнена: 2 из 3")), qPrintable(form->StatusText()));
    QCOMPARE(HiddenFiles(folder), QStringList());

    // Both evened-out files measure at the target, in their own formats.
    const auto measured = Measure({quiet, loud});
    for (const QString& file : {quiet, loud}) {
        QVERIFY2(measured[file].Measured, qPrintable(measured[file].Error));
        QVERIFY2(std::abs(measured[file].Loudness.Integrated + 16) <= 1.0,
                 qPrintable(QStringLiteral("%1: %2 LUFS").arg(file).arg(measured[file].Loudness.Integrated)));
        QVERIFY2(measured[file].Loudness.TruePeak <= -0.5, qPrintable(file));
    }
    QVERIFY(Bytes(quiet).startsWith("RIFF"));
    QCOMPARE(TestAudio::AudioCodec(quiet), QStringLiteral("pcm_s16le"));
    QCOMPARE(TestAudio::AudioCodec(loud), QStringLiteral("mp3"));

    // The backup made first holds the originals of the files it was to
    // change, beside the card's files.
    const QList<TCardBackup> backups = TCardBackups(TCardBackups::UserFolder()).List(root.path());
    QCOMPARE(backups.size(), 1);
    QStringList kept = TCardBackups::MusicFilesIn(backups[0].Folder);
    kept.sort();
    QCOMPARE(kept, QStringList({"LOUD.MP3", "broken.mp3", "тихий.wav"}));
    for (const QString& name : kept)
        QCOMPARE(Bytes(TCardBackups::MusicFilePath(backups[0].Folder, name)), original[name]);
    QVERIFY(QFileInfo::exists(backups[0].Folder + "/MUSIC.TXT"));

    // Restoring it brings them back byte for byte, after a backup of the
    // evened-out files.
    const QByteArray levelledQuiet = Bytes(quiet);
    dialogs.Answers = {true};
    dialogs.Errors.clear();
    dialogs.OnModal = [](QDialog& dialog) {
        dynamic_cast<TBackupsDialog&>(dialog).RestoreButton->click();
        return dialog.result();
    };
    MenuItem(*form, "Резервные копии...")->trigger();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QVERIFY2(dialogs.Questions.constLast().contains(QStringLiteral("музыкальные файлы KV_MUSIC")),
             qPrintable(dialogs.Questions.constLast()));
    for (const QString& file : {quiet, loud, broken, untouched})
        QCOMPARE(Bytes(file), original[QFileInfo(file).fileName()]);
    const QList<TCardBackup> after = TCardBackups(TCardBackups::UserFolder()).List(root.path());
    QCOMPARE(after.size(), 2);
    QCOMPARE(Bytes(TCardBackups::MusicFilePath(after[0].Folder, "тихий.wav")), levelledQuiet);
}

void TestMusicLevelling::cancelLeavesTheRestUntouched()
{
    QTemporaryDir root;
    const QString folder = MusicFolder(root.path());
    QDir().mkpath(folder);
    // The first file is short; the others take long enough to be stopped.
    const QStringList names{"a.wav", "b.wav", "c.wav"};
    TestAudio::WriteWav(folder + "/a.wav", TestAudio::SteppedTone(2 * 44100, 0.05));
    TestAudio::WriteWav(folder + "/b.wav", TestAudio::SteppedTone(120 * 44100, 0.05));
    TestAudio::WriteWav(folder + "/c.wav", TestAudio::SteppedTone(120 * 44100, 0.05));
    WriteMusicList(root.path(), {{1, "a.wav"}, {1, "b.wav"}, {1, "c.wav"}});
    QMap<QString, QByteArray> original;
    for (const QString& name : names)
        original.insert(name, Bytes(folder + "/" + name));

    TScriptedDialogs dialogs;
    auto form = MeasuredMusicPage(dialogs, root.path());
    MusicGrid(*form)->selectAll();
    dialogs.Answers = {true};
    int modalResult = -1;
    dialogs.OnModal = [&](QDialog& dialog) {
        const auto* progress = dialog.findChild<QProgressBar*>(QStringLiteral("LevellingProgress"));
        if (!QTest::qWaitFor([progress] { return progress->value() >= 1; }, 60000))
            qWarning("the first file was not evened out");
        dialog.findChild<QPushButton*>(QStringLiteral("CancelLevellingButton"))->click();
        modalResult = dialog.result();
        return modalResult;
    };
    LevelButton(*form)->click();

    QCOMPARE(modalResult, int(QDialog::Rejected));
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QVERIFY(Bytes(folder + "/a.wav") != original["a.wav"]);
    QCOMPARE(Bytes(folder + "/b.wav"), original["b.wav"]);
    QCOMPARE(Bytes(folder + "/c.wav"), original["c.wav"]);
    // Nothing half-made is left, on the card or in the work folder.
    QCOMPARE(HiddenFiles(folder), QStringList());
    QCOMPARE(LeftRenders(), QStringList());
    QVERIFY2(form->StatusText().startsWith(QStringLiteral("Громкость выровнена: 1 из 3 (остановлено")),
             qPrintable(form->StatusText()));
    // Every original is restorable.
    const QList<TCardBackup> backups = TCardBackups(TCardBackups::UserFolder()).List(root.path());
    QCOMPARE(backups.size(), 1);
    for (const QString& name : names)
        QCOMPARE(Bytes(TCardBackups::MusicFilePath(backups[0].Folder, name)), original[name]);
}

QTEST_MAIN(TestMusicLevelling)
#include "tst_music_levelling.moc"
