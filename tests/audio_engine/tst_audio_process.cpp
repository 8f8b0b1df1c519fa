// The ffmpeg process runner: one child at a time, polled, killable, its
// output in a log file that every start empties.
#include "audio_engine/AudioError.h"
#include "audio_engine/AudioProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Polls every 5 ms for at most 30 seconds and returns true on the first Poll that reports an end,
// with exitCode as Poll filled it; false means the child outlived the wait, and callers treat that
// as a failed check.
bool PollUntilEnded(TAudioProcess& process, uint32_t& exitCode)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        if (process.Poll(exitCode))
            return true;
        QThread::msleep(5);
    }
    return false;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // An unreadable file yields the marker "<missing>" instead of an empty array, so callers can
    // tell an absent file from an empty one; the pid and /proc checks below test for that prefix.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns the message of an EAudioError thrown by action, or an empty string when action returns,
// so a comparison against an expected message also fails when nothing was thrown; other exception
// types pass through.
QString ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EAudioError& error) {
        return error.Message();
    }
    return QString();
}

} // namespace

class TestAudioProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

    // A stand-in tool that reports how it was started and exits with 7.
    QString MakeReportingTool(const QString& folder)
    {
        // If the folder cannot be made, the open below fails and an empty path is returned.
        QDir().mkpath(folder);
        const QString path = folder + "/report";
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return QString();
        // Each echo goes to stdout and one line to stderr, so the log shows both streams; field 19
        // of /proc/self/stat is the nice value of cut, inherited from the script, and exit 7 is a
        // code no success could be mistaken for.
        script.write("#!/bin/sh\n"
                     "echo \"stdin=$(readlink /proc/self/fd/0)\"\n"
                     "echo \"cwd=$(pwd)\"\n"
                     "echo \"libs=$LD_LIBRARY_PATH\"\n"
                     "echo \"nice=$(cut -d' ' -f19 /proc/self/stat)\"\n"
                     "echo \"args=$*\"\n"
                     "echo 'to stderr' >&2\n"
                     "exit 7\n");
        script.close();
        // Owner-only permissions with the execute bit, so Start can run the file directly through
        // its shebang line.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    // Poll before any Start returns false and leaves exitCode at 99, and Cancel with no child does
    // nothing, so both are allowed on a fresh runner.
    void pollWithoutProcess()
    {
        TAudioProcess process;
        uint32_t exitCode = 99;
        QVERIFY(!process.Poll(exitCode));
        QCOMPARE(exitCode, 99u);
        process.Cancel(); // nothing to do
        QVERIFY(!process.Poll(exitCode));
    }

    void childSetupAndLog()
    {
        const QString folder = FDir.path() + "/tool folder";
        const QString tool = MakeReportingTool(folder);
        const QString log = FDir.path() + "/run.log";
        TAudioProcess process;
        // The folder name holds a space, so the cwd and library path checks show the path arrives
        // whole.
        process.Start(tool, {"-i", "/tmp/a b.mp3"}, log);
        uint32_t exitCode = 0;
        QVERIFY(PollUntilEnded(process, exitCode));
        QCOMPARE(exitCode, 7u);
        // The end is reported once: a second Poll after the true one returns false.
        QVERIFY(!process.Poll(exitCode)); // true only once

        const QByteArray text = ReadFile(log);
        QVERIFY2(text.contains("stdin=/dev/null\n"), text.constData());
        QVERIFY2(text.contains("cwd=" + QFile::encodeName(folder) + "\n"), text.constData());
        QVERIFY2(text.contains("libs=" + QFile::encodeName(folder)), text.constData());
        // Start puts -hide_banner -nostdin -loglevel error before the caller's own arguments.
        QVERIFY2(text.contains("args=-hide_banner -nostdin -loglevel error -i /tmp/a b.mp3\n"),
                 text.constData());
        QVERIFY2(text.contains("to stderr\n"), text.constData());
        // Takes the text after "nice=" up to the line's end; a positive value means the child runs
        // below the default priority of 0.
        const int nice = text.mid(text.indexOf("nice=") + 5).split('\n').first().toInt();
        QVERIFY2(nice > 0, text.constData());
        // The editor's own environment is left alone.
        QVERIFY(!qEnvironmentVariable("LD_LIBRARY_PATH").contains(folder));
    }

    // Descriptors handed over become 3, 4, ... in the order given, whatever
    // their numbers here, and share their offsets with the caller's: a
    // child writes where the caller positioned it, and the caller sees how
    // far it wrote.
    void descriptorsHandedOver()
    {
        const QString first = FDir.path() + "/first", second = FDir.path() + "/second";
        for (const QString& path : {first, second}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("0123456789");
        }
        // O_CLOEXEC closes these in any exec'd program, so the script can write to them only
        // because Start places them at 3 and 4 itself.
        const int a = ::open(QFile::encodeName(first).constData(), O_WRONLY | O_CLOEXEC);
        const int b = ::open(QFile::encodeName(second).constData(), O_WRONLY | O_CLOEXEC);
        // a above 2 keeps the descriptors off stdin, stdout and stderr; they are passed below as
        // {b, a}, against their numeric order.
        QVERIFY(a > 2 && b > a);
        // Offsets 2 and 5 are set before the start so the child's writes land there if the open
        // file is shared.
        QCOMPARE(::lseek(a, 2, SEEK_SET), off_t(2));
        QCOMPARE(::lseek(b, 5, SEEK_SET), off_t(5));
        const QString tool = FDir.path() + "/writes to 3 and 4";
        QFile script(tool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf three >&3 && printf four >&4\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        TAudioProcess process;
        // b comes first and becomes 3, a becomes 4: "three" lands at offset 5 of second giving
        // "01234three", "four" at offset 2 of first giving "01four6789".
        process.Start(tool, {}, FDir.path() + "/descriptors.log", TAudioProcess::TPriority::Background, {b, a});
        uint32_t exitCode = 1;
        QVERIFY(PollUntilEnded(process, exitCode));
        QCOMPARE(exitCode, 0u);
        QCOMPARE(ReadFile(second), QByteArray("01234three"));
        QCOMPARE(ReadFile(first), QByteArray("01four6789"));
        // The caller's offsets moved with the child's writes: 5 + 5 = 10 for b and 2 + 4 = 6 for
        // a.
        QCOMPARE(::lseek(b, 0, SEEK_CUR), off_t(10));
        QCOMPARE(::lseek(a, 0, SEEK_CUR), off_t(6));
        ::close(a);
        ::close(b);
    }

    void logEmptiedAtEveryStart()
    {
        // Filled with 'x' so that any byte kept from before the start would show as "xxx" in the
        // new log.
        const QString log = FDir.path() + "/old.log";
        {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(5000, 'x'));
        }
        TAudioProcess process;
        process.Start(QStringLiteral("/usr/bin/ffmpeg"), {"-version"}, log);
        uint32_t exitCode = 1;
        QVERIFY(PollUntilEnded(process, exitCode));
        QCOMPARE(exitCode, 0u);
        const QByteArray text = ReadFile(log);
        QVERIFY(!text.contains("xxx"));
        // The new output starts at byte 0, so nothing was kept ahead of it either.
        QVERIFY(text.startsWith("ffmpeg version"));
    }

    // A failing ffmpeg run is not an exception from Start: it shows as a nonzero exit code and
    // ffmpeg's own error in the log.
    void realFailureIsReportedNotRaised()
    {
        const QString log = FDir.path() + "/fail.log";
        TAudioProcess process;
        process.Start(QStringLiteral("/usr/bin/ffmpeg"), {"-i", FDir.path() + "/absent.mp3", "-f", "null", "-"}, log);
        uint32_t exitCode = 0;
        QVERIFY(PollUntilEnded(process, exitCode));
        QVERIFY(exitCode != 0);
        const QByteArray text = ReadFile(log);
        QVERIFY2(text.contains("No such file or directory"), text.constData());
        QVERIFY2(!text.contains("Copyright"), text.constData()); // no banner
    }

    void cancelKillsAndAllowsRestart()
    {
        const QString log = FDir.path() + "/endless.log";
        TAudioProcess process;
        // anullsrc is an endless silent source and the null muxer discards it, so this run ends
        // only when killed.
        const QStringList endless{"-f", "lavfi", "-i", "anullsrc", "-f", "null", "-"};
        process.Start(QStringLiteral("/usr/bin/ffmpeg"), endless, log);
        // A second Start while a child runs throws instead of replacing or queueing it.
        QCOMPARE(ErrorOf([&] { process.Start(QStringLiteral("/usr/bin/ffmpeg"), endless, log); }),
                 QStringLiteral("Обработка уже выполняется"));
        uint32_t exitCode = 0;
        // Gives the child time to be running before Poll and Cancel.
        QThread::msleep(100);
        QVERIFY(!process.Poll(exitCode)); // still running
        process.Cancel();
        // After Cancel, Poll reports no end for the killed child, and the runner is free for the
        // next Start.
        QVERIFY(!process.Poll(exitCode));
        process.Start(QStringLiteral("/usr/bin/ffmpeg"), {"-version"}, log);
        QVERIFY(PollUntilEnded(process, exitCode));
        QCOMPARE(exitCode, 0u);
    }

    void missingTool()
    {
        const QString tool = FDir.path() + "/no such/ffmpeg";
        const QString log = FDir.path() + "/never.log";
        TAudioProcess process;
        QCOMPARE(ErrorOf([&] { process.Start(tool, {"-version"}, log); }),
                 QStringLiteral("Не найден FFmpeg: ") + tool);
        // The tool is checked before the log is opened, so a refused start creates no log file.
        QVERIFY(!QFileInfo::exists(log));
        uint32_t exitCode = 0;
        QVERIFY(!process.Poll(exitCode));
    }

    void toolPathWithSpacesWorks()
    {
        // A space and Cyrillic letters in the tool's folder, which also becomes the child's
        // working folder and library path.
        const QString folder = FDir.path() + "/with space/Инструменты";
        QVERIFY(QDir().mkpath(folder));
        const QString tool = folder + "/ffmpeg";
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/ffmpeg"), tool));
        TAudioProcess process;
        process.Start(tool, {"-version"}, FDir.path() + "/spaces.log");
        uint32_t exitCode = 1;
        QVERIFY(PollUntilEnded(process, exitCode));
        QCOMPARE(exitCode, 0u);
    }

    // The tool folder becomes the child's library path, where these
    // characters would split or rewrite it.
    void toolFolderTheLoaderWouldMisread_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("colon") << "a:b";
        QTest::newRow("semicolon") << "a;b";
        QTest::newRow("dollar") << "$ORIGIN";
    }
    void toolFolderTheLoaderWouldMisread()
    {
        QFETCH(QString, folder);
        // The script exists and is executable, so only the folder's characters can make Start
        // refuse it.
        const QString tool = MakeReportingTool(FDir.path() + "/" + folder);
        const QString log = FDir.path() + "/misread.log";
        TAudioProcess process;
        // The message names the absolute folder, and the log check below shows the refusal comes
        // before the log is created.
        QCOMPARE(ErrorOf([&] { process.Start(tool, {}, log); }),
                 QStringLiteral("FFmpeg не может работать из папки %1: в её пути есть «:», «;» или «$» "
                                "(папку временных файлов задаёт TMPDIR)")
                     .arg(QFileInfo(tool).absolutePath()));
        QVERIFY(!QFileInfo::exists(log));
    }

    // A killed owner takes its tool with it: the child gets SIGKILL when
    // the process that started it dies, however it dies.
    void toolDiesWithItsOwner()
    {
        const QString tool = FDir.path() + "/lingering";
        QFile script(tool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // $$ is the shell's pid and exec keeps it for sleep, so the file names the very process
        // that must die; the trailing newline marks the write as complete.
        script.write("#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 600\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The owner is a forked copy of this test that starts the tool and then waits in pause, so
        // only a signal ends it.
        const pid_t owner = ::fork();
        QVERIFY(owner >= 0);
        if (owner == 0) {
            TAudioProcess process;
            process.Start(tool, {}, FDir.path() + "/lingering.log");
            ::pause();
            ::_exit(0);
        }
        // Waits for the newline so a half-written pid is never read.
        QTRY_VERIFY_WITH_TIMEOUT(!ReadFile(tool + ".pid").startsWith("<missing>") && ReadFile(tool + ".pid").endsWith('\n'), 30000);
        const pid_t child = ReadFile(tool + ".pid").trimmed().toInt();
        QVERIFY(child > 0);
        // SIGKILL runs no handler or destructor in the owner, so the child's end cannot come from
        // the runner's cleanup code.
        QVERIFY(::kill(owner, SIGKILL) == 0);
        QCOMPARE(::waitpid(owner, nullptr, 0), owner);
        // Gone, or a zombie waiting for init to reap it.
        const auto running = [child] {
            const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(child));
            // In /proc stat the state letter follows the ")" that closes the command name; Z
            // counts as ended.
            return !stat.startsWith("<missing>") && !stat.contains(") Z ");
        };
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 30000);
    }

    void logThatCannotBeCreated()
    {
        TAudioProcess process;
        // A "%1" in the path is part of the name, not a place for the code.
        const QString log = FDir.path() + "/no folder %1/x.log";
        try {
            process.Start(QStringLiteral("/usr/bin/ffmpeg"), {"-version"}, log);
            QFAIL("started");
        } catch (const Exception& error) {
            // The message holds the log path followed by ": " and ends with system error 2, ENOENT
            // on Linux, since the folder is absent.
            QVERIFY2(error.Message().contains(log + ": "), qPrintable(error.Message()));
            QVERIFY2(error.Message().endsWith(QStringLiteral("(системная ошибка 2)")), qPrintable(error.Message()));
        }
        uint32_t exitCode = 0;
        // The failed start leaves no child behind: Poll returns false.
        QVERIFY(!process.Poll(exitCode));
    }
};

QTEST_GUILESS_MAIN(TestAudioProcess)
#include "tst_audio_process.moc"
