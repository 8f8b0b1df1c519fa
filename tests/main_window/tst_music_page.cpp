// The music page: the list of MUSIC.TXT merged with the music folder, adding
// files (copy, replace question, counters), deleting and scanning, the case
// rule of card names, and unsaved rows guarded like the schedule grid's.

#include "MusicTestSupport.h"

#include <QTemporaryDir>
#include <sys/stat.h>

using namespace TestCard;
using namespace TestMusic;

// Each slot uses its own temporary card and TScriptedDialogs; GridRows gives each music row as
// "source|name", and "|" is the single empty row of an empty list.
class TestMusicPage : public QObject
{
    Q_OBJECT

private slots:
    void loadMergesTheFolderAndSavesUnknownCodesAsNone();
    void addFilesCopiesAsksAndCounts();
    void aFailedCopyLeavesTheOldFileAndNoTemporary();
    void deletedRowsAreGuardedAndComeBackByScan();
    void undoAndRedoEachMusicEdit_data();
    void undoAndRedoEachMusicEdit();
};

void TestMusicPage::loadMergesTheFolderAndSavesUnknownCodesAsNone()
{
    QTemporaryDir root;
    // Codes 1 and 2 show as SD and Flash; 7 is unknown, shows as "нет" and is saved as 0.
    WriteMusicList(root.path(), {{1, QStringLiteral("Song.mp3")}, {2, QStringLiteral("гимн.mp3")},
                                 {7, QStringLiteral("old.mp3")}});
    const QString folder = MusicFolder(root.path());
    // Latin case never makes another file; Cyrillic case does; only MP3 and
    // WAV files lying in the folder itself count.
    for (const char* name : {"SONG.MP3", "Гимн.mp3", "new.WAV", "skip.ogg", "notes.txt"})
        WriteFile(folder + QLatin1Char('/') + QString::fromUtf8(name));
    // A folder named dir.mp3 and the file inside it must not become rows: only files lying
    // directly in KV_MUSIC count.
    QDir().mkpath(folder + QStringLiteral("/dir.mp3"));
    WriteFile(folder + QStringLiteral("/dir.mp3/inner.mp3"));

    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    const QStringList rows = GridRows(*form);
    // Listed entries keep their order; merged files follow in an order not fixed here, hence the
    // set. SONG.MP3 joins Song.mp3 by Latin case, while Гимн.mp3 stays apart from гимн.mp3.
    QCOMPARE(rows.mid(0, 3), (QStringList{"SD|Song.mp3", "Flash|гимн.mp3", "нет|old.mp3"}));
    QCOMPARE(QSet<QString>(rows.begin() + 3, rows.end()), (QSet<QString>{"SD|Гимн.mp3", "SD|new.WAV"}));

    Button(*form, QStringLiteral("Сохранить музыку"))->click();
    QCOMPARE(form->StatusText(), QStringLiteral("Сохранено: ") + root.filePath(QStringLiteral("MUSIC.TXT")));
    const TMusicEntries saved = ReadMusicList(root.path());
    // Five entries: the three listed plus Гимн.mp3 and new.WAV from the folder.
    QCOMPARE(saved.size(), std::size_t(5));
    QCOMPARE(saved[2], (TMusicEntry{0, QStringLiteral("old.mp3")}));
    QVERIFY(dialogs.Errors.isEmpty());

    // Nothing was edited: leaving asks nothing.
    QVERIFY(form->close());
    QVERIFY(dialogs.Questions.isEmpty());
}

void TestMusicPage::addFilesCopiesAsksAndCounts()
{
    QTemporaryDir root, elsewhere;
    // A card with only a schedule day, so KV_MUSIC does not exist until the add creates it.
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage({}));
    const QString folder = MusicFolder(root.path());
    const QString outside = elsewhere.filePath(QStringLiteral("Song.MP3"));
    WriteFile(outside, "first");
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    QCOMPARE(GridRows(*form), QStringList{"|"});
    // The folder is created by the command; a file put there later is in the
    // folder already and only joins the list.
    QVERIFY(!QFileInfo::exists(folder));
    auto add = [&](const QStringList& chosen) {
        dialogs.OpenChoices = chosen;
        Button(*form, QStringLiteral("Добавить файлы"))->click();
    };

    // readme.txt is dropped without a word, so the counters show only Song.MP3: one copy and one
    // new list entry.
    add({outside, elsewhere.filePath(QStringLiteral("readme.txt"))});
    QCOMPARE(form->StatusText(), QStringLiteral("Добавлено в KV_MUSIC: 1, в список музыки: 1"));
    QCOMPARE(dialogs.OpenTitle, QStringLiteral("Выберите музыкальные файлы"));
    QCOMPARE(GridRows(*form), QStringList{"SD|Song.MP3"});
    QCOMPARE(ReadMusicList(root.path()), (TMusicEntries{{1, QStringLiteral("Song.MP3")}}));
    QCOMPARE(ListedFiles(*form), QStringList{"Song.MP3"});
    const QString copy = folder + QStringLiteral("/Song.MP3");

    // One attempt to add the same name again: the new content, the answer to the replace question,
    // the bytes then expected on the card and the status.
    struct TStep {
        const char* Name;
        QByteArray Content;
        bool Answer;
        QByteArray Expected;
        const char* Status;
    };
    // "No" keeps "first" and counts nothing; "Yes" writes "third" and counts a copy but no new
    // list entry, as the name is listed already.
    const TStep steps[] = {
        {"No keeps the old file", "second", false, "first", "Добавлено в KV_MUSIC: 0, в список музыки: 0"},
        {"Yes replaces it", "third", true, "third", "Добавлено в KV_MUSIC: 1, в список музыки: 0"},
    };
    for (const TStep& step : steps) {
        // Each step writes different bytes, so the file read back shows which copy won.
        WriteFile(outside, step.Content);
        dialogs.Questions.clear();
        dialogs.Answers = {step.Answer};
        add({outside});
        QCOMPARE(dialogs.Questions, QStringList{"Файл уже есть в KV_MUSIC:\r\nSong.MP3\r\nЗаменить его?"});
        QFile file(copy);
        QVERIFY2(file.open(QIODevice::ReadOnly), step.Name);
        QCOMPARE(file.readAll(), step.Expected);
        QCOMPARE(form->StatusText(), QString::fromUtf8(step.Status));
        QCOMPARE(GridRows(*form), QStringList{"SD|Song.MP3"});
    }

    WriteFile(folder + QStringLiteral("/inside.wav"));
    dialogs.Questions.clear();
    // Files already in the folder are not copied and raise no question: SONG.mp3 matches Song.MP3
    // by Latin case and adds nothing, inside.wav joins the list, giving 0 and 1.
    add({folder + QStringLiteral("/inside.wav"), folder + QStringLiteral("/SONG.mp3")});
    QVERIFY(dialogs.Questions.isEmpty());
    QCOMPARE(form->StatusText(), QStringLiteral("Добавлено в KV_MUSIC: 0, в список музыки: 1"));
    QCOMPARE(GridRows(*form), (QStringList{"SD|Song.MP3", "SD|inside.wav"}));
    QCOMPARE(ListedFiles(*form), (QStringList{"inside.wav", "Song.MP3"}));
    QVERIFY(HiddenFiles(folder).isEmpty());
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestMusicPage::aFailedCopyLeavesTheOldFileAndNoTemporary()
{
    QTemporaryDir root, elsewhere;
    const QString folder = MusicFolder(root.path());
    WriteFile(folder + QStringLiteral("/x.mp3"), "old");
    WriteMusicList(root.path(), {{1, QStringLiteral("x.mp3")}});
    // A source that cannot be copied: a pipe where a file was chosen.
    const QString source = elsewhere.filePath(QStringLiteral("x.mp3"));
    // A named pipe stands where a file was chosen; reading it during the copy does not succeed.
    QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    // "Yes" approves replacing x.mp3, so the copy is really attempted before it fails.
    dialogs.Answers = {true};
    dialogs.OpenChoices = {source};
    Button(*form, QStringLiteral("Добавить файлы"))->click();

    QCOMPARE(dialogs.Errors.size(), 1);
    QVERIFY2(dialogs.Errors[0].startsWith(QStringLiteral("Не удалось скопировать файл \"x.mp3\" в KV_MUSIC")),
             qPrintable(dialogs.Errors[0]));
    QFile old(folder + QStringLiteral("/x.mp3"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    // Hidden and system entries are listed too: only x.mp3 remains, with no temporary beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"x.mp3"});
    QCOMPARE(form->StatusText(), QString());
}

void TestMusicPage::deletedRowsAreGuardedAndComeBackByScan()
{
    QTemporaryDir root;
    WriteFile(MusicFolder(root.path()) + QStringLiteral("/a.mp3"));
    WriteMusicList(root.path(), {{1, QStringLiteral("a.mp3")}});
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    ShowPage(*form, QStringLiteral("MusicTab"));
    MusicGrid(*form)->setCurrentCell(0, 1);
    Button(*form, QStringLiteral("Удалить"))->click();
    QCOMPARE(GridRows(*form), QStringList{"|"});
    // The list on the card is unchanged until a save.
    QCOMPARE(ReadMusicList(root.path()).size(), std::size_t(1));

    // Unsaved rows are not dropped unasked: "Отмена" keeps the window and
    // the grid.
    QVERIFY(!form->close());
    // Closing with the deleted row unsaved asks once and, answered as in the scripted dialogs,
    // keeps the window open.
    QCOMPARE(dialogs.SaveQuestions, QStringList{UnsavedQuestion({"список музыки"})});
    // Loading would also drop the edit, so it asks a second time and the grid stays as edited.
    Button(*form, QStringLiteral("Загрузить"))->click();
    QCOMPARE(dialogs.SaveQuestions.size(), 2);
    QCOMPARE(GridRows(*form), QStringList{"|"});

    // Saving writes the empty list; after it, closing asks nothing more.
    Button(*form, QStringLiteral("Сохранить музыку"))->click();
    QVERIFY(ReadMusicList(root.path()).empty());
    QVERIFY(form->close());
    QCOMPARE(dialogs.SaveQuestions.size(), 2);
    QVERIFY(dialogs.Questions.isEmpty());

    // A new window on the same card shows a.mp3 again, merged from the folder although the saved
    // list is empty.
    form = ShownForm(dialogs, root.path());
    QCOMPARE(GridRows(*form), QStringList{"SD|a.mp3"});
    ShowPage(*form, QStringLiteral("MusicTab"));
    MusicGrid(*form)->setCurrentCell(0, 1);
    Button(*form, QStringLiteral("Удалить"))->click();
    // Scanning brings the deleted row back and names the scanned folder in the status.
    MenuItem(*form, QStringLiteral("Сканировать KV_MUSIC"))->trigger();
    QCOMPARE(GridRows(*form), QStringList{"SD|a.mp3"});
    QCOMPARE(form->StatusText(), QStringLiteral("Просканировано: ") + MusicFolder(root.path()));
    QVERIFY(dialogs.Errors.isEmpty());

    // With the folder gone, a scan reports that KV_MUSIC does not exist.
    QVERIFY(QDir(MusicFolder(root.path())).removeRecursively());
    MenuItem(*form, QStringLiteral("Сканировать KV_MUSIC"))->trigger();
    QCOMPARE(dialogs.Errors, QStringList{"Папка KV_MUSIC не существует"});
}

void TestMusicPage::undoAndRedoEachMusicEdit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("name");
    // The grid row selected once it is undone.
    QTest::addColumn<int>("row");
    // Deleting row 1 of two and undoing selects row 1 again; the other two cases select row 0.
    QTest::newRow("row deleted") << "row deleted" << "удаление строки музыки" << 1;
    QTest::newRow("last row deleted") << "last row deleted" << "удаление строки музыки" << 0;
    QTest::newRow("folder scanned") << "folder scanned" << "сканирование папки музыки" << 0;
}

void TestMusicPage::undoAndRedoEachMusicEdit()
{
    QFETCH(QString, edit);
    QFETCH(QString, name);
    QFETCH(int, row);
    QTemporaryDir root;
    WriteFile(MusicFolder(root.path()) + QStringLiteral("/a.mp3"));
    WriteFile(MusicFolder(root.path()) + QStringLiteral("/b.wav"));
    WriteMusicList(root.path(), {{1, QStringLiteral("a.mp3")}, {2, QStringLiteral("b.wav")}});
    // The list's bytes as loaded, compared at the end after undo and save.
    const TBytes savedBefore = Kv3Binary::ReadFileBytes(root.filePath(QStringLiteral("MUSIC.TXT")));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    ShowPage(*form, QStringLiteral("MusicTab"));
    // Item 0 of the edit menu is undo and item 1 redo, as their captions below confirm.
    QAction* undo = EditItem(*form, 0);
    QAction* redo = EditItem(*form, 1);
    const QStringList before = GridRows(*form);

    // c.mp3 is written after the load, so the scan adds a row and counts as an edit.
    if (edit == QStringLiteral("folder scanned")) {
        WriteFile(MusicFolder(root.path()) + QStringLiteral("/c.mp3"));
        MenuItem(*form, QStringLiteral("Сканировать KV_MUSIC"))->trigger();
    } else if (edit == QStringLiteral("last row deleted")) {
        // Row 0 is deleted twice, removing a.mp3 and then b.wav; undoing once brings b.wav back,
        // leaving the deletion of a.mp3 to be undone below.
        for (int i = 0; i < 2; ++i) {
            MusicGrid(*form)->setCurrentCell(0, 1);
            Button(*form, QStringLiteral("Удалить"))->click();
        }
        // Two deletions, two edits: the first is undone here.
        undo->trigger();
    } else {
        MusicGrid(*form)->setCurrentCell(1, 1);
        Button(*form, QStringLiteral("Удалить"))->click();
    }
    const QStringList after = GridRows(*form);
    QVERIFY(after != before);
    QCOMPARE(Caption(undo), QStringLiteral("Отменить ") + name);
    QVERIFY(form->isWindowModified());

    // The undo is started from the schedule page to check that it brings the music page back.
    ShowPage(*form, QStringLiteral("ScheduleTab"));
    undo->trigger();
    QCOMPARE(Child<QTabWidget>(*form, QStringLiteral("Pages"))->currentWidget()->objectName(), QStringLiteral("MusicTab"));
    QCOMPARE(GridRows(*form), before);
    QCOMPARE(MusicGrid(*form)->currentRow(), row);
    // Undoing back to the loaded state clears the window's modified mark; redo sets it again.
    QVERIFY(!form->isWindowModified());
    QCOMPARE(Caption(redo), QStringLiteral("Повторить ") + name);
    redo->trigger();
    QCOMPARE(GridRows(*form), after);
    QVERIFY(form->isWindowModified());

    // Undone, the list saves as the card held it before the edit.
    undo->trigger();
    Button(*form, QStringLiteral("Сохранить музыку"))->click();
    QVERIFY(Kv3Binary::ReadFileBytes(root.filePath(QStringLiteral("MUSIC.TXT"))) == savedBefore);
    QVERIFY(!form->isWindowModified());
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
}

QTEST_MAIN(TestMusicPage)
#include "tst_music_page.moc"
