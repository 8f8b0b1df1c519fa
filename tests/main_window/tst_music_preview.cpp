// The music preview of the schedule page on the test's sound server: the
// sink's monitor is recorded to hear the selected file start and stop, two
// starts leave one preview, the editor's playback and the preview stop each
// other, closing the window silences it, files that cannot play say why,
// and a service slow to open never holds the window.

#include "MusicTestSupport.h"

#include "MonitorRecorder.h"
#include "audio_editor/AudioEditor.h"
#include "audio_engine/TestAudio.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

using namespace TestCard;
using namespace TestMusic;

namespace {

// The name has blanks and Cyrillic letters: the path is quoted whole.
const QString ToneName = QStringLiteral("звонок на урок.mp3");

// Sound stops within this much of a stop, the server's buffers included.
constexpr int StopMarginMs = 400;

// The panel's "Стоп"; the audio editor has one of its own.
QPushButton* StopButton(const TMainForm& form)
{
    return Button(*Child<QWidget>(form, QStringLiteral("MusicPickerPanel")), QStringLiteral("Стоп"));
}

// The real media-control service behind a gate the test opens: every
// "open" waits there, as on a sound server that takes its time, and the
// gate notes which thread came.
class TGatedService : public TMediaControl
{
public:
    explicit TGatedService(TMediaControl& service) : FService(service) {}

    int SendString(const QString& command) override
    {
        if (command.startsWith(QLatin1String("open "))) {
            std::unique_lock<std::mutex> lock(FLock);
            FWaiting = true;
            FCaller = QThread::currentThread();
            // Long enough for any test machine; a caller that holds the
            // window for it has already failed the test.
            FTimedOut = !FChanged.wait_for(lock, std::chrono::seconds(30), [this] { return FOpen; });
            FWaiting = false;
        }
        return FService.SendString(command);
    }

    void OpenGate()
    {
        {
            const std::lock_guard<std::mutex> lock(FLock);
            FOpen = true;
        }
        FChanged.notify_all();
    }
    bool Waiting()
    {
        const std::lock_guard<std::mutex> lock(FLock);
        return FWaiting;
    }
    QThread* Caller()
    {
        const std::lock_guard<std::mutex> lock(FLock);
        return FCaller;
    }
    bool TimedOut()
    {
        const std::lock_guard<std::mutex> lock(FLock);
        return FTimedOut;
    }

private:
    TMediaControl& FService;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FOpen = false;
    bool FWaiting = false;
    bool FTimedOut = false;
    QThread* FCaller = nullptr;
};

} // namespace

class TestMusicPreview : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FRoot;
    TMonitorRecorder FMonitor;

    // True once the monitor hears sound after the frames recorded so far.
    bool SoundArrives()
    {
        const std::int64_t from = FMonitor.Frames();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QCoreApplication::processEvents();
            if (FirstLoudFrame(FMonitor.Recorded(), from) >= 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // True when nothing is heard for a while once the stop has had time to
    // reach the sink.
    bool StaysSilent()
    {
        QTest::qWait(StopMarginMs);
        const std::int64_t from = FMonitor.Frames();
        QTest::qWait(600);
        return FirstLoudFrame(FMonitor.Recorded(), from) < 0;
    }

    std::unique_ptr<TMainForm> FormWithToneSelected(TScriptedDialogs& dialogs)
    {
        auto form = ShownForm(dialogs, FRoot.path());
        SelectFile(*form, ToneName);
        return form;
    }

    // The same with the preview's sound service behind a gate the test opens.
    std::unique_ptr<TMainForm> GatedFormWithToneSelected(TScriptedDialogs& dialogs, TGatedService& service)
    {
        auto form = std::make_unique<TMainForm>(dialogs, TSoundOutputs{TestSoundOutputs().Fragments, service},
                                                FRoot.path());
        form->show();
        SelectFile(*form, ToneName);
        return form;
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!FMonitor.Start(error))
            QSKIP(qPrintable(QStringLiteral("no sound server: ") + error));
        QVERIFY(FMonitor.WaitForSink());
        const QString folder = MusicFolder(FRoot.path());
        QVERIFY(QDir().mkpath(folder));
        TestAudio::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=20", "-af", "volume=4", "-ac", "2",
                              "-c:a", "libmp3lame", "-b:a", "128k", folder + QLatin1Char('/') + ToneName});
        WriteFile(folder + QStringLiteral("/broken.mp3"), QByteArray(4096, 'x'));
    }

    void startStopAndRestart()
    {
        TScriptedDialogs dialogs;
        auto form = FormWithToneSelected(dialogs);
        // "Стоп" with nothing playing only says so.
        StopButton(*form)->click();
        QCOMPARE(form->StatusText(), QStringLiteral("Проигрывание остановлено"));

        Child<QPushButton>(*form, QStringLiteral("PlayMusicButton"))->click();
        QTRY_COMPARE(form->StatusText(), QStringLiteral("Проигрывается: ") + ToneName);
        QVERIFY(SoundArrives());
        // A second start closes the first: after one stop nothing plays on.
        MenuItem(*form, QStringLiteral("Старт"))->trigger();
        QVERIFY(SoundArrives());
        MenuItem(*form, QStringLiteral("Стоп"))->trigger();
        QCOMPARE(form->StatusText(), QStringLiteral("Проигрывание остановлено"));
        QVERIFY(StaysSilent());
        QCOMPARE(dialogs.Errors, QStringList());
    }

    void closingTheWindowStopsThePreview()
    {
        TScriptedDialogs dialogs;
        auto form = FormWithToneSelected(dialogs);
        Child<QPushButton>(*form, QStringLiteral("PlayMusicButton"))->click();
        QVERIFY(SoundArrives());
        QVERIFY(form->close());
        QVERIFY(StaysSilent());
    }

    void previewAndEditorPlaybackExcludeEachOther()
    {
        TScriptedDialogs dialogs;
        auto form = FormWithToneSelected(dialogs);
        auto* editor = Child<TAudioEditor>(*form, QStringLiteral("SoundEditor"));
        editor->OpenFile(MusicFolder(FRoot.path()) + QLatin1Char('/') + ToneName);
        QTRY_VERIFY_WITH_TIMEOUT(editor->Document().Operation() == aoNone, 60000);
        editor->SelectRange(0, 3000);

        Child<QPushButton>(*form, QStringLiteral("PlayMusicButton"))->click();
        QVERIFY(SoundArrives());
        Child<QPushButton>(*editor, QStringLiteral("AudioPlay"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Playing(), 60000);
        QVERIFY(StaysSilent());

        Child<QPushButton>(*form, QStringLiteral("PlayMusicButton"))->click();
        QVERIFY(!editor->Playing());
        // The editor is ready again, not still listening, and polls no more.
        QCOMPARE(Child<QLabel>(*editor, QStringLiteral("AudioStatus"))->text(), QString());
        QVERIFY(!Child<QTimer>(*editor, QStringLiteral("AudioPollTimer"))->isActive());
        QVERIFY(SoundArrives());
        StopButton(*form)->click();
        QCOMPARE(dialogs.Errors, QStringList());
    }

    void startingNeverHoldsTheWindow()
    {
        // The service takes as long as the test wants to open the file; the
        // window goes on meanwhile, says that it is getting ready and claims
        // no sound before the sound.
        TScriptedDialogs dialogs;
        TGatedService service(TestSoundOutputs().Preview);
        auto form = GatedFormWithToneSelected(dialogs, service);
        Child<QPushButton>(*form, QStringLiteral("PlayMusicButton"))->click();
        QTRY_VERIFY(service.Waiting());
        QVERIFY(service.Caller() != QThread::currentThread());
        QCOMPARE(form->StatusText(), QStringLiteral("Подготовка к проигрыванию: ") + ToneName + QStringLiteral("..."));
        service.OpenGate();
        QTRY_COMPARE(form->StatusText(), QStringLiteral("Проигрывается: ") + ToneName);
        QVERIFY(SoundArrives());
        StopButton(*form)->click();
        QVERIFY(StaysSilent());
        QVERIFY(!service.TimedOut());
        QCOMPARE(dialogs.Errors, QStringList());
    }

    void aStopBeforeTheSoundWins()
    {
        // Stopped while the service still opens the file: it is never heard,
        // and the status line keeps the stop.
        TScriptedDialogs dialogs;
        TGatedService service(TestSoundOutputs().Preview);
        auto form = GatedFormWithToneSelected(dialogs, service);
        Child<QPushButton>(*form, QStringLiteral("PlayMusicButton"))->click();
        QTRY_VERIFY(service.Waiting());
        StopButton(*form)->click();
        service.OpenGate();
        QVERIFY(StaysSilent());
        QCOMPARE(form->StatusText(), QStringLiteral("Проигрывание остановлено"));
        QVERIFY(!service.TimedOut());
    }

    void filesThatCannotPlay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("none selected") << QString() << QStringLiteral("Выберите музыкальный файл в списке") << QString();
        QTest::newRow("not audio") << QStringLiteral("broken.mp3") << QString() << QStringLiteral("MCI open: ");
        QTest::newRow("gone") << QStringLiteral("gone.mp3") << QString()
                              << QStringLiteral("Музыкальный файл не найден: ") + MusicFolder(FRoot.path())
                                     + QStringLiteral("/gone.mp3");
        // Replaced by a FIFO after it was listed: there, but no file to play.
        QTest::newRow("now a FIFO") << QStringLiteral("fifo.mp3") << QString()
                                    << QStringLiteral("Не удалось открыть музыкальный файл ") + MusicFolder(FRoot.path())
                                           + QStringLiteral("/fifo.mp3: это не обычный файл (папка, канал или устройство)");
    }

    void filesThatCannotPlay()
    {
        QFETCH(QString, name);
        QFETCH(QString, warning);
        QFETCH(QString, errorStart);
        const QString gone = MusicFolder(FRoot.path()) + QStringLiteral("/gone.mp3");
        const QString fifo = MusicFolder(FRoot.path()) + QStringLiteral("/fifo.mp3");
        WriteFile(gone);
        QFile::remove(fifo);  // a FIFO of an earlier row would hold the write
        WriteFile(fifo);
        TScriptedDialogs dialogs;
        auto form = ShownForm(dialogs, FRoot.path());
        if (!name.isEmpty())
            SelectFile(*form, name);
        QFile::remove(gone);
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(form->StatusText().startsWith(QStringLiteral("Загружено из ")));
        Child<QPushButton>(*form, QStringLiteral("PlayMusicButton"))->click();
        if (!warning.isEmpty())
            QCOMPARE(dialogs.Warnings, QStringList{warning});
        else {
            // "MCI open: " is followed by the service's reason, which comes
            // when the service has tried.
            QTRY_COMPARE(dialogs.Errors.size(), 1);
            QVERIFY2(dialogs.Errors[0].startsWith(errorStart)
                         && (dialogs.Errors[0].size() > errorStart.size() || !errorStart.endsWith(QLatin1String(": "))),
                     qPrintable(dialogs.Errors[0]));
        }
        // The load's report would now describe something else.
        QCOMPARE(form->StatusText(), QString());
        QVERIFY(StaysSilent());
    }
};

QTEST_MAIN(TestMusicPreview)
#include "tst_music_preview.moc"
