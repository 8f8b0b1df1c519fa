/*
 * Tests the day file, in its two forms, through the Kv3Binary functions. The working image of
 * 110048 bytes is made by NewDayImage and filled zone by zone with EncodeZone. BuildDayFile turns
 * it into the plain file of 110044 bytes after validating a copy. NormalizeDayImage takes either
 * form back to an image, and RestampDayImage rewrites the image's version and CRC after raw edits.
 * ValidateDayImage checks zone counts, row indices, event times and back references, and
 * normalises the zones in place. Fault cases are std::function patches applied to a fresh
 * ValidDay, each checked by its exact message.
 */
#include "TestSupport.h"

#include <QtTest>

#include <functional>

using namespace Kv3Binary;

namespace {

// Each listed position must hold its value and is then zeroed in the copy, so the final scan
// demands zero everywhere else. A position listed twice must hold 0 the second time.
bool AllZeroExcept(const TBytes& bytes, const std::vector<std::pair<std::size_t, std::uint8_t>>& expected)
{
    TBytes copy = bytes;
    for (const auto& [pos, value] : expected) {
        if (copy[pos] != value)
            return false;
        copy[pos] = 0;
    }
    return std::all_of(copy.begin(), copy.end(), [](std::uint8_t b) { return b == 0; });
}

// Zone 2 (index 1) holds: row 0 lesson 08:00-08:45 (events 0, 1), row 1
// single event 09:00 (event 2), row 2 lesson 10:00-10:45 (events 3, 4).
TBytes ValidDay()
{
    TBytes image = NewDayImage();
    EncodeZone(image, 1, {Lesson(8, 0, 8, 45), Event(9, 0), Lesson(10, 0, 10, 45)});
    return image;
}

using TPatch = std::function<void(TBytes&)>;

} // namespace

// Registering the std::function type with the meta-type system lets it be a QTest column, so each
// row carries its own patch.
Q_DECLARE_METATYPE(TPatch)

class TestDayFile : public QObject
{
    Q_OBJECT

private slots:
    void newDayImage()
    {
        const TBytes image = NewDayImage();
        // The image is 110040 bytes of schedule followed by version word 1 at 110040, two zero
        // bytes, and the CRC at 110044 over everything before it.
        QCOMPARE(image.size(), std::size_t(110048));
        QVERIFY(AllZeroExcept(image, {{110040, 0x01}, {110044, 0x56}, {110045, 0x33}, {110046, 0xB3}, {110047, 0xC8}}));
    }

    void buildNewDay()
    {
        const TBytes file = BuildDayFile(NewDayImage());
        QCOMPARE(file.size(), std::size_t(110044));
        // The plain file drops the version and puts the CRC at 110040, over the first 110040
        // bytes. It also carries a 0xFFFF word in four places that are 27404 bytes apart.
        QVERIFY(AllZeroExcept(file, {{10, 0xFF}, {11, 0xFF}, {27414, 0xFF}, {27415, 0xFF}, {54818, 0xFF}, {54819, 0xFF},
                                     {82222, 0xFF}, {82223, 0xFF},
                                     {110040, 0x01}, {110041, 0x33}, {110042, 0x24}, {110043, 0xD8}}));
    }

    // A 110048-byte input is judged as a working image by its version and CRC, and a 110044-byte
    // one as a plain file by its CRC. Any other size is refused. A plain file whose CRC fails
    // reports its size, not a CRC error. Version 2 is refused even though the patch restamps a
    // correct CRC.
    void refusedContainers_data()
    {
        QTest::addColumn<TPatch>("patch");
        QTest::addColumn<QString>("message");
        QTest::newRow("image with version 2") << TPatch([](TBytes& b) { PutU16(b, 110040, 2); StampCrc(b, 110044); })
                                              << QStringLiteral("DAYx.BIN has invalid version or CRC");
        QTest::newRow("image with a bad CRC") << TPatch([](TBytes& b) { b[500] ^= 1; })
                                              << QStringLiteral("DAYx.BIN has invalid version or CRC");
        QTest::newRow("plain with a changed payload byte") << TPatch([](TBytes& b) { b = BuildDayFile(b); b[9] ^= 1; })
                                                           << QStringLiteral("DAYx.BIN has unsupported size 110044");
        QTest::newRow("110045 bytes") << TPatch([](TBytes& b) { b.resize(110045); })
                                      << QStringLiteral("DAYx.BIN has unsupported size 110045");
        QTest::newRow("empty") << TPatch([](TBytes& b) { b.clear(); }) << QStringLiteral("DAYx.BIN has unsupported size 0");
    }

    void refusedContainers()
    {
        QFETCH(TPatch, patch);
        QFETCH(QString, message);
        TBytes bytes = ValidDay();
        patch(bytes);
        // Both entry points must refuse each input with the same message.
        QCOMPARE(FormatErrorOf([&] { NormalizeDayImage(bytes); }), message);
        QCOMPARE(FormatErrorOf([&] { BuildDayFile(bytes); }), message);
    }

    // Plain file -> working image -> plain file gives the same bytes, and the
    // image form carries version 1 and its own CRC.
    void plainRoundTrip()
    {
        const TBytes plain = BuildDayFile(ValidDay());
        QVERIFY(CrcMatches(plain, 110040));
        const TBytes image = NormalizeDayImage(plain);
        QCOMPARE(image.size(), std::size_t(110048));
        QCOMPARE(ToHex(image, 110040, 4), QByteArray("01 00 00 00"));
        QVERIFY(CrcMatches(image, 110044));
        // The first 110040 bytes are identical in both forms; only the trailer differs.
        QVERIFY(std::equal(plain.begin(), plain.begin() + 110040, image.begin()));
        QCOMPARE(BuildDayFile(image), plain);
        // Normalising an image that is already valid returns it unchanged.
        QCOMPARE(NormalizeDayImage(image), image);
    }

    // Validation normalises a copy: the file has the header words fixed and
    // the unused row entries cleared, the working image is left alone.
    void buildNormalisesCopyOnly()
    {
        TBytes image = ValidDay();
        const std::int32_t e = ZoneEventsOffset(1);
        const std::int32_t r = ZoneRowsOffset(1);
        // The edits put junk into the event header word, the row header word and the unused row
        // entries from r + 10. With three 2-byte rows starting at r + 4, the used entries end at r
        // + 9. 94 more bytes reach r + 104, which is room for 50 rows in all.
        PutU16(image, e + 2, 0x1234);
        PutU16(image, r + 2, 7);
        FillBytes(image, r + 10, 94, 0x5A);
        // Restamping gives the image a valid CRC, so only zone contents differ from ValidDay and
        // the container checks pass.
        RestampDayImage(image);
        const TBytes before = image;

        const TBytes file = BuildDayFile(image);
        QCOMPARE(image, before);
        QCOMPARE(GetU16(file, e + 2), std::uint16_t(0xFFFF));
        QCOMPARE(GetU16(file, r + 2), std::uint16_t(0));
        QVERIFY(std::all_of(file.begin() + r + 10, file.begin() + r + 104, [](std::uint8_t b) { return b == 0; }));
        // Once normalised, the junk leaves no trace, and the file equals one built from a clean
        // ValidDay.
        QCOMPARE(file, BuildDayFile(ValidDay()));
    }

    void restampRepairsVersionAndCrc()
    {
        // RestampDayImage rewrites version 1 and recomputes the CRC over the first 110044 bytes,
        // so the stray version 9 and the edit at byte 100 are absorbed. Given a 110044-byte plain
        // file, it produces the same image that NormalizeDayImage does.
        TBytes image = NewDayImage();
        PutU16(image, 110040, 9);
        image[100] = 0x42;
        RestampDayImage(image);
        QCOMPARE(GetU16(image, 110040), std::uint16_t(1));
        QVERIFY(CrcMatches(image, 110044));

        TBytes plain = BuildDayFile(ValidDay());
        RestampDayImage(plain);  // a plain file becomes a working image
        QCOMPARE(plain, NormalizeDayImage(BuildDayFile(ValidDay())));
    }

    // Messages count zones and rows from 1, so zone index 3 is reported as зона 4. Event and row
    // counts must be both zero or both nonzero, with at most 50 rows and fewer than 100 events. 49
    // lessons and one event make 98 + 1 = 99 events in 50 rows, which passes. Row start and end
    // indices must be below the zone's event count.
    void validation_data()
    {
        QTest::addColumn<TPatch>("patch");
        QTest::addColumn<QString>("message");
        const QString ok = QStringLiteral("<no exception>");
        QTest::newRow("valid") << TPatch([](TBytes&) {}) << ok;
        QTest::newRow("0 events, 1 row") << TPatch([](TBytes& b) { PutZoneCounts(b, 3, 0, 1); })
                                         << QStringLiteral("Неверное количество уроков или событий в зоне 4");
        QTest::newRow("1 event, 0 rows") << TPatch([](TBytes& b) { PutZoneCounts(b, 0, 1, 0); })
                                         << QStringLiteral("Неверное количество уроков или событий в зоне 1");
        QTest::newRow("51 rows") << TPatch([](TBytes& b) { PutZoneCounts(b, 1, 5, 51); })
                                 << QStringLiteral("Неверное количество уроков или событий в зоне 2");
        QTest::newRow("99 events pass") << TPatch([](TBytes& b) {
            TScheduleItems items(49, Lesson(8, 0, 8, 45));
            items.push_back(Event(9, 0));
            EncodeZone(b, 2, items);
        }) << ok;
        QTest::newRow("100 events fail") << TPatch([](TBytes& b) {
            TScheduleItems items(49, Lesson(8, 0, 8, 45));
            items.push_back(Event(9, 0));
            EncodeZone(b, 2, items);
            PutZoneCounts(b, 2, 100, 50);
        }) << QStringLiteral("Неверное количество уроков или событий в зоне 3");
        QTest::newRow("end index 254 of 5 events") << TPatch([](TBytes& b) { PutRow(b, 1, 1, 2, 254); })
                                                   << QStringLiteral("Неверная ссылка на событие: зона 2, строка 2");
        QTest::newRow("start index = event count") << TPatch([](TBytes& b) { PutRow(b, 1, 2, 5, 4); })
                                                   << QStringLiteral("Неверная ссылка на событие: зона 2, строка 3");
        // Each event's back reference, a 16-bit word at offset 14 of its record, must name the row
        // whose start or end lists it. Event 3 starts row 2, so pointing it at row 0 fails.
        // 0xFFFF, or a reference equal to the row count, names no row at all.
        QTest::newRow("start event names another row") << TPatch([](TBytes& b) { PutEvent(b, 1, 3, 0x10, 0x00, 0); })
                                                       << QStringLiteral("Неверная связь начала урока со строкой расписания");
        QTest::newRow("end event names another row") << TPatch([](TBytes& b) { PutEvent(b, 1, 1, 0x08, 0x45, 2); })
                                                     << QStringLiteral("Неверная связь конца урока со строкой расписания");
        QTest::newRow("hour 0x24") << TPatch([](TBytes& b) { PutEvent(b, 1, 2, 0x24, 0x00, 1); })
                                   << QStringLiteral("Неверное время: зона 2, событие 3");
        QTest::newRow("minute 0x1A") << TPatch([](TBytes& b) { PutEvent(b, 1, 4, 0x10, 0x1A, 2); })
                                     << QStringLiteral("Неверное время: зона 2, событие 5");
        // Byte 2 of the event record holds the seconds, checked as BCD, and 0x60 fails.
        QTest::newRow("second 0x60") << TPatch([](TBytes& b) { PutU8(b, EventRecordOffset(1, 0) + 2, 0x60); })
                                     << QStringLiteral("Неверное время: зона 2, событие 1");
        // An extra event that no row lists.
        QTest::newRow("back-reference 0xFFFF") << TPatch([](TBytes& b) {
            PutZoneCounts(b, 1, 6, 3);
            PutEvent(b, 1, 5, 0x11, 0x00, 0xFFFF);
        }) << QStringLiteral("Событие не связано со строкой расписания");
        QTest::newRow("back-reference = row count") << TPatch([](TBytes& b) {
            PutZoneCounts(b, 1, 6, 3);
            PutEvent(b, 1, 5, 0x11, 0x00, 3);
        }) << QStringLiteral("Событие не связано со строкой расписания");
        QTest::newRow("row does not list the event") << TPatch([](TBytes& b) {
            PutZoneCounts(b, 1, 6, 3);
            PutEvent(b, 1, 5, 0x11, 0x00, 0);
        }) << QStringLiteral("Неверная обратная ссылка события");
        QTest::newRow("lesson whose start and end are one event") << TPatch([](TBytes& b) {
            // A single row may use one event as both its start and its end, with that event
            // pointing back at the row.
            PutZoneCounts(b, 0, 1, 1);
            PutRow(b, 0, 0, 0, 0);
            PutEvent(b, 0, 0, 0x08, 0x00, 0);
        }) << ok;
    }

    void validation()
    {
        QFETCH(TPatch, patch);
        QFETCH(QString, message);
        // Each row patches its own fresh ValidDay, so only one fault is present at a time.
        TBytes image = ValidDay();
        patch(image);
        QCOMPARE(FormatErrorOf([&] { ValidateDayImage(image); }), message);
    }

    // ValidateDayImage normalises the image in place, as BuildDayFile does its copy. It sets each
    // zone's event header word to 0xFFFF and the row header word to 0, and clears unused row
    // entries. The check covers zone 1 with junk and empty zone 3.
    void validationNormalisesZones()
    {
        TBytes image = ValidDay();
        const std::int32_t e = ZoneEventsOffset(1);
        const std::int32_t r = ZoneRowsOffset(1);
        PutU16(image, e + 2, 0);
        PutU16(image, r + 2, 0xBEEF);
        FillBytes(image, r + 10, 94, 0x77);
        ValidateDayImage(image);
        QCOMPARE(GetU16(image, e + 2), std::uint16_t(0xFFFF));
        QCOMPARE(GetU16(image, r + 2), std::uint16_t(0));
        QVERIFY(std::all_of(image.begin() + r + 10, image.begin() + r + 104, [](std::uint8_t b) { return b == 0; }));
        QCOMPARE(GetU16(image, ZoneEventsOffset(3) + 2), std::uint16_t(0xFFFF));  // empty zones too
    }

    void firmwareCaptions()
    {
        QCOMPARE(FirmwareCaption(TKv3FirmwareFormat::ffSeptember2026), QStringLiteral("FW09.09.2026"));
        QCOMPARE(FirmwareCaption(TKv3FirmwareFormat::ffFebruary2026), QStringLiteral("FW12.02.2026"));
    }
};

QTEST_GUILESS_MAIN(TestDayFile)
#include "tst_day_file.moc"
