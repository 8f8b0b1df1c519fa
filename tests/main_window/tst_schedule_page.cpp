// The schedule grid: what it shows, its time cells and their checks, and
// what a commit stores.

#include "MainWindowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace TestCard;

// Each test starts from a fresh temporary root whose DAY0 zone 1 holds ShownLesson and ShownEvent,
// so every test sees the same grid of two data rows. Zone 2 is left empty.
class TestSchedulePage : public QObject
{
    Q_OBJECT

private slots:
    // The day file is written before the form is built, so the form loads those two rows; if the
    // order were reversed, the form would open on an empty root.
    void init();
    // Only the form is dropped here, so it is destroyed before the dialogs object it was built
    // with; the next init replaces the directory and the dialogs.
    void cleanup();
    void showsLessonsAndEventsWithRelays();
    void badTimeIsPaintedAndCannotBeLeft();
    void typedTimes_data();
    void typedTimes();
    void onlyTimeCellsAreEditable();
    void saveDayWritesWhatTheGridShows();
    void deletedRowsKeepTheirHiddenValues();
    void commitRefusesBadCells_data();
    void commitRefusesBadCells();
    void tooManyRowsAreRefusedAtCommit();
    void loadDropsTheCellBeingTyped();

private:
    std::unique_ptr<QTemporaryDir> Root;
    std::unique_ptr<TScriptedDialogs> Dialogs;
    std::unique_ptr<TMainForm> Form;
    // Tests read zones back from this file to see what a commit actually wrote, as opposed to what
    // the grid shows.
    QString DayPath(int day) const { return Root->filePath(QStringLiteral("KV_SCHED/DAY%1.BIN").arg(day)); }
};

namespace {

// Relay 1 at {6, 15} is shown as "импульс:15"; relay 2 at {2, 0} is shown as "вкл", though its
// column is hidden. Tests use the end job's "b.wav" with media type 2 to check that a saved lesson
// keeps its own hidden values.
TScheduleItem ShownLesson()
{
    TScheduleItem item = Lesson(Job(8, 0, 0, QStringLiteral("звонок.mp3"), 1), Job(8, 45, 0, QStringLiteral("b.wav"), 2));
    item.StartJob.Relays[0] = {6, 15};
    item.StartJob.Relays[1] = {2, 0};
    return item;
}

// The 30 seconds and media type 3 are not visible in the grid; the grid shows the music as
// "Остановить" and relay 1 {4, 0} as "выкл". A save must drop the seconds and keep the media type.
TScheduleItem ShownEvent()
{
    TScheduleItem item = Event(Job(9, 0, 30, QString(), 3));
    item.StartJob.Relays[0] = {4, 0};
    return item;
}

} // namespace

void TestSchedulePage::init()
{
    Root = std::make_unique<QTemporaryDir>();
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0, DayImage({ShownLesson(), ShownEvent()}));
    Dialogs = std::make_unique<TScriptedDialogs>();
    Form = ShownForm(*Dialogs, Root->path());
}

void TestSchedulePage::cleanup()
{
    Form.reset();
}

void TestSchedulePage::showsLessonsAndEventsWithRelays()
{
    TScheduleTimeGrid* grid = Grid(*Form);
    // RowCount includes row 0 ahead of the data rows, so two items give 3 and data rows are
    // addressed from 1.
    QCOMPARE(grid->RowCount(), 3);
    QCOMPARE(GridRow(*Form, 1), QStringList({"1", "урок", "08:00", "08:45", "звонок.mp3", "b.wav", "импульс:15",
                                             "вкл", "нет", "нет", "нет"}));
    QCOMPARE(GridRow(*Form, 2),
             QStringList({"2", "событие", "09:00", "", "Остановить", "", "выкл", "нет", "нет", "нет", "нет"}));
    QCOMPARE(grid->HeaderText(ScheduleColumn::FirstRelay), QStringLiteral("Реле"));
    QVERIFY(!grid->isColumnHidden(ScheduleColumn::FirstRelay));
    // Without external relays, only the first relay column is visible; the rest still carry
    // values, as GridRow shows for the lesson's "вкл".
    for (int col = ScheduleColumn::FirstRelay + 1; col < ScheduleColumn::Count; ++col)
        QVERIFY(grid->isColumnHidden(col));
    QVERIFY(!Page(*Form).IsGridDirty());

    // An empty zone shows one empty data row.
    ZoneCombo(*Form)->setCurrentIndex(1);
    // Zone 2 was written with no rows, so the grid holds row 0 and one data row in which all 11
    // cells are empty.
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(GridRow(*Form, 1), QStringList(ScheduleColumn::Count, QString()));
}

void TestSchedulePage::badTimeIsPaintedAndCannotBeLeft()
{
    // "2400" is four digits, so it gets a colon, but hour 24 is out of range; the message appears
    // while the editor is still open.
    TypeIntoCell(*Form, ScheduleColumn::Start, 2, QStringLiteral("2400"));
    TScheduleTimeGrid* grid = Grid(*Form);
    QCOMPARE(grid->Cell(ScheduleColumn::Start, 2), QStringLiteral("24:00"));
    const QString message =
        QStringLiteral("Неверное время в строке 2, столбец \"Начало\". Формат ЧЧ:ММ, от 00:00 до 23:59.");
    QCOMPARE(Form->StatusText(), message);
    QVERIFY(Page(*Form).IsGridDirty());
    QVERIFY(!Grid(*Form)->IsCellValid(ScheduleColumn::Start, 2));

    // The bad cell is painted light red once the editor is closed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Focus goes back to the grid only after the editor has closed through the event loop, hence
    // the retrying compare.
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->Cell(ScheduleColumn::Start, 2), QStringLiteral("24:00"));
    const QImage shot = grid->viewport()->grab().toImage();
    const QRect cell = CellRect(*Form, ScheduleColumn::Start, 2);
    const qreal ratio = shot.devicePixelRatio();
    // The grab is in device pixels, so the logical point is scaled by the pixel ratio; the point
    // sits 3 pixels inside the cell's bottom-right corner, away from the text at the left.
    const QPoint inside = (cell.bottomRight() - QPoint(3, 3)) * ratio;
    QCOMPARE(QColor(shot.pixel(inside)), QColor(255, 235, 235));

    // Neither the mouse nor the keyboard leaves it.
    Form->SetStatus(QString());
    ClickCell(*Form, ScheduleColumn::Type, 1);
    QCOMPARE(grid->CurrentRow(), 2);
    QCOMPARE(grid->CurrentCol(), ScheduleColumn::Start);
    QCOMPARE(Form->StatusText(), message);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(grid->CurrentRow(), 2);

    // Leaving the grid for another control only reports it.
    Form->SetStatus(QString());
    // A focus change is delivered through the event loop, so the status line is polled rather than
    // read at once.
    RootEdit(*Form)->setFocus();
    QTRY_COMPARE(Form->StatusText(), message);

    // A commit refuses it before anything is written, and the status line
    // keeps the reason as it stands.
    Button(*Form, "Сохранить день")->click();
    QCOMPARE(Dialogs->Errors, QStringList{message});
    // Row 2 is the 09:00 event, so an hour of 9 in the file means the refused commit wrote
    // nothing.
    QCOMPARE(ReadZone(DayPath(0), 0).at(1).StartJob.Hour, 9);
    Button(*Form, "Сохранить всё")->click();
    QCOMPARE(Dialogs->Errors, QStringList({message, message}));
    QCOMPARE(Form->StatusText(), message);
    QCOMPARE(ReadZone(DayPath(0), 0).at(1).StartJob.Hour, 9);

    // Escape puts back the text the cell held when editing began.
    TypeIntoCell(*Form, ScheduleColumn::Start, 2, QStringLiteral("1"));
    // Only "1" was typed, and the grid shows "1:". Escape must drop this and restore the stored
    // "24:00", not an empty cell.
    QCOMPARE(grid->Cell(ScheduleColumn::Start, 2), QStringLiteral("1:"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(grid->Cell(ScheduleColumn::Start, 2), QStringLiteral("24:00"));

    // Typing a good time frees the cell.
    TypeIntoCell(*Form, ScheduleColumn::Start, 2, QStringLiteral("0930"));
    QCOMPARE(grid->Cell(ScheduleColumn::Start, 2), QStringLiteral("09:30"));
    QCOMPARE(Form->StatusText(), QString());
    // Once the cell is valid, a click elsewhere moves the current row, unlike the refused move
    // earlier.
    ClickCell(*Form, ScheduleColumn::Type, 1);
    QCOMPARE(grid->CurrentRow(), 1);
}

// Each case is the keys typed, the cell text after Enter, and whether it is valid. Valid entries
// come out as HH:MM with the hour padded, e.g. "8:05" becomes "08:05". Of the invalid ones, only
// "2400" gains a colon; the others stay exactly as typed.
void TestSchedulePage::typedTimes_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("valid");
    QTest::newRow("four digits") << "0805" << "08:05" << true;
    QTest::newRow("one-digit hour") << "8:05" << "08:05" << true;
    QTest::newRow("one-digit hour 0") << "0:30" << "00:30" << true;
    QTest::newRow("two-digit hour with colon") << "23:59" << "23:59" << true;
    QTest::newRow("hour 24") << "2400" << "24:00" << false;
    QTest::newRow("one-digit hour, minute 60") << "9:60" << "9:60" << false;
    QTest::newRow("one-digit minute") << "8:5" << "8:5" << false;
    QTest::newRow("hour only") << "8:" << "8:" << false;
}

void TestSchedulePage::typedTimes()
{
    // Typed into the event's start cell and confirmed with Enter.
    QFETCH(QString, keys);
    QFETCH(QString, cell);
    QFETCH(bool, valid);
    TypeIntoCell(*Form, ScheduleColumn::Start, 2, keys);
    QCOMPARE(Form->StatusText(),
             valid ? QString()
                   : QStringLiteral("Неверное время в строке 2, столбец \"Начало\". Формат ЧЧ:ММ, от 00:00 до 23:59."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), Grid(*Form));
    QCOMPARE(Grid(*Form)->Cell(ScheduleColumn::Start, 2), cell);
    QCOMPARE(Grid(*Form)->IsCellValid(ScheduleColumn::Start, 2), valid);
    // An invalid cell would be refused at commit, which commitRefusesBadCells covers, so here only
    // valid times go on to be saved.
    if (!valid)
        return;
    Button(*Form, "Сохранить день")->click();
    QVERIFY2(Dialogs->Errors.isEmpty(), qPrintable(Dialogs->Errors.join('\n')));
    const TScheduleItems stored = ReadZone(DayPath(0), 0);
    // Stored rows are ordered by time, so an event start such as 00:30 comes before the 08:00
    // lesson; the event is found by kind rather than by position.
    const auto event = std::find_if(stored.begin(), stored.end(), [](const TScheduleItem& item) { return !item.IsLesson; });
    QVERIFY(event != stored.end());
    QCOMPARE(Kv3Binary::TimeToText(event->StartJob), cell);
}

// Only the lesson's start and end open a line editor on F2. The event's end, the music and the
// relays do not. Row 3 lies past the two data rows, so it holds no time cell.
void TestSchedulePage::onlyTimeCellsAreEditable()
{
    struct TCase
    {
        int Col;
        int Row;
        bool Editable;
    };
    for (const TCase& c : {TCase{ScheduleColumn::Start, 1, true}, TCase{ScheduleColumn::End, 1, true},
                           TCase{ScheduleColumn::End, 2, false}, TCase{ScheduleColumn::StartMusic, 1, false},
                           TCase{ScheduleColumn::FirstRelay, 2, false}}) {
        ClickCell(*Form, c.Col, c.Row);
        QTest::keyClick(Grid(*Form), Qt::Key_F2);
        const bool editing = qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
        QVERIFY2(editing == c.Editable, qPrintable(QStringLiteral("column %1 row %2").arg(c.Col).arg(c.Row)));
        // Escape closes any open editor, so no edit carries over into the next case.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    QCOMPARE(Grid(*Form)->IsTimeCell(ScheduleColumn::End, 2), false);
    QCOMPARE(Grid(*Form)->IsTimeCell(ScheduleColumn::Start, 3), false);
}

// The new event is row 3. The lesson in row 1 is moved to 10:00–10:45, so the stored order becomes
// 07:30, 09:00, then 10:00.
void TestSchedulePage::saveDayWritesWhatTheGridShows()
{
    // Rows entered as 10:00 and then 08:00 are stored in time order while the
    // grid keeps the user's order.
    Button(*Form, "Добавить событие")->click();
    TypeIntoCell(*Form, ScheduleColumn::Start, 3, QStringLiteral("0730"));
    TypeIntoCell(*Form, ScheduleColumn::Start, 1, QStringLiteral("1000"));
    TypeIntoCell(*Form, ScheduleColumn::End, 1, QStringLiteral("1045"));
    // Clicking another cell closes the End editor, so 10:45 is in the grid before the save.
    ClickCell(*Form, ScheduleColumn::Type, 2);
    Button(*Form, "Сохранить день")->click();
    QVERIFY2(Dialogs->Errors.isEmpty(), qPrintable(Dialogs->Errors.join('\n')));
    QCOMPARE(Form->StatusText(), QStringLiteral("Сохранено: ") + DayPath(0));
    QVERIFY(!Page(*Form).IsGridDirty());
    QCOMPARE(Grid(*Form)->Cell(ScheduleColumn::Start, 1), QStringLiteral("10:00"));

    const TScheduleItems stored = ReadZone(DayPath(0), 0);
    QCOMPARE(stored.size(), std::size_t(3));
    QCOMPARE(Kv3Binary::TimeToText(stored[0].StartJob), QStringLiteral("07:30"));
    QCOMPARE(Kv3Binary::TimeToText(stored[1].StartJob), QStringLiteral("09:00"));
    QCOMPARE(stored[1].StartJob.Second, 0);  // 09:00:30 is stored back without seconds
    QCOMPARE(stored[1].StartJob.MediaType, 3);
    QCOMPARE(stored[2].StartJob.Music, QStringLiteral("звонок.mp3"));
    QCOMPARE(Kv3Binary::TimeToText(stored[2].EndJob), QStringLiteral("10:45"));
    QCOMPARE(stored[2].EndJob.MediaType, 2);  // Flash stays Flash
    QCOMPARE(stored[2].StartJob.Relays[0], (TRelaySetting{6, 15}));
    // Relays hidden without external relays are stored as the file held them.
    QCOMPARE(stored[2].StartJob.Relays[1], (TRelaySetting{2, 0}));
    // A new row without music is stored with media type 0.
    QCOMPARE(stored[0].StartJob.MediaType, 0);

    // A music name given to a new row means the SD card.
    Grid(*Form)->SetCell(ScheduleColumn::StartMusic, 3, QStringLiteral("new.mp3"));
    Button(*Form, "Сохранить день")->click();
    const TScheduleItems again = ReadZone(DayPath(0), 0);
    // The 07:30 row sorts first, so again[0] is the new row given music.
    QCOMPARE(again[0].StartJob.Music, QStringLiteral("new.mp3"));
    QCOMPARE(again[0].StartJob.MediaType, 1);
    QCOMPARE(again[2].EndJob.MediaType, 2);
}

// The early row stores SD card media (type 1) and has no end relays, while the lesson has Flash
// media (type 2) and end relay 3 at {3, 0}. A wrong pairing after deleting row 1 would show up as
// type 1 or a missing relay on the lesson.
void TestSchedulePage::deletedRowsKeepTheirHiddenValues()
{
    // A first row above the lesson; deleting it must not hand its hidden
    // values (SD card, no end relays) to the lesson below.
    TScheduleItem lesson = ShownLesson();
    lesson.EndJob.Relays[2] = {3, 0};
    TScheduleItem early = Event(Job(7, 0, 0, QStringLiteral("early.mp3"), 1));
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0, DayImage({early, lesson, ShownEvent()}));
    Button(*Form, "Загрузить")->click();
    QCOMPARE(Grid(*Form)->RowCount(), 4);

    ClickCell(*Form, ScheduleColumn::Type, 1);
    Button(*Form, "Удалить строку")->click();
    // The remaining first row keeps the number 2 it was loaded with; deletion does not renumber
    // the Number column.
    QCOMPARE(Grid(*Form)->Cell(ScheduleColumn::Number, 1), QStringLiteral("2"));
    Button(*Form, "Сохранить день")->click();
    QVERIFY2(Dialogs->Errors.isEmpty(), qPrintable(Dialogs->Errors.join('\n')));

    const TScheduleItems stored = ReadZone(DayPath(0), 0);
    QCOMPARE(stored.size(), std::size_t(2));
    QCOMPARE(stored[0].EndJob.MediaType, 2);
    QCOMPARE(stored[0].EndJob.Relays[2], (TRelaySetting{3, 0}));
    QCOMPARE(stored[1].StartJob.MediaType, 3);

    // After the commit the rows carry what was stored: a second deletion
    // still pairs every row with its own values.
    ClickCell(*Form, ScheduleColumn::Type, 1);
    Button(*Form, "Удалить строку")->click();
    Button(*Form, "Сохранить день")->click();
    const TScheduleItems last = ReadZone(DayPath(0), 0);
    QCOMPARE(last.size(), std::size_t(1));
    QCOMPARE(last[0].StartJob.MediaType, 3);
    QCOMPARE(last[0].StartJob.Relays[0], (TRelaySetting{4, 0}));
}

// Each case gives the cell, the text placed in it, whether external relays are on, and the single
// error the commit must report. Relay 3 has a column of its own only with external relays on, so
// that case turns them on.
void TestSchedulePage::commitRefusesBadCells_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("externalRelays");
    QTest::addColumn<QString>("message");
    QTest::newRow("lesson end")
        << int(ScheduleColumn::End) << 1 << "8:4" << false
        << "Неверное время в строке 1, столбец \"Конец\". Формат ЧЧ:ММ, от 00:00 до 23:59.";
    // A row with an end time is a lesson's, whose end is checked as typed.
    QTest::newRow("event given an end")
        << int(ScheduleColumn::End) << 2 << "9.30" << false
        << "Неверное время в строке 2, столбец \"Конец\". Формат ЧЧ:ММ, от 00:00 до 23:59.";
    QTest::newRow("relay 1") << int(ScheduleColumn::FirstRelay) << 2 << "вклю" << false
                             << "Неверное действие реле в строке 2, Реле 1";
    QTest::newRow("relay 3 with external relays")
        << int(ScheduleColumn::FirstRelay + 2) << 1 << "импульс:x" << true
        << "Неверное действие реле в строке 1, Реле 3";
}

// The file bytes and the card's in-memory image of day 0 are both taken before the bad cell is
// set. A refused commit must leave both untouched and the grid still dirty.
void TestSchedulePage::commitRefusesBadCells()
{
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, externalRelays);
    QFETCH(QString, message);
    // External relays are turned on before the snapshots, so the snapshots already include that
    // change and only the commit's effect is compared.
    if (externalRelays)
        SetExternalRelays(*Form, true);
    QFile day(DayPath(0));
    QVERIFY(day.open(QIODevice::ReadOnly));
    const QByteArray before = day.readAll();
    day.close();
    const TBytes imageBefore = Form->Card().Schedule(0);

    // SetCell places the text without going through the editor's checks, so only the commit can
    // catch it.
    Grid(*Form)->SetCell(col, row, text);
    Button(*Form, "Добавить событие")->click();  // uncommitted rows, as after typing
    Button(*Form, "Сохранить день")->click();
    QCOMPARE(Dialogs->Errors, QStringList{message});
    QVERIFY(Page(*Form).IsGridDirty());
    QVERIFY(Form->Card().Schedule(0) == imageBefore);
    QVERIFY(day.open(QIODevice::ReadOnly));
    QCOMPARE(day.readAll(), before);
}

void TestSchedulePage::tooManyRowsAreRefusedAtCommit()
{
    // 2 rows shown, 49 added: one more than a zone holds.
    for (int i = 0; i < 49; ++i)
        Button(*Form, "Добавить событие")->click();
    QCOMPARE(Grid(*Form)->RowCount(), 52);
    Button(*Form, "Сохранить день")->click();
    // The refusal names no row, and the file keeps its two rows.
    QCOMPARE(Dialogs->Errors, QStringList{"Too many schedule items"});
    QVERIFY(Page(*Form).IsGridDirty());
    QCOMPARE(ReadZone(DayPath(0), 0).size(), std::size_t(2));
}

void TestSchedulePage::loadDropsTheCellBeingTyped()
{
    // "Файл" > "Загрузить" leaves the focus in the cell being typed into; the
    // rows of the card loaded then must not receive that cell's text.
    TypeIntoCell(*Form, ScheduleColumn::Start, 2, QStringLiteral("1"));
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0, DayImage({Event(Job(10, 0)), Event(Job(11, 0))}));
    Dialogs->SaveAnswers = {TSaveChoice::DontSave};
    Form->LoadAll();
    // The dirty grid causes exactly one save question, which DontSave answers, so the typed text
    // is discarded.
    QCOMPARE(Dialogs->SaveQuestions.size(), 1);
    // Row 2 now holds the second loaded event, 11:00, not the "1:" from the editor.
    QCOMPARE(Grid(*Form)->Cell(ScheduleColumn::Start, 2), QStringLiteral("11:00"));
    QVERIFY(!Page(*Form).IsGridDirty());
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // No editor is open after the load, so Escape cannot bring back the text typed before it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(Grid(*Form)->Cell(ScheduleColumn::Start, 2), QStringLiteral("11:00"));
    QVERIFY(!Page(*Form).IsGridDirty());
}

// The tests use widgets, focus and key events, so a full application object is created.
QTEST_MAIN(TestSchedulePage)
#include "tst_schedule_page.moc"
