// kv3card ends by a signal the same way whenever it comes, with 128 + its
// number, also while its libraries still initialise before main: a library
// preloaded into it sends the signal then.

#include "CardFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace CardFixture;

class TestKv3CardSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalBeforeMainEndsLikeLater_data();
    void signalBeforeMainEndsLikeLater();
};

void TestKv3CardSignals::signalBeforeMainEndsLikeLater_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("ignoredByParent");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("TERM") << SIGTERM << false << 128 + SIGTERM;
    QTest::newRow("INT") << SIGINT << false << 128 + SIGINT;
    QTest::newRow("HUP") << SIGHUP << false << 128 + SIGHUP;
    // Under nohup a hang-up is no reason to stop: the check runs to its end.
    QTest::newRow("HUP under nohup") << SIGHUP << true << 0;
}

void TestKv3CardSignals::signalBeforeMainEndsLikeLater()
{
    QFETCH(int, signal);
    QFETCH(bool, ignoredByParent);
    QFETCH(int, exitCode);
    QTemporaryDir card;
    MakeCleanCard(card.path());

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", EARLY_SIGNAL_LIBRARY);
    environment.insert("KV3_TEST_EARLY_SIGNAL", QString::number(signal));
    // The sanitizer build wants its runtime first among the libraries.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    process.setProcessEnvironment(environment);
    if (ignoredByParent)
        process.setChildProcessModifier([] { std::signal(SIGHUP, SIG_IGN); });
    process.start(KV3CARD_PATH, {"check", card.path()});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    if (exitCode != 0)
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

QTEST_GUILESS_MAIN(TestKv3CardSignals)
#include "tst_kv3card_signals.moc"
