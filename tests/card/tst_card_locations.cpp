// Which folder the editor starts with when nobody names one, and which
// mounted folders count as cards.

#include "card/CardLocations.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Every test builds its folders under one temporary root that lives as long as the test object, so
// the folders made in initTestCase stay in place for every row of every test.
class TestCardLocations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void looksLikeCard_data();
    void looksLikeCard();
    void removableMountPoints_data();
    void removableMountPoints();
    void startFolder_data();
    void startFolder();
    void rememberedFolderSurvivesTheProgram();

private:
    QTemporaryDir Root;
    // Turns a folder name used in the data rows into its path under that root.
    QString Folder(const QString& name) const { return Root.filePath(name); }
};

// Builds one folder for each kind the rows ask about; no folder named "missing" is ever created,
// so that name stands for a path that does not exist.
void TestCardLocations::initTestCase()
{
    // card: a card with sub-folders; lower: a lower-cased copy; music: only
    // a music list; program: a program folder without card files; empty.
    for (const char* folder : {"card/KV_SCHED", "lower/kv_setng", "music", "program", "empty"})
        QVERIFY(QDir().mkpath(Folder(QLatin1String(folder))));
    // Opening for writing creates an empty file; only the name matters here, not the content, and
    // the QFile closes when initTestCase returns.
    QFile list(Folder("music/MUSIC.TXT"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    QFile program(Folder("program/Kv3ScheduleEditor"));
    QVERIFY(program.open(QIODevice::WriteOnly));
}

void TestCardLocations::looksLikeCard_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("card");
    QTest::newRow("KV_SCHED") << "card" << true;
    // The lower-cased settings folder counts, so the card check does not depend on the case of the
    // name.
    QTest::newRow("lower-cased kv_setng") << "lower" << true;
    QTest::newRow("MUSIC.TXT only") << "music" << true;
    // This folder holds a file, but not one with a card name, so a non-empty folder alone is not
    // enough to count as a card.
    QTest::newRow("program files only") << "program" << false;
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("missing") << "missing" << false;
}

void TestCardLocations::looksLikeCard()
{
    QFETCH(QString, folder);
    QFETCH(bool, card);
    QCOMPARE(CardLocations::LooksLikeCard(Folder(folder)), card);
}

void TestCardLocations::removableMountPoints_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("mountPoints");
    // Each line follows the Linux mountinfo layout, with the mount point as the fifth field; proc,
    // the root file system and a network share must all be left out.
    const QByteArray system = "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                              "28 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                              "40 28 0:40 / /home/share rw - nfs4 server:/share rw\n";
    QTest::newRow("system volumes only") << system << QStringList();
    QTest::newRow("desktop media")
        << system + "50 28 8:17 / /media/anna/KV3 rw,nosuid,nodev shared:5 - vfat /dev/sdb1 rw\n"
                    "51 28 8:33 / /run/media/anna/CARD rw - exfat /dev/sdc1 rw\n"
                    "52 28 8:49 / /mnt/sd rw - vfat /dev/sdd1 rw\n"
        << QStringList{"/media/anna/KV3", "/run/media/anna/CARD", "/mnt/sd"};
    // Mountinfo writes a blank, a tab and a backslash as octal escapes, and the expected list
    // shows them decoded.
    QTest::newRow("escaped blank, tab, backslash")
        << QByteArray("60 28 8:17 / /media/anna/KV3\\040CARD rw - vfat /dev/sdb1 rw\n"
                      "61 28 8:18 / /mnt/a\\011b\\134c rw - vfat /dev/sdb2 rw\n")
        << QStringList{"/media/anna/KV3 CARD", "/mnt/a\tb\\c"};
    QTest::newRow("Cyrillic label")
        << QByteArray("62 28 8:17 / /media/anna/") + QStringLiteral("ЗВОНКИ").toUtf8() + " rw - vfat /dev/sdb1 rw\n"
        << QStringList{QStringLiteral("/media/anna/ЗВОНКИ")};
    // Only points below /media, /run/media and /mnt count; /mediacard shows that a slash must
    // follow the root, and /mnt and /media themselves are not returned.
    QTest::newRow("outside the three roots, or the roots themselves")
        << QByteArray("70 28 0:50 / /mnt rw - tmpfs tmpfs rw\n"
                      "71 28 0:51 / /media rw - tmpfs tmpfs rw\n"
                      "72 28 0:52 / /mediacard rw - vfat /dev/sde1 rw\n"
                      "73 28 0:53 / /srv/mnt/card rw - fuse.sshfs host: rw\n"
                      "74 28 0:54 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n")
        << QStringList();
    // A point mounted twice is listed once, a mount nested inside another is kept, and a line too
    // short to hold a mount point is skipped.
    QTest::newRow("mounted twice on one point, nested, and a short line")
        << QByteArray("80 28 8:17 / /media/a rw - vfat /dev/sdb1 rw\n"
                      "81 80 8:18 / /media/a/inner rw - vfat /dev/sdb2 rw\n"
                      "82 28 8:19 / /media/a rw - vfat /dev/sdb3 rw\n"
                      "83 28 8:20\n")
        << QStringList{"/media/a", "/media/a/inner"};
}

void TestCardLocations::removableMountPoints()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, mountPoints);
    QCOMPARE(CardLocations::RemovableMountPoints(table), mountPoints);
}

void TestCardLocations::startFolder_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("mounted");
    QTest::addColumn<QStringList>("silent");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("expected");
    // The names in these rows are folders under Root, and an empty name means no folder at all.
    QTest::newRow("named on the command line, even if missing")
        << "missing" << "card" << QStringList{"music"} << QStringList() << "lower" << "missing";
    // The program folder itself looks like a card, so it wins over the mounted folders and the
    // remembered one.
    QTest::newRow("carried on the card") << "" << "card" << QStringList{"music"} << QStringList() << "lower"
                                         << "card";
    // The program folder is not a card, so the first card in the mounted list is taken, ahead of
    // the remembered folder.
    QTest::newRow("installed, a card mounted") << "" << "program" << QStringList{"music", "lower"}
                                               << QStringList() << "card" << "music";
    QTest::newRow("installed, the card used last") << "" << "program" << QStringList() << QStringList() << "lower"
                                                   << "lower";
    QTest::newRow("the card used last is gone") << "" << "program" << QStringList() << QStringList() << "missing"
                                                << "";
    QTest::newRow("nothing known") << "" << "program" << QStringList() << QStringList() << "" << "";
    // The remembered folder lies inside a mount that does not answer, so it is not chosen. In the
    // next row "car" is only a prefix of the name "card" and not a parent folder, so the
    // remembered folder is still used.
    QTest::newRow("the card used last lies on a mount that does not answer")
        << "" << "program" << QStringList() << QStringList{"card"} << "card/KV_SCHED" << "";
    QTest::newRow("a mount that does not answer beside the card used last")
        << "" << "program" << QStringList() << QStringList{"car"} << "card" << "card";
}

void TestCardLocations::startFolder()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, program);
    QFETCH(QStringList, mounted);
    QFETCH(QStringList, silent);
    QFETCH(QString, remembered);
    QFETCH(QString, expected);
    // Empty names must stay empty, because Folder("") would return the root folder itself and turn
    // "no folder" into a real path.
    const auto path = [this](const QString& name) { return name.isEmpty() ? QString() : Folder(name); };
    const auto paths = [&path](const QStringList& names) {
        QStringList result;
        for (const QString& name : names)
            result << path(name);
        return result;
    };
    // What is known at once needs no mount; the rest waits for the search.
    QString start = CardLocations::ImmediateStartFolder(path(commandLine), path(program));
    // ImmediateStartFolder returns empty when neither the command line nor the program folder
    // decides, and only then are the mounts searched.
    if (start.isEmpty())
        start = CardLocations::LaterStartFolder(paths(mounted), paths(silent), path(remembered));
    QCOMPARE(start, path(expected));
}

void TestCardLocations::rememberedFolderSurvivesTheProgram()
{
    // Test mode moves QStandardPaths locations to test folders, which keeps this round trip away
    // from the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    CardLocations::RememberCardFolder(Folder("card"));
    QCOMPARE(CardLocations::RememberedCardFolder(), Folder("card"));
}

QTEST_GUILESS_MAIN(TestCardLocations)
#include "tst_card_locations.moc"
