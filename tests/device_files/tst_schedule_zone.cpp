/*
 * Checks how schedule items are packed into one zone of a day image and read back out. EncodeZone
 * sorts items by time, writes one event record per start or end job, and adds rows that point at
 * those events. Each event points back at its row. DecodeZone, DecodeNormalizedZone and DecodeJob
 * read the records back. The local helpers read the raw event and row tables so the tests can
 * check the layout directly, alongside relay word packing, time and media clamping, capacity
 * limits and the handling of broken rows.
 */
#include "TestSupport.h"

#include <QtTest>

using namespace Kv3Binary;

namespace {

// What the tests check of each event record: its time text and the row index stored back in the
// record.
struct TEventSummary
{
    QString Time;
    int BackReference;
    bool operator==(const TEventSummary&) const = default;
};

std::vector<TEventSummary> Events(const TBytes& image, int zone)
{
    std::vector<TEventSummary> events;
    const int count = GetU16(image, ZoneEventsOffset(zone));
    for (int k = 0; k < count; ++k) {
        const std::int32_t rec = EventRecordOffset(zone, k);
        // Hour and minute bytes are printed in hex, so a time stored as 0x08 and 0x45 reads as
        // "08:45". jobRoundTrip shows 13:05:59 stored as 13 05 59. The back reference is the
        // 16-bit word at offset 14, read as signed.
        events.push_back({QStringLiteral("%1:%2").arg(image[rec], 2, 16, QLatin1Char('0')).arg(image[rec + 1], 2, 16, QLatin1Char('0')),
                          std::int16_t(GetU16(image, rec + 14))});
    }
    return events;
}

// The row table starts with a 16-bit count. Byte pairs follow from offset 4: the start event
// index, then the end event index, where 255 means the row has no end event.
QList<QPair<int, int>> Rows(const TBytes& image, int zone)
{
    QList<QPair<int, int>> rows;
    const std::int32_t r = ZoneRowsOffset(zone);
    for (int j = 0; j < GetU16(image, r); ++j)
        rows.append({image[r + 4 + 2 * j], image[r + 5 + 2 * j]});
    return rows;
}

QStringList MusicOfRows(const TScheduleItems& items)
{
    QStringList names;
    for (const TScheduleItem& item : items)
        names << item.StartJob.Music;
    return names;
}

} // namespace

class TestScheduleZone : public QObject
{
    Q_OBJECT

private slots:
    // A lesson and an event given event first: rows and events are ordered
    // by time and point at each other.
    void encodeOrdersRowsAndEvents()
    {
        TBytes image = NewDayImage();
        EncodeZone(image, 0, {Event(9, 0), Lesson(8, 0, 8, 45)});
        // The lesson's start and end events come first as 08:00 and 08:45, both pointing back at
        // row 0. The lone event at 09:00 points at row 1.
        QCOMPARE(Events(image, 0), (std::vector<TEventSummary>{{"08:00", 0}, {"08:45", 0}, {"09:00", 1}}));
        // Row 0 is the lesson, events 0 to 1. Row 1 is the event, index 2 with no end.
        QCOMPARE(Rows(image, 0), (QList<QPair<int, int>>{{0, 1}, {2, 255}}));
        QVERIFY(CrcMatches(image, 110044));
        BuildDayFile(image);  // passes validation
    }

    // The exchange sort is not stable: A, B at 10:00 and C at 09:00 become
    // C, B, A, and the file keeps that order.
    void equalStartTimesFollowTheExchangeSort()
    {
        TBytes image = NewDayImage();
        EncodeZone(image, 2, {Event(10, 0, "A"), Event(10, 0, "B"), Event(9, 0, "C")});
        QCOMPARE(MusicOfRows(DecodeZone(image, 2)), (QStringList{"C", "B", "A"}));
        QCOMPARE(Rows(image, 2), (QList<QPair<int, int>>{{0, 255}, {1, 255}, {2, 255}}));
        // Event index 1 in the sorted zone is B, matching the file order C, B, A.
        QCOMPARE(DecodeJob(image, 2, 1).Music, QStringLiteral("B"));
    }

    void lessonEndingAtItsStartKeepsStartFirst()
    {
        TBytes image = NewDayImage();
        TScheduleItem lesson = Lesson(8, 0, 8, 0);
        lesson.EndJob.Music = QStringLiteral("end");
        EncodeZone(image, 0, {lesson});
        // The end event has the same time as the start, but it still comes second, as index 1.
        QCOMPARE(Rows(image, 0), (QList<QPair<int, int>>{{0, 1}}));
        QCOMPARE(DecodeJob(image, 0, 1).Music, QStringLiteral("end"));
    }

    // From these rows, the action sits in the top three bits of the word and the seconds in the
    // low twelve. Seconds are kept only for action 6, the impulse. Action 2 with 30 seconds and
    // action 5 with 100 seconds store 0.
    void relayWords_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("decodedAction");
        QTest::addColumn<int>("decodedSeconds");
        QTest::newRow("on keeps no seconds") << 2 << 30 << 0x4000 << 2 << 0;
        QTest::newRow("impulse clamps to 4095") << 6 << 5000 << 0xCFFF << 6 << 4095;
        QTest::newRow("impulse of -5 s") << 6 << -5 << 0xC000 << 6 << 0;
        QTest::newRow("action 9 clamps to 7") << 9 << 0 << 0xE000 << 7 << 0;
        QTest::newRow("action -1 clamps to 0") << -1 << 10 << 0x0000 << 0 << 0;
        QTest::newRow("action 5 without function") << 5 << 100 << 0xA000 << 5 << 0;
    }

    void relayWords()
    {
        QFETCH(int, action);
        QFETCH(int, seconds);
        QFETCH(int, word);
        QFETCH(int, decodedAction);
        QFETCH(int, decodedSeconds);
        TBytes image = NewDayImage();
        TScheduleJob job = Job(7, 30);
        job.Relays[3] = {action, seconds};
        EncodeJob(image, 1, 4, job);
        const std::int32_t rec = EventRecordOffset(1, 4);
        QCOMPARE(int(GetU16(image, rec + 4 + 2 * 3)), word);
        // Encoding only relay 3 leaves relay 0's word at zero.
        QCOMPARE(GetU16(image, rec + 4), std::uint16_t(0));
        const TRelaySetting decoded = DecodeJob(image, 1, 4).Relays[3];
        QCOMPARE(decoded.Action, decodedAction);
        QCOMPARE(decoded.Seconds, decodedSeconds);
    }

    // Seconds are decoded for every action; bit 12 is ignored.
    void decodeTakesSecondsOfEveryAction()
    {
        TBytes image = NewDayImage();
        PutU16(image, EventRecordOffset(0, 0) + 4, 0x5123);
        const TRelaySetting relay = DecodeJob(image, 0, 0).Relays[0];
        QCOMPARE(relay.Action, 2);
        QCOMPARE(relay.Seconds, 0x123);
    }

    void jobRoundTrip()
    {
        TBytes image = NewDayImage();
        TScheduleJob job;
        job.Hour = 13;
        job.Minute = 5;
        job.Second = 59;
        job.Music = QStringLiteral("Звонок на урок.mp3");
        job.MediaType = 2;
        job.Relays = {{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 4095}}};
        EncodeJob(image, 3, 98, job);
        QCOMPARE(DecodeJob(image, 3, 98), job);
        const std::int32_t rec = EventRecordOffset(3, 98);
        QCOMPARE(ToHex(image, rec, 4), QByteArray("13 05 59 00"));
        // Media type is the byte at record offset 272, and the music name starts at offset 16.
        QCOMPARE(int(image[rec + 272]), 2);
        QCOMPARE(int(image[rec + 16]), 0x87);  // З in code page 866
    }

    void longMusicNameIsCut()
    {
        TBytes image = NewDayImage();
        EncodeZone(image, 0, {Event(8, 0, QString(300, QLatin1Char('m')))});
        QCOMPARE(DecodeZone(image, 0).front().StartJob.Music, QString(255, QLatin1Char('m')));
        // A 300-character name keeps its first 255 characters, and the byte after them is a zero
        // terminator.
        QCOMPARE(int(image[EventRecordOffset(0, 0) + 16 + 255]), 0);
    }

    void rowsRoundTripWithClampedTimes()
    {
        // Hour 25 and minute -3 clamp to 23:00, which sorts the lesson after the 07:15 event, so
        // the decoded order is event first.
        TScheduleItems items{Lesson(25, -3, 8, 45, QStringLiteral("урок.mp3")), Event(7, 15, QStringLiteral("bell.wav"))};
        items[0].StartJob.Relays[0] = {6, 12};
        items[1].StartJob.MediaType = 3;
        TBytes image = NewDayImage();
        EncodeZone(image, 1, items);

        TScheduleItems expected{items[1], items[0]};
        expected[1].StartJob.Hour = 23;
        expected[1].StartJob.Minute = 0;
        QCOMPARE(DecodeZone(image, 1), expected);
        QCOMPARE(DecodeZone(BuildDayFile(image), 1), expected);  // also from the plain form
        // A normalised image decodes alike without its checksum worked out again.
        QCOMPARE(DecodeNormalizedZone(NormalizeDayImage(BuildDayFile(image)), 1), expected);
    }

    void emptyListEncodesEmptyZone()
    {
        TBytes image = NewDayImage();
        EncodeZone(image, 0, {Lesson(8, 0, 8, 45)});
        EncodeZone(image, 0, {});
        const std::int32_t e = ZoneEventsOffset(0);
        const std::int32_t r = ZoneRowsOffset(0);
        // An emptied zone holds a zero event count followed by ff ff, and a zero row count.
        QCOMPARE(ToHex(image, e, 4), QByteArray("00 00 ff ff"));
        QCOMPARE(ToHex(image, r, 4), QByteArray("00 00 00 00"));
        // The lesson's old records are wiped: the 27404 bytes after the event header are all zero.
        QVERIFY(std::all_of(image.begin() + e + 4, image.begin() + e + 27404, [](std::uint8_t b) { return b == 0; }));
        QVERIFY(DecodeZone(image, 0).empty());
    }

    void encodeLeavesOtherZonesAndStamp()
    {
        TBytes image = NewDayImage();
        StampSaveTimeAt(image, 0, QDateTime(QDate(2026, 9, 1), QTime(8, 0)));
        EncodeZone(image, 1, {Event(8, 0, "first")});
        const TBytes before = image;
        EncodeZone(image, 2, {Lesson(9, 0, 9, 45)});
        // Everything before zone 2's event block is unchanged, including the earlier save stamp
        // and zone 1.
        QVERIFY(std::equal(before.begin(), before.begin() + ZoneEventsOffset(2), image.begin()));
        // The bytes from zone 3's event block up to zone 2's row table are unchanged as well.
        QVERIFY(std::equal(before.begin() + ZoneEventsOffset(3), before.begin() + ZoneRowsOffset(2), image.begin() + ZoneEventsOffset(3)));
        QVERIFY(CrcMatches(image, 110044));
    }

    void encodeOnPlainFileMakesWorkingImage()
    {
        TBytes bytes = BuildDayFile(NewDayImage());
        EncodeZone(bytes, 7, {Event(8, 0)});  // zone clamps to 3
        // Encoding into the plain file gives a 110048-byte result that decodes with its one event
        // in zone 3.
        QCOMPARE(bytes.size(), std::size_t(110048));
        QCOMPARE(DecodeZone(bytes, 3).size(), std::size_t(1));
    }

    void encodeLimits_data()
    {
        QTest::addColumn<int>("lessons");
        QTest::addColumn<int>("events");
        QTest::addColumn<QString>("message");
        // 49 lessons take 98 events and the extra event makes 99, which still encodes. 50 lessons
        // would need 100 events.
        QTest::newRow("49 lessons and 1 event") << 49 << 1 << QStringLiteral("<no exception>");
        QTest::newRow("50 lessons") << 50 << 0 << QStringLiteral("Too many jobs in schedule zone");
        // Each single event takes one row, so 99 events break the row limit before the event
        // limit. 51 rows are also too many.
        QTest::newRow("99 single events") << 0 << 99 << QStringLiteral("Too many schedule items");
        QTest::newRow("51 rows") << 0 << 51 << QStringLiteral("Too many schedule items");
    }

    // A refused encode leaves the image as it was.
    void encodeLimits()
    {
        QFETCH(int, lessons);
        QFETCH(int, events);
        QFETCH(QString, message);
        TBytes image = NewDayImage();
        EncodeZone(image, 0, {Event(6, 0, "kept")});
        const TBytes before = image;
        TScheduleItems items(std::size_t(lessons), Lesson(8, 0, 8, 45));
        items.insert(items.end(), std::size_t(events), Event(9, 0));
        // The refused encode reports the same text that ZoneCapacityFault gives before anything is
        // built.
        QCOMPARE(FormatErrorOf([&] { EncodeZone(image, 0, items); }), message);
        // The rule the schedule tools ask before they build rows.
        QCOMPARE(ZoneCapacityFault(items), message.startsWith(QLatin1Char('<')) ? QString() : message);
        if (message.startsWith(QLatin1Char('<')))
            QCOMPARE(GetU16(image, ZoneEventsOffset(0)), std::uint16_t(99));
        else
            QCOMPARE(image, before);
    }

    void decodeLimits_data()
    {
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        // Decoding accepts 100 events, one more than encoding allows, but refuses 101 events or 51
        // rows.
        QTest::newRow("100 events") << 100 << 1 << QStringLiteral("<no exception>");
        QTest::newRow("101 events") << 101 << 1 << QStringLiteral("Schedule zone has too many jobs");
        QTest::newRow("51 rows") << 1 << 51 << QStringLiteral("Schedule zone has too many items");
    }

    void decodeLimits()
    {
        QFETCH(int, events);
        QFETCH(int, rows);
        QFETCH(QString, message);
        TBytes image = NewDayImage();
        PutZoneCounts(image, 0, events, rows);
        RestampDayImage(image);
        QCOMPARE(FormatErrorOf([&] { DecodeZone(image, 0); }), message);
        // The normalised decoder enforces the same limits with the same messages.
        QCOMPARE(FormatErrorOf([&] { DecodeNormalizedZone(image, 0); }), message);
    }

    // Rows pointing outside the events are dropped; the others stay.
    void decodeDropsBrokenRows()
    {
        TBytes image = NewDayImage();
        EncodeZone(image, 0, {Event(8, 0, "a"), Lesson(9, 0, 9, 45, "b"), Event(10, 0, "c")});
        PutRow(image, 0, 0, 4, 255);   // start = event count
        PutRow(image, 0, 1, 1, 200);   // end beyond the events
        RestampDayImage(image);
        // After sorting there are four events: a, b's start, b's end and c. Row 0 now starts at
        // index 4 and row 1 ends at 200, so only c's row survives.
        QCOMPARE(MusicOfRows(DecodeZone(image, 0)), QStringList{"c"});
        // A 10-byte buffer is refused for its size before any zone is read.
        QCOMPARE(FormatErrorOf([&] { DecodeZone(TBytes(10), 0); }), QStringLiteral("DAYx.BIN has unsupported size 10"));
    }

    void jobSecondsOfDayClamps()
    {
        TScheduleJob job = Job(24, 61);
        job.Second = -4;
        // Hour 24 clamps to 23, minute 61 to 59 and second -4 to 0, giving 86340 seconds.
        QCOMPARE(JobSecondsOfDay(job), 23 * 3600 + 59 * 60);
        TScheduleJob cleared = Job(5, 5, "x", 1);
        cleared.Relays[2] = {6, 9};
        // ClearJob resets time, music, media type and relays, leaving a job equal to a
        // default-constructed one.
        ClearJob(cleared);
        QCOMPARE(cleared, TScheduleJob{});
    }
};

QTEST_GUILESS_MAIN(TestScheduleZone)
#include "tst_schedule_zone.moc"
