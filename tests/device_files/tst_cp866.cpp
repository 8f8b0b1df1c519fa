// The code page's own table against the system's IBM866 converter, which
// every file written so far went through: every byte read, every character
// written, the characters it drops and the broken surrogates it meets.

#include "device_files/Cp866.h"

#include <QStringConverter>
#include <QTest>

using namespace Kv3Binary;

class TestCp866 : public QObject
{
    Q_OBJECT

private slots:
    // All 256 byte values go through in a single array, so one comparison covers the whole decode
    // table.
    void everyByteReadsAsTheConverterReadsIt()
    {
        // Stateless keeps no state between calls, so each decode starts fresh.
        QStringDecoder system("IBM866", QStringConverter::Flag::Stateless);
        QVERIFY(system.isValid());
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte)
            all += char(byte);
        QCOMPARE(DecodeCp866(all), system.decode(all));
        QCOMPARE(DecodeCp866(QByteArray("\x8f\xe0\xa8\xa2\xa5\xe2")), QStringLiteral("Привет"));
    }

    void everyCharacterWritesAsTheConverterWritesIt()
    {
        QStringEncoder system("IBM866", QStringConverter::Flag::Stateless);
        QVERIFY(system.isValid());
        // The step is 1 through U+FFFF and 0x3F above it, so about 16,600 supplementary code
        // points are sampled. Each character is encoded alone, so a mismatch names its code point.
        for (char32_t c = 0; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 0x3F) {
            const QString text = QString::fromUcs4(&c, 1);
            const QByteArray expected = system.encode(text);
            if (EncodeCp866(text) != expected)
                QFAIL(qPrintable(QStringLiteral("U+%1 writes %2, the converter %3")
                                     .arg(quint32(c), 4, 16, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(EncodeCp866(text).toHex()),
                                          QString::fromLatin1(expected.toHex()))));
        }
    }

    void textsWriteAsTheConverterWritesThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Cyrillic name") << QStringLiteral("Звонок №1 — «перемена».mp3");
        // The dropped characters include a soft hyphen, a zero-width space, a byte-order mark and
        // a supplementary tag character, each between letters.
        QTest::newRow("dropped characters") << QStringLiteral("a\u00ADb\u200Bc\uFEFFd") + QString::fromUcs4(U"\U000E0041e");
        QTest::newRow("pair outside the code page") << QString::fromUcs4(U"x\U0001F600y");
        QTest::newRow("high surrogate, then a letter") << QString(QChar(0xD800)) + QStringLiteral("a");
        QTest::newRow("high surrogate at the end") << QStringLiteral("a") + QChar(0xD800);
        QTest::newRow("low surrogate alone") << QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b");
        QTest::newRow("swapped controls") << QStringLiteral("\x1a\x1c\x7f");
    }

    void textsWriteAsTheConverterWritesThem()
    {
        QFETCH(QString, text);
        QStringEncoder system("IBM866", QStringConverter::Flag::Stateless);
        QCOMPARE(EncodeCp866(text), QByteArray(system.encode(text)));
        // IsCp866Representable must be true exactly when the converter's bytes decode back to the
        // same text. A text with dropped or substituted characters therefore counts as not
        // representable.
        QCOMPARE(IsCp866Representable(text), QStringDecoder("IBM866").decode(system.encode(text)) == text);
    }
};

QTEST_MAIN(TestCp866)
#include "tst_cp866.moc"
