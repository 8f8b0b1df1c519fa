// The music preview's media-control service on the real private sound server
// (scripts/test-sound-server.sh): the test records the null sink's monitor
// to see that sound arrives after "play" and ends after "stop" or "close".
#include "MonitorRecorder.h"
#include "TestAudio.h"
#include "audio_engine/PreviewPlayer.h"
#include "device_files/ValueText.h"
#include "platform/MediaControlErrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString Alias = QStringLiteral("kv3preview");

QString OpenCommand(const QString& path)
{
    return QStringLiteral("open \"") + path + QStringLiteral("\" alias ") + Alias;
}

QString Command(const char* verb)
{
    return QString::fromLatin1(verb) + QLatin1Char(' ') + Alias;
}

// A Unix socket at path that takes connections and never answers, as a
// sound server that hangs does; -1 when it cannot be made.
int SilentServer(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || size_t(name.size()) >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The process id of the sound server PULSE_SERVER names, from the socket's
// peer credentials; 0 when it cannot be told.
pid_t ServerProcess()
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    if (!server.startsWith("unix:"))
        return 0;
    const QByteArray path = server.mid(5);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || size_t(path.size()) >= sizeof(address.sun_path))
        return 0;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ucred peer{};
    socklen_t size = sizeof(peer);
    const bool known = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
                       && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    ::close(fd);
    return known ? peer.pid : 0;
}

} // namespace

class TestPreviewPlayer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FTone;    // three seconds of 880 Hz
    QString FShort;   // a quarter of a second
    std::unique_ptr<TMonitorRecorder> FRecorder;
    std::unique_ptr<TPreviewPlayer> FPlayer;   // one for the run: the tool unpacks once

    QString Copy(const QString& source, const QString& name)
    {
        const QString target = FDir.filePath(QStringLiteral("music/") + name);
        if (!QFile::exists(target))
            QFile::copy(source, target);
        return target;
    }

    // The first loud frame recorded from frame from on, waiting up to
    // timeoutMs for it; -1 when none came.
    std::int64_t WaitForSound(std::int64_t from, int timeoutMs = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        std::int64_t found = -1;
        while ((found = FirstLoudFrame(FRecorder->Recorded(), from)) < 0 && clock.elapsed() < timeoutMs)
            QThread::msleep(10);
        return found;
    }

    // Half a second is recorded from frame from on, and nothing loud in it.
    bool StaysSilent(std::int64_t from)
    {
        QElapsedTimer clock;
        clock.start();
        while (FRecorder->Frames() < from + 22050 && clock.elapsed() < 5000)
            QThread::msleep(10);
        return FRecorder->Frames() >= from + 22050 && FirstLoudFrame(FRecorder->Recorded(), from) < 0;
    }

    // The frame after which a sound ended now must be silent: the server
    // may still be mixing what it had, and the recording may lag behind.
    std::int64_t EndedFrame() { return FRecorder->Frames() + 11025; }

    void PlayAndCheckSound(TMediaControl& player, const QString& path)
    {
        QCOMPARE(player.SendString(OpenCommand(path)), 0);
        const std::int64_t before = FRecorder->Frames();
        QCOMPARE(player.SendString(Command("play")), 0);
        QVERIFY2(WaitForSound(before) >= 0, "no sound reached the sink");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Work folders go to a folder of this test, so it can see that
        // nothing is left behind.
        QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("tmp")));
        QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("music")));
        qputenv("TMPDIR", QFile::encodeName(FDir.filePath(QStringLiteral("tmp"))));
        FTone = FDir.filePath(QStringLiteral("tone.mp3"));
        FShort = FDir.filePath(QStringLiteral("short.mp3"));
        TestAudio::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=880:duration=3", "-ac", "2", "-c:a", "libmp3lame", FTone});
        TestAudio::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=880:duration=0.25", "-ac", "2", "-c:a", "libmp3lame", FShort});
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("PULSE_SERVER is not set: run under scripts/test-sound-server.sh, which starts a private server");
        FRecorder = std::make_unique<TMonitorRecorder>();
        QString error;
        QVERIFY2(FRecorder->Start(error), qPrintable(error));
        QVERIFY2(FRecorder->WaitForSink(), "the sound server's monitor delivers nothing");
        FPlayer = std::make_unique<TPreviewPlayer>();
    }

    void cleanup()
    {
        if (FPlayer)
            FPlayer->SendString(Command("close"));
    }

    // Names that are blanks, options or protocols to other readers are file
    // names here; "stop" and "close" both end the sound at once.
    void playsUntilEnded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ending");
        QTest::newRow("blanks") << "my  song .mp3" << "stop";
        QTest::newRow("leading dash") << "-i.mp3" << "close";
        QTest::newRow("protocol") << "http:x.mp3" << "stop";
        QTest::newRow("Cyrillic, no extension") << "звонок" << "close";
    }

    void playsUntilEnded()
    {
        QFETCH(QString, name);
        QFETCH(QString, ending);
        PlayAndCheckSound(*FPlayer, Copy(FTone, name));
        const std::int64_t ended = EndedFrame();
        QCOMPARE(FPlayer->SendString(ending + QLatin1Char(' ') + Alias), 0);
        QVERIFY2(StaysSilent(ended), "sound went on after the preview ended");
    }

    // A file that cannot be what the user chose, or cannot be played, fails
    // at "open" with a text; nothing is open afterwards and nothing sounds.
    void refusesAtOpen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        Copy(FTone, QStringLiteral("a.mp3"));
        QFile text(FDir.filePath(QStringLiteral("music/notes.mp3")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a sound\n");
        text.close();
        QTest::newRow("not audio") << text.fileName() << "MCI open: Формат файла не поддерживается";
        // A playlist or a concat script named .mp3 is read as MP3, as its
        // name says: no audio, and never the file it names.
        const QStringList traps = TestAudio::WriteDemuxerTraps(FDir.filePath(QStringLiteral("music")), FTone);
        QTest::newRow("HLS playlist named .mp3") << traps[0] << "MCI open: Формат файла не поддерживается";
        QTest::newRow("concat script named .mp3") << traps[1] << "MCI open: Формат файла не поддерживается";
        QTest::newRow("missing") << FDir.filePath(QStringLiteral("music/none.mp3"))
                                 << "MCI open: Не удалось открыть файл";
        QTest::newRow("folder") << FDir.filePath(QStringLiteral("music")) << "MCI open: Не удалось открыть файл";
        // The part before the quote names a real file, which a reader that
        // split at quotes would play.
        QTest::newRow("quote") << Copy(FTone, QStringLiteral("a.mp3\" alias x.mp3"))
                               << "MCI open: Недопустимый путь к файлу: путь должен быть полным, без кавычек (\") "
                                  "и нулевых символов";
    }

    void refusesAtOpen()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        const std::int64_t before = FRecorder->Frames();
        const int code = FPlayer->SendString(OpenCommand(path));
        QCOMPARE(TestAudio::MessageOf([&] { Kv3Binary::CheckMci(code, QStringLiteral("MCI open")); }), message);
        QCOMPARE(FPlayer->SendString(Command("play")), int(mceDeviceNotOpen));
        QVERIFY(StaysSilent(before));
    }

    // Commands out of turn answer with codes and change nothing.
    void commandsOutOfTurn()
    {
        const QString tone = Copy(FTone, QStringLiteral("tone.mp3"));
        const QList<QPair<QString, int>> steps{
            {Command("stop"), mceDeviceNotOpen},
            {Command("close"), mceDeviceNotOpen},
            {Command("play"), mceDeviceNotOpen},
            {QStringLiteral("pause kv3preview"), mceUnknownCommand},
            {OpenCommand(tone), mceNone},
            {OpenCommand(tone), mceAliasInUse},
            {QStringLiteral("play other"), mceDeviceNotOpen},
            {Command("stop"), mceNone},
            {Command("stop"), mceNone},
            {Command("close"), mceNone},
            {Command("close"), mceDeviceNotOpen},
        };
        for (const auto& [command, code] : steps)
            QVERIFY2(FPlayer->SendString(command) == code, qPrintable(command));
    }

    // After the file's end the device stays open until "close", and "play"
    // plays the file again from its beginning.
    void playsAgainAfterTheEnd()
    {
        PlayAndCheckSound(*FPlayer, FShort);
        QVERIFY(StaysSilent(EndedFrame() + 11025));
        QCOMPARE(FPlayer->SendString(Command("stop")), 0);
        const std::int64_t before = FRecorder->Frames();
        QCOMPARE(FPlayer->SendString(Command("play")), 0);
        QVERIFY2(WaitForSound(before) >= 0, "no sound on playing again");
        QCOMPARE(FPlayer->SendString(Command("close")), 0);
    }

    // Destroying the service silences it and removes its work folder with
    // the unpacked tool.
    void destructionStopsTheSound()
    {
        const QString temporary = FDir.filePath(QStringLiteral("tmp"));
        const QStringList before = TestAudio::Entries(temporary);
        auto player = std::make_unique<TPreviewPlayer>();
        PlayAndCheckSound(*player, FTone);
        QCOMPARE(TestAudio::Entries(temporary).size(), before.size() + 1);
        const std::int64_t ended = EndedFrame();
        player.reset();
        QVERIFY2(StaysSilent(ended), "sound went on after the service was destroyed");
        QCOMPARE(TestAudio::Entries(temporary), before);
    }

    // A server that takes the connection and never answers: "open" gives
    // up after five seconds and says the server does not answer.
    void aServerThatDoesNotAnswerAtOpen()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", server); });
        const QString socket = FDir.filePath(QStringLiteral("silent-server"));
        const int silent = SilentServer(socket);
        QVERIFY(silent >= 0);
        const auto closeIt = qScopeGuard([silent] { ::close(silent); });
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + socket));
        TPreviewPlayer player;
        const int code = player.SendString(OpenCommand(FTone));
        QCOMPARE(TestAudio::MessageOf([&] { Kv3Binary::CheckMci(code, QStringLiteral("MCI open")); }),
                 QStringLiteral("MCI open: Звуковой сервер не отвечает"));
        QCOMPARE(player.SendString(Command("play")), int(mceDeviceNotOpen));
    }

    // The server stops answering between "open" and "play" (stopped, as a
    // hung server is): "play" says so instead of a bare playback error.
    void aServerThatStopsAnsweringBeforePlay()
    {
        const pid_t server = ServerProcess();
        if (server <= 0)
            QSKIP("the sound server's process cannot be told");
        TPreviewPlayer player;
        QCOMPARE(player.SendString(OpenCommand(FTone)), 0);
        QCOMPARE(::kill(server, SIGSTOP), 0);
        const auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
        const int code = player.SendString(Command("play"));
        QCOMPARE(TestAudio::MessageOf([&] { Kv3Binary::CheckMci(code, QStringLiteral("MCI play")); }),
                 QStringLiteral("MCI play: Звуковой сервер не отвечает"));
    }

    // Without a sound server "open" says so, and nothing is open.
    void withoutSoundServer()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", server); });
        const QString nowhere = QStringLiteral("unix:") + FDir.filePath(QStringLiteral("no-server"));
        qputenv("PULSE_SERVER", QFile::encodeName(nowhere));
        TPreviewPlayer player;
        const int code = player.SendString(OpenCommand(FTone));
        QCOMPARE(TestAudio::MessageOf([&] { Kv3Binary::CheckMci(code, QStringLiteral("MCI open")); }),
                 QStringLiteral("MCI open: Звуковое устройство недоступно"));
        QCOMPARE(player.SendString(Command("play")), int(mceDeviceNotOpen));
    }
};

QTEST_GUILESS_MAIN(TestPreviewPlayer)
#include "tst_preview_player.moc"
