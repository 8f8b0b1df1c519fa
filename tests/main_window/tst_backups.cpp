// Backups in the editor: the first save since a load copies the card's files
// into the user's data folder (a folder of the test's own here), later saves
// do not; "Резервные копии..." lists them with what differs and writes the
// chosen one back byte for byte after its questions; a backup that cannot be
// made warns and the save goes on.

#include "MainWindowTestSupport.h"
#include "MusicTestSupport.h"

#include "card/CardBackups.h"
#include "main_window/BackupsDialog.h"

#include <QAction>
#include <QDirIterator>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace TestCard;

// Registering TSaveChoice with the meta-type system lets it be a QTest data column and a QFETCH
// target in restoreAsksFirst.
Q_DECLARE_METATYPE(TSaveChoice)

namespace {

using TCardBytes = QMap<QString, QByteArray>;

// Every file under root by its path relative to root.
TCardBytes FilesOf(const QString& root)
{
    TCardBytes files;
    // Hidden files are included and subfolders are walked, so every file of a card, however deep,
    // takes part in a comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is left out of the map. Keys are relative to root, so a
        // card and a backup folder with the same contents give equal maps.
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(root).relativeFilePath(path), file.readAll());
    }
    return files;
}

// A whole card: eight days, STNG.BIN and MUSIC.TXT.
void MakeCard(const QString& root)
{
    // Day N gets one lesson starting at hour 8 + N, so day 2 holds 10:00–10:45 and no two day
    // files are alike.
    for (int day = 0; day < DayCount; ++day)
        WriteDay(root + QStringLiteral("/KV_SCHED"), day, DayImage({Lesson(Job(8 + day, 0), Job(8 + day, 45))}));
    WriteSettings(root + QStringLiteral("/KV_SETNG"), TKv3FirmwareFormat::ffSeptember2026);
    WriteRaw(root + QStringLiteral("/MUSIC.TXT"), QByteArray("1\tbell.mp3\r\n"));
}

// Changing this combo's index is the settings edit the tests use to make the card differ from its
// files.
QComboBox* VolumeCombo(const TMainForm& form)
{
    return Child<QComboBox>(form, QStringLiteral("SoundVolumeCombo"));
}

// The user's data folder of this test; every window made after it uses it.
class TDataFolder
{
public:
    // The variable is set in the constructor body, after the Folder member exists, so it names a
    // real folder. Nothing resets it, so it stays in force until another TDataFolder or qputenv
    // replaces it.
    TDataFolder() { qputenv("XDG_DATA_HOME", QFile::encodeName(Folder.path())); }
    QList<TCardBackup> Backups(const QString& root) const
    {
        // The tests read the first entry as the newest backup: after a reload, backups[0] matches
        // the files of the later save.
        return TCardBackups(TCardBackups::UserFolder()).List(root);
    }

private:
    // QTemporaryDir deletes the folder when it is destroyed, so each test's backups go with its
    // TDataFolder.
    QTemporaryDir Folder;
};

} // namespace

class TestBackups : public QObject
{
    Q_OBJECT

private slots:
    void firstSaveSinceLoadIsBackedUp_data();
    void firstSaveSinceLoadIsBackedUp();
    void restoreWritesTheBackupBack();
    void backupListLeavesOutTheMusic();
    void restoreAsksFirst_data();
    void restoreAsksFirst();
    void backupThatCannotBeMadeWarns();
};

void TestBackups::firstSaveSinceLoadIsBackedUp_data()
{
    // Each save button is paired with an edit that the save writes, so the card on disk really
    // changes.
    QTest::addColumn<QString>("saveButton");
    // What is changed before each save: the volume, or an event added.
    QTest::addColumn<bool>("schedule");
    QTest::newRow("Сохранить всё") << "Сохранить всё" << false;
    QTest::newRow("Сохранить настройки") << "Сохранить настройки" << false;
    QTest::newRow("Сохранить день") << "Сохранить день" << true;
}

void TestBackups::firstSaveSinceLoadIsBackedUp()
{
    QFETCH(QString, saveButton);
    QFETCH(bool, schedule);
    // Made before the form, so the form's backups go into this test's folder.
    const TDataFolder data;
    QTemporaryDir root;
    MakeCard(root.path());
    const TCardBytes original = FilesOf(root.path());
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    // In volume rows, each call passes a different index (7, 3, 5), so every save changes the
    // settings again. In schedule rows, the index is ignored and one more event is added each
    // time.
    const auto edit = [&](int volume) {
        if (schedule)
            Button(form, "Добавить событие")->click();
        else
            VolumeCombo(form)->setCurrentIndex(volume);
    };

    edit(7);
    Button(form, saveButton)->click();
    // Any error or warning fails the test, with every message shown.
    QVERIFY2(dialogs.Errors.isEmpty() && dialogs.Warnings.isEmpty(),
             qPrintable((dialogs.Errors + dialogs.Warnings).join('\n')));
    QList<TCardBackup> backups = data.Backups(root.path());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(FilesOf(backups[0].Folder), original);
    QVERIFY(FilesOf(root.path()) != original);

    // The second save since the load keeps the first one's backup alone.
    edit(3);
    Button(form, saveButton)->click();
    QCOMPARE(data.Backups(root.path()).size(), 1);

    // After a load, the first save is backed up again.
    const TCardBytes saved = FilesOf(root.path());
    Button(form, "Загрузить")->click();
    edit(5);
    Button(form, saveButton)->click();
    backups = data.Backups(root.path());
    QCOMPARE(backups.size(), 2);
    // backups[0] is the backup made by the save after the reload, not the first one.
    QCOMPARE(FilesOf(backups[0].Folder), saved);
}

void TestBackups::restoreWritesTheBackupBack()
{
    const TDataFolder data;
    QTemporaryDir root;
    MakeCard(root.path());
    const TCardBytes original = FilesOf(root.path());
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    VolumeCombo(form)->setCurrentIndex(7);
    // Deletes day 0's only lesson (08:00–08:45), which the details are later expected to report as
    // removed.
    Button(form, "Удалить строку")->click();
    Button(form, "Сохранить всё")->click();
    const TCardBytes saved = FilesOf(root.path());
    // The backup's date in the form the list's first column is expected to show.
    const QString backupDate = data.Backups(root.path()).value(0).Made.toString(QStringLiteral("dd.MM.yyyy"));

    QStringList listed;
    QString details;
    QString summaryTip;
    int detailsScroll = -1;
    // Runs in place of the dialog's modal loop: it records the list's first row, the details and
    // the summary's tooltip, then presses Restore. Returning dialog.result() passes on whatever
    // Restore left as the result.
    dialogs.OnModal = [&](QDialog& dialog) {
        auto& backups = dynamic_cast<TBackupsDialog&>(dialog);
        for (int column = 0; column < backups.BackupList->columnCount(); ++column)
            listed << backups.BackupList->item(0, column)->text();
        details = backups.Details->toPlainText();
        summaryTip = backups.BackupList->item(0, 2)->toolTip();
        // Only when KV3_TOOL_SHOTS names a folder is a picture of the dialog saved there. The
        // short wait lets the dialog lay itself out first.
        if (const QString shots = qEnvironmentVariable("KV3_TOOL_SHOTS"); !shots.isEmpty()) {
            QTest::qWait(20);
            backups.grab().save(shots + QStringLiteral("/backup-list.png"));
        }
        // A narrow dialog wraps the details instead of hiding their ends.
        backups.resize(360, backups.height());
        // The wait lets the resize take effect. A horizontal scroll maximum of 0 then means the
        // details wrap rather than scroll sideways.
        QTest::qWait(20);
        detailsScroll = backups.Details->horizontalScrollBar()->maximum();
        backups.RestoreButton->click();
        return dialog.result();
    };
    // One "yes" for the single confirmation question the restore asks.
    dialogs.Answers = {true};
    MenuItem(form, "Резервные копии...")->trigger();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));

    // Three columns: the date first and the summary third.
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed[0], backupDate);
    QVERIFY2(listed[2].startsWith(QStringLiteral("строк: 1, настроек: ")), qPrintable(listed[2]));
    // The tooltip repeats the summary, so a summary cut off by the column width can still be read
    // whole.
    QCOMPARE(summaryTip, listed[2]);
    QCOMPARE(detailsScroll, 0);
    QVERIFY2(details.startsWith(QStringLiteral("DAY0 Понедельник, зона 1, строка 1: удалена: урок 08:00–08:45\n")),
             qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("\nSTNG.BIN: SoundVolume: 0 → 7")), qPrintable(details));
    QCOMPARE(dialogs.Questions.size(), 1);
    QVERIFY2(dialogs.Questions[0].startsWith(QStringLiteral("Восстановить карту из резервной копии от ")),
             qPrintable(dialogs.Questions[0]));
    // The form was saved just before, so restoring has no unsaved changes to ask about.
    QVERIFY(dialogs.SaveQuestions.isEmpty());
    // The restored card matches the pre-save card byte for byte.
    QCOMPARE(FilesOf(root.path()), original);
    // The restore was backed up first, and the card is shown as restored.
    const QList<TCardBackup> backups = data.Backups(root.path());
    QCOMPARE(backups.size(), 2);
    // The newer of the two backups is the card as saved, taken just before the restore overwrote
    // it.
    QCOMPARE(FilesOf(backups[0].Folder), saved);
    QVERIFY2(form.StatusText().startsWith(QStringLiteral("Восстановлено из резервной копии от ")),
             qPrintable(form.StatusText()));
    // The form shows the restored values (volume index 0 and the lesson back in row 1) and is not
    // marked modified.
    QCOMPARE(VolumeCombo(form)->currentIndex(), 0);
    QCOMPARE(GridRow(form, 1).mid(1, 3), QStringList({"урок", "08:00", "08:45"}));
    QVERIFY(!form.isWindowModified());
}

void TestBackups::backupListLeavesOutTheMusic()
{
    const TDataFolder data;
    QTemporaryDir root;
    MakeCard(root.path());
    // Music files are added only after MakeCard, next to its MUSIC.TXT.
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("KV_MUSIC")));
    WriteRaw(root.path() + QStringLiteral("/KV_MUSIC/bell.mp3"), QByteArray("tone"));
    WriteRaw(root.path() + QStringLiteral("/KV_MUSIC/gong.wav"), QByteArray("tone"));
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    VolumeCombo(form)->setCurrentIndex(7);
    Button(form, "Сохранить всё")->click();
    // value(0) is the save's backup, and it has no KV_MUSIC folder.
    QVERIFY(!QFileInfo::exists(data.Backups(root.path()).value(0).Folder + QStringLiteral("/KV_MUSIC")));

    QString summary;
    QString details;
    dialogs.OnModal = [&](QDialog& dialog) {
        auto& backups = dynamic_cast<TBackupsDialog&>(dialog);
        summary = backups.BackupList->item(0, 2)->text();
        details = backups.Details->toPlainText();
        // Rejected closes the list without restoring anything.
        return QDialog::Rejected;
    };
    MenuItem(form, "Резервные копии...")->trigger();
    // The backup has no music folder: the card's music files are no
    // difference, only the volume is. MUSIC.TXT gained the two files.
    QVERIFY2(!summary.contains(QStringLiteral("файлов музыки")), qPrintable(summary));
    QVERIFY2(!details.contains(QStringLiteral("KV_MUSIC")), qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("STNG.BIN: SoundVolume: 0 → 7")), qPrintable(details));
}

void TestBackups::restoreAsksFirst_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<TSaveChoice>("unsavedAnswer");
    QTest::addColumn<bool>("restored");
    // Refusing the restore ends it before the unsaved-changes question, so the Cancel answer is
    // never used.
    QTest::newRow("No to restoring") << false << TSaveChoice::Cancel << false;
    QTest::newRow("unsaved changes dropped") << true << TSaveChoice::DontSave << true;
    // Cancel at the unsaved-changes question abandons a restore that was already confirmed.
    QTest::newRow("unsaved changes kept") << true << TSaveChoice::Cancel << false;
}

void TestBackups::restoreAsksFirst()
{
    QFETCH(bool, restore);
    QFETCH(TSaveChoice, unsavedAnswer);
    QFETCH(bool, restored);
    const TDataFolder data;
    QTemporaryDir root;
    MakeCard(root.path());
    const TCardBytes original = FilesOf(root.path());
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    VolumeCombo(form)->setCurrentIndex(7);
    Button(form, "Сохранить всё")->click();
    const TCardBytes saved = FilesOf(root.path());
    // An unsaved change made after the save, so a restore must ask what to do with it.
    VolumeCombo(form)->setCurrentIndex(2);
    QVERIFY(form.isWindowModified());

    dialogs.OnModal = [](QDialog& dialog) {
        dynamic_cast<TBackupsDialog&>(dialog).RestoreButton->click();
        return dialog.result();
    };
    dialogs.Answers = {restore};
    dialogs.SaveAnswers = {unsavedAnswer};
    MenuItem(form, "Резервные копии...")->trigger();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(dialogs.Questions.size(), 1);
    // The unsaved-changes question comes only after a "yes" to restoring.
    QCOMPARE(dialogs.SaveQuestions.size(), restore ? 1 : 0);
    // The card, the backup count and the volume shown either all reflect the restore or none do. A
    // restore first backs up the saved card, which makes two backups.
    QCOMPARE(FilesOf(root.path()), restored ? original : saved);
    QCOMPARE(data.Backups(root.path()).size(), restored ? 2 : 1);
    QCOMPARE(VolumeCombo(form)->currentIndex(), restored ? 0 : 2);
}

void TestBackups::backupThatCannotBeMadeWarns()
{
    QTemporaryDir data;
    // The data folder is a file: no backup can be made in it.
    const QString blocked = data.filePath(QStringLiteral("data"));
    // A plain file sits where the data folder would have to be.
    WriteRaw(blocked, QByteArray("in the way"));
    // This test sets the variable itself instead of using TDataFolder, since the folder must be
    // blocked. The setting outlives the test function.
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocked));
    QTemporaryDir root;
    MakeCard(root.path());
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    VolumeCombo(form)->setCurrentIndex(7);
    Button(form, "Сохранить всё")->click();

    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    // Exactly one warning, and no error, for the backup that could not be made.
    QCOMPARE(dialogs.Warnings.size(), 1);
    QVERIFY2(dialogs.Warnings[0].startsWith(QStringLiteral("Резервная копия карты не сделана: ")),
             qPrintable(dialogs.Warnings[0]));
    // The save still reports everything written.
    QCOMPARE(form.StatusText(), QStringLiteral("Сохранены расписания, настройки и список музыки"));
    const TBytes settings = Kv3Binary::ReadFileBytes(root.filePath(QStringLiteral("KV_SETNG/STNG.BIN")));
    // The settings file on disk holds volume 7, the index chosen above, so the save went through
    // despite the failed backup.
    QCOMPARE(Kv3Binary::ReadRangeField(Kv3Binary::NormalizeSettingsImage(settings), Kv3Binary::SettingsRange::SoundVolume),
             7);
}

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestBackups)
#include "tst_backups.moc"
