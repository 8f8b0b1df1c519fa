// The schedule page's music panel: which files it lists and in what order,
// the selection following the grid, the row operations with their refusals,
// and the folder bar that the music folder follows before a load.

#include "MusicTestSupport.h"

#include <QTemporaryDir>

using namespace TestCard;
using namespace TestMusic;

// Each test builds its own TCard folder and window, so nothing written by one test reaches
// another.
class TestRowMusic : public QObject
{
    Q_OBJECT

private slots:
    void listsMusicFilesInOrder();
    void selectionFollowsTheRowAndColumn();
    void rowOperations_data();
    void rowOperations();
    void stopMarkAndClearAreSaved();
    void doubleClickFollowsTheColumn();
    void anEditedFolderIsListedAndSavedOnlyWhenConfirmed();
};

namespace {

// Row 1 a lesson with start and end music, row 2 an event naming a file the
// folder lacks.
const TScheduleItems Rows{Lesson(Job(8, 0, 0, QStringLiteral("b.mp3"), 1), Job(8, 45, 0, QStringLiteral("a.WAV"), 1)),
                          Event(Job(9, 0, 0, QStringLiteral("gone.mp3"), 1))};

// Beside the three files that get listed, the folder holds names the panel must skip: an .ogg, a
// .txt, a name starting with a dot, and a directory called "sub.mp3".
struct TCard {
    QTemporaryDir Root;
    TCard()
    {
        WriteDay(Root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage(Rows));
        for (const char* name : {"b.mp3", "A.wav", "INTRO.WAV", "c.ogg", "notes.txt", ".hidden.mp3"})
            WriteFile(MusicFolder(Root.path()) + QLatin1Char('/') + QString::fromUtf8(name));
        QDir().mkpath(MusicFolder(Root.path()) + QStringLiteral("/sub.mp3"));
    }
};

} // namespace

void TestRowMusic::listsMusicFilesInOrder()
{
    TCard card;
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, card.Root.path());
    // Only .mp3 and .wav names are listed, in any letter case, and they are sorted without regard
    // to case: "A.wav", "b.mp3", "INTRO.WAV".
    QCOMPARE(ListedFiles(*form), (QStringList{"A.wav", "b.mp3", "INTRO.WAV"}));

    WriteFile(MusicFolder(card.Root.path()) + QStringLiteral("/Zvonok.MP3"));
    // A file added later is listed only after a refresh. The new name sorts last, and the status
    // counts four files.
    Button(*form, QStringLiteral("Обновить"))->click();
    QCOMPARE(ListedFiles(*form), (QStringList{"A.wav", "b.mp3", "INTRO.WAV", "Zvonok.MP3"}));
    QCOMPARE(form->StatusText(), QStringLiteral("Файлов музыки в KV_MUSIC: 4"));

    // With the folder gone, the menu's refresh empties the list and names the missing path in the
    // status line, without an error dialog.
    QVERIFY(QDir(MusicFolder(card.Root.path())).removeRecursively());
    MenuItem(*form, QStringLiteral("Обновить"))->trigger();
    QVERIFY(ListedFiles(*form).isEmpty());
    QCOMPARE(form->StatusText(), QStringLiteral("Папка KV_MUSIC не существует: ") + MusicFolder(card.Root.path()));
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestRowMusic::selectionFollowsTheRowAndColumn()
{
    TCard card;
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, card.Root.path());
    // Clicking a cell selects the row's music in the list: the start music, unless the end music
    // column is current.
    ClickCell(*form, ScheduleColumn::Start, 1);
    QCOMPARE(SelectedFile(*form), QStringLiteral("b.mp3"));
    // The end music, named in another letter case, while its column is current.
    ClickCell(*form, ScheduleColumn::EndMusic, 1);
    QCOMPARE(SelectedFile(*form), QStringLiteral("A.wav"));
    ClickCell(*form, ScheduleColumn::Type, 2);
    // A file the folder lacks, such as row 2's "gone.mp3", leaves nothing selected.
    QCOMPARE(SelectedFile(*form), QString());
    ClickCell(*form, ScheduleColumn::StartMusic, 1);
    QCOMPARE(SelectedFile(*form), QStringLiteral("b.mp3"));
    // Rows deleted under the cursor take the selection along.
    Button(*form, QStringLiteral("Удалить строку"))->click();
    QCOMPARE(SelectedFile(*form), QString());
}

void TestRowMusic::rowOperations_data()
{
    QTest::addColumn<int>("row");          // 0: no row current
    QTest::addColumn<bool>("end");
    QTest::addColumn<QString>("warning");  // empty: the cell is written
    const QString chooseRow = QStringLiteral("Выберите строку расписания");
    QTest::newRow("lesson start") << 1 << false << QString();
    QTest::newRow("lesson end") << 1 << true << QString();
    QTest::newRow("event start") << 2 << false << QString();
    // Only a lesson row has end music, so an event refuses it; row 3 is empty and is refused like
    // no row at all.
    QTest::newRow("event end") << 2 << true << QStringLiteral("Музыку конца можно задать только для строки урока");
    QTest::newRow("empty row") << 3 << false << chooseRow;
    QTest::newRow("no row") << 0 << true << chooseRow;
}

void TestRowMusic::rowOperations()
{
    QFETCH(int, row);
    QFETCH(bool, end);
    QFETCH(QString, warning);
    TCard card;
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, card.Root.path());
    Grid(*form)->SetRowCount(4);  // row 3 empty
    if (row == 0)
        Grid(*form)->setCurrentCell(-1, -1);
    else
        ClickCell(*form, ScheduleColumn::Type, row);
    const int col = end ? ScheduleColumn::EndMusic : ScheduleColumn::StartMusic;
    // The cell is read before the attempt so a refusal can be shown to leave it as it was; with no
    // row there is no cell to read.
    const QString before = row ? Grid(*form)->Cell(col, row) : QString();
    SelectFile(*form, QStringLiteral("INTRO.WAV"));
    Child<QPushButton>(*form, end ? QStringLiteral("ApplyEndMusicButton") : QStringLiteral("ApplyStartMusicButton"))->click();

    if (!warning.isEmpty()) {
        QCOMPARE(dialogs.Warnings, QStringList{warning});
        if (row)
            QCOMPARE(Grid(*form)->Cell(col, row), before);
        // A refusal warns once and leaves the grid unchanged and unmarked.
        QVERIFY(!Page(*form).IsGridDirty());
        return;
    }
    QVERIFY(dialogs.Warnings.isEmpty());
    QCOMPARE(Grid(*form)->Cell(col, row), QStringLiteral("INTRO.WAV"));
    // On success the current cell moves to the written column, so the list keeps the file just
    // assigned selected.
    QCOMPARE(Grid(*form)->CurrentCol(), col);
    QCOMPARE(Grid(*form)->CurrentRow(), row);
    QCOMPARE(SelectedFile(*form), QStringLiteral("INTRO.WAV"));
    QVERIFY(Page(*form).IsGridDirty());
    QCOMPARE(form->StatusText(), QStringLiteral("Музыка выбрана для строки %1").arg(row));
}

void TestRowMusic::stopMarkAndClearAreSaved()
{
    TCard card;
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, card.Root.path());
    ClickCell(*form, ScheduleColumn::Type, 1);
    // The stop mark is written into the start music cell as "Остановить".
    Child<QPushButton>(*form, QStringLiteral("StopStartMusicButton"))->click();
    QCOMPARE(form->StatusText(), QStringLiteral("Остановка воспроизведения задана в строке 1"));
    Child<QPushButton>(*form, QStringLiteral("ClearEndMusicButton"))->click();
    QCOMPARE(form->StatusText(), QStringLiteral("Музыка очищена в строке 1"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::StartMusic, 1), QStringLiteral("Остановить"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::EndMusic, 1), QString());
    // Without a chosen file the assign buttons only say so.
    FileList(*form)->clearSelection();
    MenuItem(*form, QStringLiteral("В начало урока"))->trigger();
    QCOMPARE(dialogs.Warnings, QStringList{"Выберите музыкальный файл в списке"});

    Child<QPushButton>(*form, QStringLiteral("SaveDayButton"))->click();
    const TScheduleItems saved = ReadZone(card.Root.filePath(QStringLiteral("KV_SCHED/DAY0.BIN")), 0);
    // When saved, the stop mark becomes media type 3 with no file name, and a cleared cell becomes
    // media type 0 with no name.
    QCOMPARE(saved[0].StartJob.MediaType, 3);
    QCOMPARE(saved[0].StartJob.Music, QString());
    QCOMPARE(saved[0].EndJob.MediaType, 0);
    QCOMPARE(saved[0].EndJob.Music, QString());

    ClickCell(*form, ScheduleColumn::Type, 1);
    // Clearing the stop mark as well saves media type 0 for the start.
    Child<QPushButton>(*form, QStringLiteral("ClearStartMusicButton"))->click();
    Child<QPushButton>(*form, QStringLiteral("SaveDayButton"))->click();
    QCOMPARE(ReadZone(card.Root.filePath(QStringLiteral("KV_SCHED/DAY0.BIN")), 0)[0].StartJob.MediaType, 0);
    QCOMPARE(dialogs.Errors, QStringList());
}

void TestRowMusic::doubleClickFollowsTheColumn()
{
    TCard card;
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, card.Root.path());
    auto doubleClick = [&form](const QString& name) {
        SelectFile(*form, name);
        QListWidget* list = FileList(*form);
        // A double click as the system sends it: a click, then the second press.
        const QPoint at = list->visualItemRect(list->currentItem()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    // With the end music column current, a double click writes end music; with any other column,
    // such as the start time, it writes start music. The other music cell keeps its file each
    // time.
    ClickCell(*form, ScheduleColumn::EndMusic, 1);
    doubleClick(QStringLiteral("INTRO.WAV"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::EndMusic, 1), QStringLiteral("INTRO.WAV"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::StartMusic, 1), QStringLiteral("b.mp3"));
    ClickCell(*form, ScheduleColumn::Start, 1);
    doubleClick(QStringLiteral("A.wav"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::StartMusic, 1), QStringLiteral("A.wav"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::EndMusic, 1), QStringLiteral("INTRO.WAV"));
}

// Listing follows the folder bar before it is loaded; a save then would
// write this card over the other folder's files, so it asks first.
void TestRowMusic::anEditedFolderIsListedAndSavedOnlyWhenConfirmed()
{
    TCard card;
    QTemporaryDir other;
    WriteFile(MusicFolder(other.path()) + QStringLiteral("/other.mp3"));
    WriteMusicList(other.path(), {{2, QStringLiteral("other.mp3")}});
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, card.Root.path());
    // The folder bar is changed but nothing is loaded from it; a refresh already lists the other
    // folder's music.
    RootEdit(*form)->setText(other.path());
    Button(*form, QStringLiteral("Обновить"))->click();
    QCOMPARE(ListedFiles(*form), QStringList{"other.mp3"});

    const QString question = QStringLiteral("Карта загружена из папки:\r\n%1\r\n\r\nВ строке «Папка» указана другая "
                                            "папка:\r\n%2\r\n\r\nЗаписать загруженную карту в эту папку? Её файлы "
                                            "расписания, настроек и списка музыки будут заменены.")
                                 .arg(card.Root.path(), other.path());
    // Each of the four saves asks the same question once. With no answer scripted, none of them
    // writes, so the other folder keeps only its music folder and list.
    const QStringList saves{QStringLiteral("Сохранить всё"), QStringLiteral("Сохранить день"),
                            QStringLiteral("Сохранить настройки"), QStringLiteral("Сохранить музыку")};
    for (const QString& save : saves) {
        dialogs.Questions.clear();
        Button(*form, save)->click();
        QCOMPARE(dialogs.Questions, QStringList{question});
    }
    QCOMPARE(QDir(other.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"KV_MUSIC", "MUSIC.TXT"}));
    QCOMPARE(ReadMusicList(other.path()), (TMusicEntries{{2, QStringLiteral("other.mp3")}}));

    // Yes: the card belongs to the new folder from now on.
    dialogs.Questions.clear();
    dialogs.Answers = {true};
    // After one yes the whole card is written there, its day holding both rows; the next save asks
    // nothing more.
    Button(*form, QStringLiteral("Сохранить всё"))->click();
    QCOMPARE(dialogs.Questions.size(), 1);
    QCOMPARE(ReadZone(other.filePath(QStringLiteral("KV_SCHED/DAY0.BIN")), 0).size(), Rows.size());
    Button(*form, QStringLiteral("Сохранить день"))->click();
    QCOMPARE(dialogs.Questions.size(), 1);
    QCOMPARE(dialogs.Errors, QStringList());
}

QTEST_MAIN(TestRowMusic)
#include "tst_row_music.moc"
