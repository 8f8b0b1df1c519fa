// The small text functions behind every ffmpeg command line and the audio
// editor's time fields.
#include "audio_engine/AudioError.h"
#include "audio_engine/AudioProcess.h"
#include "audio_engine/AudioTimeText.h"

#include <QTest>

class TestAudioTimeText : public QObject
{
    Q_OBJECT

private slots:
    void formatSeconds_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // Whole seconds are printed unpadded and milliseconds as three digits: 12005 gives 12 and
        // 005.
        QTest::newRow("fade") << qint64(1500) << "1.500";
        QTest::newRow("under a second") << qint64(250) << "0.250";
        QTest::newRow("padded millis") << qint64(12005) << "12.005";
        QTest::newRow("zero") << qint64(0) << "0.000";
        // No rollover into minutes or hours: 7200001 ms stays 7200 seconds.
        QTest::newRow("hours") << qint64(7200001) << "7200.001";
    }
    void formatSeconds()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(FormatSeconds(ms), text);
    }

    void formatAudioTime_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00.000";
        QTest::newRow("minute") << qint64(61234) << "00:01:01.234";
        // 359999999 ms is 99 h, 59 min, 59 s and 999 ms, the largest two-digit hour.
        QTest::newRow("longest") << qint64(359999999) << "99:59:59.999";
        // At 100 hours the hour field widens to three digits instead of wrapping.
        QTest::newRow("hours not wrapped") << qint64(360000000) << "100:00:00.000";
    }
    void formatAudioTime()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(FormatAudioTime(ms), text);
    }

    void parseAudioTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("zero") << "00:00:00.000" << true << qint64(0);
        QTest::newRow("longest") << "99:59:59.999" << true << qint64(359999999);
        // 1 h 2 min 3 s 4 ms: 3600000 + 120000 + 3000 + 4 = 3723004.
        QTest::newRow("mixed") << "01:02:03.004" << true << qint64(3723004);
        QTest::newRow("minutes 60") << "00:60:00.000" << false << qint64(0);
        QTest::newRow("seconds 60") << "00:00:60.000" << false << qint64(0);
        // Only the exact shape is accepted: two digits per field, a dot, then three digits of
        // milliseconds.
        QTest::newRow("short hour") << "1:02:03.004" << false << qint64(0);
        QTest::newRow("comma") << "01:02:03,004" << false << qint64(0);
        QTest::newRow("letter") << "01:0a:03.004" << false << qint64(0);
        QTest::newRow("too long") << "01:02:03.0045" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        // A non-ASCII digit is refused even though Unicode counts it as a digit.
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("01:02:03.00\u0664") << false << qint64(0);
    }
    void parseAudioTime()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, ms);
        // Preset to 12345 so the rows that expect 0 show that a failed parse writes zero rather
        // than leaving the value.
        int64_t parsed = 12345;
        QCOMPARE(TryParseAudioTime(text, parsed), ok);
        QCOMPARE(qint64(parsed), ms);
    }

    void quoteArgument()
    {
        // The path is wrapped in double quotes, with spaces and non-Latin letters left as they
        // are.
        QCOMPARE(QuoteArgument(QStringLiteral("/tmp/a b/Звонок.mp3")),
                 QStringLiteral("\"/tmp/a b/Звонок.mp3\""));
        // An accepted path comes back unchanged, backslash included.
        QCOMPARE(CheckedArgument(QStringLiteral("/tmp/x\\y")), QStringLiteral("/tmp/x\\y"));
    }

    void quoteArgumentRefuses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("double quote") << QStringLiteral("/tmp/a\"b.mp3");
        QTest::newRow("nul") << QString(QStringLiteral("/tmp/a") + QChar(0) + QStringLiteral("b.mp3"));
    }
    void quoteArgumentRefuses()
    {
        QFETCH(QString, path);
        // The unary plus turns each captureless lambda into a function pointer, so both share one
        // type in the initializer list and each is checked for the same refusal message.
        for (auto check : {+[](const QString& p) { QuoteArgument(p); },
                           +[](const QString& p) { CheckedArgument(p); }}) {
            try {
                check(path);
                QFAIL("accepted");
            } catch (const EAudioError& error) {
                QCOMPARE(error.Message(), QStringLiteral("Недопустимый путь к файлу"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestAudioTimeText)
#include "tst_audio_time_text.moc"
