// The schedule toolbar's commands, their undo and redo, and the question
// before uncommitted rows are dropped.

#include "MainWindowTestSupport.h"
#include "main_window/TargetChoiceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace TestCard;

// Qt Test case for the schedule page. Each private slot runs as one test, and each `_data` slot
// fills the table that its twin fetches from. FormOn gives every test a fresh day folder and fresh
// scripted dialogs, so what a test reads back from Root or Dialogs comes only from its own form.
class TestScheduleCommands : public QObject
{
    Q_OBJECT

private slots:
    void addSuggestsTimes_data();
    void addSuggestsTimes();
    void deleteRowMovesRowsUp();
    void clearZoneAsksFirst();
    void repeatToDaysThroughItsDialog();
    void repeatToDaysRefusals();
    void discardQuestionBothWays();
    void declinedDiscardKeepsRowsWithTheirZone();
    void closingAsksAboutUncommittedRows();
    void undoAndRedoEachEdit_data();
    void undoAndRedoEachEdit();
    void undoShowsTheDayAndZoneOfTheEdit();
    void undoWhileTypingEndsTheTypingFirst();
    void undoSelectsTheCellOfItsEditAlone();
    void ctrlZWhileTypingUndoesTheTyping();
    void typingThatChangesNothingLeavesNoMark_data();
    void typingThatChangesNothingLeavesNoMark();

private:
    // Builds a form on a new temporary folder whose day 0 holds zone0 and zone1, with no other day
    // files. It replaces Root and Dialogs on every call, so DayPath and Dialogs always refer to
    // the latest form. In closingAsksAboutUncommittedRows, the second form's SaveQuestions
    // therefore starts empty.
    std::unique_ptr<TMainForm> FormOn(const TScheduleItems& zone0, const TScheduleItems& zone1 = {});
    // Path of one day's file inside the current Root, e.g. day 4 gives "<root>/KV_SCHED/DAY4.BIN".
    // Tests use it both to read zones back and to check that a day file was never created.
    QString DayPath(int day) const { return Root->filePath(QStringLiteral("KV_SCHED/DAY%1.BIN").arg(day)); }
    std::unique_ptr<QTemporaryDir> Root;
    TScriptedDialogs Dialogs;
};

namespace {

// Exact text expected when a day or zone change would drop an unsaved grid; tests compare it
// literally.
const QString DiscardQuestion =
    QStringLiteral("В текущей таблице расписания есть несохранённые изменения. Отменить их?");

// Every data row of the grid, as texts.
QStringList GridRows(const TMainForm& form)
{
    // Grid row 0 is not a data row: an empty grid with one added row has RowCount 2, and the row
    // is at 1. The loop therefore starts at 1. Each row's cells are joined with '|', so a whole
    // grid compares as one list of strings.
    QStringList rows;
    for (int row = 1; row < Grid(form)->RowCount(); ++row)
        rows << GridRow(form, row).join(QLatin1Char('|'));
    return rows;
}

} // namespace

std::unique_ptr<TMainForm> TestScheduleCommands::FormOn(const TScheduleItems& zone0, const TScheduleItems& zone1)
{
    Root = std::make_unique<QTemporaryDir>();
    // Only day 0 is written, so a file for any other day exists only if the form writes it.
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0, DayImage(zone0, zone1));
    // Reset so questions and answers left over from an earlier form in the same test do not carry
    // over.
    Dialogs = TScriptedDialogs();
    return ShownForm(Dialogs, Root->path());
}

void TestScheduleCommands::addSuggestsTimes_data()
{
    QTest::addColumn<TScheduleItems>("rows");
    QTest::addColumn<bool>("lesson");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<QString>("expectedEnd");
    // Worked suggestions: an empty grid starts at 08:00, and a lesson lasts 45 minutes
    // (08:00–08:45, 09:15–10:00). The start is five minutes after the row it follows (09:10 →
    // 09:15). After 23:57 it would pass midnight, so start and lesson end are clamped to 23:59. An
    // event at 06:00 is treated as 07:55 and gives 08:00.
    QTest::newRow("event into an empty grid") << TScheduleItems{} << false << 1 << "08:00" << "";
    QTest::newRow("lesson into an empty grid") << TScheduleItems{} << true << 1 << "08:00" << "08:45";
    QTest::newRow("lesson after an event at 09:10")
        << TScheduleItems{Event(Job(9, 10))} << true << 2 << "09:15" << "10:00";
    QTest::newRow("event after 23:57 is clamped")
        << TScheduleItems{Lesson(Job(23, 0), Job(23, 57))} << false << 2 << "23:59" << "";
    QTest::newRow("lesson after 23:57 is clamped")
        << TScheduleItems{Lesson(Job(23, 0), Job(23, 57))} << true << 2 << "23:59" << "23:59";
    QTest::newRow("earlier than 07:55 counts as 07:55")
        << TScheduleItems{Event(Job(6, 0))} << false << 2 << "08:00" << "";
}

// Adds one row to the loaded grid and checks its row number, type word, suggested times, blank
// columns and "нет" flags. It also checks that the cursor moved to the new row and that the grid
// counts as unsaved.
void TestScheduleCommands::addSuggestsTimes()
{
    QFETCH(TScheduleItems, rows);
    QFETCH(bool, lesson);
    QFETCH(int, expectedRow);
    QFETCH(QString, expectedStart);
    QFETCH(QString, expectedEnd);
    auto form = FormOn(rows);
    (lesson ? Button(*form, "Добавить урок") : Button(*form, "Добавить событие"))->click();
    // RowCount includes row 0, so one data row past expectedRow is expectedRow + 1.
    QCOMPARE(Grid(*form)->RowCount(), expectedRow + 1);
    QCOMPARE(Grid(*form)->CurrentRow(), expectedRow);
    QCOMPARE(GridRow(*form, expectedRow),
             QStringList({QString::number(expectedRow), lesson ? "урок" : "событие", expectedStart, expectedEnd, "",
                          "", "нет", "нет", "нет", "нет", "нет"}));
    QVERIFY(Page(*form).IsGridDirty());
}

void TestScheduleCommands::deleteRowMovesRowsUp()
{
    auto form = FormOn({Event(Job(8, 0)), Event(Job(9, 0)), Event(Job(10, 0))});
    // Selects the 09:00 row so that the delete removes the middle row.
    ClickCell(*form, ScheduleColumn::Type, 2);
    Button(*form, "Удалить строку")->click();
    QCOMPARE(Grid(*form)->RowCount(), 3);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Number, 1), QStringLiteral("1"));
    // The row left at position 2 keeps the number cell it had ("3") and its 10:00 start; only its
    // position moves up.
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Number, 2), QStringLiteral("3"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 2), QStringLiteral("10:00"));
    QVERIFY(Page(*form).IsGridDirty());

    // Two more deletes empty the zone, yet the grid keeps one blank data row (RowCount 2). No
    // delete ever asks a question.
    Button(*form, "Удалить строку")->click();
    Button(*form, "Удалить строку")->click();
    QCOMPARE(Grid(*form)->RowCount(), 2);
    QCOMPARE(GridRow(*form, 1), QStringList(ScheduleColumn::Count, QString()));
    QVERIFY(Dialogs.Questions.isEmpty());
}

void TestScheduleCommands::clearZoneAsksFirst()
{
    auto form = FormOn({Event(Job(8, 0)), Event(Job(9, 0))});
    // Declining the question must leave the rows and the clean state untouched.
    Dialogs.Answers = {false};
    Button(*form, "Очистить зону")->click();
    QCOMPARE(Dialogs.Questions, QStringList{"Очистить расписание выбранного дня и зоны?"});
    QCOMPARE(Grid(*form)->RowCount(), 3);
    QVERIFY(!Page(*form).IsGridDirty());

    Dialogs.Answers = {true};
    Button(*form, "Очистить зону")->click();
    // Accepting leaves only the single blank row that an empty grid always shows.
    QCOMPARE(Grid(*form)->RowCount(), 2);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 1), QString());
    QVERIFY(Page(*form).IsGridDirty());
    // The day file changes only when the grid is committed.
    QCOMPARE(ReadZone(DayPath(0), 0).size(), std::size_t(2));
    Button(*form, "Сохранить день")->click();
    // Saving writes the cleared zone as zero items.
    QCOMPARE(ReadZone(DayPath(0), 0).size(), std::size_t(0));
}

void TestScheduleCommands::repeatToDaysThroughItsDialog()
{
    auto form = FormOn({});
    // Day index 2 is the source day. Its lesson gets the default 08:00–08:45 times checked below.
    DayCombo(*form)->setCurrentIndex(2);
    Button(*form, "Добавить урок")->click();

    QStringList captions;
    // Records each day box as caption plus "+"/"-" for checked and "!" for disabled, then presses
    // OK. Returning dialog.result() passes acceptance back to the scripted dialogs. The source day
    // comes back unchecked and disabled, and every other day checked.
    Dialogs.OnModal = [&captions](QDialog& dialog) {
        auto& days = dynamic_cast<TTargetChoiceDialog&>(dialog);
        for (QCheckBox* box : days.Boxes)
            captions << box->text() + (box->isChecked() ? "+" : "-") + (box->isEnabled() ? "" : "!");
        QTest::mouseClick(days.OkButton, Qt::LeftButton);
        return dialog.result();
    };
    // Answers the confirmation that lists the chosen days.
    Dialogs.Answers = {true};
    Button(*form, "Повторить на остальные дни")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(captions, QStringList({"DAY0 Понедельник+", "DAY1 Вторник+", "DAY2 Среда (исходный)-!",
                                    "DAY3 Четверг+", "DAY4 Пятница+", "DAY5 Суббота+", "DAY6 Воскресенье+"}));
    QCOMPARE(Dialogs.Questions,
             QStringList{"Скопировать расписание выбранного дня в эти дни?\r\nDAY0 Понедельник\r\nDAY1 "
                         "Вторник\r\nDAY3 Четверг\r\nDAY4 Пятница\r\nDAY5 Суббота\r\nDAY6 Воскресенье\r\n"
                         "Расписания выбранных дней будут заменены."});
    // The count 6 is the number of target days, without the source day.
    QCOMPARE(form->StatusText(), QStringLiteral("Расписание скопировано на выбранные дни: 6"));
    // Copying also commits the source day, so the grid is clean afterwards.
    QVERIFY(!Page(*form).IsGridDirty());
    // Checks all seven days, including source day 2, for the one lesson.
    for (int day = 0; day < 7; ++day) {
        const TScheduleItems stored = ReadZone(DayPath(day), 0);
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(Kv3Binary::TimeToText(stored[0].EndJob), QStringLiteral("08:45"));
        QVERIFY(form->Card().SchedulePresent(day));
    }
    // The day at combo index 7 is never a target, so its file stays absent.
    QVERIFY(!QFile::exists(DayPath(7)));
}

void TestScheduleCommands::repeatToDaysRefusals()
{
    auto form = FormOn({Event(Job(8, 0))});
    // Combo index 7 is refused with a warning before any dialog opens.
    DayCombo(*form)->setCurrentIndex(7);
    Button(*form, "Повторить на остальные дни")->click();
    QCOMPARE(Dialogs.Warnings,
             QStringList{"Выберите обычный день недели DAY0...DAY6. DAY7 предпраздничный не копируется."});

    DayCombo(*form)->setCurrentIndex(0);
    // Unchecks every enabled box by clicking near its left edge at mid height, then presses OK. An
    // empty choice is refused with the warning checked below.
    Dialogs.OnModal = [](QDialog& dialog) {
        auto& days = dynamic_cast<TTargetChoiceDialog&>(dialog);
        for (QCheckBox* box : days.Boxes)
            if (box->isEnabled())
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QTest::mouseClick(days.OkButton, Qt::LeftButton);
        return dialog.result();
    };
    Button(*form, "Повторить на остальные дни")->click();
    QCOMPARE(Dialogs.Warnings.last(), QStringLiteral("Выберите хотя бы один день недели для повторения расписания."));

    // Cancel ends the command quietly.
    Dialogs.OnModal = [](QDialog& dialog) {
        QTest::mouseClick(dynamic_cast<TTargetChoiceDialog&>(dialog).CancelButton, Qt::LeftButton);
        return dialog.result();
    };
    Button(*form, "Повторить на остальные дни")->click();
    // None of the three refusals reached the confirmation question, and no target day was written.
    QVERIFY(Dialogs.Questions.isEmpty());
    QVERIFY(!QFile::exists(DayPath(1)));
}

void TestScheduleCommands::discardQuestionBothWays()
{
    auto form = FormOn({Event(Job(8, 0))}, {Event(Job(12, 0)), Event(Job(13, 0))});
    // With nothing unsaved, switching zones asks nothing and shows zone 1's two rows.
    ZoneCombo(*form)->setCurrentIndex(1);
    QVERIFY(Dialogs.Questions.isEmpty());
    QCOMPARE(Grid(*form)->RowCount(), 3);
    ZoneCombo(*form)->setCurrentIndex(0);

    Button(*form, "Добавить событие")->click();
    // The added row makes the grid unsaved, so the zone switch asks the discard question.
    // Declining puts the combo back on zone 0.
    Dialogs.Answers = {false};
    ZoneCombo(*form)->setCurrentIndex(1);
    QCOMPARE(Dialogs.Questions, QStringList{DiscardQuestion});
    QCOMPARE(ZoneCombo(*form)->currentIndex(), 0);
    QCOMPARE(Grid(*form)->RowCount(), 3);
    // The kept row is the suggestion after 08:00, which is 08:05.
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 2), QStringLiteral("08:05"));
    QVERIFY(Page(*form).IsGridDirty());

    // Accepting drops the added row, switches to zone 1 and leaves the grid clean.
    Dialogs.Answers = {true};
    ZoneCombo(*form)->setCurrentIndex(1);
    QCOMPARE(Dialogs.Questions.size(), 2);
    QCOMPARE(ZoneCombo(*form)->currentIndex(), 1);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 1), QStringLiteral("12:00"));
    QVERIFY(!Page(*form).IsGridDirty());
}

void TestScheduleCommands::declinedDiscardKeepsRowsWithTheirZone()
{
    auto form = FormOn({Event(Job(8, 0))}, {Event(Job(12, 0))});
    Button(*form, "Добавить событие")->click();
    // One refusal for the day change and one for the zone change. Both combos revert to day 0 and
    // zone 0, and the added row stays in zone 0.
    Dialogs.Answers = {false, false};
    DayCombo(*form)->setCurrentIndex(4);
    ZoneCombo(*form)->setCurrentIndex(1);
    QCOMPARE(DayCombo(*form)->currentIndex(), 0);
    QCOMPARE(ZoneCombo(*form)->currentIndex(), 0);

    Button(*form, "Сохранить день")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    // The added row lands in zone 0 only. Zone 1 keeps its single row, and day 4 is never written.
    QCOMPARE(ReadZone(DayPath(0), 0).size(), std::size_t(2));
    QCOMPARE(ReadZone(DayPath(0), 1).size(), std::size_t(1));
    QVERIFY(!QFile::exists(DayPath(4)));
}

void TestScheduleCommands::closingAsksAboutUncommittedRows()
{
    auto form = FormOn({Event(Job(8, 0))});
    Button(*form, "Добавить событие")->click();
    // Zone index 0 is labelled "зона 1" in the unsaved list.
    const QString question = UnsavedQuestion({QStringLiteral("расписание DAY0 Понедельник, зона 1")});
    // Cancel keeps the window open, and close() returns false.
    Dialogs.SaveAnswers = {TSaveChoice::Cancel};
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QCOMPARE(Dialogs.SaveQuestions, QStringList{question});

    // Don't Save closes the window without asking the separate discard question as well.
    Dialogs.SaveAnswers = {TSaveChoice::DontSave};
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    QCOMPARE(Dialogs.SaveQuestions, QStringList({question, question}));
    QVERIFY(Dialogs.Questions.isEmpty());

    // A form with no edits closes without any save question.
    auto clean = FormOn({Event(Job(8, 0))});
    QVERIFY(clean->close());
    QVERIFY(Dialogs.SaveQuestions.isEmpty());
}

void TestScheduleCommands::undoAndRedoEachEdit_data()
{
    QTest::addColumn<QString>("edit");
    // The edit as "Отменить" and "Повторить" name it.
    QTest::addColumn<QString>("name");
    // The row selected once it is undone.
    QTest::addColumn<int>("row");
    // The name column is the phrase the captions append after "Отменить " or "Повторить ".
    QTest::newRow("event added") << "event added" << "добавление события" << 2;
    QTest::newRow("lesson added") << "lesson added" << "добавление урока" << 2;
    QTest::newRow("row deleted") << "row deleted" << "удаление строки" << 1;
    QTest::newRow("zone cleared") << "zone cleared" << "очистку зоны" << 1;
    QTest::newRow("time typed") << "time typed" << "ввод времени" << 1;
    QTest::newRow("relays applied") << "relays applied" << "применение реле" << 1;
    QTest::newRow("relays cleared") << "relays cleared" << "очистку реле" << 1;
    QTest::newRow("music cleared") << "music cleared" << "очистку музыки" << 1;
    QTest::newRow("music set to stop") << "music set to stop" << "остановку музыки" << 1;
}

void TestScheduleCommands::undoAndRedoEachEdit()
{
    QFETCH(QString, edit);
    QFETCH(QString, name);
    QFETCH(int, row);
    // The start job carries a music file and relay 0 carries a setting. This way clearing music or
    // relays, or stopping music, changes the row.
    TScheduleItem lesson = Lesson(Job(8, 0, 0, QStringLiteral("звонок.mp3"), 1), Job(8, 45));
    lesson.StartJob.Relays[0] = TRelaySetting{2, 0};
    const TScheduleItems rows{lesson, Event(Job(9, 0))};
    auto form = FormOn(rows);
    // Items 0 and 1 of the edit menu are undo and redo.
    QAction* undo = EditItem(*form, 0);
    QAction* redo = EditItem(*form, 1);
    QCOMPARE(Caption(undo), QStringLiteral("Отменить"));
    // A freshly loaded form has nothing to undo or redo.
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    const QStringList before = GridRows(*form);
    // Saving first gives the reference bytes, and it makes the pre-edit rows equal to the card so
    // that undoing back to them is clean.
    Button(*form, "Сохранить день")->click();
    const TBytes savedBefore = Kv3Binary::ReadFileBytes(DayPath(0));

    // Every row command below acts on row 1, the lesson.
    ClickCell(*form, ScheduleColumn::Type, 1);
    if (edit == QStringLiteral("event added")) {
        Button(*form, "Добавить событие")->click();
    } else if (edit == QStringLiteral("lesson added")) {
        Button(*form, "Добавить урок")->click();
    } else if (edit == QStringLiteral("row deleted")) {
        Button(*form, "Удалить строку")->click();
    } else if (edit == QStringLiteral("zone cleared")) {
        Dialogs.Answers = {true};
        Button(*form, "Очистить зону")->click();
    } else if (edit == QStringLiteral("time typed")) {
        TypeIntoCell(*form, ScheduleColumn::Start, 1, QStringLiteral("0930"));
        // The editor closes once the event loop has taken the key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), Grid(*form));
    } else if (edit == QStringLiteral("relays applied")) {
        // Picks the second entry of the first relay combo before applying, so the apply changes
        // the row.
        RelayActions(*form)[0]->setCurrentIndex(1);
        Button(*form, "Применить все реле")->click();
    } else if (edit == QStringLiteral("relays cleared")) {
        Button(*form, "Очистить реле")->click();
    } else if (edit == QStringLiteral("music set to stop")) {
        Child<QPushButton>(*form, QStringLiteral("StopStartMusicButton"))->click();
    } else {
        ClickCell(*form, ScheduleColumn::StartMusic, 1);
        QTest::keyClick(Grid(*form), Qt::Key_Delete);
    }
    const QStringList after = GridRows(*form);
    // Guards against an edit that silently changed nothing, which would make the undo checks pass
    // trivially.
    QVERIFY(after != before);
    QCOMPARE(Caption(undo), QStringLiteral("Отменить ") + name);
    QVERIFY(undo->isEnabled() && !redo->isEnabled());

    // An undoable edit marks the window modified.
    QVERIFY(form->isWindowModified());
    undo->trigger();
    QCOMPARE(GridRows(*form), before);
    QCOMPARE(Grid(*form)->CurrentRow(), row);
    // Back at the rows of the card, nothing is unsaved.
    QVERIFY(!Page(*form).IsGridDirty());
    QVERIFY(!form->isWindowModified());
    QCOMPARE(Caption(redo), QStringLiteral("Повторить ") + name);
    // After undo the edit moves to redo, and the same name appears in its caption.
    QVERIFY(!undo->isEnabled() && redo->isEnabled());
    redo->trigger();
    QCOMPARE(GridRows(*form), after);
    QVERIFY(form->isWindowModified());

    // Undone, the day saves byte for byte as it was saved before the edit.
    undo->trigger();
    Button(*form, "Сохранить день")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(ReadZone(DayPath(0), 0), rows);
    // The saved zone matches the original items, and the whole file matches the pre-edit save byte
    // for byte.
    QVERIFY(Kv3Binary::ReadFileBytes(DayPath(0)) == savedBefore);
    QVERIFY(!form->isWindowModified());
}

void TestScheduleCommands::undoShowsTheDayAndZoneOfTheEdit()
{
    auto form = FormOn({Event(Job(8, 0))}, {Event(Job(12, 0))});
    QAction* undo = EditItem(*form, 0);
    QAction* redo = EditItem(*form, 1);
    Button(*form, "Добавить событие")->click();
    // Saving commits zone 0's added row, so the later zone switch asks nothing.
    Button(*form, "Сохранить день")->click();
    ZoneCombo(*form)->setCurrentIndex(1);
    Button(*form, "Добавить событие")->click();
    const QStringList secondZone = GridRows(*form);

    // The second zone's edit is undone where it is; the first zone's brings
    // its day and zone back into the grid, from another page too, while the
    // second zone's rows go into the card.
    undo->trigger();
    // Undoing zone 1's add leaves its one 12:00 row, which equals the card, so the window is no
    // longer modified.
    QCOMPARE(Grid(*form)->RowCount(), 2);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 1), QStringLiteral("12:00"));
    QVERIFY(!form->isWindowModified());
    // Moves to another tab so that the next undo has to bring the schedule page back.
    Child<QTabWidget>(*form, QStringLiteral("Pages"))->setCurrentIndex(1);
    undo->trigger();
    QCOMPARE(Child<QTabWidget>(*form, QStringLiteral("Pages"))->currentWidget(), &Page(*form));
    QCOMPARE(DayCombo(*form)->currentIndex(), 0);
    QCOMPARE(ZoneCombo(*form)->currentIndex(), 0);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 1), QStringLiteral("08:00"));
    QCOMPARE(Grid(*form)->RowCount(), 2);
    QCOMPARE(Grid(*form)->CurrentRow(), 1);
    // Zone 0 now differs from its saved file, which holds the added row, so the grid is dirty
    // again and no question was asked.
    QVERIFY(Page(*form).IsGridDirty());
    QVERIFY(form->isWindowModified());
    QVERIFY(Dialogs.Questions.isEmpty());

    // The first redo re-adds zone 0's row; the second switches to zone 1 and re-adds its row,
    // leaving nothing to redo.
    redo->trigger();
    redo->trigger();
    QCOMPARE(ZoneCombo(*form)->currentIndex(), 1);
    QCOMPARE(GridRows(*form), secondZone);
    QVERIFY(!redo->isEnabled());
    Button(*form, "Сохранить день")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    // Each zone ends with its original row plus one added at hour:05 (08:05 and 12:05).
    for (const auto& [zone, hour] : {std::pair{0, 8}, std::pair{1, 12}}) {
        const TScheduleItems saved = ReadZone(DayPath(0), zone);
        QCOMPARE(saved.size(), std::size_t(2));
        QCOMPARE(saved[1].StartJob.Hour, hour);
        QCOMPARE(saved[1].StartJob.Minute, 5);
    }
}

void TestScheduleCommands::undoWhileTypingEndsTheTypingFirst()
{
    auto form = FormOn({Event(Job(8, 0))});
    Button(*form, "Добавить событие")->click();
    const QStringList added = GridRows(*form);
    // The editor stays open, yet the cell already shows the typed time formatted as 09:30.
    TypeIntoCell(*form, ScheduleColumn::Start, 1, QStringLiteral("0930"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 1), QStringLiteral("09:30"));

    // As in a spreadsheet: the time being typed is the edit undone.
    EditItem(*form, 0)->trigger();
    QCOMPARE(GridRows(*form), added);
    // The typed time was committed as its own edit and then undone, so undo now names the add
    // before it.
    QCOMPARE(Caption(EditItem(*form, 1)), QStringLiteral("Повторить ввод времени"));
    QCOMPARE(Caption(EditItem(*form, 0)), QStringLiteral("Отменить добавление события"));
}

// Delete row 6, click row 1, Ctrl+Z: row 6 is back and the one cell
// selected, whatever was selected before and although Ctrl is held; a time
// typed in another zone is undone on its own cell, even after the cursor
// moved on.
void TestScheduleCommands::undoSelectsTheCellOfItsEditAlone()
{
    // Seven events from 08:00 to 14:00, so that row 6 exists.
    TScheduleItems rows;
    for (int hour = 8; hour < 15; ++hour)
        rows.push_back(Event(Job(hour, 0)));
    auto form = FormOn(rows, {Event(Job(12, 0)), Event(Job(12, 30))});
    const QStringList before = GridRows(*form);
    ClickCell(*form, ScheduleColumn::Type, 6);
    Button(*form, "Удалить строку")->click();
    ClickCell(*form, ScheduleColumn::Type, 1);
    // Ctrl+Z is pressed on the grid with Ctrl held, which must not extend the selection.
    QTest::keyClick(Grid(*form), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(GridRows(*form), before);
    QCOMPARE(Grid(*form)->CurrentRow(), 6);
    QCOMPARE(Grid(*form)->CurrentCol(), int(ScheduleColumn::Type));
    // Grid rows count from 1 and QTableWidget items from 0, so grid row 6 is item row 5.
    QCOMPARE(Grid(*form)->selectedItems(), QList<QTableWidgetItem*>{Grid(*form)->item(5, ScheduleColumn::Type)});
    QCOMPARE(form->StatusText(),
             QStringLiteral("Отменено: удаление строки — ") + DayCombo(*form)->itemText(0) + QStringLiteral(", зона 1, строка 6"));

    ZoneCombo(*form)->setCurrentIndex(1);
    TypeIntoCell(*form, ScheduleColumn::Start, 2, QStringLiteral("1245"));
    // The typing ends as the cursor moves on to another cell.
    ClickCell(*form, ScheduleColumn::Type, 1);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 2), QStringLiteral("12:45"));
    // Saving commits the typed time, so returning to zone 0 asks nothing.
    Button(*form, "Сохранить день")->click();
    ZoneCombo(*form)->setCurrentIndex(0);
    // The cursor is put on an unrelated cell in zone 0. The undo must switch to zone 2 and select
    // the typed cell alone.
    ClickCell(*form, ScheduleColumn::EndMusic, 3);
    QTest::keyClick(Grid(*form), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ZoneCombo(*form)->currentIndex(), 1);
    // 12:30 is the original start of zone 2's second row.
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 2), QStringLiteral("12:30"));
    QCOMPARE(Grid(*form)->CurrentRow(), 2);
    QCOMPARE(Grid(*form)->CurrentCol(), int(ScheduleColumn::Start));
    QCOMPARE(Grid(*form)->selectedItems(), QList<QTableWidgetItem*>{Grid(*form)->item(1, ScheduleColumn::Start)});
    QCOMPARE(form->StatusText(),
             QStringLiteral("Отменено: ввод времени — ") + DayCombo(*form)->itemText(0) + QStringLiteral(", зона 2, строка 2"));
    QVERIFY(Dialogs.Questions.isEmpty());
}

// Ctrl+Z pressed in the open editor of a time is the window's undo: the
// typing ends and is the edit undone; the next Ctrl+Z undoes the edit
// before it.
void TestScheduleCommands::ctrlZWhileTypingUndoesTheTyping()
{
    auto form = FormOn({Event(Job(8, 0))});
    const QStringList loaded = GridRows(*form);
    Button(*form, "Добавить событие")->click();
    const QStringList added = GridRows(*form);
    TypeIntoCell(*form, ScheduleColumn::Start, 2, QStringLiteral("0930"));
    QVERIFY(Grid(*form)->IsTyping());
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 2), QStringLiteral("09:30"));

    // The key goes to the open editor, not to the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!Grid(*form)->IsTyping());
    QCOMPARE(GridRows(*form), added);
    QCOMPARE(Caption(EditItem(*form, 1)), QStringLiteral("Повторить ввод времени"));
    // The second Ctrl+Z undoes the add, which returns to the loaded rows with nothing unsaved.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(GridRows(*form), loaded);
    QVERIFY(!form->isWindowModified());
}

void TestScheduleCommands::typingThatChangesNothingLeavesNoMark_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    // Three ways to leave 08:00 as it was: Escape drops the typing, "0800" retypes the same time,
    // and "8:00" is read as the same 08:00.
    QTest::newRow("Escape") << "0930" << int(Qt::Key_Escape);
    QTest::newRow("the same time and Enter") << "0800" << int(Qt::Key_Return);
    QTest::newRow("a one-digit hour and Enter") << "8:00" << int(Qt::Key_Return);
}

// Typing that leaves the time as it was is no edit: no unsaved mark, no
// item to undo, and neither another zone nor a load asks anything.
void TestScheduleCommands::typingThatChangesNothingLeavesNoMark()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    auto form = FormOn({Event(Job(8, 0)), Event(Job(9, 0))}, {Event(Job(12, 0))});
    const QStringList loaded = GridRows(*form);
    TypeIntoCell(*form, ScheduleColumn::Start, 1, typed);
    // The key column is stored as int and is cast back to a Qt key here.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // Waits for the editor to close, since it may do so only once the event loop runs.
    QTRY_VERIFY(!Grid(*form)->IsTyping());
    QCOMPARE(GridRows(*form), loaded);
    QVERIFY(!Page(*form).IsGridDirty());
    QVERIFY(!form->isWindowModified());
    QVERIFY(!EditItem(*form, 0)->isEnabled());

    ZoneCombo(*form)->setCurrentIndex(1);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 1), QStringLiteral("12:00"));
    // With nothing unsaved, loading asks neither the discard nor the save question.
    Button(*form, "Загрузить")->click();
    QVERIFY(Dialogs.Questions.isEmpty());
    QVERIFY(Dialogs.SaveQuestions.isEmpty());
}

QTEST_MAIN(TestScheduleCommands)
#include "tst_schedule_commands.moc"
