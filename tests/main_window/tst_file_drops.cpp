// Files and folders dragged in from a file manager, as synthetic drag and
// drop events: music files dropped on the music page are added as "Добавить
// файлы" adds them, one file dropped on the audio editor page opens it, and
// a folder dropped on the folder bar becomes the card folder and loads after
// the question about unsaved changes.

#include "MusicTestSupport.h"

#include "audio_editor/AudioEditor.h"
#include "audio_engine/TestAudio.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

using namespace TestCard;
using namespace TestMusic;

namespace {

std::unique_ptr<QMimeData> UrlsOf(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.contains(QStringLiteral("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// Whether target takes the drag of paths, as the cursor tells before the drop.
bool Accepts(QWidget* target, const QStringList& paths)
{
    const auto data = UrlsOf(paths);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

// The drag of paths entered and dropped on target; false when not taken.
bool Drop(QWidget* target, const QStringList& paths)
{
    if (!Accepts(target, paths))
        return false;
    const auto data = UrlsOf(paths);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

class TestFileDrops : public QObject
{
    Q_OBJECT

private slots:
    void musicFilesOnTheMusicPage();
    void audioFileOnTheEditorPage();
    void folderOnTheFolderBar();
};

void TestFileDrops::musicFilesOnTheMusicPage()
{
    QTemporaryDir root, elsewhere;
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage({}));
    const QString song = elsewhere.filePath(QStringLiteral("Song.mp3"));
    const QString bell = elsewhere.filePath(QStringLiteral("Звонок.wav"));
    WriteFile(song, "song");
    WriteFile(bell, "bell");
    WriteFile(elsewhere.filePath(QStringLiteral("notes.txt")));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    QWidget* page = Child<QWidget>(*form, QStringLiteral("MusicTab"));

    // Only music files are taken, and only from this computer.
    QVERIFY(!Accepts(page, {song, elsewhere.filePath(QStringLiteral("notes.txt"))}));
    QVERIFY(!Accepts(page, {QStringLiteral("https://example.org/song.mp3")}));
    QVERIFY(!Accepts(page, {elsewhere.path()}));

    QVERIFY(Drop(page, {song, bell}));
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(form->StatusText(), QStringLiteral("Добавлено в KV_MUSIC: 2, в список музыки: 2"));
    QCOMPARE(ReadMusicList(root.path()),
             (TMusicEntries{{1, QStringLiteral("Song.mp3")}, {1, QStringLiteral("Звонок.wav")}}));
    QCOMPARE(TestCard::FileSize(MusicFolder(root.path()) + QStringLiteral("/Song.mp3")), qint64(4));

    // The same question as "Добавить файлы" asks before a file is replaced.
    WriteFile(song, "newer");
    dialogs.Answers = {false};
    QVERIFY(Drop(page, {song}));
    QCOMPARE(dialogs.Questions, QStringList{"Файл уже есть в KV_MUSIC:\r\nSong.mp3\r\nЗаменить его?"});
    QCOMPARE(TestCard::FileSize(MusicFolder(root.path()) + QStringLiteral("/Song.mp3")), qint64(4));
    QCOMPARE(form->StatusText(), QStringLiteral("Добавлено в KV_MUSIC: 0, в список музыки: 0"));
}

void TestFileDrops::audioFileOnTheEditorPage()
{
    QTemporaryDir root, elsewhere;
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage({}));
    const QString track = elsewhere.filePath(QStringLiteral("lesson.mp3"));
    TestAudio::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2", "-c:a", "libmp3lame",
                          track});
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    auto* editor = Child<TAudioEditor>(*form, QStringLiteral("SoundEditor"));
    editor->Document().SetToolPath(QStringLiteral("/usr/bin/ffmpeg"));

    QVERIFY(!Accepts(editor, {track, track}));
    QVERIFY(!Accepts(editor, {elsewhere.path()}));
    QVERIFY(Drop(editor, {track}));
    QTRY_VERIFY_WITH_TIMEOUT(editor->Document().Operation() == aoNone, 60000);
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(editor->Document().SourceFile(), track);
    QVERIFY(editor->Document().DurationMs() > 1900);
}

void TestFileDrops::folderOnTheFolderBar()
{
    QTemporaryDir first, second;
    WriteDay(first.filePath(QStringLiteral("KV_SCHED")), 0, DayImage({Event(Job(7, 0))}));
    WriteDay(second.filePath(QStringLiteral("KV_SCHED")), 0, DayImage({Event(Job(9, 30)), Event(Job(10, 0))}));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, first.path());
    QLineEdit* bar = RootEdit(*form);
    QWidget* panel = Child<QWidget>(*form, QStringLiteral("TopPanel"));
    QVERIFY(!Accepts(bar, {first.filePath(QStringLiteral("KV_SCHED/DAY0.BIN"))}));
    QVERIFY(!Accepts(panel, {first.path(), second.path()}));

    // Unsaved rows: the question comes first, and "Отмена" keeps everything.
    Button(*form, "Добавить событие")->click();
    dialogs.SaveAnswers = {TSaveChoice::Cancel};
    QVERIFY(Drop(bar, {second.path()}));
    QCOMPARE(dialogs.SaveQuestions, QStringList{UnsavedQuestion({"расписание DAY0 Понедельник, зона 1"})});
    QCOMPARE(bar->text(), first.path());
    QCOMPARE(form->Card().RootDir(), first.path());
    QCOMPARE(Grid(*form)->RowCount(), 3);

    dialogs.SaveAnswers = {TSaveChoice::DontSave};
    QVERIFY(Drop(panel, {second.path()}));
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(form->Card().RootDir(), second.path());
    QCOMPARE(bar->text(), second.path());
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 1), QStringLiteral("09:30"));
    QCOMPARE(form->StatusText(), QStringLiteral("Загружено из ") + second.path());
}

QTEST_MAIN(TestFileDrops)
#include "tst_file_drops.moc"
