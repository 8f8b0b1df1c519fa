// kv3card diff on real card folders: two copies of one card (exit 0, nothing
// printed), a copy changed on each side of the comparison (exit 1, the
// lines on standard output), and cards or command lines it cannot take
// (exit 2, the reason on standard error).

#include "CardFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace CardFixture;
using namespace Kv3Binary;

class TestKv3CardDiff : public QObject
{
    Q_OBJECT

private slots:
    void equalCardsExitZero();
    void differencesExitOne();
    void backupWithoutMusicSaysSoOnce();
    void errorsExitTwo_data();
    void errorsExitTwo();
};

void TestKv3CardDiff::equalCardsExitZero()
{
    QTemporaryDir a;
    QTemporaryDir b;
    MakeCleanCard(a.path());
    MakeCleanCard(b.path());
    // The same card lower-cased by a copy to ext4 is still the same card.
    QVERIFY(QDir(b.path()).rename("KV_MUSIC/bell.mp3", "KV_MUSIC/BELL.MP3"));
    const TRun run = RunKv3Card({"diff", a.path(), b.path()});
    QCOMPARE(run.Err, QString());
    QCOMPARE(run.Out, QString());
    QCOMPARE(run.ExitCode, 0);
}

void TestKv3CardDiff::differencesExitOne()
{
    QTemporaryDir a;
    QTemporaryDir b;
    MakeCleanCard(a.path());
    MakeCleanCard(b.path());
    WriteBytes(QDir(b.path()).filePath("KV_SCHED/DAY6.BIN"), BuildDayFile(DayImage({Event(Job(8, 30))})));
    WriteText(QDir(b.path()).filePath("KV_MUSIC/gong.mp3"), "tone");

    const TRun run = RunKv3Card({"diff", a.path(), b.path()});
    QCOMPARE(run.Err, QString());
    QCOMPARE(run.Out, QStringLiteral("DAY6 Воскресенье, зона 1, строка 1: добавлена: событие 08:30\n"
                                     "KV_MUSIC: добавлен файл gong.mp3\n"));
    QCOMPARE(run.ExitCode, 1);
    const TRun back = RunKv3Card({"diff", b.path(), a.path()});
    QCOMPARE(back.Out, QStringLiteral("DAY6 Воскресенье, зона 1, строка 1: удалена: событие 08:30\n"
                                      "KV_MUSIC: удалён файл gong.mp3\n"));
    QCOMPARE(back.ExitCode, 1);
}

void TestKv3CardDiff::backupWithoutMusicSaysSoOnce()
{
    QTemporaryDir card;
    QTemporaryDir backup;
    MakeCleanCard(card.path());
    MakeCleanCard(backup.path());
    // A backup holds the card's files but no music.
    QVERIFY(QDir(backup.filePath("KV_MUSIC")).removeRecursively());
    WriteBytes(QDir(card.path()).filePath("KV_SCHED/DAY6.BIN"), BuildDayFile(DayImage({Event(Job(8, 30))})));

    const TRun run = RunKv3Card({"diff", backup.path(), card.path()});
    QCOMPARE(run.Out, QStringLiteral("DAY6 Воскресенье, зона 1, строка 1: добавлена: событие 08:30\n"));
    QCOMPARE(run.Err, backup.path() + QStringLiteral(": нет папки KV_MUSIC, файлы музыки не сравниваются\n"));
    QCOMPARE(run.ExitCode, 1);
    // The other way round, and with nothing else differing: alike.
    WriteBytes(QDir(backup.path()).filePath("KV_SCHED/DAY6.BIN"), BuildDayFile(DayImage({Event(Job(8, 30))})));
    const TRun back = RunKv3Card({"diff", card.path(), backup.path()});
    QCOMPARE(back.Out, QString());
    QCOMPARE(back.Err, backup.path() + QStringLiteral(": нет папки KV_MUSIC, файлы музыки не сравниваются\n"));
    QCOMPARE(back.ExitCode, 0);
}

void TestKv3CardDiff::errorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // "A" and "B" stand for the two card folders, "A/broken" for a broken
    // day file in the first.
    QTest::newRow("one folder") << QStringList{"A"} << "kv3card diff: expected two card folders\n";
    QTest::newRow("three folders") << QStringList{"A", "B", "B"} << "kv3card diff: expected two card folders\n";
    QTest::newRow("no such folder") << QStringList{"A", "B/none"} << "B/none: Корневая папка не существует\n";
    QTest::newRow("a broken day file") << QStringList{"A/broken", "B"}
                                       << "A/KV_SCHED/DAY2.BIN: DAYx.BIN has unsupported size 5\n";
}

void TestKv3CardDiff::errorsExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QTemporaryDir a;
    QTemporaryDir b;
    MakeCleanCard(a.path());
    MakeCleanCard(b.path());
    for (QString& argument : arguments) {
        if (argument == "A/broken") {
            WriteText(QDir(a.path()).filePath("KV_SCHED/DAY2.BIN"), "short");
            argument = "A";
        }
        argument.replace(QRegularExpression("^A"), a.path()).replace(QRegularExpression("^B"), b.path());
    }
    error.replace(QRegularExpression("^A"), a.path()).replace(QRegularExpression("^B"), b.path());

    const TRun run = RunKv3Card(QStringList{"diff"} + arguments);
    QVERIFY2(run.Err.startsWith(error), qPrintable(run.Err));
    QCOMPARE(run.Out, QString());
    QCOMPARE(run.ExitCode, 2);
}

QTEST_GUILESS_MAIN(TestKv3CardDiff)
#include "tst_kv3card_diff.moc"
