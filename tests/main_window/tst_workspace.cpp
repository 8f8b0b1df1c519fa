// Loading and saving a whole card folder, the firmware target, and what a
// failed load leaves behind.

#include "MainWindowTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace TestCard;

class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void loadsAndSavesFolderAndFlatCards_data();
    void loadsAndSavesFolderAndFlatCards();
    void emptyScheduleFolderWinsOverFlatDayFile();
    void legacySettingsSelectTheLegacyLayout();
    void brokenDayFileAtStartUp();
    void failedLoadKeepsTheWorkspace();
    void missingRootFolderIsRefused();
    void emptyFolderBarLoadsTheProgramFolder();
};

namespace {

const TScheduleItems MondayRows{Lesson(Job(8, 0, 0, QStringLiteral("звонок.mp3"), 1), Job(8, 45)),
                                Event(Job(9, 0))};

} // namespace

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
    const QString dayFolder = flat ? root.path() : root.filePath(QStringLiteral("KV_SCHED"));
    const QString settingsFolder = flat ? root.path() : root.filePath(QStringLiteral("KV_SETNG"));
    WriteDay(dayFolder, 0, DayImage(MondayRows));
    WriteSettings(settingsFolder, TKv3FirmwareFormat::ffSeptember2026);
    WriteRaw(root.filePath(QStringLiteral("MUSIC.TXT")), QByteArray("1\ta.mp3\r\n2\tb.wav\r\n"));

    TScriptedDialogs dialogs;
    TMainForm form(dialogs, root.path());
    QCOMPARE(form.StatusText(), QStringLiteral("Загружено из ") + root.path());
    QCOMPARE(form.RootDir, root.path());
    QCOMPARE(form.RootEdit->text(), root.path());
    QVERIFY(form.SchedulePresent[0]);
    QVERIFY(!form.SchedulePresent[1]);
    QVERIFY(form.SettingsPresent);
    QCOMPARE(form.MusicEntries.size(), std::size_t(2));
    QCOMPARE(form.ScheduleGrid->RowCount(), 3);
    QCOMPARE(GridRow(form, 1).mid(0, 5), QStringList({"1", "урок", "08:00", "08:45", "звонок.mp3"}));

    form.SaveAllButton->click();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QCOMPARE(form.StatusText(), QStringLiteral("Сохранены расписания, настройки и список музыки"));
    for (int day = 0; day < DayCount; ++day)
        QCOMPARE(FileSize(dayFolder + QStringLiteral("/DAY%1.BIN").arg(day)), qint64(110044));
    QCOMPARE(FileSize(settingsFolder + QStringLiteral("/STNG.BIN")), qint64(9860));
    QCOMPARE(QDir(root.filePath(QStringLiteral("KV_SCHED"))).exists(), !flat);
    QCOMPARE(ReadZone(dayFolder + QStringLiteral("/DAY0.BIN"), 0).size(), std::size_t(2));
    QFile music(root.filePath(QStringLiteral("MUSIC.TXT")));
    QVERIFY(music.open(QIODevice::ReadOnly));
    QCOMPARE(music.readAll(), QByteArray("1\ta.mp3\r\n2\tb.wav\r\n"));
}

void TestWorkspace::emptyScheduleFolderWinsOverFlatDayFile()
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("KV_SCHED"));
    WriteDay(root.path(), 0, DayImage(MondayRows));

    TScriptedDialogs dialogs;
    TMainForm form(dialogs, root.path());
    QVERIFY(!form.SchedulePresent[0]);
    QCOMPARE(form.ScheduleGrid->Cell(ScheduleColumn::Start, 1), QString());
    form.SaveAll();
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("KV_SCHED/DAY7.BIN"))));
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("KV_SETNG/STNG.BIN"))));
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("MUSIC.TXT"))));
    QCOMPARE(ReadZone(root.filePath(QStringLiteral("DAY0.BIN")), 0).size(), std::size_t(2));
}

void TestWorkspace::legacySettingsSelectTheLegacyLayout()
{
    QTemporaryDir root;
    WriteSettings(root.filePath(QStringLiteral("KV_SETNG")), TKv3FirmwareFormat::ffFebruary2026);
    const QString settingsPath = root.filePath(QStringLiteral("KV_SETNG/STNG.BIN"));
    QCOMPARE(FileSize(settingsPath), qint64(8740));

    TScriptedDialogs dialogs;
    TMainForm form(dialogs, root.path());
    // The internet, RS-485 and NTP controls belong to the settings page; here
    // stand-ins take their places to see the firmware target switch them.
    form.CbInternetEnabled = new QCheckBox(form.SettingsTab);
    form.CbInternetSettingsEnabled = new QCheckBox(form.SettingsTab);
    form.Rs485Combo = new QComboBox(form.SettingsTab);
    form.EdNtp1 = new QLineEdit(form.SettingsTab);
    form.EdNtp2 = new QLineEdit(form.SettingsTab);
    const std::vector<QWidget*> currentOnly{form.CbInternetEnabled, form.CbInternetSettingsEnabled,
                                            form.Rs485Combo, form.EdNtp1, form.EdNtp2};
    form.LoadAll();
    for (QWidget* control : currentOnly)
        QVERIFY(!control->isEnabled());
    QVERIFY(form.TargetFirmware == TKv3FirmwareFormat::ffFebruary2026);
    QVERIFY(form.FirmwareLegacyItem->isChecked());
    QVERIFY(!form.FirmwareCurrentItem->isChecked());
    QCOMPARE(form.FirmwareLegacyItem->text(), QStringLiteral("FW12.02.2026"));

    form.SaveAll();
    QCOMPARE(FileSize(settingsPath), qint64(8740));
    QByteArray legacyDays;
    for (int day = 1; day < DayCount; ++day) {
        QFile file(root.filePath(QStringLiteral("KV_SCHED/DAY%1.BIN").arg(day)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        legacyDays += file.readAll();
    }

    form.FirmwareCurrentItem->trigger();
    QCOMPARE(form.StatusText(), QStringLiteral("Формат сохранения BIN: FW09.09.2026"));
    QVERIFY(form.TargetFirmware == TKv3FirmwareFormat::ffSeptember2026);
    QVERIFY(!form.FirmwareLegacyItem->isChecked());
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
    QCOMPARE(currentDays, legacyDays);

    form.FirmwareLegacyItem->trigger();
    QCOMPARE(form.StatusText(), QStringLiteral("Формат сохранения BIN: FW12.02.2026"));
    form.SaveAll();
    QCOMPARE(FileSize(settingsPath), qint64(8740));
}

void TestWorkspace::brokenDayFileAtStartUp()
{
    QTemporaryDir root;
    const QString dayFolder = root.filePath(QStringLiteral("KV_SCHED"));
    WriteDay(dayFolder, 0, DayImage(MondayRows));
    WriteRaw(dayFolder + QStringLiteral("/DAY3.BIN"), QByteArray(5, '\0'));
    QFile day0(dayFolder + QStringLiteral("/DAY0.BIN"));
    QVERIFY(day0.open(QIODevice::ReadOnly));
    const QByteArray day0Before = day0.readAll();
    day0.close();

    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    QCOMPARE(form->StatusText(), QStringLiteral("Ошибка загрузки: DAYx.BIN has unsupported size 5"));
    QVERIFY(dialogs.Errors.isEmpty());
    for (const TBytes& image : form->Schedules)
        QVERIFY(image.empty());
    QVERIFY(form->RootDir.isEmpty());

    form->DayCombo->setCurrentIndex(1);
    QCOMPARE(dialogs.Errors, QStringList{"DAYx.BIN has unsupported size 0"});
    form->SaveAllButton->click();
    QCOMPARE(dialogs.Errors.size(), 2);
    QCOMPARE(dialogs.Errors.last(), QStringLiteral("DAYx.BIN has unsupported size 0"));
    QVERIFY(day0.open(QIODevice::ReadOnly));
    QCOMPARE(day0.readAll(), day0Before);
}

void TestWorkspace::failedLoadKeepsTheWorkspace()
{
    QTemporaryDir first;
    WriteDay(first.filePath(QStringLiteral("KV_SCHED")), 0, DayImage(MondayRows));
    QTemporaryDir second;
    const QString secondDays = second.filePath(QStringLiteral("KV_SCHED"));
    WriteDay(secondDays, 0, DayImage({Event(Job(12, 30))}));
    WriteRaw(secondDays + QStringLiteral("/DAY3.BIN"), QByteArray(7, '\0'));

    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, first.path());
    const auto schedulesBefore = form->Schedules;
    const QStringList rowBefore = GridRow(*form, 1);

    form->RootEdit->setText(second.path());
    form->LoadButton->click();
    QCOMPARE(dialogs.Errors, QStringList{"DAYx.BIN has unsupported size 7"});
    QCOMPARE(form->RootDir, first.path());
    QVERIFY(form->Schedules == schedulesBefore);
    QCOMPARE(GridRow(*form, 1), rowBefore);

    // A save now writes the first card, whole, into the first folder.
    form->SaveAll();
    QCOMPARE(ReadZone(first.filePath(QStringLiteral("KV_SCHED/DAY0.BIN")), 0).size(), std::size_t(2));
    QCOMPARE(ReadZone(secondDays + QStringLiteral("/DAY0.BIN"), 0).size(), std::size_t(1));
    QVERIFY(!QFile::exists(secondDays + QStringLiteral("/DAY1.BIN")));
}

void TestWorkspace::missingRootFolderIsRefused()
{
    QTemporaryDir root;
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, root.path());
    form.RootEdit->setText(root.filePath(QStringLiteral("missing")));
    form.LoadButton->click();
    QCOMPARE(dialogs.Errors, QStringList{"Корневая папка не существует"});
    QCOMPARE(form.RootDir, root.path());
}

void TestWorkspace::emptyFolderBarLoadsTheProgramFolder()
{
    QTemporaryDir root;
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, root.path() + QStringLiteral("/"));
    QCOMPARE(form.RootEdit->text(), root.path());
    form.RootEdit->setText(QStringLiteral("   "));
    form.LoadAll();
    QCOMPARE(form.RootDir, root.path());
    QCOMPARE(form.StatusText(), QStringLiteral("Загружено из ") + root.path());
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
