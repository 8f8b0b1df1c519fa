// One listen-stop cycle of the editor through the real sound server: run
// under scripts/test-sound-server.sh, which starts a private PulseAudio with
// a null sink and points PULSE_SERVER at it.

#include "EditorTestSupport.h"

#include "platform/PulseWaveOut.h"

#include <QSignalSpy>
#include <QtTest>

using namespace EditorTest;

class TestEditorSoundServer : public QObject
{
    Q_OBJECT

private slots:
    void listenAndStop()
    {
        // Without a server of the test's own to play on, the case is skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("PULSE_SERVER is not set: run under scripts/test-sound-server.sh, which starts a private server");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString track = WriteSquareWav(dir.path(), QStringLiteral("square.wav"), 4);
        TScriptedDialogs dialogs;
        TPulseWaveOut device;
        TAudioEditor editor(dialogs, device);
        editor.Document().SetToolPath(QStringLiteral("/usr/bin/ffmpeg"));
        editor.resize(900, 500);
        editor.show();
        // Shot later reads the window's pixels, so the window must be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Load(editor, track);
        editor.SelectRange(500, 3500);
        QSignalSpy beforePlay(&editor, &TAudioEditor::BeforePlay);

        Button(editor, "AudioPlay")->click();
        // Waiting for an error as well ends the wait as soon as playback fails to start, so the
        // next check reports the error instead of a 30 s timeout.
        QTRY_VERIFY_WITH_TIMEOUT(editor.Playing() || !editor.LastError().isEmpty(), 30000);
        QVERIFY2(editor.LastError().isEmpty(), qPrintable(editor.LastError()));
        QCOMPARE(Status(editor), QStringLiteral("Прослушивание фрагмента"));
        QCOMPARE(beforePlay.count(), 1);
        // The server plays: the play line leaves the start marker.
        const int startX = TWaveGeometry{Wave(editor)->width(), Wave(editor)->height(), 96, 0, 4000}.XAtTime(500);
        // Scans the pixel row at logical height 60 for the first pure red pixel and returns its
        // logical x, or -1 when there is none; with a device pixel ratio of 2 it reads row 120 and
        // reports pixel 400 as 200.
        auto playLineX = [&editor] {
            const QImage shot = Shot(editor);
            const int y = qRound(60 * shot.devicePixelRatio());
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == QColor(255, 0, 0))
                    return x / shot.devicePixelRatio();
            return -1.0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(playLineX() > startX + 10, 2500);
        QVERIFY(editor.Playing());

        // Stopping takes effect within the click: the checks below do not wait.
        Button(editor, "AudioStop")->click();
        QVERIFY(!editor.Playing());
        QCOMPARE(Status(editor), QStringLiteral("Воспроизведение остановлено"));
        QVERIFY(!PollTimer(editor)->isActive());
        QVERIFY(editor.LastError().isEmpty());
    }
};

QTEST_MAIN(TestEditorSoundServer)
#include "tst_editor_sound_server.moc"
