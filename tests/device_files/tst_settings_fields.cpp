/*
 * Checks how settings fields move between the raw settings image and the values shown in controls:
 * combo-box indexes, clamped reads and writes of range fields, flags, NTP addresses, multizone
 * cells and the field table. Each data-driven pair has a _data slot that declares columns and
 * rows, and a slot whose QFETCH names and types must match those columns. Tests that touch bytes
 * start from NewSettingsImage or a zeroed buffer. They patch bytes with CopyBytes or PutU8/PutU32,
 * call the function under test and compare bytes through ToHex, which gives lowercase hex with
 * blanks between bytes.
 */
#include "TestSupport.h"

#include <QtTest>

using namespace Kv3Binary;

// QTest columns need a registered metatype, so these let TSettingsRange and std::optional<QString>
// be used with addColumn and QFETCH.
Q_DECLARE_METATYPE(TSettingsRange)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestSettingsFields : public QObject
{
    Q_OBJECT

private slots:
    // The rows expect the item index to be the value clamped into min..max, minus min: -3 in
    // -12..12 gives -3 + 12 = 9, 200 in 0..9 clamps to 9 and gives item 9, and 0 in 32..33 clamps
    // to 32 and gives item 0.
    void setComboValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("item");
        QTest::newRow("lowest time zone") << -12 << -12 << 12 << 0;
        QTest::newRow("time zone -3") << -3 << -12 << 12 << 9;
        QTest::newRow("volume 200") << 200 << 0 << 9 << 9;
        QTest::newRow("clock port 0") << 0 << 32 << 33 << 0;
        QTest::newRow("amplifier relay 2") << 2 << -1 << 4 << 3;
    }

    void setComboValue()
    {
        QFETCH(int, value);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, item);
        QCOMPARE(SetComboValue(value, min, max), item);
    }

    // The rows expect a signed integer read up to the first blank after any leading blanks, so " 1
    // - 115.2kbps" gives 1 and "+2 секунды" gives 2. No selection, empty text or an unparsable
    // token such as "1,5" falls back to defaultValue. The result is then clamped, default
    // included: "300" in 1..255 gives 255, and default 0 in 32..33 gives 32.
    void getComboValue_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("defaultValue");
        QTest::addColumn<int>("value");
        QTest::newRow("negative") << std::optional<QString>("-3") << -12 << 12 << 0 << -3;
        QTest::newRow("cut at first blank") << std::optional<QString>(" 1 - 115.2kbps") << 0 << 2 << 0 << 1;
        QTest::newRow("signed with words") << std::optional<QString>("+2 секунды") << 0 << 60 << 5 << 2;
        QTest::newRow("no selection") << std::optional<QString>() << 0 << 9 << 4 << 4;
        QTest::newRow("not a number") << std::optional<QString>("abc") << 0 << 9 << 5 << 5;
        QTest::newRow("decimal comma") << std::optional<QString>("1,5") << 0 << 9 << 5 << 5;
        QTest::newRow("empty text") << std::optional<QString>("") << 1 << 4 << 2 << 2;
        QTest::newRow("above range") << std::optional<QString>("300") << 1 << 255 << 32 << 255;
        QTest::newRow("default clamped too") << std::optional<QString>() << 32 << 33 << 0 << 32;
    }

    void getComboValue()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, defaultValue);
        QFETCH(int, value);
        QCOMPARE(GetComboValue(text, min, max, defaultValue), value);
    }

    // A stored value is shown clamped into the control's range and written
    // back in the field's width.
    void rangeFields_data()
    {
        QTest::addColumn<TSettingsRange>("field");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QByteArray>("written");
        // One-byte fields read as signed, so 0xF4 shows as -12 and 0xFF in AmpRelay as -1. A
        // chosen value is clamped before it is stored, so time zone 20 is written as 12 (0x0c) and
        // AmpRelay -5 as -1 (0xff).
        QTest::newRow("time zone 0xF4") << SettingsRange::Timezone << QByteArray("f4") << -12 << -3 << QByteArray("fd");
        QTest::newRow("time zone 0x7F") << SettingsRange::Timezone << QByteArray("7f") << 12 << 20 << QByteArray("0c");
        // Stored values above the range show as the upper bound, so 0xc8 = 200 gives volume 9. A
        // zero where the range starts at 1, as for the encoder, shows 1, and a chosen 7 is stored
        // as the maximum 4.
        QTest::newRow("volume 200") << SettingsRange::SoundVolume << QByteArray("c8") << 9 << 9 << QByteArray("09");
        QTest::newRow("encoder 0") << SettingsRange::EncoderDivider << QByteArray("00") << 1 << 7 << QByteArray("04");
        QTest::newRow("amplifier relay none") << SettingsRange::AmpRelay << QByteArray("ff") << -1 << -1 << QByteArray("ff");
        QTest::newRow("amplifier relay 3") << SettingsRange::AmpRelay << QByteArray("02") << 2 << -5 << QByteArray("ff");
        QTest::newRow("amplifier lead 61") << SettingsRange::AmpLead << QByteArray("3d") << 60 << 5 << QByteArray("05");
        QTest::newRow("audio level 9") << SettingsRange::AudioLevel << QByteArray("09") << 8 << 8 << QByteArray("08");
        QTest::newRow("modbus 0") << SettingsRange::ModbusAddr << QByteArray("00") << 1 << 255 << QByteArray("ff");
        // ExtClockPort takes four bytes, low byte first, so a chosen 40 clamps to 33 and is stored
        // as 21 00 00 00. The 0xFFFFFFFF row expects 32, the lower bound, which is what a signed
        // read of -1 clamps to.
        QTest::newRow("clock port 0") << SettingsRange::ExtClockPort << QByteArray("00000000") << 32 << 32 << QByteArray("20 00 00 00");
        QTest::newRow("clock port 33") << SettingsRange::ExtClockPort << QByteArray("21000000") << 33 << 40 << QByteArray("21 00 00 00");
        QTest::newRow("clock port 0xFFFFFFFF") << SettingsRange::ExtClockPort << QByteArray("ffffffff") << 32 << 32 << QByteArray("20 00 00 00");
        QTest::newRow("RS-485 7") << SettingsRange::Rs485Speed << QByteArray("07") << 2 << 1 << QByteArray("01");
        QTest::newRow("zones in queue 0") << SettingsRange::MzCount << QByteArray("00") << 1 << 4 << QByteArray("04");
        // 0x4d = 77 reads as 59, and a chosen 60 is stored as 59 (0x3b), so 59 bounds this field
        // both ways.
        QTest::newRow("queue pause 77") << SettingsRange::MzDelay << QByteArray("4d") << 59 << 60 << QByteArray("3b");
    }

    void rangeFields()
    {
        QFETCH(TSettingsRange, field);
        QFETCH(QByteArray, stored);
        QFETCH(int, shown);
        QFETCH(int, chosen);
        QFETCH(QByteArray, written);
        TBytes image = NewSettingsImage();
        const TBytes raw = Hex(stored.constData());
        CopyBytes(raw, 0, image, field.Offset, std::int32_t(raw.size()));
        // The snapshot holds the patched value. Copying its field bytes back over the written
        // image below reproduces it exactly only if WriteRangeField touched no byte outside the
        // field.
        const TBytes before = image;
        QCOMPARE(ReadRangeField(image, field), shown);
        WriteRangeField(image, field, chosen);
        QCOMPARE(ToHex(image, std::size_t(field.Offset), raw.size()), written);
        // Nothing outside the field changes.
        CopyBytes(before, field.Offset, image, field.Offset, std::int32_t(raw.size()));
        QCOMPARE(image, before);
    }

    void newImageShowsDefaults()
    {
        // The expected list follows the order of the reads: a fresh image shows encoder divider 1,
        // ModbusAddr and ExtClockPort 32, Rs485Speed and MzCount 1, and 0 for every other range.
        const TBytes image = NewSettingsImage();
        namespace R = SettingsRange;
        QCOMPARE((QList<int>{ReadRangeField(image, R::Timezone), ReadRangeField(image, R::SoundVolume),
                             ReadRangeField(image, R::EncoderDivider), ReadRangeField(image, R::LcdBrightness),
                             ReadRangeField(image, R::SlwBrightness), ReadRangeField(image, R::AudioLevel),
                             ReadRangeField(image, R::AmpRelay), ReadRangeField(image, R::AmpLead),
                             ReadRangeField(image, R::ModbusAddr), ReadRangeField(image, R::ExtClockPort),
                             ReadRangeField(image, R::Rs485Speed), ReadRangeField(image, R::MzCount),
                             ReadRangeField(image, R::MzDelay)}),
                 (QList<int>{0, 0, 1, 0, 0, 0, 0, 0, 32, 32, 1, 1, 0}));
        namespace O = SettingsOffset;
        // All these flags start cleared; among the flags checked here, only ModbusMultiple starts
        // set.
        for (std::int32_t flag : {O::InnerMuted, O::OutputsEnabled, O::AmpInvert, O::SlwEnabled, O::SlwAuto,
                                  O::ExternalRelays, O::InternetEnabled, O::InternetSettingsEnabled, O::MzEnabled})
            QVERIFY(!ReadFlag(image, flag));
        QVERIFY(ReadFlag(image, O::ModbusMultiple));
        QCOMPARE(IpToText(ReadIp(image, O::Ntp1)), QStringLiteral("0.0.0.0"));
        QCOMPARE(IpToText(ReadIp(image, O::Ntp2)), QStringLiteral("0.0.0.0"));
        // Each of relays 0..4 follows the schedule by default with none of zones 0..3 selected,
        // and order row 3 starts as 0, 1, 2, 3.
        for (int relay = 0; relay < 5; ++relay) {
            QVERIFY(ReadMzRelayBySchedule(image, relay));
            for (int zone = 0; zone < 4; ++zone)
                QVERIFY(!ReadMzRelayZone(image, relay, zone));
        }
        QCOMPARE((QList<int>{ReadMzOrder(image, 3, 0), ReadMzOrder(image, 3, 1), ReadMzOrder(image, 3, 2), ReadMzOrder(image, 3, 3)}),
                 (QList<int>{0, 1, 2, 3}));
    }

    void ntpAddresses_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("stored");
        const QString none = QStringLiteral("<no exception>");
        // PutU32 stores 0x04030201 low byte first as 01 02 03 04 before each write, so a refused
        // address must leave exactly these bytes.
        const QByteArray kept("01 02 03 04");
        QTest::newRow("server 1") << SettingsOffset::Ntp1 << "192.168.1.10" << none << QByteArray("c0 a8 01 0a");
        QTest::newRow("server 2 empty") << SettingsOffset::Ntp2 << "" << none << QByteArray("00 00 00 00");
        QTest::newRow("server 1, three pieces") << SettingsOffset::Ntp1 << "1.2.3" << QStringLiteral("Неверный адрес NTP сервера 1") << kept;
        QTest::newRow("server 1, 256") << SettingsOffset::Ntp1 << "1.2.3.256" << QStringLiteral("Неверный адрес NTP сервера 1") << kept;
        QTest::newRow("server 2, three pieces") << SettingsOffset::Ntp2 << "1.2.3" << QStringLiteral("Неверный адрес NTP сервера 2") << kept;
    }

    void ntpAddresses()
    {
        QFETCH(int, offset);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QByteArray, stored);
        TBytes image = NewSettingsImage();
        PutU32(image, offset, 0x04030201u);
        // The error column expects the same server-specific text passed in here, so WriteIpText
        // refuses with the message it is given.
        const QString refusal = offset == SettingsOffset::Ntp1 ? QStringLiteral("Неверный адрес NTP сервера 1")
                                                               : QStringLiteral("Неверный адрес NTP сервера 2");
        QCOMPARE(ErrorOf<Exception>([&] { WriteIpText(image, offset, text, refusal); }), error);
        QCOMPARE(ToHex(image, std::size_t(offset), 4), stored);
    }

    // WriteNtpText names the server whose address it refuses.
    void ntpServerNumbers()
    {
        TBytes image = NewSettingsImage();
        // Blanks around the address are accepted, and each refusal below names the server of the
        // field passed in.
        WriteNtpText(image, SettingsField::Ntp2, QStringLiteral(" 10.0.0.1 "));
        QCOMPARE(ToHex(image, std::size_t(SettingsOffset::Ntp2), 4), QByteArray("0a 00 00 01"));
        QCOMPARE(ErrorOf<Exception>([&] { WriteNtpText(image, SettingsField::Ntp1, QStringLiteral("1.2.3")); }),
                 QStringLiteral("Неверный адрес NTP сервера 1"));
        QCOMPARE(ErrorOf<Exception>([&] { WriteNtpText(image, SettingsField::Ntp2, QStringLiteral("a.b.c.d")); }),
                 QStringLiteral("Неверный адрес NTP сервера 2"));
    }

    // The field list: every named field once, in the order of the image,
    // none overlapping another, each where its offset constant says.
    void fieldListInImageOrder()
    {
        QStringList names;
        // end is one past the previous field's last byte. Requiring each Offset to reach at least
        // end proves the list ascends without overlap, while gaps are allowed.
        std::int32_t end = 0;
        for (const TSettingsField* field : SettingsFields()) {
            QVERIFY2(field->Offset >= end, field->Name);
            end = field->Offset + SettingsFieldWidth(*field);
            // A Range field's own TSettingsRange must point at the same offset, so reads through
            // either reach the same bytes.
            if (field->Kind == TSettingsFieldKind::Range)
                QCOMPARE(field->Range->Offset, field->Offset);
            names << field->Name;
        }
        QCOMPARE(names.size(), 30);
        QCOMPARE(names.first(), QStringLiteral("SaveStamp"));
        QCOMPARE(names.last(), QStringLiteral("Ntp2"));
        QCOMPARE(end, SettingsOffset::Ntp2 + 4);

        // NamedSettingsBytes marks each byte some field covers, across the whole block; the sum
        // below comes to 84 named bytes.
        const std::vector<bool> named = NamedSettingsBytes();
        QCOMPARE(int(named.size()), SettingsBlockSize);
        QCOMPARE(std::count(named.begin(), named.end(), true), 8 + 14 + 1 + 1 + 16 + 1 + 5 + 20 + 3 + 4 + 2 + 1 + 8);
        // Spot checks on both sides of field boundaries.
        QVERIFY(!named[23] && named[24] && named[66] && !named[67] && !named[8743] && named[8752]);
    }

    // What the legacy layout has no room for: the internet, RS-485 and NTP
    // settings, and nothing else.
    void legacyLayoutHolds()
    {
        QStringList missing;
        // The expected list is in field-list order, so it also fixes the relative order of these
        // five fields.
        for (const TSettingsField* field : SettingsFields())
            if (!LegacyLayoutHolds(*field))
                missing << field->Name;
        QCOMPARE(missing, QStringList({"InternetEnabled", "InternetSettingsEnabled", "Rs485Speed", "Ntp1", "Ntp2"}));
    }

    void flagsAndExternalRelays()
    {
        TBytes image = NewSettingsImage();
        // Any nonzero byte reads as set, 0x80 included, while WriteFlag stores exactly 1.
        PutU8(image, SettingsOffset::SlwAuto, 0x80);
        QVERIFY(ReadFlag(image, SettingsOffset::SlwAuto));
        WriteFlag(image, SettingsOffset::SlwAuto, true);
        QCOMPARE(int(image[SettingsOffset::SlwAuto]), 1);

        // WriteExternalRelays writes both copies, at bytes 21 and 680, for true and for false
        // alike.
        WriteExternalRelays(image, true);
        QCOMPARE(ToHex(image, 21, 1) + ToHex(image, 680, 1), QByteArray("0101"));
        PutU8(image, SettingsOffset::ExternalRelaysCopy, 0);
        QVERIFY(ReadFlag(image, SettingsOffset::ExternalRelays));  // only the first copy is read
        WriteExternalRelays(image, false);
        QCOMPARE(ToHex(image, 21, 1) + ToHex(image, 680, 1), QByteArray("0000"));
    }

    void multizoneLayout()
    {
        // A zeroed buffer rather than NewSettingsImage, so each write shows up as the only nonzero
        // byte at its position.
        TBytes image(9864, 0);
        WriteMzOrder(image, 2, 1, 3);
        WriteMzRelayBySchedule(image, 4, true);
        WriteMzRelayZone(image, 4, 3, true);
        WriteMzRelayZone(image, 1, 2, true);
        // Order row r starts at byte 25 + 4r, so row 2, slot 1 is byte 34. Relay 4's by-schedule
        // byte is 46. Relay r's zones start at 47 + 4r, so relay 4 zone 3 is byte 66 and relay 1
        // zone 2 is byte 53.
        QCOMPARE(int(image[25 + 8 + 1]), 3);
        QCOMPARE(int(image[46]), 1);
        QCOMPARE(int(image[47 + 16 + 3]), 1);
        QCOMPARE(int(image[47 + 4 + 2]), 1);
        // Exactly four nonzero bytes prove no write touched another byte.
        QCOMPARE(std::count(image.begin(), image.end(), std::uint8_t(0)), 9864 - 4);
        // Relay 1 zone 2 (byte 53) must differ from relay 2 zone 1 (byte 56), which catches
        // swapped indices.
        QVERIFY(ReadMzRelayZone(image, 1, 2) && !ReadMzRelayZone(image, 2, 1));
        QCOMPARE(int(ReadMzOrder(image, 2, 1)), 3);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFields)
#include "tst_settings_fields.moc"
