// "Выровнять громкость" in the audio editor: ticked, what is heard is the
// evened render, the same PCM the saved fragment holds, at the target as
// the system's ffmpeg measures it; unticked, playback and the saved file
// are what they were without the box.
#include "EditorTestSupport.h"

#include "audio_editor/LoudnessTargetSetting.h"

#include <QCheckBox>
#include <cmath>

using namespace EditorTest;

namespace {

QCheckBox* EvenLoudness(const TAudioEditor& editor)
{
    return Child<QCheckBox>(editor, QStringLiteral("AudioEvenLoudness"));
}

// Plays the fragment to its end on the simulated device; heard is what was
// heard.
void PlayOut(TShownEditor& editor, QByteArray& heard)
{
    const qsizetype before = editor.Device.Heard().size();
    Button(*editor, "AudioPlay")->click();
    QTRY_VERIFY_WITH_TIMEOUT(editor->Playing(), 30000);
    for (int i = 0; i < 400 && editor->Playing(); ++i) {
        editor.Device.Advance(2205);
        QTest::qWait(10);
    }
    heard = editor.Device.Heard().mid(before);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestEditorLoudness : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    QTemporaryDir FConfig;
    QString FTrack;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid() && FConfig.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfig.path()));
        qputenv("TMPDIR", QFile::encodeName(FDir.path()));
        FTrack = FDir.filePath("quiet.wav");
        TestAudio::WriteWav(FTrack, TestAudio::SteppedTone(8 * 44100, 0.02));
    }

    void heardIsSavedAtTheTarget()
    {
        SetLoudnessTargetSetting(-18);
        TShownEditor editor;
        Load(*editor, FTrack);
        QVERIFY(!EvenLoudness(*editor)->isChecked()); // unticked by default
        editor->SelectRange(1000, 7000);
        FadeIn(*editor)->setValue(1);
        EvenLoudness(*editor)->setChecked(true);

        QByteArray heard;
        PlayOut(editor, heard);
        QVERIFY(!editor->Playing());
        editor.Dialogs.SaveChoice = {FDir.filePath("evened"), 1};
        Button(*editor, "AudioSave")->click();
        WaitIdle(*editor);
        const QString saved = FDir.filePath("evened.wav");
        const QByteArray pcm = TestAudio::DecodeToPcm(saved);
        QCOMPARE(pcm.size(), (MsToFrames(7000) - MsToFrames(1000)) * 4);
        QVERIFY(heard == pcm);
        const TestAudio::TFfmpegLoudness measured = TestAudio::FfmpegLoudness(saved);
        QVERIFY2(std::abs(measured.Integrated + 18) <= 0.5, qPrintable(QString::number(measured.Integrated)));
        QVERIFY(measured.TruePeak <= -1);
        QVERIFY(editor.Dialogs.Errors.isEmpty());
    }

    void untickedIsAsBefore()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        editor->SelectRange(1000, 3000);
        EvenLoudness(*editor)->setChecked(true);
        EvenLoudness(*editor)->setChecked(false);
        // Heard: the decoded track over the fragment, untouched.
        QByteArray heard;
        PlayOut(editor, heard);
        const QByteArray track = ReadAll(editor->Document().PCMFile());
        QVERIFY(heard == track.mid(MsToFrames(1000) * 4, (MsToFrames(3000) - MsToFrames(1000)) * 4));
        // Saved: byte for byte what the documented command line makes.
        editor.Dialogs.SaveChoice = {FDir.filePath("plain"), 0};
        Button(*editor, "AudioSave")->click();
        WaitIdle(*editor);
        const QString reference = FDir.filePath("reference.mp3");
        TestAudio::RunFfmpeg({"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", "44100",
                              "-ac", "2", "-i", editor->Document().PCMFile(), "-af",
                              "atrim=start_sample=44100:end_sample=132300,asetpts=PTS-STARTPTS", "-map_metadata", "-1",
                              "-c:a", "libmp3lame", "-b:a", "192k", "-id3v2_version", "3", reference});
        QVERIFY(ReadAll(FDir.filePath("plain.mp3")) == ReadAll(reference));
    }

    // Ticking or unticking the box stops what plays: it was rendered for
    // the other state.
    void toggledWhilePlayingStops()
    {
        TShownEditor editor;
        Load(*editor, FTrack);
        editor->SelectRange(0, 6000);
        Button(*editor, "AudioPlay")->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Playing(), 30000);
        EvenLoudness(*editor)->setChecked(true);
        QVERIFY(!editor->Playing());
        QCOMPARE(Status(*editor), QStringLiteral("Воспроизведение остановлено"));
    }
};

QTEST_MAIN(TestEditorLoudness)
#include "tst_editor_loudness.moc"
