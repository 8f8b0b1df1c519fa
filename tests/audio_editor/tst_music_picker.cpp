// The music picker: which files it lists and in what order, which one it
// preselects, and what it does when the folder is missing or the chosen
// file has vanished.

#include "EditorTestSupport.h"

#include "audio_editor/AudioMusicPicker.h"

#include <QDir>
#include <QListWidget>
#include <QtTest>

#include <sys/stat.h>

using namespace EditorTest;

namespace {

// The item texts of the file list in the order shown, so comparisons check the sort as well as the
// contents.
QStringList Listed(const TAudioMusicPicker& picker)
{
    QStringList names;
    const auto* files = Child<QListWidget>(picker, QStringLiteral("AudioMusicFiles"));
    for (int i = 0; i < files->count(); ++i)
        names << files->item(i)->text();
    return names;
}

QPushButton* ChooseButton(const TAudioMusicPicker& picker)
{
    return Child<QPushButton>(picker, QStringLiteral("AudioMusicChoose"));
}

QLabel* EmptyLabel(const TAudioMusicPicker& picker)
{
    return Child<QLabel>(picker, QStringLiteral("AudioMusicEmpty"));
}

// Creates an empty file; a failed open fails the test but returns only from this helper.
void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestMusicPicker : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FMusic;

private slots:
    // Builds one KV_MUSIC folder shared by every case: music files in mixed case, a non-music
    // file, hidden names, and a directory named d.mp3 that must not be listed.
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FMusic = FDir.filePath(QStringLiteral("KV_MUSIC"));
        // mkpath creates KV_MUSIC and, inside it, the directory d.mp3.
        QVERIFY(QDir().mkpath(FMusic + QStringLiteral("/d.mp3")));
        for (const char* name : {"b.WAV", "a.mp3", "c.txt", "C.Mp3", ".hidden.wav", "._a.mp3"})
            Touch(FMusic + QLatin1Char('/') + QLatin1String(name));
        // Nothing to decode behind these: a FIFO and a link to nowhere. A
        // link to a music file is one.
        QCOMPARE(::mkfifo(QFile::encodeName(FMusic + QStringLiteral("/fifo.mp3")).constData(), 0600), 0);
        QVERIFY(QFile::link(FMusic + QStringLiteral("/nowhere.mp3"), FMusic + QStringLiteral("/dangling.mp3")));
        // A link resolving to a.mp3 counts as music under its own name, linked.wav.
        QVERIFY(QFile::link(FMusic + QStringLiteral("/a.mp3"), FMusic + QStringLiteral("/linked.wav")));
    }

    void listsMusicFilesSortedAndPreselects_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selected");
        QTest::newRow("no current file: the first") << FMusic << "" << "a.mp3";
        QTest::newRow("current file in another case") << FMusic << FMusic + "/B.wav" << "b.WAV";
        QTest::newRow("current file elsewhere: the first") << FMusic << FDir.filePath("b.WAV") << "a.mp3";
        QTest::newRow("current file hidden: the first") << FMusic << FMusic + "/._a.mp3" << "a.mp3";
        // This row and the next both expect the folder label to show FMusic itself, so the picker
        // must normalize a trailing separator and a relative path.
        QTest::newRow("folder with a trailing separator") << FMusic + "/" << FMusic + "/C.Mp3" << "C.Mp3";
        QTest::newRow("relative folder") << QDir::current().relativeFilePath(FMusic) << FMusic + "/C.Mp3"
                                         << "C.Mp3";
    }

    void listsMusicFilesSortedAndPreselects()
    {
        QFETCH(QString, folder);
        QFETCH(QString, current);
        QFETCH(QString, selected);
        TAudioMusicPicker picker;
        picker.LoadFiles(folder, current);
        // What the music page lists: regular music files, links to them
        // included, hidden files, FIFOs and broken links left out.
        QCOMPARE(Listed(picker), QStringList({"a.mp3", "b.WAV", "C.Mp3", "linked.wav"}));
        QCOMPARE(Child<QLabel>(picker, QStringLiteral("AudioMusicFolder"))->text(), FMusic);
        // The selection is the shown folder joined with the preselected name.
        QCOMPARE(picker.SelectedFileName(), FMusic + QLatin1Char('/') + selected);
        QVERIFY(ChooseButton(picker)->isEnabled());
        QVERIFY(EmptyLabel(picker)->isHidden());
    }

    void choosingAnExistingFileAccepts()
    {
        TAudioMusicPicker picker;
        picker.LoadFiles(FMusic, QString());
        // Without a current file the first entry is preselected, so Choose has a file to accept.
        ChooseButton(picker)->click();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
    }

    void aVanishedFileKeepsTheDialogOpen()
    {
        const QString folder = FDir.filePath(QStringLiteral("vanishing"));
        QVERIFY(QDir().mkpath(folder));
        Touch(folder + QStringLiteral("/gone.mp3"));
        Touch(folder + QStringLiteral("/stays.wav"));
        QVERIFY(QFile::link(folder + QStringLiteral("/nowhere.mp3"), folder + QStringLiteral("/dangling.mp3")));
        TAudioMusicPicker picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.LoadFiles(folder, QString());
        QVERIFY(QFile::remove(folder + QStringLiteral("/gone.mp3")));
        auto* files = Child<QListWidget>(picker, QStringLiteral("AudioMusicFiles"));
        // Item 0 is gone.mp3: it sorts before stays.wav, and the dangling link is not listed.
        const QPoint item = files->visualItemRect(files->item(0)).center();
        // A click selects the removed file, then a double click tries to choose it.
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, item);
        QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, item);
        // Instead of accepting, the dialog stays open, relists the folder, which now holds only
        // stays.wav, and shows the message.
        QVERIFY(picker.isVisible());
        QCOMPARE(picker.result(), int(QDialog::Rejected));
        QCOMPARE(Listed(picker), QStringList({"stays.wav"}));
        QVERIFY(!EmptyLabel(picker)->isHidden());
        QCOMPARE(EmptyLabel(picker)->text(), QStringLiteral("Выбранный файл больше не существует."));
    }

    void emptyOrMissingFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << FDir.filePath("no-such-folder") << "Папка KV_MUSIC не найдена.";
        // d.mp3 is an existing but empty directory, so this row gets the no-music message, not the
        // missing-folder one.
        QTest::newRow("without music") << FDir.filePath("KV_MUSIC/d.mp3") << "В KV_MUSIC нет файлов MP3 или WAV.";
    }

    void emptyOrMissingFolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        TAudioMusicPicker picker;
        picker.show();
        picker.LoadFiles(folder, QString());
        QVERIFY(Listed(picker).isEmpty());
        QVERIFY(!ChooseButton(picker)->isEnabled());
        QVERIFY(!EmptyLabel(picker)->isHidden());
        QCOMPARE(EmptyLabel(picker)->text(), message);
        // Enter does nothing.
        QTest::keyClick(&picker, Qt::Key_Return);
        QVERIFY(picker.isVisible());
        QVERIFY(picker.SelectedFileName().isEmpty());
    }
};

QTEST_MAIN(TestMusicPicker)
#include "tst_music_picker.moc"
