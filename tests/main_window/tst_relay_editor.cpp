// The relay editor of the schedule page.

#include "MainWindowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace TestCard;

class TestRelayEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void followsTheSelectedRow();
    void impulseEnablesItsSeconds();
    void applyWritesTheRow_data();
    void applyWritesTheRow();
    void clearAndRefusals();
    void oneRelayWithoutExternalRelays();
    void fiveRelaysWithExternalRelays();

private:
    std::unique_ptr<QTemporaryDir> Root;
    std::unique_ptr<TScriptedDialogs> Dialogs;
    std::unique_ptr<TMainForm> Form;
};

void TestRelayEditor::init()
{
    TScheduleItem on = Event(Job(8, 0));
    on.StartJob.Relays[0] = {2, 0};
    TScheduleItem impulse = Event(Job(9, 0));
    impulse.StartJob.Relays[0] = {6, 15};
    Root = std::make_unique<QTemporaryDir>();
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0, DayImage({on, impulse}));
    Dialogs = std::make_unique<TScriptedDialogs>();
    Form = ShownForm(*Dialogs, Root->path());
}

void TestRelayEditor::cleanup()
{
    Form.reset();
}

void TestRelayEditor::followsTheSelectedRow()
{
    ClickCell(*Form, ScheduleColumn::Type, 1);
    QCOMPARE(Form->RelayEditorActions[0]->currentText(), QStringLiteral("включить"));
    QVERIFY(!Form->RelayEditorSeconds[0]->isEnabled());
    ClickCell(*Form, ScheduleColumn::Type, 2);
    QCOMPARE(Form->RelayEditorActions[0]->currentIndex(), 5);
    QCOMPARE(Form->RelayEditorSeconds[0]->text(), QStringLiteral("15"));
    QVERIFY(Form->RelayEditorSeconds[0]->isEnabled());
}

void TestRelayEditor::impulseEnablesItsSeconds()
{
    QComboBox* action = Form->RelayEditorActions[0];
    QLineEdit* seconds = Form->RelayEditorSeconds[0];
    ClickCell(*Form, ScheduleColumn::Type, 1);
    action->setCurrentIndex(5);
    QVERIFY(seconds->isEnabled());
    seconds->setText(QStringLiteral("30"));
    action->setCurrentIndex(0);
    QVERIFY(!seconds->isEnabled());
    QCOMPARE(seconds->text(), QStringLiteral("30"));
    QCOMPARE(action->count(), 6);
    QCOMPARE(action->itemText(1), QStringLiteral("переключить"));
}

void TestRelayEditor::applyWritesTheRow_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("secondsText");
    QTest::addColumn<QString>("expectedCell");
    QTest::addColumn<QString>("expectedSeconds");
    QTest::newRow("impulse clamped") << 5 << "5000" << "импульс:4095" << "4095";
    QTest::newRow("impulse not a number") << 5 << "abc" << "импульс:1" << "1";
    QTest::newRow("impulse of 0 seconds") << 5 << " 0 " << "импульс:0" << "0";
    QTest::newRow("toggle") << 1 << "7" << "перекл" << "7";
    QTest::newRow("off") << 4 << "" << "выкл" << "1";
    QTest::newRow("none") << 0 << "1" << "нет" << "1";
}

void TestRelayEditor::applyWritesTheRow()
{
    QFETCH(int, item);
    QFETCH(QString, secondsText);
    QFETCH(QString, expectedCell);
    QFETCH(QString, expectedSeconds);
    ClickCell(*Form, ScheduleColumn::Type, 2);
    // A hidden relay column holding an action is written back as none.
    Form->ScheduleGrid->SetCell(ScheduleColumn::FirstRelay + 2, 2, QStringLiteral("вкл"));
    Form->RelayEditorActions[0]->setCurrentIndex(item);
    Form->RelayEditorSeconds[0]->setText(secondsText);
    QTest::mouseClick(Form->ApplyRelayEditorButton, Qt::LeftButton);
    QCOMPARE(GridRow(*Form, 2).mid(ScheduleColumn::FirstRelay),
             QStringList({expectedCell, "нет", "нет", "нет", "нет"}));
    QCOMPARE(Form->RelayEditorSeconds[0]->text(), expectedSeconds);
    QCOMPARE(Form->StatusText(), QStringLiteral("Реле применено к строке 2"));
    QVERIFY(Form->ScheduleGridDirty);
}

void TestRelayEditor::clearAndRefusals()
{
    ClickCell(*Form, ScheduleColumn::Type, 2);
    QTest::mouseClick(Form->ClearRelayEditorButton, Qt::LeftButton);
    QCOMPARE(Form->ScheduleGrid->Cell(ScheduleColumn::FirstRelay, 2), QStringLiteral("нет"));
    QCOMPARE(Form->StatusText(), QStringLiteral("Реле строки очищены: 2"));
    QCOMPARE(Form->RelayEditorActions[0]->currentIndex(), 0);
    QVERIFY(Form->ScheduleGridDirty);

    Dialogs->Answers = {true};
    Form->ZoneCombo->setCurrentIndex(2);
    QTest::mouseClick(Form->ApplyRelayEditorButton, Qt::LeftButton);
    QTest::mouseClick(Form->ClearRelayEditorButton, Qt::LeftButton);
    QCOMPARE(Dialogs->Warnings, QStringList({"Выберите строку расписания", "Выберите строку расписания"}));
    QCOMPARE(Form->ScheduleGrid->Cell(ScheduleColumn::FirstRelay, 1), QString());
}

void TestRelayEditor::oneRelayWithoutExternalRelays()
{
    QCOMPARE(Form->RelayCount(), 1);
    QCOMPARE(Form->RelayEditorPanel->title(), QStringLiteral("Управление реле выбранной строки"));
    QCOMPARE(Form->RelayEditorLabels[0]->text(), QStringLiteral("Реле 1"));
    QVERIFY(Form->RelayEditorActions[0]->isVisible());
    for (int i = 1; i < RelayEditorLines; ++i) {
        QVERIFY(!Form->RelayEditorLabels[i]->isVisible());
        QVERIFY(!Form->RelayEditorActions[i]->isVisible());
        QVERIFY(!Form->RelayEditorSeconds[i]->isVisible());
    }
    // The panel and its buttons are sized for one relay line.
    QCOMPARE(Form->RelayEditorPanel->height(), Form->Scaled(130));
    QCOMPARE(Form->ApplyRelayEditorButton->y(), Form->Scaled(82));
    QCOMPARE(Form->ClearRelayEditorButton->y(), Form->Scaled(82));
}

void TestRelayEditor::fiveRelaysWithExternalRelays()
{
    // The check box belongs to the settings page; a stand-in takes its place.
    Form->CbExternalRelays = new QCheckBox(Form->SettingsTab);
    Form->CbExternalRelays->setChecked(true);
    Form->ApplyRelayCount();
    QCOMPARE(Form->RelayCount(), 5);
    for (int i = 0; i < RelayEditorLines; ++i) {
        QCOMPARE(Form->ScheduleGrid->HeaderText(ScheduleColumn::FirstRelay + i), QStringLiteral("Реле %1").arg(i + 1));
        QVERIFY(!Form->ScheduleGrid->isColumnHidden(ScheduleColumn::FirstRelay + i));
        QVERIFY(Form->RelayEditorActions[i]->isVisible());
        QVERIFY(Form->RelayEditorSeconds[i]->isVisible());
    }
    QCOMPARE(Form->RelayEditorPanel->height(), Form->Scaled(250));
    QCOMPARE(Form->ApplyRelayEditorButton->y(), Form->Scaled(202));

    // A relay 3 cell of "вкл" selects "включить" in the third box.
    Form->ScheduleGrid->SetCell(ScheduleColumn::FirstRelay + 2, 1, QStringLiteral("вкл"));
    ClickCell(*Form, ScheduleColumn::Type, 2);
    ClickCell(*Form, ScheduleColumn::Type, 1);
    QCOMPARE(Form->RelayEditorActions[2]->currentText(), QStringLiteral("включить"));

    Form->RelayEditorActions[4]->setCurrentIndex(5);
    Form->RelayEditorSeconds[4]->setText(QStringLiteral("12"));
    QTest::mouseClick(Form->ApplyRelayEditorButton, Qt::LeftButton);
    QCOMPARE(GridRow(*Form, 1).mid(ScheduleColumn::FirstRelay),
             QStringList({"вкл", "нет", "вкл", "нет", "импульс:12"}));
    Form->SaveDayButton->click();
    QVERIFY2(Dialogs->Errors.isEmpty(), qPrintable(Dialogs->Errors.join('\n')));
    const TScheduleItems stored = ReadZone(Form->DayFilePath(0), 0);
    QCOMPARE(stored[0].StartJob.Relays[2], (TRelaySetting{2, 0}));
    QCOMPARE(stored[0].StartJob.Relays[4], (TRelaySetting{6, 12}));

    // Off again: one "Реле" column and one editor line.
    Form->CbExternalRelays->setChecked(false);
    Form->ApplyRelayCount();
    QCOMPARE(Form->ScheduleGrid->HeaderText(ScheduleColumn::FirstRelay + 1), QStringLiteral("Реле"));
    QVERIFY(Form->ScheduleGrid->isColumnHidden(ScheduleColumn::FirstRelay + 1));
    QVERIFY(!Form->RelayEditorActions[1]->isVisible());
    QCOMPARE(Form->RelayEditorPanel->height(), Form->Scaled(130));
}

QTEST_MAIN(TestRelayEditor)
#include "tst_relay_editor.moc"
