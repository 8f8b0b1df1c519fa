// A file kv3card wrote whose folder could not be flushed afterwards (a card
// pulled right after the rename, played by a library preloaded into kv3card
// that fails every folder flush) is in place: build, pdf and fragment say so
// with a warning naming the file and exit 0.

#include "CardFixture.h"

#include "tests/PreloadedLibrary.h"
#include "tests/SilentAudio.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace CardFixture;

class TestKv3CardUnconfirmed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unconfirmedWriteWarns_data();
    void unconfirmedWriteWarns();

private:
    QTemporaryDir Work;
};

void TestKv3CardUnconfirmed::initTestCase()
{
    QVERIFY(Work.isValid());
    const TRun dump = RunKv3Card({"dump", DEMO_CARD_PATH "/KV_SCHED/DAY0.BIN"});
    QCOMPARE(dump.ExitCode, 0);
    WriteText(Work.filePath("day.json"), dump.Out.toUtf8());
    WriteText(Work.filePath("tone.wav"), SilentAudio::Wav());
}

void TestKv3CardUnconfirmed::unconfirmedWriteWarns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    const QString day = Work.filePath("DAY0.BIN");
    QTest::newRow("build day") << QStringList{"build", "day", Work.filePath("day.json"), day} << day;
    const QString pdf = Work.filePath("week.pdf");
    QTest::newRow("pdf") << QStringList{"pdf", DEMO_CARD_PATH, pdf} << pdf;
    const QString cut = Work.filePath("cut.wav");
    QTest::newRow("fragment") << QStringList{"fragment", Work.filePath("tone.wav"), cut, "--start", "00:00:00.000",
                                             "--end", "00:00:00.050"}
                              << cut;
}

void TestKv3CardUnconfirmed::unconfirmedWriteWarns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QProcessEnvironment environment = WithPreloadedLibrary(FAILING_FOLDER_SYNC_LIBRARY);
    environment.insert("KV3_TEST_FAIL_FOLDER_SYNC", "1");
    const TRun run = RunKv3Card(arguments, environment);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Err.contains(output + ": warning: Файл " + output
                              + " записан, но не удалось подтвердить его сохранность на носителе: "),
             qPrintable(run.Err));
    QVERIFY(QFileInfo(output).size() > 0);
}

QTEST_GUILESS_MAIN(TestKv3CardUnconfirmed)
#include "tst_kv3card_unconfirmed.moc"
