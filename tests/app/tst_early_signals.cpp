// kv3card and the editor end by a signal the same way whenever it comes,
// with 128 + its number, also while their libraries still initialise before
// main: a library preloaded into them sends the signal then.

#include "tests/PreloadedLibrary.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestEarlySignals : public QObject
{
    Q_OBJECT

private slots:
    void signalBeforeMainEndsLikeLater_data();
    void signalBeforeMainEndsLikeLater();
};

void TestEarlySignals::signalBeforeMainEndsLikeLater_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("ignoredByParent");
    QTest::addColumn<int>("exitCode");
    const QStringList check{"check", DEMO_CARD_PATH};
    QTest::newRow("kv3card, TERM") << KV3CARD_PATH << check << SIGTERM << false << 128 + SIGTERM;
    QTest::newRow("kv3card, INT") << KV3CARD_PATH << check << SIGINT << false << 128 + SIGINT;
    QTest::newRow("kv3card, HUP") << KV3CARD_PATH << check << SIGHUP << false << 128 + SIGHUP;
    // Under nohup a hang-up is no reason to stop: the check runs to its end.
    QTest::newRow("kv3card, HUP under nohup") << KV3CARD_PATH << check << SIGHUP << true << 0;
    // The editor opens its window and the card, and closes as on TERM later.
    const QStringList card{DEMO_CARD_PATH};
    QTest::newRow("editor, TERM") << EDITOR_PATH << card << SIGTERM << false << 128 + SIGTERM;
    QTest::newRow("editor, INT") << EDITOR_PATH << card << SIGINT << false << 128 + SIGINT;
    QTest::newRow("editor, HUP") << EDITOR_PATH << card << SIGHUP << false << 128 + SIGHUP;
}

void TestEarlySignals::signalBeforeMainEndsLikeLater()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, signal);
    QFETCH(bool, ignoredByParent);
    QFETCH(int, exitCode);
    // The editor remembers the card it opened: in a folder of the test's.
    QTemporaryDir home;

    QProcess process;
    QProcessEnvironment environment = WithPreloadedLibrary(EARLY_SIGNAL_LIBRARY);
    environment.insert("KV3_TEST_EARLY_SIGNAL", QString::number(signal));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    if (ignoredByParent)
        process.setChildProcessModifier([] { std::signal(SIGHUP, SIG_IGN); });
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
}

QTEST_GUILESS_MAIN(TestEarlySignals)
#include "tst_early_signals.moc"
