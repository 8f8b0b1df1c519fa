// The audio page of the main window: the editor on it, the music folder it
// is given, the wheel routed to it while the page is active, the window's
// end taking the editor's work folder with it, and the whole road from
// opening a generated MP3 with the bundled ffmpeg to a saved fragment, with
// the page's picture checked for the waveform.

#include "FailingFolderSync.h"
#include "MusicTestSupport.h"

#include "audio_editor/AudioEditor.h"
#include "audio_engine/TestAudio.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

namespace {
// The audio editor with its controls made, as when the user has turned to
// its page.
TAudioEditor* SoundEditor(const TMainForm& form)
{
    auto* editor = Child<TAudioEditor>(form, QStringLiteral("SoundEditor"));
    editor->EnsureControls();
    return editor;
}

QTabWidget* Pages(const TMainForm& form)
{
    return Child<QTabWidget>(form, QStringLiteral("Pages"));
}

void ShowAudioPage(TMainForm& form)
{
    Pages(form)->setCurrentWidget(SoundEditor(form));
}

// A wheel turn as the system delivers it, over widget at p.
void Wheel(QWidget* widget, QPoint p, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(QPointF(p), QPointF(widget->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(widget, &event);
}

void LoadTrack(TAudioEditor& editor, const QString& path)
{
    editor.OpenFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(editor.Document().Operation() == aoNone, 60000);
    QVERIFY(editor.Document().DurationMs() > 0);
}

QString WriteTone(const QString& path, int seconds)
{
    TestAudio::RunFfmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=330:duration=%1").arg(seconds), "-af", "volume=6", "-ac",
                          "2", "-c:a", "libmp3lame", "-b:a", "192k", path});
    return path;
}

} // namespace

class TestAudioPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FRoot;
    QString FTrack;

    // A window on the card with the track open in its editor, decoded by
    // the system's ffmpeg (the bundled one is tested elsewhere).
    std::unique_ptr<TMainForm> FormWithTrack(TScriptedDialogs& dialogs)
    {
        auto form = ShownForm(dialogs, FRoot.path());
        SoundEditor(*form)->Document().SetToolPath(QStringLiteral("/usr/bin/ffmpeg"));
        LoadTrack(*SoundEditor(*form), FTrack);
        return form;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FRoot.isValid());
        QVERIFY(QDir().mkpath(FRoot.filePath(QStringLiteral("KV_MUSIC"))));
        FTrack = WriteTone(FRoot.filePath(QStringLiteral("KV_MUSIC/lesson.mp3")), 8);
    }

    // Each test starts from the card with its one track and no list.
    void cleanup()
    {
        const QDir music(FRoot.filePath(QStringLiteral("KV_MUSIC")));
        for (const QString& name : music.entryList(QDir::Files))
            if (music.filePath(name) != FTrack)
                QFile::remove(music.filePath(name));
        QFile::remove(FRoot.filePath(QStringLiteral("MUSIC.TXT")));
    }

    void theAudioPageHoldsTheEditor()
    {
        TScriptedDialogs dialogs;
        auto form = ShownForm(dialogs, FRoot.path());
        TAudioEditor* editor = SoundEditor(*form);
        QCOMPARE(Pages(*form)->indexOf(editor), 3);
        QCOMPARE(Pages(*form)->tabText(3), QStringLiteral("Редактор аудиофайла"));
        // Set after every load, and again before the editor opens a file.
        QCOMPARE(editor->MusicFolder(), form->Card().MusicFolder());
        editor->SetMusicFolder(QString());
        // One status line per page: the editor's own on its page.
        QVERIFY(form->statusBar()->isVisible());
        ShowAudioPage(*form);
        QVERIFY(!form->statusBar()->isVisible());
        QVERIFY(Child<QLabel>(*editor, QStringLiteral("AudioStatus"))->isVisible());
        Child<QPushButton>(*editor, QStringLiteral("AudioOpen"))->click();
        QCOMPARE(dialogs.OpenFolder, form->Card().MusicFolder());
        Pages(*form)->setCurrentIndex(0);
        QVERIFY(form->statusBar()->isVisible());
    }

    void theWheelGoesToTheEditorOnlyOnItsPage()
    {
        TScriptedDialogs dialogs;
        auto form = FormWithTrack(dialogs);
        TAudioEditor* editor = SoundEditor(*form);
        Child<QPushButton>(*editor, QStringLiteral("AudioZoomIn"))->click();
        const qint64 start = editor->ViewStartMs();
        QWidget* folderBar = Child<QWidget>(*form, QStringLiteral("TopPanel"));

        // On the schedule page the editor never sees the wheel.
        Wheel(folderBar, QPoint(5, 5), -120);
        QCOMPARE(editor->ViewStartMs(), start);

        // On the audio page a plain turn anywhere scrolls the waveform by a
        // fifth of its window; Ctrl away from the waveform is swallowed.
        ShowAudioPage(*form);
        Wheel(folderBar, QPoint(5, 5), -120);
        QCOMPARE(editor->ViewStartMs(), start + editor->ViewLengthMs() / 5);
        Wheel(folderBar, QPoint(5, 5), 120, Qt::ControlModifier);
        QCOMPARE(editor->ViewStartMs(), start + editor->ViewLengthMs() / 5);
        QCOMPARE(editor->ViewLengthMs(), editor->Document().DurationMs() / 2);
    }

    void closingTheWindowRemovesTheWorkFolder()
    {
        TScriptedDialogs dialogs;
        auto form = FormWithTrack(dialogs);
        TAudioEditor* editor = SoundEditor(*form);
        const QString folder = editor->Document().WorkFolder();
        QVERIFY(QFileInfo(folder).isDir());
        form.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The road a technician takes, on the bundled ffmpeg: open a recording,
    // see its waveform, cut a fragment into the music folder.
    void openShowAndSaveAFragment()
    {
        TScriptedDialogs dialogs;
        auto form = ShownForm(dialogs, FRoot.path());
        form->resize(1280, 760);
        TAudioEditor* editor = SoundEditor(*form);
        QSignalSpy saved(editor, &TAudioEditor::FileSaved);
        ShowAudioPage(*form);
        dialogs.OpenChoice = FTrack;
        Child<QPushButton>(*editor, QStringLiteral("AudioOpen"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Document().Operation() == aoNone, 60000);
        QCOMPARE(editor->Document().SourceFile(), FTrack);
        editor->SelectRange(2000, 5000);
        Child<QSpinBox>(*editor, QStringLiteral("AudioFadeOut"))->setValue(1);

        const QImage page = editor->grab().toImage();
        if (qEnvironmentVariableIsSet("KV3_AUDIO_PAGE_SHOT"))
            page.save(qEnvironmentVariable("KV3_AUDIO_PAGE_SHOT"));
        // The waveform's colour fills the plot area of the view.
        QWidget* wave = Child<QWidget>(*editor, QStringLiteral("AudioWave"));
        const QRect plot(wave->mapTo(editor, QPoint(8, 8)), QSize(wave->width() - 16, wave->height() - 40));
        const qreal ratio = page.devicePixelRatio();
        int waveColoured = 0;
        for (int y = int(plot.top() * ratio); y < int(plot.bottom() * ratio); y += 2)
            for (int x = int(plot.left() * ratio); x < int(plot.right() * ratio); x += 2)
                waveColoured += page.pixelColor(x, y) == QColor(68, 112, 105);
        QVERIFY2(waveColoured > plot.width() * plot.height() / 16, qPrintable(QString::number(waveColoured)));

        dialogs.SaveChoice = {FRoot.filePath(QStringLiteral("KV_MUSIC/start")), 0};
        Child<QPushButton>(*editor, QStringLiteral("AudioSave"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Document().Operation() == aoNone, 60000);
        const QString target = FRoot.filePath(QStringLiteral("KV_MUSIC/start.mp3"));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), target);
        QCOMPARE(TestAudio::AudioCodec(target), QStringLiteral("mp3"));
        const qsizetype frames = TestAudio::DecodeToPcm(target).size() / 4;
        QVERIFY2(qAbs(frames - 3 * 44100) < 2000, qPrintable(QString::number(frames)));

        // Cut into the music folder, the fragment joins the card's list at
        // once and shows in the schedule page's list.
        QCOMPARE(form->StatusText(), QStringLiteral("Фрагмент сохранён: ") + target);
        QVERIFY(TestMusic::GridRows(*form).contains(QStringLiteral("SD|start.mp3")));
        QVERIFY(TestMusic::ListedFiles(*form).contains(QStringLiteral("start.mp3")));
        const TMusicEntries listed = TestMusic::ReadMusicList(FRoot.path());
        QVERIFY(std::find(listed.begin(), listed.end(), TMusicEntry{1, QStringLiteral("start.mp3")}) != listed.end());

        // Saved anywhere else, it changes neither list nor status line.
        QTemporaryDir elsewhere;
        dialogs.SaveChoice = {elsewhere.filePath(QStringLiteral("other")), 0};
        Child<QPushButton>(*editor, QStringLiteral("AudioSave"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Document().Operation() == aoNone, 60000);
        QCOMPARE(saved.count(), 2);
        QVERIFY(QFileInfo::exists(elsewhere.filePath(QStringLiteral("other.mp3"))));
        QCOMPARE(TestMusic::ReadMusicList(FRoot.path()), listed);
        QVERIFY(!TestMusic::GridRows(*form).contains(QStringLiteral("SD|other.mp3")));
        QVERIFY(dialogs.Errors.isEmpty());
    }

    // A temporary folder that takes no new folder spares the window and the
    // card; only the audio commands say so. The file systems are mounted
    // for the test (which needs root; the package test runs the read-only
    // case as an ordinary user).
    void aTemporaryFolderThatTakesNothingSparesTheCard_data()
    {
        QTest::addColumn<QStringList>("mountOptions");
        QTest::newRow("TMPDIR names a file") << QStringList();
        QTest::newRow("read-only") << QStringList{"ro"};
        QTest::newRow("no free inodes") << QStringList{"size=1m", "nr_inodes=1"};
    }

    void aTemporaryFolderThatTakesNothingSparesTheCard()
    {
        QFETCH(QStringList, mountOptions);
        const QByteArray previous = qgetenv("TMPDIR");
        QTemporaryDir blocked;
        QString temporary = blocked.filePath(QStringLiteral("not a folder"));
        if (mountOptions.isEmpty()) {
            TestMusic::WriteFile(temporary);
        } else {
            temporary = blocked.path();
            if (QProcess::execute("mount", {"-t", "tmpfs", "-o", mountOptions.join(','), "tmpfs", temporary}) != 0)
                QSKIP("mounting a tmpfs needs root");
        }
        qputenv("TMPDIR", QFile::encodeName(temporary));
        TScriptedDialogs dialogs;
        QStringList errors;
        QString loaded, saved;
        int operation = -1;
        {
            auto form = ShownForm(dialogs, FRoot.path());
            loaded = form->StatusText();
            Button(*form, "Сохранить всё")->click();
            saved = form->StatusText();
            TAudioEditor* editor = SoundEditor(*form);
            errors = dialogs.Errors;
            dialogs.OpenChoice = FTrack;
            Child<QPushButton>(*editor, QStringLiteral("AudioOpen"))->click();
            operation = editor->Document().Operation();
        }
        qputenv("TMPDIR", previous);
        if (!mountOptions.isEmpty())
            QCOMPARE(QProcess::execute("umount", {temporary}), 0);
        QDir(FRoot.filePath(QStringLiteral("KV_SCHED"))).removeRecursively();
        QDir(FRoot.filePath(QStringLiteral("KV_SETNG"))).removeRecursively();
        QCOMPARE(loaded, QStringLiteral("Загружено из ") + FRoot.path());
        QCOMPARE(saved, QStringLiteral("Сохранены расписания, настройки и список музыки"));
        QCOMPARE(errors, QStringList());
        QCOMPARE(operation, int(aoNone));
        QCOMPARE(dialogs.Errors.size(), 1);
        QVERIFY2(dialogs.Errors[0].startsWith(QStringLiteral("Нет рабочей папки для обработки звука: ")),
                 qPrintable(dialogs.Errors[0]));
    }

    // A fragment whose folder could not be flushed is in place: the save
    // warns as every other save does, and the file still joins the list.
    void unconfirmedFragmentSaveStillJoinsTheList()
    {
        TScriptedDialogs dialogs;
        auto form = FormWithTrack(dialogs);
        TAudioEditor* editor = SoundEditor(*form);
        QSignalSpy saved(editor, &TAudioEditor::FileSaved);
        const QString target = FRoot.filePath(QStringLiteral("KV_MUSIC/unflushed.wav"));
        {
            const TFailingFolderSync failing;
            editor->SaveToFile(target, false);
            QTRY_VERIFY_WITH_TIMEOUT(editor->Document().Operation() == aoNone, 60000);
        }

        QCOMPARE(saved.count(), 1);
        QVERIFY(dialogs.Errors.isEmpty());
        QCOMPARE(dialogs.Warnings.size(), 2);  // the fragment, then MUSIC.TXT
        QVERIFY2(dialogs.Warnings[0].startsWith(QStringLiteral("Файл ") + target + QStringLiteral(" записан, но ")),
                 qPrintable(dialogs.Warnings[0]));
        const TMusicEntries listed = TestMusic::ReadMusicList(FRoot.path());
        QVERIFY(std::find(listed.begin(), listed.end(), TMusicEntry{1, QStringLiteral("unflushed.wav")}) != listed.end());
    }

    // A fragment for the music folder whose name the list cannot hold is
    // offered the storable name before anything is rendered.
    void fragmentNamesTheListCannotHold()
    {
        TScriptedDialogs dialogs;
        auto form = FormWithTrack(dialogs);
        TAudioEditor* editor = SoundEditor(*form);
        editor->SetMusicFolder(FRoot.filePath(QStringLiteral("KV_MUSIC")));
        dialogs.SaveChoice = {FRoot.filePath(QStringLiteral("KV_MUSIC/Гимн — начало")), 0};
        dialogs.Answers = {false};
        Child<QPushButton>(*editor, QStringLiteral("AudioSave"))->click();
        QCOMPARE(dialogs.Questions,
                 QStringList{QStringLiteral("Имя файла нельзя записать в список музыки: Гимн — начало.mp3\r\n"
                                            "Имя музыки не представимо в кодовой странице 866.\r\n\r\n"
                                            "Сохранить фрагмент как «Гимн - начало.mp3»?")});
        QCOMPARE(editor->Document().Operation(), aoNone);

        dialogs.Answers = {true};
        Child<QPushButton>(*editor, QStringLiteral("AudioSave"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Document().Operation() == aoNone, 60000);
        QVERIFY(QFileInfo(FRoot.filePath(QStringLiteral("KV_MUSIC/Гимн - начало.mp3"))).isFile());
        QVERIFY(!QFileInfo::exists(FRoot.filePath(QStringLiteral("KV_MUSIC/Гимн — начало.mp3"))));
        QVERIFY(dialogs.Errors.isEmpty());
    }

    // Closing or loading while a fragment is saved asks first; No keeps the
    // window and lets the save finish.
    void closingDuringAFragmentSaveAsks()
    {
        TScriptedDialogs dialogs;
        auto form = FormWithTrack(dialogs);
        TAudioEditor* editor = SoundEditor(*form);
        const QString target = FRoot.filePath(QStringLiteral("KV_MUSIC/while-closing.mp3"));
        const QString question =
            QStringLiteral("Редактор аудиофайла ещё открывает файл или сохраняет фрагмент. Прервать это?");

        editor->SaveToFile(target, false);
        QVERIFY(editor->Working());
        QVERIFY(!form->close());
        Button(*form, "Загрузить")->click();
        QCOMPARE(dialogs.Questions, QStringList({question, question}));
        QVERIFY(form->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(editor->Document().Operation() == aoNone, 60000);
        QVERIFY(QFileInfo(target).isFile());

        QVERIFY(form->close());
        QCOMPARE(dialogs.Questions.size(), 2);
    }

    // "Открыть в редакторе аудиофайла" takes the music page's row there and
    // the schedule page's list everywhere else.
    void openInTheEditorFromEitherPage()
    {
        TScriptedDialogs dialogs;
        auto form = ShownForm(dialogs, FRoot.path());
        TAudioEditor* editor = SoundEditor(*form);
        editor->Document().SetToolPath(QStringLiteral("/usr/bin/ffmpeg"));
        TestMusic::ShowPage(*form, QStringLiteral("MusicTab"));
        TestMusic::MusicGrid(*form)->setRowCount(1);
        TestMusic::MusicGrid(*form)->clearContents();
        Button(*form, QStringLiteral("Открыть в редакторе аудиофайла"))->click();
        QCOMPARE(form->StatusText(), QStringLiteral("Выберите музыкальный файл в списке"));

        // The emptied grid is an unsaved edit: the load asks before dropping it.
        dialogs.SaveAnswers = {TSaveChoice::DontSave};
        form->LoadAll();
        QCOMPARE(dialogs.SaveQuestions, QStringList{UnsavedQuestion({QStringLiteral("список музыки")})});
        TestMusic::ShowPage(*form, QStringLiteral("MusicTab"));
        TestMusic::MusicGrid(*form)->setCurrentCell(0, 1);
        Button(*form, QStringLiteral("Открыть в редакторе аудиофайла"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Document().Operation() == aoNone, 60000);
        QCOMPARE(editor->Document().SourceFile(), FTrack);
        QCOMPARE(Pages(*form)->currentWidget(), editor);

        // Elsewhere the file list decides, and an empty one says so.
        Pages(*form)->setCurrentIndex(0);
        TestMusic::FileList(*form)->clearSelection();
        MenuItem(*form, QStringLiteral("Открыть в редакторе аудиофайла"))->trigger();
        QCOMPARE(form->StatusText(), QStringLiteral("Выберите музыкальный файл в списке"));
        TestMusic::SelectFile(*form, QStringLiteral("lesson.mp3"));
        MenuItem(*form, QStringLiteral("Открыть в редакторе аудиофайла"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(editor->Document().Operation() == aoNone, 60000);
        QCOMPARE(Pages(*form)->currentWidget(), editor);
        QVERIFY(dialogs.Errors.isEmpty());
    }
};

QTEST_MAIN(TestAudioPage)
#include "tst_audio_page.moc"
