// Which folder the editor starts with when nobody names one, and which
// mounted folders count as cards.

#include "card/CardLocations.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestCardLocations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void looksLikeCard_data();
    void looksLikeCard();
    void startFolder_data();
    void startFolder();
    void rememberedFolderSurvivesTheProgram();

private:
    QTemporaryDir Root;
    QString Folder(const QString& name) const { return Root.filePath(name); }
};

void TestCardLocations::initTestCase()
{
    // card: a card with sub-folders; lower: a lower-cased copy; music: only
    // a music list; program: a program folder without card files; empty.
    for (const char* folder : {"card/KV_SCHED", "lower/kv_setng", "music", "program", "empty"})
        QVERIFY(QDir().mkpath(Folder(QLatin1String(folder))));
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
    QTest::newRow("lower-cased kv_setng") << "lower" << true;
    QTest::newRow("MUSIC.TXT only") << "music" << true;
    QTest::newRow("program files only") << "program" << false;
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("missing") << "missing" << false;
}

void TestCardLocations::looksLikeCard()
{
    QFETCH(QString, folder);
    QFETCH(bool, card);
    QCOMPARE(CardLocations::LooksLikeCard(Folder(folder)), card);
    const QStringList mountPoints{Folder("empty"), Folder(folder), Folder("program")};
    QCOMPARE(CardLocations::CardsAmong(mountPoints), card ? QStringList{Folder(folder)} : QStringList());
}

void TestCardLocations::startFolder_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("mounted");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("expected");
    QTest::newRow("named on the command line, even if missing")
        << "missing" << "card" << QStringList{"music"} << "lower" << "missing";
    QTest::newRow("carried on the card") << "" << "card" << QStringList{"music"} << "lower" << "card";
    QTest::newRow("installed, a card mounted") << "" << "program" << QStringList{"music", "lower"} << "card"
                                               << "music";
    QTest::newRow("installed, the card used last") << "" << "program" << QStringList() << "lower" << "lower";
    QTest::newRow("the card used last is gone") << "" << "program" << QStringList() << "missing" << "";
    QTest::newRow("nothing known") << "" << "program" << QStringList() << "" << "";
}

void TestCardLocations::startFolder()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, program);
    QFETCH(QStringList, mounted);
    QFETCH(QString, remembered);
    QFETCH(QString, expected);
    const auto path = [this](const QString& name) { return name.isEmpty() ? QString() : Folder(name); };
    QStringList mountedPaths;
    for (const QString& name : mounted)
        mountedPaths << path(name);
    QCOMPARE(CardLocations::StartFolder(path(commandLine), path(program), mountedPaths, path(remembered)),
             path(expected));
}

void TestCardLocations::rememberedFolderSurvivesTheProgram()
{
    QStandardPaths::setTestModeEnabled(true);
    CardLocations::RememberCardFolder(Folder("card"));
    QCOMPARE(CardLocations::RememberedCardFolder(), Folder("card"));
}

QTEST_GUILESS_MAIN(TestCardLocations)
#include "tst_card_locations.moc"
