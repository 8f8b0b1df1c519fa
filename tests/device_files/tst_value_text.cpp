/*
 * Checks the text conversions behind settings and schedule cells: strict integers, trimming and
 * lowering, HH:MM times, relay actions, media types and stop words, the music cell, IPv4 addresses
 * and media-control errors. Most slots are data-driven. Where a formatter and a parser pair up, as
 * for relays and addresses, the test parses the shown text again and expects the original value
 * back. The integer and time parsers refuse out-of-range input, while the relay parser clamps
 * impulse seconds into 0..4095.
 */
#include "TestSupport.h"

#include <QtTest>

using namespace Kv3Binary;

class TestValueText : public QObject
{
    Q_OBJECT

private slots:
    void strictInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        // The rows allow leading blanks and a sign, and the full int32 range with 2147483648
        // refused as overflow. They refuse trailing blanks, hex and non-ASCII digits.
        QTest::newRow("leading blanks") << " \t12" << true << 12;
        QTest::newRow("plus sign") << "+5" << true << 5;
        QTest::newRow("minus zero") << "-0" << true << 0;
        QTest::newRow("lowest") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("highest") << "2147483647" << true << 2147483647;
        QTest::newRow("overflow") << "2147483648" << false << 0;
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("hex") << "0x10" << false << 0;
        QTest::newRow("fullwidth digits") << QStringLiteral("１２") << false << 0;
    }

    void strictInteger()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // parsed is compared only on success; what a failed parse leaves in it is not checked.
        std::int32_t parsed = 0;
        QCOMPARE(TryStrToInt(text, parsed), ok);
        if (ok)
            QCOMPARE(parsed, value);
    }

    void trimAndLower()
    {
        // Control codes such as \x01 are stripped as well as blanks and line breaks.
        QCOMPARE(TrimText(QStringLiteral("\t\n a b \x01")), QStringLiteral("a b"));
        QCOMPARE(TrimText(QStringLiteral("\u00A0x\u00A0")), QStringLiteral("\u00A0x\u00A0"));  // only codes 0..32
        // Only A..Z are lowered; Cyrillic and Ä stay as they are.
        QCOMPARE(LowerAscii(QStringLiteral("ABC Привет ÄZ")), QStringLiteral("abc Привет Äz"));
    }

    void parseTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        // The rows allow a one- or two-digit hour 0..23 and exactly two minute digits 00..59. They
        // refuse blanks, other separators and non-ASCII digits.
        QTest::newRow("midnight") << "00:00" << true << 0 << 0;
        QTest::newRow("last minute") << "23:59" << true << 23 << 59;
        QTest::newRow("hour 24") << "24:00" << false << 0 << 0;
        QTest::newRow("one-digit hour") << "7:30" << true << 7 << 30;
        QTest::newRow("one-digit hour 0") << "0:05" << true << 0 << 5;
        QTest::newRow("one-digit minute") << "7:3" << false << 0 << 0;
        QTest::newRow("one-digit hour and minute") << "07:3" << false << 0 << 0;
        QTest::newRow("three-digit hour") << "007:30" << false << 0 << 0;
        QTest::newRow("colon only") << ":30" << false << 0 << 0;
        QTest::newRow("leading colon") << ":7:30" << false << 0 << 0;
        QTest::newRow("one-digit hour, minute 60") << "7:60" << false << 0 << 0;
        QTest::newRow("one-digit hour, blank") << " 7:30" << false << 0 << 0;
        QTest::newRow("dot") << "07.30" << false << 0 << 0;
        QTest::newRow("minute 60") << "07:60" << false << 0 << 0;
        QTest::newRow("leading blank") << " 07:30" << false << 0 << 0;
        QTest::newRow("letter") << "07:3a" << false << 0 << 0;
        QTest::newRow("arabic-indic digits") << QStringLiteral("٠٧:٣٠") << false << 0 << 0;
    }

    void parseTime()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, hour);
        QFETCH(int, minute);
        // All three start at -1, so the check below shows that s is set to 0 on every call, failed
        // ones included.
        std::int32_t h = -1, m = -1, s = -1;
        QCOMPARE(TryParseTime(text, h, m, s), ok);
        QCOMPARE(s, 0);
        if (ok) {
            QCOMPARE(h, hour);
            QCOMPARE(m, minute);
        }
    }

    void timeTexts()
    {
        // Out-of-range parts are clamped, not wrapped: hour 25 becomes 23, minute -3 becomes 0,
        // and 30, -1, 75 become 23, 0, 59.
        QCOMPARE(TimeToText(Job(25, -3)), QStringLiteral("23:00"));
        QCOMPARE(TimeToText(Job(7, 5)), QStringLiteral("07:05"));
        TScheduleJob job;
        SetJobTime(job, 30, -1, 75);
        QCOMPARE((QList<int>{job.Hour, job.Minute, job.Second}), (QList<int>{23, 0, 59}));
    }

    void parseRelay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("seconds");
        // Latin words match in any case ("OFF", "onoff") but Cyrillic only in lower case ("НЕТ"
        // and "Импульс" fail). Impulse seconds follow a colon, may have a blank before them,
        // default to 0, clamp into 0..4095 and fail if not a number. A bare digit 0..7 is taken as
        // the action code, and 8 is refused.
        QTest::newRow("empty") << "" << true << 0 << 0;
        QTest::newRow("нет") << QStringLiteral("нет") << true << 0 << 0;
        QTest::newRow("НЕТ") << QStringLiteral("НЕТ") << false << 0 << 0;
        QTest::newRow("Toggle, blanks") << " Toggle " << true << 1 << 0;
        QTest::newRow("включить") << QStringLiteral("включить") << true << 2 << 0;
        QTest::newRow("удержание") << QStringLiteral("удержание") << true << 3 << 0;
        QTest::newRow("OFF") << "OFF" << true << 4 << 0;
        QTest::newRow("импульс:15") << QStringLiteral("импульс:15") << true << 6 << 15;
        QTest::newRow("Импульс") << QStringLiteral("Импульс") << false << 0 << 0;
        QTest::newRow("ONOFF:20") << "ONOFF:20" << true << 6 << 20;
        QTest::newRow("onoff: 30") << "onoff: 30" << true << 6 << 30;
        QTest::newRow("импульс:x") << QStringLiteral("импульс:x") << false << 0 << 0;
        QTest::newRow("импульс alone") << QStringLiteral("импульс") << true << 6 << 0;
        QTest::newRow("вкл-выкл:5000") << QStringLiteral("вкл-выкл:5000") << true << 6 << 4095;
        QTest::newRow("импульс:-7") << QStringLiteral("импульс:-7") << true << 6 << 0;
        QTest::newRow("5") << "5" << true << 5 << 0;
        QTest::newRow("7") << "7" << true << 7 << 0;
        QTest::newRow("8") << "8" << false << 0 << 0;
        QTest::newRow("word") << "maybe" << false << 0 << 0;
    }

    void parseRelay()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, action);
        QFETCH(int, seconds);
        // Preset to 9, 9, so a successful parse must overwrite both fields.
        TRelaySetting relay{9, 9};
        QCOMPARE(TryParseRelay(text, relay), ok);
        if (ok)
            QCOMPARE(relay, (TRelaySetting{action, seconds}));
    }

    void relayText_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 0 << QStringLiteral("нет");
        QTest::newRow("toggle") << 1 << 0 << QStringLiteral("перекл");
        QTest::newRow("on") << 2 << 0 << QStringLiteral("вкл");
        QTest::newRow("press") << 3 << 0 << QStringLiteral("нажатие");
        QTest::newRow("off") << 4 << 0 << QStringLiteral("выкл");
        // Action 5 shows as "нет", which parses back as action 0, so the round trip below skips
        // it; impulse seconds above 4095 are shown clamped.
        QTest::newRow("5 has no function") << 5 << 0 << QStringLiteral("нет");
        QTest::newRow("impulse") << 6 << 12 << QStringLiteral("импульс:12");
        QTest::newRow("impulse clamps") << 6 << 5000 << QStringLiteral("импульс:4095");
    }

    // Every text shown parses back to the same action and seconds.
    void relayText()
    {
        QFETCH(int, action);
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(RelayToText({action, seconds}), text);
        TRelaySetting parsed;
        QVERIFY(TryParseRelay(text, parsed));
        if (action != 5)
            QCOMPARE(parsed, (TRelaySetting{action, std::min(seconds, 4095)}));
    }

    void mediaTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        // Unrecognised text returns the default passed in, -1 here. Blanks are trimmed, Cyrillic
        // must be lower case, and a blank cell or code 4 keeps the default.
        QTest::newRow("Flash") << "Flash" << 2;
        QTest::newRow("ФЛЕШ keeps default") << QStringLiteral("ФЛЕШ") << -1;
        QTest::newRow("флеш") << QStringLiteral("флеш") << 2;
        QTest::newRow("empty keeps default") << "  " << -1;
        QTest::newRow("SD with blanks") << " SD " << 1;
        QTest::newRow("карта") << QStringLiteral("карта") << 1;
        QTest::newRow("spi") << "spi" << 2;
        QTest::newRow("останов") << QStringLiteral("останов") << 3;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("4 keeps default") << "4" << -1;
    }

    void mediaTypes()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(ParseMediaType(text, -1), code);
    }

    void mediaTypeTexts()
    {
        // Codes 0 and 4 both show as "нет".
        QCOMPARE((QStringList{MediaTypeToText(0), MediaTypeToText(1), MediaTypeToText(2), MediaTypeToText(3), MediaTypeToText(4)}),
                 (QStringList{QStringLiteral("нет"), "SD", "Flash", QStringLiteral("стоп"), QStringLiteral("нет")}));
    }

    void stopTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stop");
        // Matching is per spelling, not case-insensitive: "Остановить" stops but "остановить" does
        // not, and "стоп" is accepted while "СТОП" is not.
        QTest::newRow("STOP") << " STOP " << true;
        QTest::newRow("стоп") << QStringLiteral("стоп") << true;
        QTest::newRow("Остановить") << QStringLiteral("Остановить") << true;
        QTest::newRow("Стоп музыки") << QStringLiteral("Стоп музыки") << true;
        QTest::newRow("остановить") << QStringLiteral("остановить") << false;
        QTest::newRow("СТОП") << QStringLiteral("СТОП") << false;
        QTest::newRow("stop.mp3") << "stop.mp3" << false;
    }

    void stopTokens()
    {
        QFETCH(QString, text);
        QFETCH(bool, stop);
        QCOMPARE(IsStopToken(text), stop);
    }

    void musicCell_data()
    {
        QTest::addColumn<int>("oldMedia");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("media");
        QTest::addColumn<QString>("music");
        // A file name keeps a Flash source but turns stop or none into SD (1), and the name is
        // trimmed. A stop word sets media 3 and clears the name, and a blank cell sets media 0 and
        // clears it.
        QTest::newRow("name keeps Flash") << 2 << " bell.mp3 " << 2 << "bell.mp3";
        QTest::newRow("name after stop is SD") << 3 << "bell.mp3" << 1 << "bell.mp3";
        QTest::newRow("name after none is SD") << 0 << QStringLiteral("звонок.wav") << 1 << QStringLiteral("звонок.wav");
        QTest::newRow("stop token") << 1 << QStringLiteral("Остановить") << 3 << "";
        QTest::newRow("blank clears") << 2 << "   " << 0 << "";
    }

    void musicCell()
    {
        QFETCH(int, oldMedia);
        QFETCH(QString, text);
        QFETCH(int, media);
        QFETCH(QString, music);
        // The job starts with old.mp3 so that clearing the name is visible.
        TScheduleJob job = Job(8, 0, QStringLiteral("old.mp3"));
        job.MediaType = oldMedia;
        SetJobMusicFromText(job, text);
        QCOMPARE(job.MediaType, media);
        QCOMPARE(job.Music, music);
        // For media 3 the cell shows the stop word rather than the empty stored name.
        QCOMPARE(MusicDisplayText(job), media == 3 ? QStringLiteral("Остановить") : music);
    }

    void ipAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("memory");
        QTest::newRow("plain") << "192.168.1.10" << true << QByteArray("c0 a8 01 0a");
        // Empty pieces before, between or after dots are dropped, outer blanks are trimmed, and
        // empty text gives 0. Otherwise exactly four unsigned pieces of 0..255 are required.
        QTest::newRow("empty piece dropped") << "192..168.1.10" << true << QByteArray("c0 a8 01 0a");
        QTest::newRow("outer dots dropped") << " .10.0.0.1. " << true << QByteArray("0a 00 00 01");
        QTest::newRow("empty") << "" << true << QByteArray("00 00 00 00");
        QTest::newRow("blank") << "  " << true << QByteArray("00 00 00 00");
        QTest::newRow("three pieces") << "1.2.3" << false << QByteArray();
        QTest::newRow("five pieces") << "1.2.3.4.5" << false << QByteArray();
        QTest::newRow("256") << "1.2.3.256" << false << QByteArray();
        QTest::newRow("negative") << "-1.2.3.4" << false << QByteArray();
        QTest::newRow("letters") << "a.b.c.d" << false << QByteArray();
    }

    void ipAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, memory);
        // Preset to a nonzero value, so the empty rows prove the parser writes 0 rather than
        // leaving value alone.
        std::uint32_t value = 0xDEADBEEF;
        QCOMPARE(TryParseIp(text, value), ok);
        if (!ok)
            return;
        TBytes bytes(4);
        PutU32(bytes, 0, value);
        QCOMPARE(ToHex(bytes, 0, 4), memory);
        // The text shown for the parsed value must parse back to the same number.
        const QString shown = IpToText(value);
        std::uint32_t again = 0;
        QVERIFY(TryParseIp(shown, again));
        QCOMPARE(again, value);
    }

    void ipText()
    {
        // The first octet is the lowest byte: 0x0A01A8C0 has c0 = 192 at the bottom and prints as
        // 192.168.1.10.
        QCOMPARE(IpToText(0x0A01A8C0u), QStringLiteral("192.168.1.10"));
        QCOMPARE(IpToText(0), QStringLiteral("0.0.0.0"));
        QCOMPARE(IpToText(0xFFFFFFFFu), QStringLiteral("255.255.255.255"));
    }

    void checkMci_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("success") << 0 << QStringLiteral("<no exception>");
        // Code 0 throws nothing. A known code maps to its message after the context and a colon,
        // and an unknown one is reported as "ошибка MCI" with its number.
        QTest::newRow("known code") << 2 << QStringLiteral("Открытие %1: Формат файла не поддерживается");
        QTest::newRow("unknown code") << 999 << QStringLiteral("Открытие %1: ошибка MCI 999");
    }

    // Media-control errors are general errors, not format errors; the
    // context is taken literally even when it holds a placeholder.
    void checkMci()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        QCOMPARE(ErrorOf<Exception>([&] { CheckMci(code, QStringLiteral("Открытие %1")); }), message);
    }
};

QTEST_GUILESS_MAIN(TestValueText)
#include "tst_value_text.moc"
