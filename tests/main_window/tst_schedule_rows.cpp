// The way between a zone's schedule rows and the rows the grid shows,
// without any window: what the grid cannot show stays with its row, the
// lesson-row rule, and the refusals that name the row.

#include "MainWindowTestSupport.h"

#include "main_window/ScheduleRows.h"
#include "platform/Exception.h"

#include <QTest>

using TestCard::Job;

namespace {

QString MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return QString();
}

} // namespace

class TestScheduleRows : public QObject
{
    Q_OBJECT

private slots:
    void rowsKeepWhatTheGridDoesNotShow();
    void lessonRow_data();
    void lessonRow();
    void refusalsNameTheRow_data();
    void refusalsNameTheRow();
};

void TestScheduleRows::rowsKeepWhatTheGridDoesNotShow()
{
    TScheduleItem lesson;
    lesson.IsLesson = true;
    lesson.StartJob = Job(8, 30, 15, QStringLiteral("bell.mp3"), 2);  // from Flash memory
    lesson.EndJob = Job(9, 15, 0, QStringLiteral("end.mp3"), 1);
    lesson.EndJob.Relays[3] = {2, 0};  // the end job's relays are not on screen
    TScheduleItem event;
    event.StartJob = Job(10, 0, 0);
    event.StartJob.Relays[0] = {6, 12};

    TGridRows rows = ScheduleRows::ItemRows({lesson, event});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].Cells.mid(0, 4), QStringList({"1", "урок", "08:30", "09:15"}));
    QCOMPARE(rows[1].Cells.mid(0, 4), QStringList({"2", "событие", "10:00", ""}));

    // A row deleted above: the rest keep their own hidden values.
    rows.removeFirst();
    rows.prepend(TGridRow{QStringList(11, QString()), QVariant()});
    std::vector<int> gridRows;
    const TScheduleItems items = ScheduleRows::RowItems(rows, gridRows);
    QCOMPARE(gridRows, std::vector<int>{2});
    QCOMPARE(items.size(), std::size_t(1));
    QCOMPARE(items[0], event);

    // Seconds are not kept: the controller's rows ring on the minute.
    gridRows.clear();
    TScheduleItem shown = ScheduleRows::RowItems(ScheduleRows::ItemRows({lesson}), gridRows).at(0);
    QCOMPARE(shown.StartJob.Second, 0);
    shown.StartJob.Second = lesson.StartJob.Second;
    QCOMPARE(shown, lesson);

    // An empty zone shows one empty row, which holds no schedule row.
    const TGridRows empty = ScheduleRows::ItemRows({});
    QCOMPARE(empty.size(), 1);
    QCOMPARE(empty[0].Cells, QStringList(11, QString()));
    gridRows.clear();
    QVERIFY(ScheduleRows::RowItems(empty, gridRows).empty());
}

void TestScheduleRows::lessonRow_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("lesson");
    QTest::newRow("урок") << "урок" << "" << true;
    QTest::newRow("lesson, any Latin case and blanks") << " LESSON " << "" << true;
    QTest::newRow("an event") << "событие" << "" << false;
    QTest::newRow("an event given an end time") << "событие" << "09:00" << true;
    QTest::newRow("an empty row") << "" << "" << false;
}

void TestScheduleRows::lessonRow()
{
    QFETCH(QString, type);
    QFETCH(QString, end);
    QFETCH(bool, lesson);
    QCOMPARE(ScheduleRows::IsLessonRow(type, end), lesson);
}

void TestScheduleRows::refusalsNameTheRow_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("start") << 2 << "8.30" << "Неверное время начала в строке 2";
    QTest::newRow("end") << 3 << "25:00" << "Неверное время окончания в строке 2";
    QTest::newRow("relay 4") << 9 << "вклю" << "Неверное действие реле в строке 2, Реле 4";
}

void TestScheduleRows::refusalsNameTheRow()
{
    QFETCH(int, col);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TScheduleItem lesson;
    lesson.IsLesson = true;
    lesson.StartJob = Job(8, 0, 0);
    lesson.EndJob = Job(8, 45, 0);
    TGridRows rows = ScheduleRows::ItemRows({lesson, lesson});
    rows[1].Cells[col] = text;
    std::vector<int> gridRows;
    QCOMPARE(MessageOf([&] { ScheduleRows::RowItems(rows, gridRows); }), message);
}

QTEST_GUILESS_MAIN(TestScheduleRows)
#include "tst_schedule_rows.moc"
