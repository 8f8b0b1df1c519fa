// The order every list of music files is shown in.

#include "platform/FileNames.h"

#include <QTest>

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void namesSortAsInADictionary_data()
    {
        // Each row gives names in the order they are listed and the order SortFileNames must leave
        // them in.
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("case does not split the list")
            << QStringList{"b.mp3", "INTRO.WAV", "A.wav", "Zvonok.MP3"}
            << QStringList{"A.wav", "b.mp3", "INTRO.WAV", "Zvonok.MP3"};
        QTest::newRow("Russian alphabet, any case")
            << QStringList{"Ясли.mp3", "звонок.mp3", "Арфа.wav", "Ель.mp3", "ёж.mp3", "Жук.mp3"}
            << QStringList{"Арфа.wav", "ёж.mp3", "Ель.mp3", "Жук.mp3", "звонок.mp3", "Ясли.mp3"};
        // Елена comes before елка because е sorts before к; елка and ёлка differ only in е against
        // ё, so ёлка comes last.
        QTest::newRow("ё with е, after it when all else is equal")
            << QStringList{"ёлка.mp3", "елка.mp3", "Елена.mp3"} << QStringList{"Елена.mp3", "елка.mp3", "ёлка.mp3"};
        // Order by kind of first character: signs, then digits, then Latin letters, then Cyrillic
        // letters.
        QTest::newRow("digits and signs before letters, Latin before Cyrillic")
            << QStringList{"урок.mp3", "lesson.mp3", "2 урок.mp3", "1 урок.mp3", "-гимн.mp3"}
            << QStringList{"-гимн.mp3", "1 урок.mp3", "2 урок.mp3", "lesson.mp3", "урок.mp3"};
        // Case decides only when the names are otherwise equal, small letters first, so the result
        // does not depend on the order they were listed in.
        QTest::newRow("names differing in case only: small letters first, whatever the listing")
            << QStringList{"Gong.mp3", "gong.mp3", "GONG.mp3"} << QStringList{"gong.mp3", "Gong.mp3", "GONG.mp3"};
    }

    void namesSortAsInADictionary()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, sorted);
        // Sorts the list in place; the comparison is made on the same object.
        SortFileNames(listed);
        QCOMPARE(listed, sorted);
    }
};

QTEST_MAIN(TestFileNames)
#include "tst_file_names.moc"
