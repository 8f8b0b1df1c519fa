// What kv3card prints reaches its reader or the command fails: with standard
// output on a full disk (/dev/full) every command that prints a result ends
// with an error and the reason, never 0. And card content cannot steer the
// terminal: control characters of names are printed as \xNN, in JSON as
// \u escapes.

#include "CardFixture.h"

#include "tests/SilentAudio.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace CardFixture;
using namespace Kv3Binary;

namespace {

// Runs kv3card with its standard output on /dev/full.
TRun RunIntoFullDisk(const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(KV3CARD_PATH, arguments);
    TRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = process.exitCode();
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestKv3CardOutput : public QObject
{
    Q_OBJECT

    QTemporaryDir Work;

private slots:
    void fullStandardOutputFails_data();
    void fullStandardOutputFails();
    void controlCharactersAreShown();
};

void TestKv3CardOutput::fullStandardOutputFails_data()
{
    QTest::addColumn<QStringList>("arguments");  // A, B: two cards that differ
    QTest::addColumn<int>("exitCode");
    QTest::newRow("dump") << QStringList{"dump", "A/KV_SCHED/DAY0.BIN"} << 1;
    // 1 is a result of its own for check and diff.
    QTest::newRow("check with a warning") << QStringList{"check", "B"} << 2;
    QTest::newRow("diff of cards that differ") << QStringList{"diff", "A", "B"} << 2;
    QTest::newRow("peaks") << QStringList{"peaks", "A/KV_MUSIC/перемена.wav"} << 1;
    QTest::newRow("pdf's success line") << QStringList{"pdf", "A", "W/week.pdf"} << 1;
    QTest::newRow("version") << QStringList{"--version"} << 1;
}

void TestKv3CardOutput::fullStandardOutputFails()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QTemporaryDir a, b;
    MakeCleanCard(a.path());
    MakeCleanCard(b.path());
    WriteText(QDir(b.path()).filePath("MUSIC.TXT"), "1\tbell.mp3\r\n1\tgone.mp3\r\n");
    for (QString& argument : arguments)
        argument.replace(QRegularExpression("^A"), a.path())
            .replace(QRegularExpression("^B"), b.path())
            .replace(QRegularExpression("^W"), Work.path());
    const TRun run = RunIntoFullDisk(arguments);
    QVERIFY2(run.Err.contains(QStringLiteral("kv3card: standard output: No space left on device")), qPrintable(run.Err));
    QCOMPARE(run.ExitCode, exitCode);
}

void TestKv3CardOutput::controlCharactersAreShown()
{
    QTemporaryDir a, b;
    MakeCleanCard(a.path());
    MakeCleanCard(b.path());
    // A music file and a list entry that would retitle and clear the
    // terminal, and a C1 control in a name (CSI to many terminals).
    const QString hostile = QStringLiteral("\x1b]0;owned\x07\x1b[2J\u009b.mp3");
    WriteText(QDir(b.path()).filePath("KV_MUSIC/" + hostile), SilentAudio::Mp3());
    WriteText(QDir(b.path()).filePath("MUSIC.TXT"), "1\tbell.mp3\r\n1\tring\x1b[5m.mp3\r\n");

    const TRun diff = RunKv3Card({"diff", a.path(), b.path()});
    QCOMPARE(diff.ExitCode, 1);
    QVERIFY2(diff.Out.contains(QStringLiteral("KV_MUSIC: добавлен файл \\x1b]0;owned\\x07\\x1b[2J\\x9b.mp3")),
             qPrintable(diff.Out));
    QVERIFY2(diff.Out.contains(QStringLiteral("ring\\x1b[5m.mp3")), qPrintable(diff.Out));
    for (const QString& text : {diff.Out, diff.Err})
        for (const QChar c : text)
            QVERIFY2(c == QLatin1Char('\n') || (c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F)),
                     qPrintable(QStringLiteral("U+%1 printed").arg(c.unicode(), 4, 16, QLatin1Char('0'))));

    // JSON keeps a name exactly, escaped.
    const QString tone = QDir(b.path()).filePath(QStringLiteral("tone\u009b\x1b.wav"));
    WriteText(tone, SilentAudio::Wav());
    const TRun peaks = RunKv3Card({"peaks", tone, "--columns", "4"});
    QCOMPARE(peaks.ExitCode, 0);
    QVERIFY2(!peaks.Out.contains(QChar(0x1b)) && !peaks.Out.contains(QChar(0x9b)), qPrintable(peaks.Out));
    QCOMPARE(QJsonDocument::fromJson(peaks.Out.toUtf8()).object().value("source").toString(), tone);
}

QTEST_GUILESS_MAIN(TestKv3CardOutput)
#include "tst_kv3card_output.moc"
