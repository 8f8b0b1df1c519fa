// The schedule toolbar's commands and the question before uncommitted rows
// are dropped.

#include "MainWindowTestSupport.h"
#include "main_window/RepeatDaysDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

using namespace TestCard;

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

private:
    std::unique_ptr<TMainForm> FormOn(const TScheduleItems& zone0, const TScheduleItems& zone1 = {});
    QString DayPath(int day) const { return Root->filePath(QStringLiteral("KV_SCHED/DAY%1.BIN").arg(day)); }
    std::unique_ptr<QTemporaryDir> Root;
    TScriptedDialogs Dialogs;
};

namespace {

const QString DiscardQuestion =
    QStringLiteral("В текущей таблице расписания есть несохранённые изменения. Отменить их?");

} // namespace

std::unique_ptr<TMainForm> TestScheduleCommands::FormOn(const TScheduleItems& zone0, const TScheduleItems& zone1)
{
    Root = std::make_unique<QTemporaryDir>();
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0, DayImage(zone0, zone1));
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

void TestScheduleCommands::addSuggestsTimes()
{
    QFETCH(TScheduleItems, rows);
    QFETCH(bool, lesson);
    QFETCH(int, expectedRow);
    QFETCH(QString, expectedStart);
    QFETCH(QString, expectedEnd);
    auto form = FormOn(rows);
    (lesson ? Button(*form, "Добавить урок") : Button(*form, "Добавить событие"))->click();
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
    ClickCell(*form, ScheduleColumn::Type, 2);
    Button(*form, "Удалить строку")->click();
    QCOMPARE(Grid(*form)->RowCount(), 3);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Number, 1), QStringLiteral("1"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Number, 2), QStringLiteral("3"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 2), QStringLiteral("10:00"));
    QVERIFY(Page(*form).IsGridDirty());

    Button(*form, "Удалить строку")->click();
    Button(*form, "Удалить строку")->click();
    QCOMPARE(Grid(*form)->RowCount(), 2);
    QCOMPARE(GridRow(*form, 1), QStringList(ScheduleColumn::Count, QString()));
    QVERIFY(Dialogs.Questions.isEmpty());
}

void TestScheduleCommands::clearZoneAsksFirst()
{
    auto form = FormOn({Event(Job(8, 0)), Event(Job(9, 0))});
    Dialogs.Answers = {false};
    Button(*form, "Очистить зону")->click();
    QCOMPARE(Dialogs.Questions, QStringList{"Очистить расписание выбранного дня и зоны?"});
    QCOMPARE(Grid(*form)->RowCount(), 3);
    QVERIFY(!Page(*form).IsGridDirty());

    Dialogs.Answers = {true};
    Button(*form, "Очистить зону")->click();
    QCOMPARE(Grid(*form)->RowCount(), 2);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 1), QString());
    QVERIFY(Page(*form).IsGridDirty());
    // The day file changes only when the grid is committed.
    QCOMPARE(ReadZone(DayPath(0), 0).size(), std::size_t(2));
    Button(*form, "Сохранить день")->click();
    QCOMPARE(ReadZone(DayPath(0), 0).size(), std::size_t(0));
}

void TestScheduleCommands::repeatToDaysThroughItsDialog()
{
    auto form = FormOn({});
    DayCombo(*form)->setCurrentIndex(2);
    Button(*form, "Добавить урок")->click();

    QStringList captions;
    Dialogs.OnModal = [&captions](QDialog& dialog) {
        auto& days = dynamic_cast<TRepeatDaysDialog&>(dialog);
        for (QCheckBox* box : days.DayBoxes)
            captions << box->text() + (box->isChecked() ? "+" : "-") + (box->isEnabled() ? "" : "!");
        QTest::mouseClick(days.OkButton, Qt::LeftButton);
        return dialog.result();
    };
    Dialogs.Answers = {true};
    Button(*form, "Повторить на остальные дни")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(captions, QStringList({"DAY0 Понедельник+", "DAY1 Вторник+", "DAY2 Среда (исходный)-!",
                                    "DAY3 Четверг+", "DAY4 Пятница+", "DAY5 Суббота+", "DAY6 Воскресенье+"}));
    QCOMPARE(Dialogs.Questions,
             QStringList{"Скопировать расписание выбранного дня в эти дни?\r\nDAY0 Понедельник\r\nDAY1 "
                         "Вторник\r\nDAY3 Четверг\r\nDAY4 Пятница\r\nDAY5 Суббота\r\nDAY6 Воскресенье\r\n"
                         "Расписания выбранных дней будут заменены."});
    QCOMPARE(form->StatusText(), QStringLiteral("Расписание скопировано на выбранные дни: 6"));
    QVERIFY(!Page(*form).IsGridDirty());
    for (int day = 0; day < 7; ++day) {
        const TScheduleItems stored = ReadZone(DayPath(day), 0);
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(Kv3Binary::TimeToText(stored[0].EndJob), QStringLiteral("08:45"));
        QVERIFY(form->Card().SchedulePresent(day));
    }
    QVERIFY(!QFile::exists(DayPath(7)));
}

void TestScheduleCommands::repeatToDaysRefusals()
{
    auto form = FormOn({Event(Job(8, 0))});
    DayCombo(*form)->setCurrentIndex(7);
    Button(*form, "Повторить на остальные дни")->click();
    QCOMPARE(Dialogs.Warnings,
             QStringList{"Выберите обычный день недели DAY0...DAY6. DAY7 предпраздничный не копируется."});

    DayCombo(*form)->setCurrentIndex(0);
    Dialogs.OnModal = [](QDialog& dialog) {
        auto& days = dynamic_cast<TRepeatDaysDialog&>(dialog);
        for (QCheckBox* box : days.DayBoxes)
            if (box->isEnabled())
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QTest::mouseClick(days.OkButton, Qt::LeftButton);
        return dialog.result();
    };
    Button(*form, "Повторить на остальные дни")->click();
    QCOMPARE(Dialogs.Warnings.last(), QStringLiteral("Выберите хотя бы один день недели для повторения расписания."));

    Dialogs.OnModal = [](QDialog& dialog) {
        QTest::mouseClick(dynamic_cast<TRepeatDaysDialog&>(dialog).CancelButton, Qt::LeftButton);
        return dialog.result();
    };
    Button(*form, "Повторить на остальные дни")->click();
    QVERIFY(Dialogs.Questions.isEmpty());
    QVERIFY(!QFile::exists(DayPath(1)));
}

void TestScheduleCommands::discardQuestionBothWays()
{
    auto form = FormOn({Event(Job(8, 0))}, {Event(Job(12, 0)), Event(Job(13, 0))});
    ZoneCombo(*form)->setCurrentIndex(1);
    QVERIFY(Dialogs.Questions.isEmpty());
    QCOMPARE(Grid(*form)->RowCount(), 3);
    ZoneCombo(*form)->setCurrentIndex(0);

    Button(*form, "Добавить событие")->click();
    Dialogs.Answers = {false};
    ZoneCombo(*form)->setCurrentIndex(1);
    QCOMPARE(Dialogs.Questions, QStringList{DiscardQuestion});
    QCOMPARE(ZoneCombo(*form)->currentIndex(), 0);
    QCOMPARE(Grid(*form)->RowCount(), 3);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 2), QStringLiteral("08:05"));
    QVERIFY(Page(*form).IsGridDirty());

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
    Dialogs.Answers = {false, false};
    DayCombo(*form)->setCurrentIndex(4);
    ZoneCombo(*form)->setCurrentIndex(1);
    QCOMPARE(DayCombo(*form)->currentIndex(), 0);
    QCOMPARE(ZoneCombo(*form)->currentIndex(), 0);

    Button(*form, "Сохранить день")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(ReadZone(DayPath(0), 0).size(), std::size_t(2));
    QCOMPARE(ReadZone(DayPath(0), 1).size(), std::size_t(1));
    QVERIFY(!QFile::exists(DayPath(4)));
}

void TestScheduleCommands::closingAsksAboutUncommittedRows()
{
    auto form = FormOn({Event(Job(8, 0))});
    Button(*form, "Добавить событие")->click();
    const QString question = UnsavedQuestion({QStringLiteral("расписание DAY0 Понедельник, зона 1")});
    Dialogs.SaveAnswers = {TSaveChoice::Cancel};
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QCOMPARE(Dialogs.SaveQuestions, QStringList{question});

    Dialogs.SaveAnswers = {TSaveChoice::DontSave};
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    QCOMPARE(Dialogs.SaveQuestions, QStringList({question, question}));
    QVERIFY(Dialogs.Questions.isEmpty());

    auto clean = FormOn({Event(Job(8, 0))});
    QVERIFY(clean->close());
    QVERIFY(Dialogs.SaveQuestions.isEmpty());
}

QTEST_MAIN(TestScheduleCommands)
#include "tst_schedule_commands.moc"
