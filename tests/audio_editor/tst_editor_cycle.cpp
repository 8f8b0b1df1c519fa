// The editor's commands and its poll cycle on real files: load, select,
// listen (through the simulated device, whose clock the test moves), stop,
// save and the saved-file event; cancelling, failures, the field check and
// the save dialog's answers.

#include "EditorTestSupport.h"

#include "audio_editor/AudioMusicPicker.h"

#include <QListWidget>
#include <optional>
#include <QSignalSpy>
#include <QtTest>

using namespace EditorTest;

namespace {

// The colour HasPlayLine looks for; a pixel counts only when it matches exactly.
const QColor PlayLine(255, 0, 0);

// Grabs the wave view and scans every fourth row of pixels for PlayLine, so a mark at least four
// pixels tall is always found, with a quarter of the reads.
bool HasPlayLine(TAudioEditor& editor)
{
    const QImage shot = Shot(editor);
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == PlayLine)
                return true;
    return false;
}

// Each of the eight buttons must be enabled exactly when the list names it, so a name left out
// asserts that the button is disabled; a failure names the button. Other controls, such as the
// zoom buttons, are not checked.
void CheckEnabled(TAudioEditor& editor, const QStringList& enabled)
{
    for (const char* name : {"AudioOpen", "AudioChoose", "AudioLoop", "AudioPlay", "AudioSave", "AudioStop",
                             "AudioSelectAll", "AudioCancel"})
        QVERIFY2(Button(editor, name)->isEnabled() == enabled.contains(QLatin1String(name)), name);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing against bytes read earlier also
    // fails when the file has gone.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The editor window active, so that the focus moves as a user moves it.
void Activate(TShownEditor& editor)
{
    editor->activateWindow();
    // Without an active window a click would not move the focus, and the focus check in
    // ClickOnThePanel would fail.
    QVERIFY(QTest::qWaitForWindowActive(editor.Editor.get()));
}

// A click on the panel beside its controls (by default on the file line):
// the panel takes the focus, and Space is its play key.
void ClickOnThePanel(TShownEditor& editor, QWidget* where = nullptr)
{
    Activate(editor);
    if (!where)
        where = Child<QWidget>(*editor, QStringLiteral("AudioFile"));
    // The click lands four pixels above the widget's lower edge, at its horizontal centre.
    QTest::mouseClick(where, Qt::LeftButton, {}, QPoint(where->width() / 2, where->height() - 4));
    // The focus must be on the editor itself, not on a child; only then does Space reach the
    // panel's play key.
    QCOMPARE(QApplication::focusWidget(), editor.Editor.get());
}

// The buttons enabled once a track is loaded and nothing runs: Stop and Cancel are off; Stop joins
// them during playback.
const QStringList ReadyButtons = {"AudioOpen", "AudioChoose", "AudioLoop", "AudioPlay", "AudioSave", "AudioSelectAll"};

} // namespace

// The two files are made once for every slot; each slot builds its own editor on screen, so no
// editor state carries from one slot to the next.
class TestEditorCycle : public QObject
{
    Q_OBJECT

private:
    // The folder outlives the slots: files saved by one slot are still there for the next, which
    // is why the saves use names of their own.
    QTemporaryDir FDir;
    QString FTone;     // 6 s MP3
    QString FSquare;   // 10 s WAV

private slots:
    // The MP3 comes from the system's ffmpeg, so these tests need it installed.
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FTone = WriteToneMp3(FDir.path(), QStringLiteral("tone.mp3"), 6);
        FSquare = WriteSquareWav(FDir.path(), QStringLiteral("square.wav"), 10);
    }

    // The steps run in order on one editor, each starting from the state the last one left.
    void wholeCycle()
    {
        TShownEditor editor;
        QSignalSpy beforePlay(editor.Editor.get(), &TAudioEditor::BeforePlay);
        QSignalSpy saved(editor.Editor.get(), &TAudioEditor::FileSaved);
        editor->SetMusicFolder(FDir.path());

        // Loading
        editor->OpenFile(FTone);
        // OpenFile sets the loading status at once, at 0 %, before the poll cycle runs.
        QCOMPARE(Status(*editor), QStringLiteral("Загрузка звуковой дорожки... 0 %"));
        CheckEnabled(*editor, {"AudioCancel"});
        QVERIFY(PollTimer(*editor)->isActive());
        WaitIdle(*editor);

        // Ready: the whole track shown and selected, fades 0, status empty.
        const qint64 duration = editor->Document().DurationMs();
        // The MP3's decoded length is only checked to within 100 ms of 6000.
        QVERIFY(qAbs(duration - 6000) < 100);
        QCOMPARE(editor->ViewStartMs(), qint64(0));
        QCOMPARE(editor->ViewLengthMs(), duration);
        QCOMPARE(StartEdit(*editor)->text(), QStringLiteral("00:00:00.000"));
        QCOMPARE(EndEdit(*editor)->text(), FormatAudioTime(duration));
        QCOMPARE(FadeIn(*editor)->value(), 0);
        QCOMPARE(Status(*editor), QString());
        QLabel* file = Child<QLabel>(*editor, QStringLiteral("AudioFile"));
        QCOMPARE(file->text(), QFileInfo(FTone).absoluteFilePath());
        QCOMPARE(file->toolTip(), file->text());
        CheckEnabled(*editor, ReadyButtons);
        QVERIFY(!PollTimer(*editor)->isActive());

        // Preparing
        editor->SelectRange(1000, 3000);
        // Plays 1000..3000, a 2 s fragment.
        Button(*editor, "AudioPlay")->click();
        QCOMPARE(Status(*editor), QStringLiteral("Подготовка фрагмента..."));
        CheckEnabled(*editor, {"AudioCancel", "AudioLoop"});
        // Preparing is a job of its own; Playing turns true only once the poll cycle has started
        // the device.
        QTRY_VERIFY_WITH_TIMEOUT(editor->Playing(), 30000);

        // Playing: the play line follows the device.
        QCOMPARE(beforePlay.count(), 1);
        QCOMPARE(Status(*editor), QStringLiteral("Прослушивание фрагмента"));
        CheckEnabled(*editor, ReadyButtons + QStringList{"AudioStop"});
        QVERIFY(editor.Device.IsOpen());
        // Moves the simulated device's clock by 22 050 frames, half a second at 44 100 Hz; the
        // play line is checked only after that.
        editor.Device.Advance(44100 / 2);
        QTRY_VERIFY(HasPlayLine(*editor));
        QVERIFY(PollTimer(*editor)->isActive());

        // Stop
        Button(*editor, "AudioStop")->click();
        QCOMPARE(Status(*editor), QStringLiteral("Воспроизведение остановлено"));
        QVERIFY(!editor->Playing());
        QVERIFY(!editor.Device.IsOpen());
        QVERIFY(!HasPlayLine(*editor));
        CheckEnabled(*editor, ReadyButtons);
        QVERIFY(!PollTimer(*editor)->isActive());

        // A fragment without loop plays out by itself.
        Button(*editor, "AudioPlay")->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Playing(), 30000);
        // Each step is 2205 frames, 50 ms, so the 60 steps give 3 s against the 2 s fragment; the
        // wait lets the poll timer see the device's position, and the loop ends as soon as
        // playback does.
        for (int i = 0; i < 60 && editor->Playing(); ++i) {
            editor.Device.Advance(2205);
            QTest::qWait(60);
        }
        QVERIFY(!editor->Playing());
        QCOMPARE(Status(*editor), QStringLiteral("Воспроизведение остановлено"));
        // BeforePlay is emitted once for each playback started: the first play and this one.
        QCOMPARE(beforePlay.count(), 2);

        // Save, into the music folder, as WAV without an extension typed.
        editor.Dialogs.SaveChoice = {FDir.filePath(QStringLiteral("cut")), 1};
        // SaveChoice holds the name the dialog returns and the chosen filter's index; index 1 is
        // the WAV filter, so "cut" is saved as cut.wav.
        Button(*editor, "AudioSave")->click();
        QCOMPARE(editor.Dialogs.SaveRequest.Title, QStringLiteral("Сохранить фрагмент"));
        QCOMPARE(editor.Dialogs.SaveRequest.Filters,
                 QStringList({"MP3, 192 кбит/с (*.mp3)", "WAV, PCM 16 бит (*.wav)"}));
        QCOMPARE(editor.Dialogs.SaveRequest.Extensions, QStringList({"mp3", "wav"}));
        QCOMPARE(editor.Dialogs.SaveRequest.Folder, FDir.path());
        // The name offered is the source's base name with "_fragment" added.
        QCOMPARE(editor.Dialogs.SaveRequest.FileName, QStringLiteral("tone_fragment"));
        const QString target = FDir.filePath(QStringLiteral("cut.wav"));
        QCOMPARE(Status(*editor), QStringLiteral("Сохранение фрагмента..."));
        CheckEnabled(*editor, {"AudioCancel"});
        WaitIdle(*editor);
        QCOMPARE(Status(*editor), QStringLiteral("Сохранено: ") + target);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), target);
        // 2 s × 44 100 frames × 4 bytes (two 16-bit channels) = 352 800 bytes.
        QCOMPARE(TestAudio::DecodeToPcm(target).size(), qsizetype(2 * 44100 * 4));
        CheckEnabled(*editor, ReadyButtons);
        QVERIFY(!PollTimer(*editor)->isActive());
        QVERIFY(editor.Dialogs.Errors.isEmpty());
    }

    void saveAppendsTheFiltersExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("codec");
        // Each row gives the typed name, the filter's index, the file expected and the codec found
        // in it.
        QTest::newRow("MP3 filter") << "appended-0" << 0 << "appended-0.mp3" << "mp3";
        QTest::newRow("WAV filter") << "appended-1" << 1 << "appended-1.wav" << "pcm_s16le";
        // A dot at the end is no extension, and no part of the name either.
        QTest::newRow("trailing dot") << "dotted." << 0 << "dotted.mp3" << "mp3";
        QTest::newRow("trailing dots, WAV filter") << "dotted.." << 1 << "dotted.wav" << "pcm_s16le";
        // A name that already has an extension keeps it, whatever the filter: typed.wav is written
        // as PCM even with the MP3 filter chosen.
        QTest::newRow("dot after the extension") << "typed.wav." << 0 << "typed.wav" << "pcm_s16le";
    }

    void saveAppendsTheFiltersExtension()
    {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, saved);
        QFETCH(QString, codec);
        TShownEditor editor;
        Load(*editor, FSquare);
        editor.Dialogs.SaveChoice = {FDir.filePath(typed), filter};
        Button(*editor, "AudioSave")->click();
        WaitIdle(*editor);
        QCOMPARE(Status(*editor), QStringLiteral("Сохранено: ") + FDir.filePath(saved));
        // The codec is read from the written file, so the contents must match the extension, not
        // only the name.
        QCOMPARE(TestAudio::AudioCodec(FDir.filePath(saved)), codec);
    }

    void aCompletedNameIsAskedAboutBeforeItIsReplaced_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("answer");
        QTest::newRow("trailing dot, replace") << "kept." << true;
        QTest::newRow("trailing dot, keep") << "kept." << false;
        QTest::newRow("no extension, keep") << "kept" << false;
    }

    void aCompletedNameIsAskedAboutBeforeItIsReplaced()
    {
        // The dialog asked about the name it returned, which is not the
        // file written: the question comes for the one that is.
        QFETCH(QString, typed);
        QFETCH(bool, answer);
        TShownEditor editor;
        Load(*editor, FSquare);
        // The name the editor completes to; it is made to exist first, with known bytes, so that
        // declining can be checked by comparing them.
        const QString target = FDir.filePath(QStringLiteral("kept.mp3"));
        TestAudio::WriteWav(target, SquarePcm(0.1));
        const QByteArray old = FileBytes(target);
        editor->SelectRange(0, 2000);
        editor.Dialogs.SaveChoice = {FDir.filePath(typed), 0};
        // One answer is queued for the single question expected.
        editor.Dialogs.Answers = {answer};
        Button(*editor, "AudioSave")->click();
        // The question names kept.mp3, the completed name, whatever was typed.
        QCOMPARE(editor.Dialogs.Questions, QStringList{QStringLiteral("Файл уже существует:\r\n%1\r\nЗаменить его?").arg(target)});
        WaitIdle(*editor);
        if (answer) {
            QCOMPARE(Status(*editor), QStringLiteral("Сохранено: ") + target);
            QCOMPARE(TestAudio::AudioCodec(target), QStringLiteral("mp3"));
        } else {
            QCOMPARE(FileBytes(target), old);
            QCOMPARE(Status(*editor), QStringLiteral("Фрагмент не сохранён"));
        }
        QVERIFY(editor.Dialogs.Errors.isEmpty());
    }

    void anExistingFileIsAskedAboutOnce()
    {
        // The dialog leaves the question to the editor, which asks it once,
        // about the file it will write.
        TShownEditor editor;
        Load(*editor, FSquare);
        const QString target = FDir.filePath(QStringLiteral("confirmed.wav"));
        TestAudio::WriteWav(target, SquarePcm(0.1));
        editor.Dialogs.SaveChoice = {target, 1};
        editor.Dialogs.Answers = {true};
        Button(*editor, "AudioSave")->click();
        // ConfirmReplace is false: the dialog is not asked to confirm, so the only question is the
        // editor's own.
        QVERIFY(!editor.Dialogs.SaveRequest.ConfirmReplace);
        WaitIdle(*editor);
        QCOMPARE(editor.Dialogs.Questions, QStringList{ReplaceQuestion(target)});
        QCOMPARE(Status(*editor), QStringLiteral("Сохранено: ") + target);
    }

    void saveOverAnExistingFileReplacesIt()
    {
        TShownEditor editor;
        Load(*editor, FSquare);
        const QString target = FDir.filePath(QStringLiteral("existing.wav"));
        TestAudio::WriteWav(target, SquarePcm(0.1));
        editor->SelectRange(0, 2000);
        // Replacing it confirmed: the save may replace the file.
        editor.Dialogs.SaveChoice = {target, 1};
        editor.Dialogs.Answers = {true};
        Button(*editor, "AudioSave")->click();
        WaitIdle(*editor);
        QCOMPARE(Status(*editor), QStringLiteral("Сохранено: ") + target);
        // The 0.1 s file is replaced by the 0..2000 selection: 2 × 44 100 × 4 bytes.
        QCOMPARE(TestAudio::DecodeToPcm(target).size(), qsizetype(2 * 44100 * 4));
    }

    void aSaveThatDoesNotHappenSaysSo_data()
    {
        // How the second save of the same fragment ends: the dialog
        // cancelled, or the question about the existing file answered No.
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("replace declined") << false;
        QTest::newRow("dialog cancelled") << true;
    }

    void aSaveThatDoesNotHappenSaysSo()
    {
        QFETCH(bool, cancelled);
        TShownEditor editor;
        QSignalSpy saved(editor.Editor.get(), &TAudioEditor::FileSaved);
        Load(*editor, FSquare);
        editor->SelectRange(0, 1000);
        // Each row gets its own name, so that its first save meets no existing file and asks
        // nothing.
        const QString target = FDir.filePath(cancelled ? QStringLiteral("twice-1.mp3") : QStringLiteral("twice-2.mp3"));
        editor.Dialogs.SaveChoice = {target, 0};
        Button(*editor, "AudioSave")->click();
        WaitIdle(*editor);
        QCOMPARE(Status(*editor), QStringLiteral("Сохранено: ") + target);
        const QByteArray first = FileBytes(target);

        editor->SelectRange(0, 3000);
        // An empty TSaveFileChoice is a cancelled dialog; then no name is returned and nothing is
        // asked, so the queued No is never used.
        editor.Dialogs.SaveChoice = cancelled ? TSaveFileChoice{} : TSaveFileChoice{target, 0};
        editor.Dialogs.Answers = {false};
        Button(*editor, "AudioSave")->click();
        WaitIdle(*editor);
        QCOMPARE(editor.Dialogs.Questions,
                 cancelled ? QStringList() : QStringList{ReplaceQuestion(target)});
        QCOMPARE(Status(*editor), QStringLiteral("Фрагмент не сохранён"));
        QCOMPARE(FileBytes(target), first);
        // FileSaved is emitted only for the first save.
        QCOMPARE(saved.count(), 1);
        QVERIFY(editor.Dialogs.Errors.isEmpty());
    }

    void theSourceIsRefusedBeforeAnyQuestion_data()
    {
        // The name as the dialog returns it, and the file type chosen.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::newRow("the source itself") << QStringLiteral("square.wav") << 1;
        // "square" with the WAV filter completes to square.wav, the source itself.
        QTest::newRow("completed to the source") << QStringLiteral("square") << 1;
        // After sub/.. and the trailing dot, the name is square.wav again; it keeps its own
        // extension even under the MP3 filter.
        QTest::newRow("through another spelling") << QStringLiteral("sub/../square.wav.") << 0;
    }

    void theSourceIsRefusedBeforeAnyQuestion()
    {
        // The dialog never asks about replacing a file; the editor refuses
        // the source first, so no question about replacing it comes at all.
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        // The folder sub must exist for sub/.. to lead back.
        QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("sub")));
        TShownEditor editor;
        Load(*editor, FSquare);
        const QByteArray source = FileBytes(FSquare);
        editor.Dialogs.SaveChoice = {FDir.path() + QLatin1Char('/') + chosen, filter};
        // Two Yes answers are queued, so that a question, if one came, would be answered by
        // replacing the source; the checks below show that none comes.
        editor.Dialogs.Answers = {true, true};
        Button(*editor, "AudioSave")->click();
        QVERIFY(!editor.Dialogs.SaveRequest.ConfirmReplace);
        QCOMPARE(editor.Dialogs.Questions, QStringList());
        QCOMPARE(editor.Dialogs.Errors,
                 QStringList{QStringLiteral("Выберите новое имя: исходный файл не перезаписывается")});
        QCOMPARE(Status(*editor), QStringLiteral("Фрагмент не сохранён"));
        // The refusal comes before any job starts, so nothing is left running.
        QCOMPARE(editor->Document().Operation(), aoNone);
        QCOMPARE(FileBytes(FSquare), source);
    }

    void aMusicFileLinkedOutOfTheCardIsNotWrittenThrough_data()
    {
        // A card copied from ext4 or unpacked from an archive may hold
        // links: the music folder itself leading elsewhere, or one file.
        QTest::addColumn<bool>("folderLinked");
        QTest::newRow("KV_MUSIC a link") << true;
        QTest::newRow("a file of KV_MUSIC a link") << false;
    }

    void aMusicFileLinkedOutOfTheCardIsNotWrittenThrough()
    {
        QFETCH(bool, folderLinked);
        QTemporaryDir card;
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("bell.mp3"));
        TestAudio::WriteWav(outside, SquarePcm(0.1));
        const QByteArray before = FileBytes(outside);
        // Either KV_MUSIC is a link to the other folder, or it is a real folder holding a link
        // bell.mp3 to the file outside; both lead to the same outside file.
        const QString music = card.filePath(QStringLiteral("KV_MUSIC"));
        if (folderLinked) {
            QVERIFY(QFile::link(elsewhere.path(), music));
        } else {
            QVERIFY(QDir(card.path()).mkdir(QStringLiteral("KV_MUSIC")));
            QVERIFY(QFile::link(outside, music + QStringLiteral("/bell.mp3")));
        }
        TShownEditor editor;
        editor->SetMusicFolder(music);
        Load(*editor, FSquare);
        editor.Dialogs.SaveChoice = {music + QStringLiteral("/bell.mp3"), 0};
        editor.Dialogs.Answers = {true};
        Button(*editor, "AudioSave")->click();
        WaitIdle(*editor);
        // Exactly one error, and its message is matched by its start only.
        QCOMPARE(editor.Dialogs.Errors.size(), 1);
        QVERIFY2(editor.Dialogs.Errors[0].startsWith(QStringLiteral("bell.mp3: ссылка ведёт за пределы папки карты")),
                 qPrintable(editor.Dialogs.Errors[0]));
        QCOMPARE(editor.Dialogs.Questions, QStringList());
        QCOMPARE(Status(*editor), QStringLiteral("Фрагмент не сохранён"));
        QCOMPARE(FileBytes(outside), before);
        // The outside folder still holds only bell.mp3: the refused save left no other file
        // behind.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{QStringLiteral("bell.mp3")});
    }

    void savingWhilePlayingStopsThePlaybackFirst()
    {
        TShownEditor editor;
        Load(*editor, FSquare);
        Button(*editor, "AudioLoop")->click();
        Button(*editor, "AudioPlay")->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Playing(), 30000);
        // SaveToFile stops the loop before it returns, as the checks right after it show.
        editor->SaveToFile(FDir.filePath(QStringLiteral("while-playing.mp3")), false);
        QVERIFY(!editor->Playing());
        QVERIFY(!editor.Device.IsOpen());
        WaitIdle(*editor);
        QVERIFY(QFileInfo::exists(FDir.filePath(QStringLiteral("while-playing.mp3"))));
    }

    void keysPlayStopAndSave()
    {
        // Space plays and stops the fragment; Ctrl+Shift+S asks where to
        // save it. Keys do nothing while their button is off. A click on the
        // waveform leaves the focus where Space is the play key.
        TShownEditor editor;
        ClickOnThePanel(editor);
        // Before a track is loaded, Space does nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!editor->Playing());
        Load(*editor, FSquare);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(editor->Playing(), 30000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!editor->Playing());
        // An empty title shows that no save dialog has been asked for yet.
        QVERIFY(editor.Dialogs.SaveRequest.Title.isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!editor.Dialogs.SaveRequest.Title.isEmpty());
    }

    void spaceBelongsToTheFocusedControl_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("plays");
        QTest::newRow("loop button: toggles") << "AudioLoop" << false;
        QTest::newRow("open button: opens") << "AudioOpen" << false;
        QTest::newRow("zoom button: zooms") << "AudioZoomIn" << false;
        QTest::newRow("fade field") << "AudioFadeIn" << false;
        QTest::newRow("time field") << "AudioStart" << false;
        QTest::newRow("the panel, after a click on the waveform") << "" << true;
        QTest::newRow("the waveform, reached by Tab") << "AudioWave" << true;
    }

    void spaceBelongsToTheFocusedControl()
    {
        QFETCH(QString, focus);
        QFETCH(bool, plays);
        TShownEditor editor;
        Load(*editor, FSquare);
        // A click on the waveform gives the panel the focus; Tab gives it to
        // a control.
        ClickOnThePanel(editor, Wave(*editor));
        // An empty focus name leaves the focus where the click on the wave put it, on the panel.
        if (!focus.isEmpty())
            Child<QWidget>(*editor, focus)->setFocus(Qt::TabFocusReason);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        auto* button = qobject_cast<QPushButton*>(focused);
        // The spy exists only when the focus is on a button, since only buttons emit clicked.
        std::optional<QSignalSpy> clicked;
        if (button)
            clicked.emplace(button, &QPushButton::clicked);
        QTest::keyClick(focused, Qt::Key_Space);
        if (plays) {
            QTRY_VERIFY_WITH_TIMEOUT(editor->Playing(), 30000);
        } else {
            // 100 ms gives a preparation a chance to start; Operation being aoNone shows that none
            // did.
            QTest::qWait(100);
            QCOMPARE(editor->Document().Operation(), aoNone);
            QVERIFY(!editor->Playing());
        }
        // The focused button got the key, as a click.
        if (button)
            QCOMPARE(clicked->count(), 1);
    }

    void aFadeFieldTypedAgainIsCheckedAgain_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("typeZero");
        QTest::newRow("fade-in emptied, 0 typed") << "AudioFadeIn" << true;
        QTest::newRow("fade-out emptied, 0 typed") << "AudioFadeOut" << true;
        // Leaving the empty field puts its value back as text.
        QTest::newRow("fade-in emptied and left") << "AudioFadeIn" << false;
    }

    void aFadeFieldTypedAgainIsCheckedAgain()
    {
        QFETCH(QString, field);
        QFETCH(bool, typeZero);
        TShownEditor editor;
        Load(*editor, FSquare);
        Activate(editor);
        auto* fade = Child<QSpinBox>(*editor, field);
        // Read before any error is shown, as the colour of a field not marked.
        const QColor normal = StartEdit(*editor)->palette().color(QPalette::Base);
        fade->setFocus(Qt::TabFocusReason);
        // Ctrl+A then Backspace empties the spin box's text; the check fires while typing, without
        // the field being left.
        QTest::keyClick(fade, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(fade, Qt::Key_Backspace);
        QCOMPARE(fade->text(), QString());
        QCOMPARE(Status(*editor), QStringLiteral("Нарастание и затухание: от 0 до 3600 секунд"));
        QVERIFY(!Button(*editor, "AudioPlay")->isEnabled());

        // Either 0 is typed, or the field is left, which puts its value back as text; either way
        // the check must run again.
        if (typeZero)
            QTest::keyClicks(fade, QStringLiteral("0"));
        else
            StartEdit(*editor)->setFocus(Qt::TabFocusReason);
        QCOMPARE(fade->text(), QStringLiteral("0"));
        QCOMPARE(Status(*editor), QString());
        // The time fields must not stay marked once the fade error is gone.
        for (QLineEdit* edit : {StartEdit(*editor), EndEdit(*editor)})
            QCOMPARE(edit->palette().color(QPalette::Base), normal);
        QVERIFY(Button(*editor, "AudioPlay")->isEnabled());
        QVERIFY(Button(*editor, "AudioSave")->isEnabled());
    }

    void stoppedFromOutsideThePanelIsReadyAgain_data()
    {
        QTest::addColumn<bool>("waitForPlayback");
        QTest::addColumn<bool>("byAFailedSave");
        QTest::newRow("playing, the music preview stops it") << true << false;
        QTest::newRow("preparing, the music preview stops it") << false << false;
        QTest::newRow("playing, a refused save stops it") << true << true;
    }

    void stoppedFromOutsideThePanelIsReadyAgain()
    {
        QFETCH(bool, waitForPlayback);
        QFETCH(bool, byAFailedSave);
        TShownEditor editor;
        Load(*editor, FSquare);
        Button(*editor, "AudioLoop")->click();
        Button(*editor, "AudioPlay")->click();
        if (waitForPlayback)
            QTRY_COMPARE_WITH_TIMEOUT(Status(*editor), QStringLiteral("Прослушивание фрагмента"), 30000);
        if (byAFailedSave)
            QCOMPARE(TestAudio::MessageOf([&] { editor->SaveToFile(FDir.filePath("no-such-folder/x.mp3"), false); }),
                     QStringLiteral("Папка сохранения не существует"));
        else
            editor->StopPlayback();
        QVERIFY(!editor->Playing());
        // Stopped this way, the status is left empty, unlike the message the Stop button leaves.
        QCOMPARE(Status(*editor), QString());
        QVERIFY(!PollTimer(*editor)->isActive());
        CheckEnabled(*editor, ReadyButtons);
    }

    void aZeroLengthSelectionStopsThePlayback()
    {
        TShownEditor editor;
        Load(*editor, FSquare);
        Button(*editor, "AudioPlay")->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Playing(), 30000);
        // A selection of zero length stops the playback at once, without waiting for the poll
        // cycle.
        editor->SelectRange(1500, 1500);
        QVERIFY(!editor->Playing());
        QCOMPARE(Status(*editor), QStringLiteral("Воспроизведение остановлено"));
    }

    // While a load runs the status line shows the share decoded, when the
    // file's headers tell its length. A stand-in decoder writes half the
    // track and waits to be let go on.
    void loadShowsTheShareDecoded_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("atStart");
        QTest::addColumn<QString>("atHalf");
        // Mono, so that the load goes through the tool: a WAV file in the
        // engine's own PCM is copied without one.
        const QString mono = FDir.filePath(QStringLiteral("square mono.wav"));
        // The mono file is converted only once, even though the rows are made again for each run.
        if (!QFile::exists(mono))
            TestAudio::RunFfmpeg({"-i", FSquare, "-ac", "1", "-c:a", "pcm_s16le", mono});
        QTest::newRow("length known") << mono << "Загрузка звуковой дорожки... 0 %"
                                      << "Загрузка звуковой дорожки... 50 %";
        const QString unknown = FDir.filePath(QStringLiteral("no data chunk.wav"));
        QFile header(unknown);
        QVERIFY(header.open(QIODevice::WriteOnly));
        // A file of just these 12 bytes: the headers give no length, so the status shows no share.
        header.write("RIFF\x04\0\0\0WAVE", 12);
        QTest::newRow("length unknown") << unknown << "Загрузка звуковой дорожки..."
                                        << "Загрузка звуковой дорожки...";
    }
    void loadShowsTheShareDecoded()
    {
        QFETCH(QString, file);
        QFETCH(QString, atStart);
        QFETCH(QString, atHalf);
        const QString go = FDir.filePath(QStringLiteral("go on"));
        // A marker left by an earlier row would let the script run through without waiting.
        QFile::remove(go);
        const QString tool = FDir.filePath(QStringLiteral("half a track, then wait"));
        // Half of the 10 s track in bytes: 441 000 frames × 4 bytes / 2 = 882 000. The script
        // writes that much zeros to descriptor 3, polls for the marker file every 0.02 s, then
        // writes the other half.
        const QByteArray half = "head -c " + QByteArray::number(SquarePcm(10).size() / 2) + " /dev/zero >&3\n";
        TestAudio::WriteStandInTool(tool, "#!/bin/sh\n" + half + "while [ ! -e '" + QFile::encodeName(go)
                                              + "' ]; do sleep 0.02; done\n" + half);
        TShownEditor editor;
        editor->Document().SetToolPath(tool);
        editor->OpenFile(file);
        QCOMPARE(Status(*editor), atStart);
        // 220 500 frames is 5 s, half of 441 000, so the status must read 50 %.
        QTRY_COMPARE_WITH_TIMEOUT(editor->Document().ScannedFrames(), qint64(220500), 10000);
        QCOMPARE(Status(*editor), atHalf);
        // Creating the marker file lets the script write the rest.
        QFile(go).open(QIODevice::WriteOnly);
        WaitIdle(*editor);
        QCOMPARE(Status(*editor), QString());
        QCOMPARE(editor->Document().DurationMs(), qint64(10000));
    }

    void cancellingALoadKeepsThePreviousTrack()
    {
        TShownEditor editor;
        Load(*editor, FSquare);
        editor->SelectRange(1000, 4000);
        editor->OpenFile(FTone);
        // Cancelled right after OpenFile, before the load can finish.
        Button(*editor, "AudioCancel")->click();
        QCOMPARE(Status(*editor), QStringLiteral("Обработка отменена"));
        QCOMPARE(editor->Document().Operation(), aoNone);
        QCOMPARE(editor->Document().DurationMs(), qint64(10000));
        QCOMPARE(Child<QLabel>(*editor, QStringLiteral("AudioFile"))->text(), QFileInfo(FSquare).absoluteFilePath());
        // The earlier selection survives the cancelled load as well, not only the track.
        QCOMPARE(StartEdit(*editor)->text(), QStringLiteral("00:00:01.000"));
        CheckEnabled(*editor, ReadyButtons);
        QVERIFY(Wave(*editor)->isEnabled());
        QVERIFY(!PollTimer(*editor)->isActive());
    }

    void aFailedLoadKeepsThePreviousTrackAndSaysWhy()
    {
        TShownEditor editor;
        Load(*editor, FSquare);
        const QString broken = FDir.filePath(QStringLiteral("broken.mp3"));
        // A WAV with no samples, cut to 7 bytes; both a decoding error and the empty-track message
        // are accepted.
        TestAudio::WriteWav(broken, QByteArray());
        QFile(broken).resize(7);
        editor->OpenFile(broken);
        WaitIdle(*editor);
        QVERIFY2(Status(*editor).startsWith(QStringLiteral("Ошибка обработки звука (")) ||
                     Status(*editor) == QStringLiteral("Пустая или слишком длинная звуковая дорожка"),
                 qPrintable(Status(*editor)));
        // LastError holds the same text the status line shows.
        QCOMPARE(editor->LastError(), Status(*editor));
        QCOMPARE(editor->Document().DurationMs(), qint64(10000));
        CheckEnabled(*editor, ReadyButtons);
    }

    void fieldCheck_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("fadeIn");
        QTest::addColumn<int>("fadeOut");
        QTest::addColumn<QString>("message");
        // Each row holds one fault and the status message it gives; 60 minutes is out of range.
        QTest::newRow("60 minutes") << "00:60:00.000" << "00:00:05.000" << "0" << 0
                                    << "Время: ЧЧ:ММ:СС.мс, минуты и секунды от 00 до 59";
        QTest::newRow("a missing digit") << "00:00:0" << "00:00:05.000" << "0" << 0
                                         << "Время: ЧЧ:ММ:СС.мс, минуты и секунды от 00 до 59";
        QTest::newRow("an empty fade") << "00:00:00.000" << "00:00:05.000" << "" << 0
                                       << "Нарастание и затухание: от 0 до 3600 секунд";
        // 3 s of fade-in plus 3 s of fade-out exceed the 5 s fragment.
        QTest::newRow("fades longer than the fragment") << "00:00:00.000" << "00:00:05.000" << "3" << 3
                                                        << "Сумма нарастания и затухания не должна превышать длину фрагмента";
        // 10.001 s lies 1 ms past the 10 s track.
        QTest::newRow("end past the track") << "00:00:00.000" << "00:00:10.001" << "0" << 0
                                            << "Начало должно быть раньше конца, в пределах дорожки";
    }

    void fieldCheck()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, fadeIn);
        QFETCH(int, fadeOut);
        QFETCH(QString, message);
        TShownEditor editor;
        Load(*editor, FSquare);
        const QColor normal = StartEdit(*editor)->palette().color(QPalette::Base);
        StartEdit(*editor)->setText(start);
        EndEdit(*editor)->setText(end);
        FadeOut(*editor)->setValue(fadeOut);
        // The fade-in is set through the spin box's inner line edit, since setValue cannot leave
        // it empty.
        FadeIn(*editor)->findChild<QLineEdit*>()->setText(fadeIn);
        QCOMPARE(Status(*editor), message);
        for (QLineEdit* edit : {StartEdit(*editor), EndEdit(*editor)})
            QCOMPARE(edit->palette().color(QPalette::Base), QColor(255, 232, 232));
        QVERIFY(!Button(*editor, "AudioPlay")->isEnabled());
        QVERIFY(!Button(*editor, "AudioSave")->isEnabled());

        // Corrected: the window colour and an empty status line again.
        StartEdit(*editor)->setText(QStringLiteral("00:00:01.000"));
        EndEdit(*editor)->setText(QStringLiteral("00:00:09.000"));
        FadeIn(*editor)->findChild<QLineEdit*>()->setText(QStringLiteral("1"));
        FadeOut(*editor)->setValue(1);
        QCOMPARE(Status(*editor), QString());
        QCOMPARE(StartEdit(*editor)->palette().color(QPalette::Base), normal);
        QVERIFY(Button(*editor, "AudioPlay")->isEnabled());
        // 1 s to 9 s gives an 8 s fragment.
        QCOMPARE(Child<QLabel>(*editor, QStringLiteral("AudioLength"))->text(),
                 QStringLiteral("Дорожка: 00:00:10.000    Фрагмент: 00:00:08.000"));
    }

    void openButtonAsksForAFileInTheMusicFolder()
    {
        TShownEditor editor;
        QSignalSpy beforeOpen(editor.Editor.get(), &TAudioEditor::BeforeOpen);
        editor->SetMusicFolder(FDir.path());
        editor.Dialogs.OpenChoice = FSquare;
        Button(*editor, "AudioOpen")->click();
        // BeforeOpen is emitted as soon as the button is clicked.
        QCOMPARE(beforeOpen.count(), 1);
        QCOMPARE(editor.Dialogs.OpenTitle, QStringLiteral("Открыть аудиофайл"));
        QCOMPARE(editor.Dialogs.OpenFilter, QStringLiteral("Аудиофайлы (*.mp3 *.wav)"));
        QCOMPARE(editor.Dialogs.OpenFolder, FDir.path());
        WaitIdle(*editor);
        QCOMPARE(editor->Document().DurationMs(), qint64(10000));
    }

    void chooseOffersTheMusicFolder()
    {
        TShownEditor editor;
        QSignalSpy beforeOpen(editor.Editor.get(), &TAudioEditor::BeforeOpen);
        QString listed;
        // OnModal replaces running the dialog: this one records the folder label and rejects, so
        // nothing is opened.
        editor.Dialogs.OnModal = [&listed](QDialog& dialog) {
            listed = Child<QLabel>(dialog, QStringLiteral("AudioMusicFolder"))->text();
            return int(QDialog::Rejected);
        };
        // Without a music folder: KV_MUSIC next to the program file.
        Button(*editor, "AudioChoose")->click();
        QCOMPARE(listed, QCoreApplication::applicationDirPath() + QStringLiteral("/KV_MUSIC"));
        // BeforeOpen comes even though the choice was rejected.
        QCOMPARE(beforeOpen.count(), 1);

        // With one: its files, and OK opens the chosen one.
        editor->SetMusicFolder(FDir.path());
        editor.Dialogs.OnModal = [](QDialog& dialog) {
            auto* files = Child<QListWidget>(dialog, QStringLiteral("AudioMusicFiles"));
            // value(0) gives null when the file is not listed, leaving no current item.
            files->setCurrentItem(files->findItems(QStringLiteral("square.wav"), Qt::MatchExactly).value(0));
            Child<QPushButton>(dialog, QStringLiteral("AudioMusicChoose"))->click();
            // Reports whatever result the Choose button left on the dialog.
            return dialog.result();
        };
        Button(*editor, "AudioChoose")->click();
        WaitIdle(*editor);
        QCOMPARE(editor->Document().SourceFile(), QFileInfo(FSquare).absoluteFilePath());
    }
};

QTEST_MAIN(TestEditorCycle)
#include "tst_editor_cycle.moc"
