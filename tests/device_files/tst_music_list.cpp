/*
 * Checks the card's music list file in both directions, using one temporary MUSIC.TXT per test
 * object. ReadMusicListFile turns code page 866 text into media and name entries, and
 * WriteMusicListFile turns entries back into bytes. The read cases write raw code page 866 bytes
 * first and compare the parsed entries. The write cases compare the produced bytes as hex. The
 * unsafe-name cases show that the list writer, the zone encoder and the day file validator refuse
 * the same music names with the same message.
 */
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Kv3Binary;

// Registers TMusicEntries with the meta-type system so it can be a QTest data column and be
// fetched with QFETCH.
Q_DECLARE_METATYPE(TMusicEntries)

namespace {

// Encodes text the way the card stores it and copies it into the byte vector that WriteFileBytes
// takes, so the read cases start from card bytes rather than from Qt's UTF-16.
TBytes Cp866Bytes(const QString& text)
{
    const QByteArray encoded = EncodeCp866(text);
    return TBytes(encoded.begin(), encoded.end());
}

} // namespace

class TestMusicList : public QObject
{
    Q_OBJECT

private:
    // The directory is created once for the whole test object, so MUSIC.TXT persists between test
    // functions. Each test that reads it writes it first.
    QTemporaryDir FDir;
    QString ListPath() const { return FDir.filePath(QStringLiteral("MUSIC.TXT")); }

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TMusicEntries>("entries");
        QTest::newRow("name only") << "bell.mp3\r\n" << TMusicEntries{{0, "bell.mp3"}};
        // Only the leading digits count as the media number: "2x" gives 2.
        QTest::newRow("2x before TAB") << "2x\tA.MP3" << TMusicEntries{{2, "A.MP3"}};
        // Media numbers are clamped to the range 0 to 255, as this row and the next show.
        QTest::newRow("300 clamps") << "300\ta.mp3" << TMusicEntries{{255, "a.mp3"}};
        QTest::newRow("-1 clamps") << "-1\ta.mp3" << TMusicEntries{{0, "a.mp3"}};
        QTest::newRow("no digits") << "x\ta.mp3" << TMusicEntries{{0, "a.mp3"}};
        QTest::newRow("blanks around") << "  1 \t  b c.wav  \r\n" << TMusicEntries{{1, "b c.wav"}};
        // Only the first TAB separates media from name; later TABs belong to the name.
        QTest::newRow("second TAB stays in the name") << "1\ta\tb" << TMusicEntries{{1, "a\tb"}};
        // A line with a number and a TAB still gives an entry, here with an empty name. A line
        // holding only a TAB is skipped, as the blank-lines row shows.
        QTest::newRow("number and TAB only") << "1\t\r\n" << TMusicEntries{{1, ""}};
        QTest::newRow("leading TAB") << "\ta.mp3" << TMusicEntries{{0, "a.mp3"}};
        QTest::newRow("blank lines skipped") << "\r\n   \r\n\t\n1\ta\n\n" << TMusicEntries{{1, "a"}};
        QTest::newRow("CR, LF and CR LF") << "1\ta\r2\tb\n3\tc\r\n4\td" << TMusicEntries{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}};
        // Nothing after the zero byte is read, so "2\tb" never becomes an entry.
        QTest::newRow("zero byte ends the text") << QStringLiteral("1\ta\r\n%1\r\n2\tb").arg(QChar(0)) << TMusicEntries{{1, "a"}};
        QTest::newRow("cyrillic") << QStringLiteral("2\tЗвонок на урок.mp3\r\n") << TMusicEntries{{2, QStringLiteral("Звонок на урок.mp3")}};
        QTest::newRow("empty file") << "" << TMusicEntries{};
    }

    void read()
    {
        QFETCH(QString, text);
        QFETCH(TMusicEntries, entries);
        WriteFileBytes(ListPath(), Cp866Bytes(text));
        QCOMPARE(ReadMusicListFile(ListPath()), entries);
    }

    // A list file that cannot be found reads as an empty list, not an error. The path lies in a
    // folder that never exists, so earlier tests cannot create it.
    void missingFileIsEmptyList()
    {
        QVERIFY(ReadMusicListFile(FDir.filePath(QStringLiteral("none/MUSIC.TXT"))).empty());
    }

    void write_data()
    {
        QTest::addColumn<TMusicEntries>("entries");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("two entries") << TMusicEntries{{1, "a.mp3"}, {2, "b.wav"}}
                                     << QByteArray("31 09 61 2e 6d 70 33 0d 0a 32 09 62 2e 77 61 76 0d 0a");
        // The blank and empty names are dropped. The media values 300 and -4 are clamped before
        // writing, as on reading.
        QTest::newRow("empty names left out, media clamped")
            << TMusicEntries{{300, "x"}, {1, "  "}, {-4, "y"}, {2, ""}}
            << QByteArray("32 35 35 09 78 0d 0a 30 09 79 0d 0a");
        QTest::newRow("one byte per cyrillic letter") << TMusicEntries{{3, QStringLiteral("Звонок")}}
                                                      << QByteArray("33 09 87 a2 ae ad ae aa 0d 0a");
        // An empty list writes an empty file.
        QTest::newRow("empty list") << TMusicEntries{} << QByteArray("");
    }

    void write()
    {
        QFETCH(TMusicEntries, entries);
        QFETCH(QByteArray, hex);
        // Fills the file with a run of 0xff bytes first. Any row whose output is shorter, such as
        // the empty list, then proves that the writer replaces the whole file instead of
        // overwriting its start.
        WriteFileBytes(ListPath(), Hex("ffffffffffffffffffffffffffffffffffffffffffffffff"));
        WriteMusicListFile(ListPath(), entries);
        const TBytes bytes = ReadFileBytes(ListPath());
        QCOMPARE(ToHex(bytes, 0, bytes.size()), hex);
    }

    void cyrillicNamesSurviveReadAndWrite()
    {
        const TMusicEntries entries{{1, QStringLiteral("Гимн России.mp3")}, {2, QStringLiteral("ёлка №2.wav")}};
        WriteMusicListFile(ListPath(), entries);
        QCOMPARE(ReadMusicListFile(ListPath()), entries);
        const TBytes first = ReadFileBytes(ListPath());
        // Rewriting the entries just read must give the same bytes, so a read and write cycle
        // changes nothing on the card.
        WriteMusicListFile(ListPath(), ReadMusicListFile(ListPath()));
        QCOMPARE(ReadFileBytes(ListPath()), first);
        // Each character here, including ё and №, takes one byte in code page 866, so the file
        // size equals the QString length of the same text.
        QCOMPARE(first.size(), std::size_t(QStringLiteral("1\tГимн России.mp3\r\n2\tёлка №2.wav\r\n").size()));
    }

    // One rule for every music name a card file holds: the music list and
    // an event's name field refuse the same names, and a name already stored
    // in a day file fails its validation.
    void unsafeNamesAreRefusedEverywhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fault");
        const QString control = QStringLiteral("Имя музыки содержит управляющий символ");
        const QString separator = QStringLiteral("Имя музыки содержит разделитель пути");
        QTest::newRow("NUL") << QStringLiteral("gong.mp3") + QChar(0) + QStringLiteral("x") << control;
        // A CR LF inside a name would otherwise write a second list entry, here "2\tb.mp3".
        QTest::newRow("CR LF and a second entry") << QStringLiteral("a.mp3\r\n2\tb.mp3") << control;
        QTest::newRow("LF") << QStringLiteral("a\nb.mp3") << control;
        QTest::newRow("TAB") << QStringLiteral("a\tb.mp3") << control;
        QTest::newRow("escape") << QStringLiteral("a\x1b.mp3") << control;
        QTest::newRow("DEL") << QStringLiteral("a\x7f.mp3") << control;
        QTest::newRow("slash") << QStringLiteral("../../etc.mp3") << separator;
        QTest::newRow("backslash") << QStringLiteral("KV_MUSIC\\a.mp3") << separator;
        QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("Имя музыки не может быть «.» или «..»");
        // Stored as the converter's SUB, a control character on the card.
        QTest::newRow("outside code page 866") << QStringLiteral("日本.mp3") << QStringLiteral("Имя музыки не представимо в кодовой странице 866");
    }
    // Each bad name is checked three ways: through StoredMusicNameFault, as the second entry of a
    // list write, and as an event's music in EncodeZone. Each refusal reads "fault: visible name".
    void unsafeNamesAreRefusedEverywhere()
    {
        QFETCH(QString, name);
        QFETCH(QString, fault);
        QCOMPARE(StoredMusicNameFault(name), fault);
        const TMusicEntries previous{{1, QStringLiteral("bell.mp3")}};
        WriteMusicListFile(ListPath(), previous);
        QCOMPARE(FormatErrorOf([&] { WriteMusicListFile(ListPath(), {{1, QStringLiteral("ok.mp3")}, {2, name}}); }),
                 fault + QStringLiteral(": ") + VisibleName(name));
        // The refused write leaves the earlier file untouched, even though the first new entry was
        // valid.
        QCOMPARE(ReadMusicListFile(ListPath()), previous);

        TBytes image = NewDayImage();
        QCOMPARE(FormatErrorOf([&] { EncodeZone(image, 0, {Event(8, 0, name)}); }), fault + QStringLiteral(": ") + VisibleName(name));
        if (name.contains(QChar(0)))
            return;  // a zero byte ends the stored name: it cannot be on a card
        // Encodes a valid zone, then writes the bad name straight into the second event's music
        // field, getting past the encoder's own check.
        EncodeZone(image, 1, {Event(8, 0, QStringLiteral("bell.mp3")), Event(9, 0, QStringLiteral("bell.mp3"))});
        PutFixedText(image, EventRecordOffset(1, 1) + EventMusicPos, EventMusicWidth, name);
        // The image is restamped after the raw write, as the other tests do after poking bytes, so
        // that BuildDayFile reaches the name check.
        RestampDayImage(image);
        // On the card the name is its code page 866 bytes.
        const QString stored = DecodeCp866(EncodeCp866(name));
        // The expected fault is worked out from the stored form, which differs from the name when
        // it lies outside code page 866. Zone index 1 and event index 1 are reported one-based as
        // "зона 2, событие 2".
        QCOMPARE(FormatErrorOf([&] { BuildDayFile(image); }), MusicNameFault(stored) + QStringLiteral(": зона 2, событие 2"));
    }

    void visibleNameShowsControlCharacters()
    {
        // Control characters appear as \x and two lowercase hex digits, so CR, LF and NUL become
        // \x0d, \x0a and \x00.
        QCOMPARE(VisibleName(QStringLiteral("a\r\nb") + QChar(0)), QStringLiteral("a\\x0d\\x0ab\\x00"));
    }
};

QTEST_GUILESS_MAIN(TestMusicList)
#include "tst_music_list.moc"
