/*
 * Checks reading and writing the settings file in each of its forms. A legacy file has 8740 bytes
 * with its CRC at 8736, a version 5 file has 9860 bytes with its version word at 9852, and version
 * 6 and 7 files have 9864 bytes with the version at 9856 and the CRC at 9860. SettingsFileOf
 * builds any form from a byte pattern with a valid CRC. The tests normalise it into the 9864-byte
 * version 7 image, build files back for a firmware format, and check which damaged files are
 * refused with which message.
 */
#include "TestSupport.h"

#include <QtTest>

using namespace Kv3Binary;

namespace {

// Byte i holds i*13 + 1 modulo 256. Since 13 is odd, any 256 consecutive bytes all differ, so a
// block copied to the wrong offset shows up.
TBytes Patterned(std::size_t size)
{
    TBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return bytes;
}

// A settings file of the given form with varied content and a valid CRC.
TBytes SettingsFileOf(int version)
{
    // The argument is also a selector: 8740 picks the legacy form by its size, 5 picks the
    // 9860-byte form, and any other value becomes the version word of a 9864-byte file.
    switch (version) {
    case 8740: {
        TBytes bytes = Patterned(8740);
        StampCrc(bytes, 8736);
        return bytes;
    }
    case 5: {
        TBytes bytes = Patterned(9860);
        PutU32(bytes, 9852, 5);  // version word and two zero bytes
        StampCrc(bytes, 9856);
        return bytes;
    }
    default: {
        TBytes bytes = Patterned(9864);
        PutU32(bytes, 9856, std::uint32_t(version));
        StampCrc(bytes, 9860);
        return bytes;
    }
    }
}

bool AllZero(const TBytes& bytes, std::size_t from, std::size_t to)
{
    return std::all_of(bytes.begin() + from, bytes.begin() + to, [](std::uint8_t b) { return b == 0; });
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void versions_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("legacy") << 8740;
        QTest::newRow("version 5") << 5;
        QTest::newRow("version 6") << 6;
        QTest::newRow("version 7") << 7;
    }

    void versions()
    {
        QFETCH(int, form);
        const TBytes file = SettingsFileOf(form);
        // For the legacy form the reported version is 8740, its size.
        QCOMPARE(SettingsFileVersion(file), form);
        const TBytes image = NormalizeSettingsImage(file);
        // Whatever the form, the image is 9864 bytes with version 7, a valid CRC and its first
        // 8736 bytes unchanged.
        QCOMPARE(image.size(), std::size_t(9864));
        QCOMPARE(GetU16(image, 9856), std::uint16_t(7));
        QVERIFY(CrcMatches(image, 9860));
        QVERIFY(std::equal(file.begin(), file.begin() + 8736, image.begin()));
    }

    void roundTrips_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<TKv3FirmwareFormat>("target");
        QTest::newRow("legacy as legacy") << 8740 << TKv3FirmwareFormat::ffFebruary2026;
        QTest::newRow("version 5 as version 5") << 5 << TKv3FirmwareFormat::ffSeptember2026;
    }

    void roundTrips()
    {
        QFETCH(int, form);
        QFETCH(TKv3FirmwareFormat, target);
        const TBytes file = SettingsFileOf(form);
        // Building for the matching firmware format must give back the original bytes exactly, CRC
        // included.
        QCOMPARE(BuildSettingsFile(NormalizeSettingsImage(file), target), file);
    }

    // Version 5 has no RS-485 byte: blocks from image offset 8744 lie four
    // bytes lower in the file.
    void version5BlockLayout()
    {
        const TBytes file = SettingsFileOf(5);
        const TBytes image = NormalizeSettingsImage(file);
        // File bytes 8740..9851 reappear at image 8744..9855 behind four inserted zero bytes, so
        // file byte 8740 becomes image byte 8744.
        QVERIFY(std::equal(file.begin(), file.begin() + 8740, image.begin()));
        QCOMPARE(ToHex(image, 8740, 4), QByteArray("00 00 00 00"));
        QVERIFY(std::equal(file.begin() + 8740, file.begin() + 9852, image.begin() + 8744));
    }

    void rs485Byte_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        // In version 6 the byte at 8740 is read as a flag, and a set flag becomes speed 2. In
        // version 7 it is a speed, and an out-of-range 5 becomes 0.
        QTest::newRow("version 6 flag set") << 6 << 1 << 2;
        QTest::newRow("version 6 flag clear") << 6 << 0 << 0;
        QTest::newRow("version 7 speed 2") << 7 << 2 << 2;
        QTest::newRow("version 7 out of range") << 7 << 5 << 0;
    }

    void rs485Byte()
    {
        QFETCH(int, form);
        QFETCH(int, stored);
        QFETCH(int, shown);
        TBytes file = SettingsFileOf(form);
        PutU8(file, 8740, std::uint32_t(stored));
        // The CRC is restamped after the edit, so the changed byte alone decides the result.
        StampCrc(file, 9860);
        QCOMPARE(int(NormalizeSettingsImage(file)[8740]), shown);
    }

    // The RS-485 speed reaches no written file: read back, a version 5 file
    // gives 0, a legacy one the default 1.
    void rs485SpeedIsNotWritten()
    {
        TBytes image = NewSettingsImage();
        PutU8(image, 8740, 2);
        RestampSettingsImage(image);
        QCOMPARE(int(NormalizeSettingsImage(BuildSettingsFile(image, TKv3FirmwareFormat::ffSeptember2026))[8740]), 0);
        QCOMPARE(int(NormalizeSettingsImage(BuildSettingsFile(image, TKv3FirmwareFormat::ffFebruary2026))[8740]), 1);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("message");
        // The 9864-byte size is accepted, so a wrong version or CRC there gets the version/CRC
        // message. Each other damaged form, including 9860- or 8740-byte files with a bad CRC, is
        // reported by its size.
        QTest::newRow("version 7 relabelled 5") << QByteArray("relabel 5") << 7 << QStringLiteral("STNG.BIN has invalid version or CRC");
        QTest::newRow("version 8") << QByteArray("relabel 8") << 7 << QStringLiteral("STNG.BIN has invalid version or CRC");
        QTest::newRow("version 7 bad CRC") << QByteArray("flip") << 7 << QStringLiteral("STNG.BIN has invalid version or CRC");
        QTest::newRow("9860 bytes version 6") << QByteArray("relabel 6") << 5 << QStringLiteral("STNG.BIN has unsupported size 9860");
        QTest::newRow("version 5 bad CRC") << QByteArray("flip") << 5 << QStringLiteral("STNG.BIN has unsupported size 9860");
        QTest::newRow("legacy bad CRC") << QByteArray("flip") << 8740 << QStringLiteral("STNG.BIN has unsupported size 8740");
        QTest::newRow("odd length") << QByteArray("grow") << 7 << QStringLiteral("STNG.BIN has unsupported size 9865");
    }

    void refused()
    {
        QFETCH(QByteArray, damage);
        QFETCH(int, form);
        QFETCH(QString, message);
        TBytes file = SettingsFileOf(form);
        if (damage.startsWith("relabel")) {
            // The version word sits at 9852 in the 9860-byte form and at 9856 otherwise. mid(8)
            // skips "relabel " to get the new number, and the CRC four bytes later is restamped so
            // only the version is wrong.
            const std::int32_t versionPos = form == 5 ? 9852 : 9856;
            PutU16(file, versionPos, damage.mid(8).toUInt());
            StampCrc(file, versionPos + 4);
        } else if (damage == "flip") {
            // One bit flipped without restamping, so only the CRC check fails.
            file[100] ^= 0x01;
        } else {
            file.push_back(0);
        }
        // All three entry points must refuse the same file with the same format error.
        QCOMPARE(FormatErrorOf([&] { NormalizeSettingsImage(file); }), message);
        QCOMPARE(FormatErrorOf([&] { SettingsFileVersion(file); }), message);
        QCOMPARE(FormatErrorOf([&] { BuildSettingsFile(file, TKv3FirmwareFormat::ffSeptember2026); }), message);
    }

    void legacyWrittenForCurrentFirmware()
    {
        const TBytes legacy = SettingsFileOf(8740);
        const TBytes file = BuildSettingsFile(NormalizeSettingsImage(legacy), TKv3FirmwareFormat::ffSeptember2026);
        QCOMPARE(file.size(), std::size_t(9860));
        // The legacy content keeps its first 8736 bytes and is zero-filled up to version word 5 at
        // 9852, with the CRC at 9856.
        QVERIFY(std::equal(legacy.begin(), legacy.begin() + 8736, file.begin()));
        QVERIFY(AllZero(file, 8736, 9852));
        QCOMPARE(ToHex(file, 9852, 4), QByteArray("05 00 00 00"));
        QVERIFY(CrcMatches(file, 9856));
    }

    void defaultImage()
    {
        const TBytes image = NewSettingsImage();
        QCOMPARE(image.size(), std::size_t(9864));
        QCOMPARE(ToHex(image, 24, 23), QByteArray("01 00 00 00 00 00 01 00 00 00 01 02 00 00 01 02 03 00 01 01 01 01 01"));
        QCOMPARE(ToHex(image, 680, 3), QByteArray("00 20 01"));
        QCOMPARE(int(image[8740]), 1);
        QCOMPARE(ToHex(image, 9856, 4), QByteArray("07 00 00 00"));
        QVERIFY(CrcMatches(image, 9860));
        // Zeroing every position expected nonzero must leave bytes 0..9859 all zero, which proves
        // no other default byte is set.
        TBytes others = image;
        for (std::size_t pos : {24, 30, 34, 35, 38, 39, 40, 42, 43, 44, 45, 46, 681, 682, 8740, 9856})
            others[pos] = 0;
        QVERIFY(AllZero(others, 0, 9860));

        // A legacy file is the image's first 8736 bytes followed by a CRC at 8736.
        const TBytes legacy = BuildSettingsFile(image, TKv3FirmwareFormat::ffFebruary2026);
        QCOMPARE(legacy.size(), std::size_t(8740));
        QVERIFY(std::equal(image.begin(), image.begin() + 8736, legacy.begin()));
        QVERIFY(CrcMatches(legacy, 8736));
    }

    void restamp()
    {
        TBytes image = NewSettingsImage();
        // Restamping resets the out-of-range RS-485 byte to 0, restores version 7 and recomputes
        // the CRC.
        PutU8(image, 8740, 9);
        PutU16(image, 9856, 3);
        image[10] = 4;
        RestampSettingsImage(image);
        QCOMPARE(int(image[8740]), 0);
        QCOMPARE(GetU16(image, 9856), std::uint16_t(7));
        QVERIFY(CrcMatches(image, 9860));

        TBytes legacy = SettingsFileOf(8740);
        RestampSettingsImage(legacy);  // another form is normalised first
        QCOMPARE(legacy, NormalizeSettingsImage(SettingsFileOf(8740)));
    }

    void normalizeRs485Byte_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // The rows expect 0 and 2 to be kept and 3 or 255 to be reset to 0.
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("3") << 3 << 0;
        QTest::newRow("255") << 255 << 0;
    }

    void normalizeRs485Byte()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QCOMPARE(int(NormalizeRs485Byte(std::uint8_t(value))), expected);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
