/*
 * Data-driven QtTest checks of the Kv3Binary byte primitives that the device files are built from:
 * the STM32 CRC and its stamp, range checks, little-endian get and put, copy and fill, clamping,
 * BCD, the save-time stamp, fixed-width text fields and the CP866 code page. Each slot whose name
 * ends in _data fills a table of rows, and QtTest runs the slot of the same name once per row,
 * reading the columns with QFETCH. Refusals are compared by their exact message through
 * FormatErrorOf, which accepts only an EKv3FormatError. Several tests also check that a refused
 * put or stamp leaves the vector as it was.
 */
#include "TestSupport.h"

#include <QtTest>

using namespace Kv3Binary;

class TestBinaryPrimitives : public QObject
{
    Q_OBJECT

private slots:
    // Count is the number of leading bytes covered and must be a multiple of 4. A count of 0
    // covers nothing and yields the starting register 0xFFFFFFFF. The "prefix only" row shows that
    // bytes past count do not change the result.
    void crc_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<int>("count");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("count 0") << QByteArray("01020304") << 0 << 0xFFFFFFFFu;
        QTest::newRow("zero word") << QByteArray("00000000") << 4 << 0xC704DD7Bu;
        QTest::newRow("word 0x04030201") << QByteArray("01020304") << 4 << 0x1DABE74Fu;
        QTest::newRow("prefix only") << QByteArray("01020304ffffffff") << 4 << 0x1DABE74Fu;
    }

    void crc()
    {
        QFETCH(QByteArray, hex);
        QFETCH(int, count);
        QFETCH(quint32, expected);
        // Hex turns the hex text into a byte vector, so "01020304" is four bytes, which the CRC
        // reads as the little-endian word 0x04030201.
        QCOMPARE(Stm32Crc(Hex(hex), count), expected);
    }

    // The table-driven CRC must equal the bit-by-bit register of the STM32
    // unit over a longer, varied input, for odd and even numbers of words.
    void crcMatchesBitLoop()
    {
        // Each byte is i * 131 + (i >> 7) cut to 8 bits; for example, byte 128 is (16768 + 1) mod
        // 256 = 129.
        TBytes bytes(4096);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
        std::uint32_t crc = 0xFFFFFFFFu;
        // This is the reference register. Each 4-byte word is read little-endian and XORed in,
        // then shifted out MSB first 32 times with polynomial 0x04C11DB7, with no reflection and
        // no final XOR. After each word, crc is the checksum of the first p + 4 bytes.
        for (std::size_t p = 0; p < bytes.size(); p += 4) {
            crc ^= GetU32(bytes, std::int32_t(p));
            for (int bit = 0; bit < 32; ++bit)
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            const std::int32_t count = std::int32_t(p + 4);
            // Only the word counts 4, 8 and 12 and 4088, 4092 and 4096 are compared, the short
            // start and the long end, rather than all 1024 prefixes.
            if (count <= 12 || count >= 4088)
                QCOMPARE(Stm32Crc(bytes, count), crc);
            // Going on from an earlier stretch's checksum gives the same,
            // from an odd and an even number of words before.
            if (count == 4088)
                for (const std::int32_t from : {0, 4, 1000, 2044, 4088})
                    QCOMPARE(Stm32CrcFrom(Stm32Crc(bytes, from), bytes, from, count), crc);
        }
    }

    // Every refused count gives the same single message: negative, past the 8-byte vector, or not
    // a multiple of 4. This holds for Stm32Crc and for Stm32CrcFrom starting at offset 4.
    void crcRefusedCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("negative") << -4;
        QTest::newRow("beyond the vector") << 12;
        QTest::newRow("not a multiple of 4") << 6;
    }

    void crcRefusedCounts()
    {
        QFETCH(int, count);
        const TBytes bytes(8, 0);
        QCOMPARE(FormatErrorOf([&] { Stm32Crc(bytes, count); }),
                 QStringLiteral("STM32 CRC length must be divisible by 4"));
        QCOMPARE(FormatErrorOf([&] { Stm32CrcFrom(Stm32CrcInitial, bytes, 4, count); }),
                 QStringLiteral("STM32 CRC length must be divisible by 4"));
    }

    // StampCrc writes the checksum of the first count bytes, little-endian, into the four bytes
    // after them. For 01 02 03 04 that is 0x1DABE74F, stored as 4f e7 ab 1d. CrcMatches answers
    // false, rather than throwing, when those four bytes do not all exist.
    void crcMatchesAndStamp()
    {
        TBytes bytes = Hex("0102030400000000");
        QVERIFY(!CrcMatches(bytes, 4));
        StampCrc(bytes, 4);
        QCOMPARE(bytes, Hex("010203044fe7ab1d"));
        QVERIFY(CrcMatches(bytes, 4));
        const TBytes shortByOne(bytes.begin(), bytes.end() - 1);  // exactly count + 3 bytes
        QVERIFY(!CrcMatches(shortByOne, 4));
    }

    // Seven bytes leave room for only three of the four CRC bytes after count 4, so the stamp is
    // refused and nothing is written.
    void failedStampLeavesVectorUnchanged()
    {
        TBytes bytes = Hex("01020304050607");
        const TBytes before = bytes;
        QCOMPARE(FormatErrorOf([&] { StampCrc(bytes, 4); }), QStringLiteral("Binary file is shorter than expected"));
        QCOMPARE(bytes, before);
    }

    // A range passes when pos and size are non-negative and pos + size is at most the vector
    // length of 6. The last row expects a refusal, although 1 + 0x7FFFFFFF overflows a 32-bit int.
    void rangeChecks_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("ok");
        QTest::newRow("whole") << 0 << 6 << true;
        QTest::newRow("empty at end") << 6 << 0 << true;
        QTest::newRow("one past") << 5 << 2 << false;
        QTest::newRow("negative position") << -1 << 1 << false;
        QTest::newRow("negative size") << 0 << -1 << false;
        QTest::newRow("overflowing sum") << 1 << 0x7FFFFFFF << false;
    }

    void rangeChecks()
    {
        QFETCH(int, pos);
        QFETCH(int, size);
        QFETCH(bool, ok);
        const TBytes bytes(6, 0);
        const QString error = FormatErrorOf([&] { CheckRange(bytes, pos, size); });
        QCOMPARE(error, ok ? QStringLiteral("<no exception>") : QStringLiteral("Binary file is shorter than expected"));
    }

    // PutU32 at 1 writes 01 02 03 04, low byte first, into bytes 1 to 4, and PutU8 stores only the
    // low byte of 0x1AB, so byte 5 becomes ab. GetU16 at 4 then reads 04 ab as 0xAB04. GetU16 and
    // PutU16 at 5 would need byte 6 of a 6-byte vector, so both are refused.
    void littleEndianAccess()
    {
        TBytes bytes(6, 0);
        PutU32(bytes, 1, 0x04030201u);
        PutU8(bytes, 5, 0x1AB);  // low 8 bits only
        QCOMPARE(bytes, Hex("0001020304ab"));
        QCOMPARE(GetU16(bytes, 4), std::uint16_t(0xAB04));  // length - 2 works
        QCOMPARE(GetU32(bytes, 1), 0x04030201u);
        QCOMPARE(FormatErrorOf([&] { GetU16(bytes, 5); }), QStringLiteral("Binary file is shorter than expected"));
        QCOMPARE(FormatErrorOf([&] { PutU16(bytes, 5, 0xFFFF); }), QStringLiteral("Binary file is shorter than expected"));
        QCOMPARE(bytes, Hex("0001020304ab"));  // a refused put changes nothing
    }

    // CopyBytes takes source, source position, destination, destination position and count. Here
    // a2 a3 land at 2 and 3 and FillBytes zeroes byte 0. The zero and negative counts leave the
    // rest at ee, giving 00 ee a2 a3 ee ee.
    void copyAndFill()
    {
        TBytes dest(6, 0xEE);
        CopyBytes(Hex("a1a2a3"), 1, dest, 2, 2);
        FillBytes(dest, 0, 1, 0x00);
        CopyBytes(Hex("a1"), 0, dest, 5, 0);   // count 0: nothing
        FillBytes(dest, 5, -3, 0x00);          // negative count: nothing
        QCOMPARE(dest, Hex("00eea2a3eeee"));
    }

    void clamp_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("below") << -13 << -12;
        QTest::newRow("inside") << 3 << 3;
        QTest::newRow("above") << 99 << 12;
    }

    void clamp()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QCOMPARE(Clamp(value, -12, 12), expected);
    }

    // IntToBcd first clamps to 0..99, then puts the tens digit in the high nibble and the units in
    // the low one. So 59 becomes 0x59 and 123 becomes 0x99.
    void bcd_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("bcd");
        QTest::newRow("123 clamps to 99") << 123 << 0x99;
        QTest::newRow("-5 clamps to 0") << -5 << 0x00;
        QTest::newRow("59") << 59 << 0x59;
        QTest::newRow("7") << 7 << 0x07;
    }

    void bcd()
    {
        QFETCH(int, value);
        QFETCH(int, bcd);
        QCOMPARE(int(IntToBcd(value)), bcd);
    }

    // A byte is valid BCD only when both nibbles are decimal digits and its value is at most
    // maximum. 0x1F fails on its low nibble F, 0xA0 fails on its high nibble, and 0x24 reads as
    // 24, which is above 23.
    void bcdValidity_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("valid");
        QTest::newRow("0x1F max 59") << 0x1F << 59 << false;
        QTest::newRow("0x24 max 23") << 0x24 << 23 << false;
        QTest::newRow("0x23 max 23") << 0x23 << 23 << true;
        QTest::newRow("0xA0 max 99") << 0xA0 << 99 << false;
        QTest::newRow("0x00 max 0") << 0x00 << 0 << true;
    }

    void bcdValidity()
    {
        QFETCH(int, byte);
        QFETCH(int, maximum);
        QFETCH(bool, valid);
        QCOMPARE(IsValidBcd(std::uint8_t(byte), maximum), valid);
    }

    // BcdToInt multiplies the high nibble by 10 and adds the low one without checking either, so
    // 0x1F gives 1 * 10 + 15 = 25.
    void bcdToIntHasNoValidation()
    {
        QCOMPARE(BcdToInt(0x1F), 25);
        QCOMPARE(BcdToInt(0x59), 59);
    }

    // The stamp fills eight bytes from pos, all BCD: 20 26 for the year, month 03, day 05, a zero
    // byte, hour 14, minute 07 and second 09. Started at 3, it would need index 10 of a 10-byte
    // vector, so it is refused.
    void saveStamp()
    {
        TBytes bytes(10, 0xEE);
        StampSaveTimeAt(bytes, 1, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        QCOMPARE(bytes, Hex("ee2026030500140709ee"));
        QCOMPARE(FormatErrorOf([&] { StampSaveTime(bytes, 3); }), QStringLiteral("Binary file is shorter than expected"));

        // The live stamp carries the fixed bytes and valid BCD fields.
        StampSaveTime(bytes, 0);
        // With the current time, byte 0 is 0x20 and byte 4 is zero. Month, day and hour must pass
        // IsValidBcd against 12, 31 and 23.
        QCOMPARE(int(bytes[0]), 0x20);
        QCOMPARE(int(bytes[4]), 0x00);
        QVERIFY(IsValidBcd(bytes[2], 12) && IsValidBcd(bytes[3], 31) && IsValidBcd(bytes[5], 23));
    }

    // The width counts a closing zero byte, so at most width - 1 characters are stored and the
    // rest of the field is zero-filled. "abcdef" in 4 bytes keeps abc and then 00. The six
    // Cyrillic letters take one byte each, and two zero bytes fill the 8-byte field.
    void fixedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("storedHex");
        QTest::newRow("latin") << QStringLiteral("ab") << 4 << QByteArray("61620000");
        QTest::newRow("cut at width - 1") << QStringLiteral("abcdef") << 4 << QByteArray("61626300");
        QTest::newRow("cyrillic, one byte per letter") << QStringLiteral("Звонок") << 8 << QByteArray("87a2aeadaeaa0000");
    }

    void fixedText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QByteArray, storedHex);
        // The field sits between two ee guard bytes, so a write past either end of the field shows
        // in the comparison.
        TBytes bytes(std::size_t(width) + 2, 0xEE);
        PutFixedText(bytes, 1, width, text);
        TBytes expected = Hex(storedHex.replace(' ', "").constData());
        expected.insert(expected.begin(), 0xEE);
        expected.push_back(0xEE);
        QCOMPARE(bytes, expected);
        // Reading stops at the first zero byte, giving back the text cut to width - 1 characters.
        QCOMPARE(GetFixedText(bytes, 1, width), text.left(width - 1));
    }

    void longFixedText()
    {
        TBytes bytes(256, 0xEE);
        // A 300-character text in a 256-byte field keeps 255 characters and ends with one zero
        // byte.
        PutFixedText(bytes, 0, 256, QString(300, QLatin1Char('x')));
        QCOMPARE(std::count(bytes.begin(), bytes.end(), std::uint8_t('x')), 255);
        QCOMPARE(int(bytes[255]), 0);
        QCOMPARE(GetFixedText(bytes, 0, 256), QString(255, QLatin1Char('x')));
        // Without a zero byte the whole field is the text.
        const TBytes full = Hex("414243");
        QCOMPARE(GetFixedText(full, 0, 3), QStringLiteral("ABC"));
        // A 57-byte field starting at 200 needs 257 bytes of a 256-byte vector.
        QCOMPARE(FormatErrorOf([&] { PutFixedText(bytes, 200, 57, QStringLiteral("a")); }),
                 QStringLiteral("Binary file is shorter than expected"));
    }

    // For the representable rows, EncodeCp866 must write exactly one byte per character, and
    // DecodeCp866 must give the text back unchanged. The euro sign and the CJK character are
    // expected to be refused.
    void cp866_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("representable");
        QTest::newRow("ascii") << QStringLiteral("bell-1.mp3") << true;
        QTest::newRow("cyrillic") << QStringLiteral("Урок №1 ёЁ") << true;
        QTest::newRow("question mark") << QStringLiteral("?") << true;
        QTest::newRow("euro sign") << QStringLiteral("a€") << false;
        QTest::newRow("cjk") << QStringLiteral("звонок 鐘") << false;
    }

    void cp866()
    {
        QFETCH(QString, text);
        QFETCH(bool, representable);
        QCOMPARE(IsCp866Representable(text), representable);
        if (representable) {
            QCOMPARE(EncodeCp866(text).size(), text.size());
            QCOMPARE(DecodeCp866(EncodeCp866(text)), text);
        }
    }
};

QTEST_GUILESS_MAIN(TestBinaryPrimitives)
#include "tst_binary_primitives.moc"
