// Loading and saving a whole card folder, the firmware target, and what a
// failed load leaves behind.

#include "MainWindowTestSupport.h"
#include "MusicTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWindow>

using namespace TestCard;

// Registers the save-choice enum with Qt's meta-type system so that QTest::addColumn<TSaveChoice>
// and QFETCH can carry it through the data rows of oneQuestionBeforeClosingOrLoading.
Q_DECLARE_METATYPE(TSaveChoice)

class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs each slot that has a matching _data slot once for every row that slot adds, with
    // the columns read back by QFETCH.
    void loadsAndSavesFolderAndFlatCards_data();
    void loadsAndSavesFolderAndFlatCards();
    void emptyScheduleFolderWinsOverFlatDayFile();
    void legacySettingsSelectTheLegacyLayout();
    void brokenDayFileAtStartUp();
    void startUpLoadsTheRestWithoutBrokenFiles();
    void loadAsksBeforeDroppingUncommittedRows();
    void oneQuestionBeforeClosingOrLoading_data();
    void oneQuestionBeforeClosingOrLoading();
    void titleMarksUnsavedChanges_data();
    void titleMarksUnsavedChanges();
    void saveAllKeepsTheRelaysOfExternalRelays();
    void saveAllKeepsAnotherProgramsChange();
    void refusedDaySaveLeavesTheDayWhole();
    void refusedFileInSaveAllWritesNothing();
    void saveAllFailingPartWayMarksWhatWasWritten();
    void failedLoadKeepsTheWorkspace();
    void missingRootFolderIsRefused();
    void startFolder_data();
    void startFolder();
    void emptyFolderBarLoadsTheProgramFolder();
    void pagesMakeTheirControlsWhenFirstShown();
};

namespace {

// Two items for Monday's first zone: a lesson from 8:00 to 8:45 with a sound file and a relay
// value, and an event at 9:00. Loaded, they give the grid 3 rows, and each "Добавить событие"
// click adds one more.
const TScheduleItems MondayRows{Lesson(Job(8, 0, 0, QStringLiteral("звонок.mp3"), 1), Job(8, 45)),
                                Event(Job(9, 0))};

// Builds the exact question the form asks when one file of the card fails to load. Tests compare
// the whole text, "\r\n" separators included, so any change to the form's wording must be made
// here too.
QString LoadWithoutQuestion(const QString& path, const QString& message)
{
    return QStringLiteral("Файл ") + path + QStringLiteral(" не загружен:\r\n") + message
           + QStringLiteral("\r\n\r\nЗагрузить остальные файлы карты без него? Вместо этого файла будут показаны "
                            "значения по умолчанию, и при следующем сохранении он будет заменён.");
}

} // namespace

// false writes the day files under KV_SCHED and STNG.BIN under KV_SETNG; true writes them straight
// into the root folder.
void TestWorkspace::loadsAndSavesFolderAndFlatCards_data()
{
    QTest::addColumn<bool>("flat");
    QTest::newRow("sub-folders") << false;
    QTest::newRow("flat root") << true;
}

void TestWorkspace::loadsAndSavesFolderAndFlatCards()
{
    QFETCH(bool, flat);
    QTemporaryDir root;
    // MUSIC.TXT is written to the root in both layouts; only the day and settings files move.
    const QString dayFolder = flat ? root.path() : root.filePath(QStringLiteral("KV_SCHED"));
    const QString settingsFolder = flat ? root.path() : root.filePath(QStringLiteral("KV_SETNG"));
    WriteDay(dayFolder, 0, DayImage(MondayRows));
    WriteSettings(settingsFolder, TKv3FirmwareFormat::ffSeptember2026);
    WriteRaw(root.filePath(QStringLiteral("MUSIC.TXT")), QByteArray("1\ta.mp3\r\n2\tb.wav\r\n"));

    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    // The status must give the root path and a remark count of 2 for this card.
    QCOMPARE(form.StatusText(), QStringLiteral("Загружено из ") + root.path() + QStringLiteral(". Замечаний: 2"));
    QCOMPARE(form.Card().RootDir(), root.path());
    QCOMPARE(RootEdit(form)->text(), root.path());
    QVERIFY(form.Card().SchedulePresent(0));
    // Only day 0 was written, so day 1 counts as absent rather than as an empty schedule.
    QVERIFY(!form.Card().SchedulePresent(1));
    QVERIFY(form.Card().SettingsPresent());
    QCOMPARE(form.Card().MusicEntries().size(), std::size_t(2));
    QCOMPARE(Grid(form)->RowCount(), 3);
    // Row 1 is the lesson from MondayRows: number, type, start, end and sound file.
    QCOMPARE(GridRow(form, 1).mid(0, 5), QStringList({"1", "урок", "08:00", "08:45", "звонок.mp3"}));

    // Saving everything writes every day, including the seven that were absent at load, which is
    // why each size is checked in the loop below.
    Button(form, "Сохранить всё")->click();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(form.StatusText(), QStringLiteral("Сохранены расписания, настройки и список музыки"));
    for (int day = 0; day < DayCount; ++day)
        QCOMPARE(FileSize(dayFolder + QStringLiteral("/DAY%1.BIN").arg(day)), qint64(110044));
    QCOMPARE(FileSize(settingsFolder + QStringLiteral("/STNG.BIN")), qint64(9860));
    // The save keeps the layout found at load: a flat card stays flat and gets no KV_SCHED folder.
    QCOMPARE(QDir(root.filePath(QStringLiteral("KV_SCHED"))).exists(), !flat);
    QCOMPARE(ReadZone(dayFolder + QStringLiteral("/DAY0.BIN"), 0).size(), std::size_t(2));
    QFile music(root.filePath(QStringLiteral("MUSIC.TXT")));
    QVERIFY(music.open(QIODevice::ReadOnly));
    // The music list read at load is written back byte for byte, CRLF endings included.
    QCOMPARE(music.readAll(), QByteArray("1\ta.mp3\r\n2\tb.wav\r\n"));
}

// An existing KV_SCHED folder decides the layout even when it is empty, so a DAY0.BIN in the root
// is ignored.
void TestWorkspace::emptyScheduleFolderWinsOverFlatDayFile()
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("KV_SCHED"));
    WriteDay(root.path(), 0, DayImage(MondayRows));

    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    QVERIFY(!form.Card().SchedulePresent(0));
    // Row 1 has no start time because day 0 loaded as absent.
    QCOMPARE(Grid(form)->Cell(ScheduleColumn::Start, 1), QString());
    form.SaveAll();
    // Files go into the sub-folders (DAY7.BIN shows the last day too), and MUSIC.TXT into the
    // root.
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("KV_SCHED/DAY7.BIN"))));
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("KV_SETNG/STNG.BIN"))));
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("MUSIC.TXT"))));
    // The flat DAY0.BIN is never touched and still holds its two items.
    QCOMPARE(ReadZone(root.filePath(QStringLiteral("DAY0.BIN")), 0).size(), std::size_t(2));
}

void TestWorkspace::legacySettingsSelectTheLegacyLayout()
{
    QTemporaryDir root;
    WriteSettings(root.filePath(QStringLiteral("KV_SETNG")), TKv3FirmwareFormat::ffFebruary2026);
    const QString settingsPath = root.filePath(QStringLiteral("KV_SETNG/STNG.BIN"));
    // The legacy layout of STNG.BIN is 8740 bytes; the current one, checked below, is 9860.
    QCOMPARE(FileSize(settingsPath), qint64(8740));

    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    // Captured while the legacy target is active, so the same widgets can be checked again after
    // the switch.
    const std::vector<QWidget*> currentOnly = CurrentLayoutOnlyControls(form);
    for (QWidget* control : currentOnly)
        QVERIFY(!control->isEnabled());
    QVERIFY(form.Card().TargetFirmware() == TKv3FirmwareFormat::ffFebruary2026);
    QVERIFY(Child<QAction>(form, "FirmwareLegacyItem")->isChecked());
    QVERIFY(!Child<QAction>(form, "FirmwareCurrentItem")->isChecked());
    // The '&' marks a keyboard mnemonic in the menu text and is removed before comparing.
    QCOMPARE(Child<QAction>(form, "FirmwareLegacyItem")->text().remove(QLatin1Char('&')), QStringLiteral("FW12.02.2026"));

    form.SaveAll();
    // Saving keeps the firmware target taken from the loaded settings, so the legacy size stays.
    QCOMPARE(FileSize(settingsPath), qint64(8740));
    QByteArray legacyDays;
    // Days 1 onward are concatenated here and compared with the same days saved for the current
    // target.
    for (int day = 1; day < DayCount; ++day) {
        QFile file(root.filePath(QStringLiteral("KV_SCHED/DAY%1.BIN").arg(day)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        legacyDays += file.readAll();
    }

    // Triggering the menu action changes the save target at once and reports it in the status bar.
    Child<QAction>(form, "FirmwareCurrentItem")->trigger();
    QCOMPARE(form.StatusText(), QStringLiteral("Формат сохранения BIN: FW09.09.2026"));
    QVERIFY(form.Card().TargetFirmware() == TKv3FirmwareFormat::ffSeptember2026);
    QVERIFY(!Child<QAction>(form, "FirmwareLegacyItem")->isChecked());
    for (QWidget* control : currentOnly)
        QVERIFY(control->isEnabled());
    form.SaveAll();
    QCOMPARE(FileSize(settingsPath), qint64(9860));
    QByteArray currentDays;
    for (int day = 1; day < DayCount; ++day) {
        QFile file(root.filePath(QStringLiteral("KV_SCHED/DAY%1.BIN").arg(day)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        currentDays += file.readAll();
    }
    // Day files come out identical for both targets; only the settings file depends on the
    // firmware format.
    QCOMPARE(currentDays, legacyDays);

    // Switching back restores the legacy size on the next save.
    Child<QAction>(form, "FirmwareLegacyItem")->trigger();
    QCOMPARE(form.StatusText(), QStringLiteral("Формат сохранения BIN: FW12.02.2026"));
    form.SaveAll();
    QCOMPARE(FileSize(settingsPath), qint64(8740));
}

void TestWorkspace::brokenDayFileAtStartUp()
{
    QTemporaryDir root;
    const QString dayFolder = root.filePath(QStringLiteral("KV_SCHED"));
    WriteDay(dayFolder, 0, DayImage(MondayRows));
    // Five zero bytes are a size no day file may have, which gives the "unsupported size 5"
    // message.
    WriteRaw(dayFolder + QStringLiteral("/DAY3.BIN"), QByteArray(5, '\0'));
    // DAY0.BIN's bytes are kept so the end of the test can prove nothing was written over it.
    QFile day0(dayFolder + QStringLiteral("/DAY0.BIN"));
    QVERIFY(day0.open(QIODevice::ReadOnly));
    const QByteArray day0Before = day0.readAll();
    day0.close();

    // Once the window is shown it asks whether to load the card without the
    // broken file; No leaves the window empty.
    TScriptedDialogs dialogs;
    // The question only comes once the window is shown, so it is polled with QTRY_COMPARE while
    // the status already shows the error.
    auto form = ShownForm(dialogs, root.path());
    QCOMPARE(form->StatusText(), QStringLiteral("Ошибка загрузки: DAYx.BIN has unsupported size 5"));
    // No answers are queued, so the question is answered No.
    QTRY_COMPARE(dialogs.Questions, QStringList{LoadWithoutQuestion(dayFolder + "/DAY3.BIN",
                                                                     "DAYx.BIN has unsupported size 5")});
    QVERIFY(dialogs.Errors.isEmpty());
    // An empty RootDir is how the form shows that no card is loaded.
    QVERIFY(form->Card().RootDir().isEmpty());

    // The window works on an empty card: every day and zone shows no rows.
    for (int day : {1, 7, 0}) {
        DayCombo(*form)->setCurrentIndex(day);
        ZoneCombo(*form)->setCurrentIndex(day % 4);
        QCOMPARE(Grid(*form)->RowCount(), 2);
        QCOMPARE(GridRow(*form, 1), QStringList(ScheduleColumn::Count, QString()));
    }
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    // With no card loaded, save refuses with a single error and DAY0.BIN keeps its bytes.
    Button(*form, "Сохранить всё")->click();
    QCOMPARE(dialogs.Errors.size(), 1);
    QCOMPARE(dialogs.Errors.last(), QStringLiteral("Карта не загружена: выберите папку карты кнопкой «Обзор...» и нажмите «Загрузить»"));
    QVERIFY(day0.open(QIODevice::ReadOnly));
    QCOMPARE(day0.readAll(), day0Before);
}

void TestWorkspace::startUpLoadsTheRestWithoutBrokenFiles()
{
    QTemporaryDir root;
    const QString dayFolder = root.filePath(QStringLiteral("KV_SCHED"));
    const QString settingsPath = root.filePath(QStringLiteral("KV_SETNG/STNG.BIN"));
    WriteDay(dayFolder, 0, DayImage(MondayRows));
    WriteRaw(dayFolder + QStringLiteral("/DAY3.BIN"), QByteArray(5, '\0'));
    QDir().mkpath(root.filePath(QStringLiteral("KV_SETNG")));
    // A 100-byte STNG.BIN of 0x01 bytes is the second broken file.
    WriteRaw(settingsPath, QByteArray(100, '\1'));

    // Each broken file is asked about in turn; the rest of the card loads
    // with their defaults, and the next save replaces them.
    TScriptedDialogs dialogs;
    // Yes for each of the two questions; a No would leave the card unloaded as in
    // brokenDayFileAtStartUp.
    dialogs.Answers = {true, true};
    auto form = ShownForm(dialogs, root.path());
    // The day file is asked about before the settings file.
    QTRY_COMPARE(dialogs.Questions.size(), 2);
    QVERIFY(dialogs.Questions[0].startsWith("Файл " + dayFolder + "/DAY3.BIN не загружен:"));
    QVERIFY(dialogs.Questions[1].startsWith("Файл " + settingsPath + " не загружен:"));
    // The remark count is 1 here, against 2 for the whole card in loadsAndSavesFolderAndFlatCards.
    QCOMPARE(form->StatusText(), QStringLiteral("Загружено из ") + root.path() + QStringLiteral(". Замечаний: 1"));
    QCOMPARE(GridRow(*form, 1).mid(0, 4), QStringList({"1", "урок", "08:00", "08:45"}));
    // Files loaded without are treated as absent, so their defaults are shown.
    QVERIFY(!form->Card().SchedulePresent(3));
    QVERIFY(!form->Card().SettingsPresent());

    form->SaveAll();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    // The save replaces both broken files with full-size ones and leaves DAY0's two items.
    QCOMPARE(FileSize(dayFolder + QStringLiteral("/DAY3.BIN")), qint64(110044));
    QCOMPARE(FileSize(settingsPath), qint64(9860));
    QCOMPARE(ReadZone(dayFolder + QStringLiteral("/DAY0.BIN"), 0).size(), std::size_t(2));
}

void TestWorkspace::loadAsksBeforeDroppingUncommittedRows()
{
    QTemporaryDir root;
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage(MondayRows));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    // The new row is in the grid only, not yet in the card, which makes the grid dirty.
    Button(*form, "Добавить событие")->click();
    // The question lists the unsaved part by day and zone; the same text is expected for both
    // loads below.
    const QString question = UnsavedQuestion({QStringLiteral("расписание DAY0 Понедельник, зона 1")});

    // Cancel stops the load: the grid keeps its 4 rows and stays dirty.
    dialogs.SaveAnswers = {TSaveChoice::Cancel};
    Button(*form, "Загрузить")->click();
    QCOMPARE(dialogs.SaveQuestions, QStringList{question});
    QCOMPARE(Grid(*form)->RowCount(), 4);
    QVERIFY(Page(*form).IsGridDirty());

    // Don't save lets the load go on; the grid drops back to the file's 3 rows and no other
    // question is asked.
    dialogs.SaveAnswers = {TSaveChoice::DontSave};
    Button(*form, "Загрузить")->click();
    QCOMPARE(dialogs.SaveQuestions, QStringList({question, question}));
    QCOMPARE(Grid(*form)->RowCount(), 3);
    QVERIFY(!Page(*form).IsGridDirty());
    QVERIFY(dialogs.Questions.isEmpty());
}

void TestWorkspace::oneQuestionBeforeClosingOrLoading_data()
{
    QTest::addColumn<bool>("closing");
    QTest::addColumn<TSaveChoice>("answer");
    // How the save goes: "refused" when a question of the card is answered
    // No, "failed" when a file cannot be written.
    QTest::addColumn<QString>("saveFault");
    // goesOn says whether the close or load is carried out, written whether the save wrote files.
    // A failed save writes files before stopping, so it has written true and goesOn false.
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("written");
    for (const bool closing : {true, false}) {
        const char* action = closing ? "close" : "load";
        // Each case is built once for close and once for load, giving ten rows.
        QTest::addRow("%s, saved", action) << closing << TSaveChoice::SaveAll << QString() << true << true;
        QTest::addRow("%s, save refused", action) << closing << TSaveChoice::SaveAll << "refused" << false << false;
        QTest::addRow("%s, save failed", action) << closing << TSaveChoice::SaveAll << "failed" << false << true;
        QTest::addRow("%s, not saved", action) << closing << TSaveChoice::DontSave << QString() << true << false;
        QTest::addRow("%s, cancelled", action) << closing << TSaveChoice::Cancel << QString() << false << false;
    }
}

void TestWorkspace::oneQuestionBeforeClosingOrLoading()
{
    QFETCH(bool, closing);
    QFETCH(TSaveChoice, answer);
    QFETCH(QString, saveFault);
    QFETCH(bool, goesOn);
    QFETCH(bool, written);
    QTemporaryDir root;
    const QString days = root.filePath(QStringLiteral("KV_SCHED"));
    const QString settingsPath = root.filePath(QStringLiteral("KV_SETNG/STNG.BIN"));
    WriteDay(days, 0, DayImage(MondayRows));
    WriteSettings(root.filePath(QStringLiteral("KV_SETNG")), TKv3FirmwareFormat::ffSeptember2026);
    // The settings bytes before the edit show later whether the save wrote STNG.BIN.
    const TBytes settingsBefore = Kv3Binary::ReadFileBytes(settingsPath);
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());

    // Tuesday's rows in the card but not written (as a failed save leaves
    // them), a row added to Monday's first zone, and the settings changed.
    DayCombo(*form)->setCurrentIndex(1);
    Button(*form, "Добавить событие")->click();
    // CollectIntoCard moves the grid's row into the card, so DAY1 is changed in the card but no
    // file has been written.
    Page(*form).CollectIntoCard();
    DayCombo(*form)->setCurrentIndex(0);
    // Monday's added row is left in the grid only, so three separate parts are unsaved.
    Button(*form, "Добавить событие")->click();
    SetExternalRelays(*form, true);
    // A file changed on the card since the load makes the save ask first;
    // a folder where MUSIC.TXT belongs makes its write fail after the rest.
    if (saveFault == QStringLiteral("refused"))
        WriteDay(days, 0, DayImage({Event(Job(7, 0))}));
    if (saveFault == QStringLiteral("failed"))
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("MUSIC.TXT")));

    // One save choice is queued for the single unsaved-changes question. Answers holds Yes only
    // for "failed", where the question about MUSIC.TXT must be accepted for the write to reach the
    // folder.
    dialogs.SaveAnswers = {answer};
    dialogs.Answers = {saveFault == QStringLiteral("failed")};
    // close() returns false when the close event is ignored, so it must match goesOn.
    if (closing)
        QCOMPARE(form->close(), goesOn);
    else
        Button(*form, "Загрузить")->click();
    // One question lists all three unsaved parts in this order, whatever the answer.
    QCOMPARE(dialogs.SaveQuestions,
             QStringList{UnsavedQuestion({QStringLiteral("расписание DAY0 Понедельник, зона 1"),
                                          QStringLiteral("расписание DAY1 Вторник"), QStringLiteral("настройки")})});
    // Only the card's own question ("changed on the card since it was
    // loaded") and the failed write's error box come on top.
    QCOMPARE(dialogs.Questions.size(), saveFault.isEmpty() ? 0 : 1);
    QCOMPARE(dialogs.Errors.size(), saveFault == QStringLiteral("failed") ? 1 : 0);
    // DAY1.BIN did not exist before, so its presence shows the save wrote the card.
    QCOMPARE(QFile::exists(days + QStringLiteral("/DAY1.BIN")), written);
    QCOMPARE(Kv3Binary::ReadFileBytes(settingsPath) != settingsBefore, written);
    // The window disappears only when a close goes on.
    QCOMPARE(form->isVisible(), !closing || !goesOn);
    if (!closing) {
        // A load shows the card as it now is; staying keeps the edits.
        const bool edited = !goesOn || written;
        QCOMPARE(Grid(*form)->RowCount(), edited ? 4 : 3);
        QCOMPARE(SettingsPage(*form).UsesExternalRelays(), edited);
        // The status tells both steps of a load that saved first.
        if (goesOn && written)
            QVERIFY2(form->StatusText().startsWith(QStringLiteral("Сохранен"))
                         && form->StatusText().contains(QStringLiteral(". Загружено из ") + form->Card().RootDir()),
                     qPrintable(form->StatusText()));
    }
}

void TestWorkspace::titleMarksUnsavedChanges_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("save");
    QTest::newRow("row added") << "row added" << "Сохранить день";
    QTest::newRow("time typed") << "time typed" << "Сохранить день";
    QTest::newRow("relays applied") << "relays applied" << "Сохранить всё";
    QTest::newRow("settings changed") << "settings changed" << "Сохранить настройки";
    QTest::newRow("music row deleted") << "music row deleted" << "Сохранить музыку";
}

void TestWorkspace::titleMarksUnsavedChanges()
{
    QFETCH(QString, edit);
    QFETCH(QString, save);
    QTemporaryDir root;
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage(MondayRows));
    WriteSettings(root.filePath(QStringLiteral("KV_SETNG")), TKv3FirmwareFormat::ffSeptember2026);
    // A music file and a one-entry list give the music page a row to delete.
    TestMusic::WriteFile(TestMusic::MusicFolder(root.path()) + QStringLiteral("/a.mp3"));
    TestMusic::WriteMusicList(root.path(), {{1, QStringLiteral("a.mp3")}});
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    // The title as the desktop shows it.
    auto title = [&form] { return form->windowHandle()->title(); };
    const QString plain = QStringLiteral("Редактор расписания KV3");
    const QString marked = plain + QLatin1Char('*');
    // No edit has been made, so no mark yet.
    QCOMPARE(title(), plain);

    if (edit == QStringLiteral("row added")) {
        Button(*form, "Добавить событие")->click();
    } else if (edit == QStringLiteral("time typed")) {
        // Typing into the cell editor marks the title before the value is committed; Return then
        // commits it.
        TypeIntoCell(*form, ScheduleColumn::Start, 2, QStringLiteral("0930"));
        QCOMPARE(title(), marked);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else if (edit == QStringLiteral("relays applied")) {
        // Picking a relay action alone does not mark the window; only "Применить все реле" does.
        ClickCell(*form, ScheduleColumn::Type, 1);
        RelayActions(*form)[0]->setCurrentIndex(1);
        QCOMPARE(title(), plain);
        Button(*form, "Применить все реле")->click();
    } else if (edit == QStringLiteral("settings changed")) {
        SetExternalRelays(*form, true);
    } else {
        TestMusic::ShowPage(*form, QStringLiteral("MusicTab"));
        TestMusic::MusicGrid(*form)->setCurrentCell(0, 1);
        Button(*form, "Удалить")->click();
    }
    QVERIFY(form->isWindowModified());
    QCOMPARE(title(), marked);

    // Each edit is cleared by its own save button from the data row.
    Button(*form, save)->click();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QVERIFY(!form->isWindowModified());
    QCOMPARE(title(), plain);

    // An edit of the settings marks it again; a load that drops it clears
    // the mark.
    SettingsControl<QLineEdit>(*form, "NTP сервер 2")->setText("10.1.1.1");
    QCOMPARE(title(), marked);
    // A load answered Don't save drops the settings edit, and the mark goes with it.
    dialogs.SaveAnswers = {TSaveChoice::DontSave};
    Button(*form, "Загрузить")->click();
    QCOMPARE(dialogs.SaveQuestions.size(), 1);
    QCOMPARE(title(), plain);
}

void TestWorkspace::saveAllKeepsTheRelaysOfExternalRelays()
{
    // With external relays on in the card's settings, every relay of a row
    // is shown and survives a save without edits.
    QTemporaryDir root;
    TScheduleItem row = Event(Job(8, 0));
    // Relays are given out of order, with a nonzero second value on the fifth; comparing after the
    // save shows order and values are kept.
    row.StartJob.Relays = {TRelaySetting{2, 0}, TRelaySetting{4, 0}, TRelaySetting{1, 0}, TRelaySetting{3, 0},
                           TRelaySetting{6, 30}};
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage({row}));
    // The trailing true turns external relays on in the written settings.
    WriteSettings(root.filePath(QStringLiteral("KV_SETNG")), TKv3FirmwareFormat::ffSeptember2026, true);

    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    QCOMPARE(ShownRelayColumns(form), 5);
    // FirstRelay + 4 is the fifth relay column, which is shown only with external relays on.
    QVERIFY(!Grid(form)->isColumnHidden(ScheduleColumn::FirstRelay + 4));
    form.SaveAll();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(ReadZone(root.filePath(QStringLiteral("KV_SCHED/DAY0.BIN")), 0).at(0).StartJob.Relays,
             row.StartJob.Relays);
}

// Another program changes DAY1 while the editor changes DAY0 only: "Сохранить
// всё" asks nothing, leaves DAY1 as the other program wrote it and shows it.
// Once DAY1 is changed here as well, a new change on the card is asked
// about: No writes nothing, Yes writes the editor's rows.
void TestWorkspace::saveAllKeepsAnotherProgramsChange()
{
    QTemporaryDir root;
    const QString days = root.filePath(QStringLiteral("KV_SCHED"));
    const QString tuesday = root.filePath(QStringLiteral("KV_SCHED/DAY1.BIN"));
    WriteDay(days, 0, DayImage({Event(Job(8, 0))}));
    WriteDay(days, 1, DayImage({Event(Job(10, 0))}));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    // Another program rewrites DAY1 after the load, so the card on disk no longer matches what the
    // editor read.
    WriteDay(days, 1, DayImage({Event(Job(11, 30))}));
    const TBytes theirs = Kv3Binary::ReadFileBytes(tuesday);
    // The added row goes to Monday, the day shown after loading.
    Button(*form, "Добавить событие")->click();

    form->SaveAll();
    QVERIFY(dialogs.Questions.isEmpty());
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    // DAY1 was not edited here, so the save leaves the other program's bytes alone and asks
    // nothing.
    QVERIFY(Kv3Binary::ReadFileBytes(tuesday) == theirs);
    QCOMPARE(ReadZone(root.filePath(QStringLiteral("KV_SCHED/DAY0.BIN")), 0).size(), std::size_t(2));
    QCOMPARE(form->StatusText(), QStringLiteral("Сохранены расписания, настройки и список музыки; изменённые на карте "
                                                "другой программой (здесь не менялись) не записаны, а прочитаны с "
                                                "карты: KV_SCHED/DAY1.BIN"));
    QVERIFY(!form->isWindowModified());
    DayCombo(*form)->setCurrentIndex(1);
    // The grid shows the 11:30 event that was read back from the card.
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 1), QStringLiteral("11:30"));

    // The day combo is now on Tuesday, so this row makes DAY1 edited here too.
    Button(*form, "Добавить событие")->click();
    WriteDay(days, 1, DayImage({Event(Job(12, 15))}));
    const TBytes second = Kv3Binary::ReadFileBytes(tuesday);
    const QString question = QStringLiteral("Файл изменён на карте после загрузки: %1\r\n«Да» перезапишет его версией "
                                            "редактора, и изменение, сделанное на карте, пропадёт. Перезаписать?")
                                 .arg(tuesday);
    // No keeps the card's second change and leaves the window marked as unsaved.
    dialogs.Answers = {false};
    form->SaveAll();
    QCOMPARE(dialogs.Questions, QStringList{question});
    QVERIFY(Kv3Binary::ReadFileBytes(tuesday) == second);
    QVERIFY(form->isWindowModified());
    // Yes writes the editor's rows: the 11:30 event read from the card plus the added event, saved
    // at 11:35.
    dialogs.Answers = {true};
    form->SaveAll();
    QCOMPARE(dialogs.Questions, QStringList({question, question}));
    const TScheduleItems saved = ReadZone(tuesday, 0);
    QCOMPARE(saved.size(), std::size_t(2));
    QCOMPARE(Kv3Binary::TimeToText(saved[1].StartJob), QStringLiteral("11:35"));
    QVERIFY(!form->isWindowModified());
}

void TestWorkspace::refusedDaySaveLeavesTheDayWhole()
{
    QTemporaryDir root;
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage(MondayRows));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    // 51 rows are one more than a zone holds.
    for (int row = Grid(*form)->RowCount() - 1; row < 51; ++row)
        Button(*form, "Добавить событие")->click();
    Button(*form, "Сохранить день")->click();
    // The day save stops with the limit error and nothing else.
    QCOMPARE(dialogs.Errors, QStringList{"Too many schedule items"});

    // One Yes is queued for the day change and the save. Afterwards the save succeeds with no new
    // error, and DAY0.BIN still holds MondayRows unchanged.
    dialogs.Answers = {true};
    DayCombo(*form)->setCurrentIndex(1);
    Button(*form, "Сохранить всё")->click();
    QCOMPARE(dialogs.Errors.size(), 1);
    QCOMPARE(form->StatusText(), QStringLiteral("Сохранены расписания, настройки и список музыки"));
    QCOMPARE(ReadZone(root.filePath(QStringLiteral("KV_SCHED/DAY0.BIN")), 0), MondayRows);
    DayCombo(*form)->setCurrentIndex(0);
    // Back on Monday the grid shows the 3 rows of the saved file, not the 51 rows that were
    // refused.
    QCOMPARE(Grid(*form)->RowCount(), 3);
    QCOMPARE(dialogs.Errors.size(), 1);
}

// A day the controller would refuse (25 o'clock) stops "Сохранить всё"
// before the first file is written: the changed settings are not written
// either and stay unsaved.
void TestWorkspace::refusedFileInSaveAllWritesNothing()
{
    QTemporaryDir root;
    const QString days = root.filePath(QStringLiteral("KV_SCHED"));
    WriteDay(days, 0, DayImage(MondayRows));
    TBytes bad = DayImage(MondayRows);
    // Overwrites the byte at the record offset of zone 0, event 0. RestampDayImage runs after the
    // edit, so the bad value is the only thing wrong with the file.
    bad[Kv3Binary::EventRecordOffset(0, 0)] = 0x25;
    Kv3Binary::RestampDayImage(bad);
    QDir().mkpath(days);
    // InPlace() must be true, so the broken image is on disk before the form loads it.
    QVERIFY(Kv3Binary::WriteFileBytes(days + QStringLiteral("/DAY3.BIN"), bad).InPlace());
    WriteSettings(root.filePath(QStringLiteral("KV_SETNG")), TKv3FirmwareFormat::ffSeptember2026);
    const QString settingsPath = root.filePath(QStringLiteral("KV_SETNG/STNG.BIN"));
    const TBytes settingsBefore = Kv3Binary::ReadFileBytes(settingsPath);
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    SetExternalRelays(*form, true);

    Button(*form, "Сохранить всё")->click();
    // Zone 0, event 0 is reported as "зона 1, событие 1": the message counts from one.
    const QString refusal = QStringLiteral("Файл %1 не записан: Неверное время: зона 1, событие 1\r\nНичего не записано.")
                                .arg(days + QStringLiteral("/DAY3.BIN"));
    QCOMPARE(dialogs.Errors, QStringList{refusal});
    // The status repeats the error on one line, with each "\r\n" turned into a space.
    QCOMPARE(form->StatusText(), QStringLiteral("Не сохранено: ") + QString(refusal).replace("\r\n", " "));
    // Nothing was written: the settings keep their bytes, and neither DAY1.BIN nor MUSIC.TXT
    // exists.
    QVERIFY(Kv3Binary::ReadFileBytes(settingsPath) == settingsBefore);
    QVERIFY(!QFile::exists(days + QStringLiteral("/DAY1.BIN")));
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("MUSIC.TXT"))));

    Button(*form, "Загрузить")->click();
    // The settings edit is still unsaved, so the next load asks about it.
    QCOMPARE(dialogs.SaveQuestions, QStringList{UnsavedQuestion({QStringLiteral("настройки")})});
}

// A card that cannot take the last file: what was written is no longer
// unsaved, so the next load asks nothing about it.
void TestWorkspace::saveAllFailingPartWayMarksWhatWasWritten()
{
    QTemporaryDir root;
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage(MondayRows));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    SetExternalRelays(*form, true);
    // A folder named MUSIC.TXT makes the write of the music list fail after the other files.
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("MUSIC.TXT")));

    dialogs.Answers = {true};  // MUSIC.TXT changed on the card
    Button(*form, "Сохранить всё")->click();
    QCOMPARE(dialogs.Questions.size(), 1);
    QCOMPARE(dialogs.Errors.size(), 1);
    // The error names the files that were not written.
    QVERIFY2(dialogs.Errors[0].contains(QStringLiteral("\r\nНе записаны: ") + root.filePath(QStringLiteral("MUSIC.TXT"))),
             qPrintable(dialogs.Errors[0]));
    // The settings with external relays on reached the card before the failure.
    QVERIFY(Kv3Binary::ReadFlag(
        Kv3Binary::NormalizeSettingsImage(Kv3Binary::ReadFileBytes(root.filePath(QStringLiteral("KV_SETNG/STNG.BIN")))),
        Kv3Binary::SettingsOffset::ExternalRelays));
    QVERIFY(form->StatusText().startsWith(QStringLiteral("Не сохранено: Не удалось записать файл ")));

    // Once the folder is removed the load asks no new question and no save question, because the
    // settings already count as written.
    QVERIFY(QDir(root.path()).rmdir(QStringLiteral("MUSIC.TXT")));
    Button(*form, "Загрузить")->click();
    QCOMPARE(dialogs.Questions.size(), 1);
    QVERIFY(dialogs.SaveQuestions.isEmpty());
    QCOMPARE(form->StatusText(), QStringLiteral("Загружено из ") + root.path() + QStringLiteral(". Замечаний: 1"));
}

void TestWorkspace::failedLoadKeepsTheWorkspace()
{
    QTemporaryDir first;
    WriteDay(first.filePath(QStringLiteral("KV_SCHED")), 0, DayImage(MondayRows));
    QTemporaryDir second;
    const QString secondDays = second.filePath(QStringLiteral("KV_SCHED"));
    WriteDay(secondDays, 0, DayImage({Event(Job(12, 30))}));
    // Seven zero bytes make the second card's DAY3.BIN fail to load.
    WriteRaw(secondDays + QStringLiteral("/DAY3.BIN"), QByteArray(7, '\0'));

    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, first.path());
    // The first card's day 0 and its grid row are kept to prove the failed load changes neither.
    const TBytes day0Before = form->Card().Schedule(0);
    const QStringList rowBefore = GridRow(*form, 1);

    RootEdit(*form)->setText(second.path());
    Button(*form, "Загрузить")->click();
    // No answers are queued, so loading without the file is declined.
    QCOMPARE(dialogs.Questions, QStringList{LoadWithoutQuestion(secondDays + "/DAY3.BIN",
                                                                 "DAYx.BIN has unsupported size 7")});
    QVERIFY(dialogs.Errors.isEmpty());
    // The root stays the first folder, so later saves go there.
    QCOMPARE(form->Card().RootDir(), first.path());
    QVERIFY(form->Card().Schedule(0) == day0Before);
    QCOMPARE(GridRow(*form, 1), rowBefore);

    // A save now writes the first card, whole, into the first folder.
    form->SaveAll();
    QCOMPARE(ReadZone(first.filePath(QStringLiteral("KV_SCHED/DAY0.BIN")), 0).size(), std::size_t(2));
    QCOMPARE(ReadZone(secondDays + QStringLiteral("/DAY0.BIN"), 0).size(), std::size_t(1));
    // Nothing is written into the second folder: its DAY0 keeps its single event and DAY1.BIN is
    // never made.
    QVERIFY(!QFile::exists(secondDays + QStringLiteral("/DAY1.BIN")));
}

void TestWorkspace::missingRootFolderIsRefused()
{
    QTemporaryDir root;
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    RootEdit(form)->setText(root.filePath(QStringLiteral("missing")));
    Button(form, "Загрузить")->click();
    QCOMPARE(dialogs.Errors, QStringList{"Корневая папка не существует"});
    // The refused load keeps the card that was already loaded.
    QCOMPARE(form.Card().RootDir(), root.path());
}

void TestWorkspace::startFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("status");
    // An empty start folder and a named but missing one give different status texts.
    QTest::newRow("none known") << ""
                                << "Папка карты не выбрана: выберите её кнопкой «Обзор...» и нажмите «Загрузить»";
    QTest::newRow("named but missing") << "/nonexistent/card" << "Ошибка загрузки: Корневая папка не существует";
}

void TestWorkspace::startFolder()
{
    // Without a card the window opens empty, says what to do, and refuses
    // to save or load anything rather than writing where it stands.
    QFETCH(QString, folder);
    QFETCH(QString, status);
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), folder);
    QCOMPARE(form.StatusText(), status);
    QCOMPARE(RootEdit(form)->text(), folder);
    QVERIFY(form.Card().RootDir().isEmpty());
    Button(form, "Сохранить всё")->click();
    Button(form, "Сохранить день")->click();
    Button(form, "Загрузить")->click();
    const QString notLoaded = QStringLiteral("Карта не загружена: выберите папку карты кнопкой «Обзор...» и нажмите «Загрузить»");
    // Both saves refuse with notLoaded. The load repeats the empty-folder status when nothing was
    // named, and gives the missing-folder error otherwise.
    QCOMPARE(dialogs.Errors, QStringList({notLoaded, notLoaded,
                                          folder.isEmpty() ? status : QStringLiteral("Корневая папка не существует")}));
}

void TestWorkspace::emptyFolderBarLoadsTheProgramFolder()
{
    QTemporaryDir root;
    TScriptedDialogs dialogs;
    // The trailing slash passed in is not shown in the folder bar.
    TMainForm form(dialogs, TestSoundOutputs(), root.path() + QStringLiteral("/"));
    QCOMPARE(RootEdit(form)->text(), root.path());
    // A bar holding only spaces counts as empty, and LoadAll falls back to the folder the form
    // started with.
    RootEdit(form)->setText(QStringLiteral("   "));
    form.LoadAll();
    QCOMPARE(form.Card().RootDir(), root.path());
    // No card files exist, and the status ends after the path with no remark count.
    QCOMPARE(form.StatusText(), QStringLiteral("Загружено из ") + root.path());
}

void TestWorkspace::pagesMakeTheirControlsWhenFirstShown()
{
    QTemporaryDir root;
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 0, DayImage(MondayRows));
    // The trailing true turns external relays on, so the check below can see it carried through
    // without the settings page.
    WriteSettings(root.filePath(QStringLiteral("KV_SETNG")), TKv3FirmwareFormat::ffSeptember2026, true);
    const QByteArray musicList("1\ta.mp3\r\n");
    WriteRaw(root.filePath(QStringLiteral("MUSIC.TXT")), musicList);

    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Only what the window reaches without the pages: the plain QObject
    // search builds nothing.
    const QObject& window = form;
    QVERIFY(!window.findChild<QWidget*>(QStringLiteral("ExternalRelaysCheck")));
    QVERIFY(!window.findChild<QWidget*>(QStringLiteral("MusicGrid")));
    QVERIFY(!window.findChild<QWidget*>(QStringLiteral("AudioOpen")));
    // The schedule still follows the card's external relays.
    const auto* grid = Child<TScheduleTimeGrid>(window, QStringLiteral("ScheduleGrid"));
    // The fifth relay column is shown although the settings page does not exist yet.
    QVERIFY(!grid->isColumnHidden(ScheduleColumn::FirstRelay + 4));

    // Nothing unsaved, and a save keeps what the unseen pages would show.
    form.SaveAll();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QVERIFY(dialogs.Questions.isEmpty());
    QFile music(root.filePath(QStringLiteral("MUSIC.TXT")));
    QVERIFY(music.open(QIODevice::ReadOnly));
    QCOMPARE(music.readAll(), musicList);
    // A second form loaded from the same folder shows the external relays flag survived the save.
    TScriptedDialogs reloadDialogs;
    TMainForm reloaded(reloadDialogs, TestSoundOutputs(), root.path());
    QVERIFY(reloaded.Card().UsesExternalRelays());

    // Turning to a page makes its controls, shown with the loaded card.
    auto* pages = Child<QTabWidget>(window, QStringLiteral("Pages"));
    // Making a tab current builds its controls, filled from the card loaded at start.
    pages->setCurrentWidget(Child<QWidget>(window, QStringLiteral("SettingsTab")));
    auto* externalRelays = Child<QCheckBox>(window, QStringLiteral("ExternalRelaysCheck"));
    QVERIFY(externalRelays->isVisible());
    QVERIFY(externalRelays->isChecked());
    pages->setCurrentWidget(Child<QWidget>(window, QStringLiteral("MusicTab")));
    auto* musicGrid = Child<QTableWidget>(window, QStringLiteral("MusicGrid"));
    QVERIFY(musicGrid->isVisible());
    QCOMPARE(musicGrid->item(0, 1)->text(), QStringLiteral("a.mp3"));
    pages->setCurrentWidget(Child<QWidget>(window, QStringLiteral("SoundEditor")));
    QVERIFY(Child<QPushButton>(window, QStringLiteral("AudioOpen"))->isVisible());
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
