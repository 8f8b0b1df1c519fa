// The schedule tools' rules without any window: shifting rows in time with
// the refusal at the day's ends, lessons built from a template, and a zone
// copied to other zones of its day.

#include "CardFolder.h"

#include "card/Kv3Card.h"
#include "card/ScheduleTools.h"
#include "device_files/ValueText.h"

#include <QTest>
#include <QTime>

using namespace ScheduleTools;

namespace {

// Times in "HH:MM" form are parsed into hour, minute and second, but every job is set with second
// 0, so rows compare equal whatever seconds the text held; h and m are reused for the end time
// after the start job has taken them.
TScheduleItem Lesson(const QString& start, const QString& end)
{
    TScheduleItem item;
    item.IsLesson = true;
    std::int32_t h = 0, m = 0, s = 0;
    Kv3Binary::TryParseTime(start, h, m, s);
    Kv3Binary::SetJobTime(item.StartJob, h, m, 0);
    Kv3Binary::TryParseTime(end, h, m, s);
    Kv3Binary::SetJobTime(item.EndJob, h, m, 0);
    return item;
}

// An event is made as a lesson at one time, then turned into a non-lesson with a default end job,
// so only StartJob carries a time; whole-item comparisons rely on that empty end job.
TScheduleItem Event(const QString& at)
{
    TScheduleItem item = Lesson(at, at);
    item.IsLesson = false;
    item.EndJob = TScheduleJob{};
    return item;
}

// "08:00-08:45" per lesson, "12:00" per event.
QStringList Times(const TScheduleItems& items)
{
    QStringList times;
    // A lesson shows as start-end and an event as its start alone, the same form the expected
    // lists in shift_data and templateRows_data use.
    for (const TScheduleItem& item : items)
        times << (item.IsLesson ? Kv3Binary::TimeToText(item.StartJob) + '-' + Kv3Binary::TimeToText(item.EndJob)
                                : Kv3Binary::TimeToText(item.StartJob));
    return times;
}

} // namespace

class TestScheduleTools : public QObject
{
    Q_OBJECT

private slots:
    void shift_data();
    void shift();
    void shiftKeepsMusicRelaysAndSeconds();
    void templateRows_data();
    void templateRows();
    void templateCopiesJobs();
    void copyZone();
};

void TestScheduleTools::shift_data()
{
    QTest::addColumn<std::vector<int>>("rows");
    QTest::addColumn<int>("minutes");
    // Zone 1 after the shift, zone 2 after it; empty when refused.
    QTest::addColumn<QStringList>("zone1");
    QTest::addColumn<QStringList>("zone2");
    QTest::addColumn<QString>("refusal");

    // These are the unshifted times; refused rows expect them unchanged in both zones, so a
    // refusal must leave every target as it was, not only the row that went out of range.
    const QStringList before1{"08:00-08:45", "12:00", "23:10-23:50"};
    const QStringList before2{"00:20-01:05"};
    QTest::newRow("later, every row") << std::vector<int>{0, 1, 2} << 5
                                      << QStringList{"08:05-08:50", "12:05", "23:15-23:55"}
                                      << QStringList{"00:25-01:10"} << QString();
    QTest::newRow("earlier, every row") << std::vector<int>{0, 1, 2} << -20
                                        << QStringList{"07:40-08:25", "11:40", "22:50-23:30"}
                                        << QStringList{"00:00-00:45"} << QString();
    // +9 moves the last end, 23:50, to 23:59 exactly; +10 in the next row would make it 24:00,
    // refused as zone 1, row 3 (rows are counted from 1).
    QTest::newRow("to 23:59 exactly") << std::vector<int>{0, 1, 2} << 9
                                      << QStringList{"08:09-08:54", "12:09", "23:19-23:59"}
                                      << QStringList{"00:29-01:14"} << QString();
    QTest::newRow("past 23:59") << std::vector<int>{0, 1, 2} << 10 << before1 << before2
                                << QStringLiteral("зона 1, строка 3");
    // -21 takes 08:00 to 07:39, which fits, but zone 2's 00:20 to 23:59 of the day before, so only
    // zone 2 is named.
    QTest::newRow("before 00:00") << std::vector<int>{0, 1, 2} << -21 << before1 << before2
                                  << QStringLiteral("зона 2, строка 1");
    // -1000 minutes is -16:40: 08:00 and 12:00 fall before midnight, 23:10 becomes 06:30 and fits,
    // and 00:20 fails, giving rows 1 and 2 of zone 1 plus row 1 of zone 2 on separate lines.
    QTest::newRow("rows of both zones refused") << std::vector<int>{0, 1, 2} << -1000 << before1 << before2
                                                << QStringLiteral("зона 1, строки 1, 2\r\nзона 2, строка 1");
    // Only zone 1's second row moves (12:00 to 13:00), while zone 2's row is chosen in every case,
    // so 00:20-01:05 becomes 01:20-02:05.
    QTest::newRow("chosen rows only") << std::vector<int>{1} << 60
                                      << QStringList{"08:00-08:45", "13:00", "23:10-23:50"}
                                      << QStringList{"01:20-02:05"} << QString();
}

void TestScheduleTools::shift()
{
    QFETCH(std::vector<int>, rows);
    QFETCH(int, minutes);
    QFETCH(QStringList, zone1);
    QFETCH(QStringList, zone2);
    QFETCH(QString, refusal);

    // Zone 2's only row moves whatever rows of zone 1 are chosen.
    std::vector<TShiftTarget> targets{
        {0, {Lesson("08:00", "08:45"), Event("12:00"), Lesson("23:10", "23:50")}, rows},
        {1, {Lesson("00:20", "01:05")}, {0}},
    };
    // Stays empty when ShiftTimes throws nothing, which the no-refusal rows check.
    QString message;
    try {
        ShiftTimes(targets, minutes);
    } catch (const Exception& e) {
        message = e.Message();
    }
    QCOMPARE(Times(targets[0].Items), zone1);
    QCOMPARE(Times(targets[1].Items), zone2);
    if (refusal.isEmpty()) {
        QCOMPARE(message, QString());
    } else {
        // The message is a fixed header, then ":\r\n", then the refused rows zone by zone.
        QVERIFY2(message.startsWith(QStringLiteral("Время выйдет за пределы 00:00–23:59")), qPrintable(message));
        QVERIFY2(message.endsWith(":\r\n" + refusal), qPrintable(message));
    }
}

// -65 minutes takes 09:00 to 07:55 and 09:45 to 08:40; the whole-item comparison shows only hours
// and minutes change, while the 30 seconds, music, media type and relays stay.
void TestScheduleTools::shiftKeepsMusicRelaysAndSeconds()
{
    TScheduleItem item = Lesson("09:00", "09:45");
    item.StartJob.Second = 30;
    item.StartJob.Music = QStringLiteral("звонок.mp3");
    item.StartJob.MediaType = 2;
    item.EndJob.Relays[3] = {ImpulseAction, 7};
    std::vector<TShiftTarget> targets{{0, {item}, {0}}};
    ShiftTimes(targets, -65);
    TScheduleItem expected = item;
    expected.StartJob.Hour = 7;
    expected.StartJob.Minute = 55;
    expected.EndJob.Hour = 8;
    expected.EndJob.Minute = 40;
    QCOMPARE(targets[0].Items[0], expected);
}

void TestScheduleTools::templateRows_data()
{
    QTest::addColumn<int>("firstStart");
    QTest::addColumn<int>("length");
    QTest::addColumn<std::vector<int>>("breaks");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("refusal");

    // 08:00 plus 45 ends at 08:45, plus a 10-minute break starts the next at 08:55; after the
    // third lesson, 10:35, the 20-minute break gives 10:55.
    QTest::newRow("long break after the 3rd")
        << 8 * 60 << 45 << std::vector<int>{10, 10, 20, 10}
        << QStringList{"08:00-08:45", "08:55-09:40", "09:50-10:35", "10:55-11:40", "11:50-12:35"} << QString();
    QTest::newRow("no breaks") << 13 * 60 + 30 << 40 << std::vector<int>{0, 0}
                               << QStringList{"13:30-14:10", "14:10-14:50", "14:50-15:30"} << QString();
    QTest::newRow("one lesson") << 0 << 45 << std::vector<int>{} << QStringList{"00:00-00:45"} << QString();
    // 22:19 plus 45 is 23:04, plus 10 is 23:14, plus 45 ends at 23:59; starting one minute later
    // the second lesson would end at 24:00 and is refused by its number.
    QTest::newRow("ends at 23:59") << 22 * 60 + 19 << 45 << std::vector<int>{10}
                                   << QStringList{"22:19-23:04", "23:14-23:59"} << QString();
    QTest::newRow("would pass 23:59") << 22 * 60 + 20 << 45 << std::vector<int>{10} << QStringList{}
                                      << QStringLiteral("Урок 2 закончится после 23:59");
    // Five-minute lessons and breaks fit into the day long before they
    // fill the zone: 49 lessons are 98 events, 50 are more than it holds.
    QStringList fortyNine;
    // Each step is 600 seconds, a five-minute lesson plus a five-minute break, so the 49th lesson
    // starts at 08:00 plus 48 × 10 minutes, 16:00, and ends at 16:05.
    for (int k = 0; k < 49; ++k)
        fortyNine << QTime(8, 0).addSecs(k * 600).toString("HH:mm") + '-' + QTime(8, 5).addSecs(k * 600).toString("HH:mm");
    QTest::newRow("49 lessons fill the zone") << 8 * 60 << 5 << std::vector<int>(48, 5) << fortyNine << QString();
    QTest::newRow("50 lessons do not fit into the zone")
        << 8 * 60 << 5 << std::vector<int>(49, 5) << QStringList{}
        << QStringLiteral("Уроков больше, чем вмещает зона: не больше 49 (в зоне до 99 событий, "
                          "а у урока их два, начало и конец)");
    // Two breaks against the four lessons set below, one break short, so the count check refuses
    // before any row is built.
    QTest::newRow("break list of another length") << 8 * 60 << 45 << std::vector<int>{10, 10} << QStringList{}
                                                  << QStringLiteral("Перемен должно быть на одну меньше");
}

void TestScheduleTools::templateRows()
{
    QFETCH(int, firstStart);
    QFETCH(int, length);
    QFETCH(std::vector<int>, breaks);
    QFETCH(QStringList, expected);
    QFETCH(QString, refusal);

    TLessonTemplate lessons;
    lessons.FirstStart = firstStart;
    lessons.LessonMinutes = length;
    // The count normally follows from the breaks, one more lesson than breaks; only the
    // break-count refusal asks for 4 lessons so that the two lengths disagree.
    lessons.LessonCount = refusal.startsWith(QStringLiteral("Перемен")) ? 4 : int(breaks.size()) + 1;
    lessons.Breaks = breaks;
    QString message;
    TScheduleItems items;
    try {
        items = BuildLessons(lessons);
    } catch (const Exception& e) {
        message = e.Message();
    }
    QCOMPARE(Times(items), expected);
    // A refusal is matched by its start only, since the message may go on after it.
    QVERIFY2(refusal.isEmpty() ? message.isEmpty() : message.startsWith(refusal), qPrintable(message));
}

void TestScheduleTools::templateCopiesJobs()
{
    // FirstStart and LessonMinutes stay at the template's defaults; only the jobs each lesson
    // copies are checked here.
    TLessonTemplate lessons;
    lessons.LessonCount = 2;
    lessons.Breaks = {15};
    lessons.StartJob.Music = QStringLiteral("звонок.mp3");
    lessons.StartJob.MediaType = 1;
    lessons.StartJob.Relays[0] = {ImpulseAction, 5};
    lessons.EndJob.Music = QStringLiteral("перемена.wav");
    lessons.EndJob.MediaType = 2;
    lessons.EndJob.Relays[0] = {4, 0};
    const TScheduleItems items = BuildLessons(lessons);
    QCOMPARE(items.size(), std::size_t(2));
    for (const TScheduleItem& item : items) {
        QVERIFY(item.IsLesson);
        QCOMPARE(item.StartJob.Music, QStringLiteral("звонок.mp3"));
        QCOMPARE(item.StartJob.MediaType, 1);
        QCOMPARE(item.StartJob.Relays[0], (TRelaySetting{ImpulseAction, 5}));
        QCOMPARE(item.EndJob.Music, QStringLiteral("перемена.wav"));
        QCOMPARE(item.EndJob.MediaType, 2);
        QCOMPARE(item.EndJob.Relays[0], (TRelaySetting{4, 0}));
    }
    // The rows store and decode as any rows do.
    TBytes image = Kv3Binary::NewDayImage();
    // Zone 2 of a fresh day image is written and read back, so built rows must survive the binary
    // encoding unchanged.
    Kv3Binary::EncodeZone(image, 2, items);
    QCOMPARE(Kv3Binary::DecodeZone(image, 2), items);
}

void TestScheduleTools::copyZone()
{
    QTemporaryDir root;
    CardFolder::TCardFiles().WriteTo(root.path());
    CardFolder::TScriptedQuestions questions;
    TKv3Card card(questions);
    card.Load(root.path());
    // The source is zone 0 of day 3 from the card files the test writes; it must not be empty, or
    // a copy over other zones could not be told from a clear.
    const TScheduleItems source = Kv3Binary::DecodeZone(card.Schedule(3), 0);
    QVERIFY(!source.empty());
    // Zones 2 and 3 get different one-event rows, so the copy's overwrite of zone 2 and its
    // leaving zone 3 alone can both be seen.
    card.StoreZone(3, 2, {Event("06:00")});
    const TScheduleItems zone4 = {Event("07:00")};
    card.StoreZone(3, 3, zone4);

    // Copies zone 0 of day 3 into zones 1 and 2; zone 0 itself and zone 3, outside the list, must
    // keep their rows.
    card.CopyZone(3, 0, {1, 2});
    QCOMPARE(Kv3Binary::DecodeZone(card.Schedule(3), 1), source);
    QCOMPARE(Kv3Binary::DecodeZone(card.Schedule(3), 2), source);
    QCOMPARE(Kv3Binary::DecodeZone(card.Schedule(3), 0), source);
    QCOMPARE(Kv3Binary::DecodeZone(card.Schedule(3), 3), zone4);
    // Other days are not touched, and the day waits for a save.
    QCOMPARE(Kv3Binary::DecodeZone(card.Schedule(2), 1), TScheduleItems{});
    QVERIFY(card.Unsaved(3));
    QVERIFY(!card.Unsaved(2));
}

QTEST_GUILESS_MAIN(TestScheduleTools)
#include "tst_schedule_tools.moc"
