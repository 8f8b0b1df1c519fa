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

// Each test gets a new card folder with one day of two events and a window shown on it. In grid
// row 1 (8:00) relay 1 is switched on, and in row 2 (9:00) relay 1 is an impulse of 15 seconds;
// the other tests refer to these rows by number.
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
    void hiddenRelaysSurviveExternalRelaysOff();

private:
    // These are held by pointer so that init can build the folder, the dialogs and the window
    // again for every test.
    std::unique_ptr<QTemporaryDir> Root;
    std::unique_ptr<TScriptedDialogs> Dialogs;
    std::unique_ptr<TMainForm> Form;
};

void TestRelayEditor::init()
{
    TScheduleItem on = Event(Job(8, 0));
    // The setting {2, 0} shows as "включить" with its seconds box disabled; {6, 15} shows as the
    // box's index 5, the impulse, with 15 seconds.
    on.StartJob.Relays[0] = {2, 0};
    TScheduleItem impulse = Event(Job(9, 0));
    impulse.StartJob.Relays[0] = {6, 15};
    Root = std::make_unique<QTemporaryDir>();
    // The day is written before the window is created, so the window opens on these two rows.
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0, DayImage({on, impulse}));
    Dialogs = std::make_unique<TScriptedDialogs>();
    Form = ShownForm(*Dialogs, Root->path());
}

void TestRelayEditor::cleanup()
{
    // The window was built on *Dialogs, so it is dropped here, before the next init replaces the
    // dialogs and the folder.
    Form.reset();
}

void TestRelayEditor::followsTheSelectedRow()
{
    ClickCell(*Form, ScheduleColumn::Type, 1);
    QCOMPARE(RelayActions(*Form)[0]->currentText(), QStringLiteral("включить"));
    QVERIFY(!RelaySeconds(*Form)[0]->isEnabled());
    // Moving to another row reloads the editor from that row's cells; the seconds box is enabled
    // only while the impulse is chosen.
    ClickCell(*Form, ScheduleColumn::Type, 2);
    QCOMPARE(RelayActions(*Form)[0]->currentIndex(), 5);
    QCOMPARE(RelaySeconds(*Form)[0]->text(), QStringLiteral("15"));
    QVERIFY(RelaySeconds(*Form)[0]->isEnabled());
}

void TestRelayEditor::impulseEnablesItsSeconds()
{
    QComboBox* action = RelayActions(*Form)[0];
    QLineEdit* seconds = RelaySeconds(*Form)[0];
    ClickCell(*Form, ScheduleColumn::Type, 1);
    // Choosing the impulse enables the seconds box; choosing another action disables it again
    // without clearing what was typed.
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
    // Applying reads the seconds from the box: above 4095 they are clamped to 4095, text that is
    // no number gives 1, blanks around a number are dropped and 0 stays 0. The box is then
    // rewritten with the value used, so "5000" comes back as "4095". Only the impulse shows its
    // seconds in the cell, but the other actions still rewrite the box, so an empty box becomes
    // "1".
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
    // Row 2 is current, so applying writes to it; with external relays off, the editor shows relay
    // 1 only.
    ClickCell(*Form, ScheduleColumn::Type, 2);
    // A hidden relay column keeps its action: only the relays shown are set.
    Grid(*Form)->SetCell(ScheduleColumn::FirstRelay + 2, 2, QStringLiteral("вкл"));
    RelayActions(*Form)[0]->setCurrentIndex(item);
    RelaySeconds(*Form)[0]->setText(secondsText);
    QTest::mouseClick(Child<QPushButton>(*Form, "ApplyRelayEditorButton"), Qt::LeftButton);
    // Only the first relay cell changes; the "вкл" typed into relay 3 just before survives, and so
    // do the other "нет" cells.
    QCOMPARE(GridRow(*Form, 2).mid(ScheduleColumn::FirstRelay),
             QStringList({expectedCell, "нет", "вкл", "нет", "нет"}));
    QCOMPARE(RelaySeconds(*Form)[0]->text(), expectedSeconds);
    QCOMPARE(Form->StatusText(), QStringLiteral("Реле применено к строке 2"));
    QVERIFY(Page(*Form).IsGridDirty());
}

void TestRelayEditor::clearAndRefusals()
{
    ClickCell(*Form, ScheduleColumn::Type, 2);
    // Clearing sets the row's relay cell to "нет" and puts the first action box back to index 0;
    // the grid counts as changed.
    QTest::mouseClick(Button(*Form, "Очистить реле"), Qt::LeftButton);
    QCOMPARE(Grid(*Form)->Cell(ScheduleColumn::FirstRelay, 2), QStringLiteral("нет"));
    QCOMPARE(Form->StatusText(), QStringLiteral("Реле строки очищены: 2"));
    QCOMPARE(RelayActions(*Form)[0]->currentIndex(), 0);
    QVERIFY(Page(*Form).IsGridDirty());

    // One yes is queued for any question the zone change raises while the grid is dirty. On zone 2
    // no row is current, so applying and clearing each warn once and write nothing.
    Dialogs->Answers = {true};
    ZoneCombo(*Form)->setCurrentIndex(2);
    QTest::mouseClick(Child<QPushButton>(*Form, "ApplyRelayEditorButton"), Qt::LeftButton);
    QTest::mouseClick(Button(*Form, "Очистить реле"), Qt::LeftButton);
    QCOMPARE(Dialogs->Warnings, QStringList({"Выберите строку расписания", "Выберите строку расписания"}));
    QCOMPARE(Grid(*Form)->Cell(ScheduleColumn::FirstRelay, 1), QString());
}

void TestRelayEditor::oneRelayWithoutExternalRelays()
{
    // With external relays off, one relay column and one editor line are shown; the boxes for
    // relays 2 to 5 exist but stay hidden.
    QCOMPARE(ShownRelayColumns(*Form), 1);
    QCOMPARE(RelayEditor(*Form)->title(), QStringLiteral("Управление реле выбранной строки"));
    QCOMPARE(RelayLabels(*Form)[0]->text(), QStringLiteral("Реле 1"));
    QVERIFY(RelayActions(*Form)[0]->isVisible());
    for (int i = 1; i < RelaysPerJob; ++i) {
        QVERIFY(!RelayLabels(*Form)[i]->isVisible());
        QVERIFY(!RelayActions(*Form)[i]->isVisible());
        QVERIFY(!RelaySeconds(*Form)[i]->isVisible());
    }
    // The panel and its buttons are sized for one relay line.
    QCOMPARE(RelayEditor(*Form)->height(), Form->Scaled(130));
    QCOMPARE(Child<QPushButton>(*Form, "ApplyRelayEditorButton")->y(), Form->Scaled(82));
    QCOMPARE(Button(*Form, "Очистить реле")->y(), Form->Scaled(82));
}

void TestRelayEditor::fiveRelaysWithExternalRelays()
{
    // Turning external relays on shows five relay columns, titled "Реле 1" to "Реле 5", and one
    // editor line for each relay.
    SetExternalRelays(*Form, true);
    QCOMPARE(ShownRelayColumns(*Form), 5);
    for (int i = 0; i < RelaysPerJob; ++i) {
        QCOMPARE(Grid(*Form)->HeaderText(ScheduleColumn::FirstRelay + i), QStringLiteral("Реле %1").arg(i + 1));
        QVERIFY(!Grid(*Form)->isColumnHidden(ScheduleColumn::FirstRelay + i));
        QVERIFY(RelayActions(*Form)[i]->isVisible());
        QVERIFY(RelaySeconds(*Form)[i]->isVisible());
    }
    // Each extra relay line adds 30 scaled units: 250 − 130 = 120 for four more lines, and the
    // apply button moves down by the same 120, from 82 to 202.
    QCOMPARE(RelayEditor(*Form)->height(), Form->Scaled(250));
    QCOMPARE(Child<QPushButton>(*Form, "ApplyRelayEditorButton")->y(), Form->Scaled(202));

    // A relay 3 cell of "вкл" selects "включить" in the third box.
    Grid(*Form)->SetCell(ScheduleColumn::FirstRelay + 2, 1, QStringLiteral("вкл"));
    // Clicking row 2 and then row 1 makes the editor read row 1 again, so the cell just typed into
    // the grid reaches the third action box.
    ClickCell(*Form, ScheduleColumn::Type, 2);
    ClickCell(*Form, ScheduleColumn::Type, 1);
    QCOMPARE(RelayActions(*Form)[2]->currentText(), QStringLiteral("включить"));

    RelayActions(*Form)[4]->setCurrentIndex(5);
    RelaySeconds(*Form)[4]->setText(QStringLiteral("12"));
    QTest::mouseClick(Child<QPushButton>(*Form, "ApplyRelayEditorButton"), Qt::LeftButton);
    // Relay 1 keeps the fixture's "вкл", relay 3 shows the typed cell and relay 5 shows the
    // applied impulse of 12.
    QCOMPARE(GridRow(*Form, 1).mid(ScheduleColumn::FirstRelay),
             QStringList({"вкл", "нет", "вкл", "нет", "импульс:12"}));
    Button(*Form, "Сохранить день")->click();
    QVERIFY2(Dialogs->Errors.isEmpty(), qPrintable(Dialogs->Errors.join('\n')));
    // The saved day stores "вкл" as {2, 0} and "импульс:12" as {6, 12}.
    const TScheduleItems stored = ReadZone(Form->Card().DayFilePath(0), 0);
    QCOMPARE(stored[0].StartJob.Relays[2], (TRelaySetting{2, 0}));
    QCOMPARE(stored[0].StartJob.Relays[4], (TRelaySetting{6, 12}));

    // Off again: one "Реле" column and one editor line.
    SetExternalRelays(*Form, false);
    // Turned off, the second relay column is hidden and its header loses the number.
    QCOMPARE(Grid(*Form)->HeaderText(ScheduleColumn::FirstRelay + 1), QStringLiteral("Реле"));
    QVERIFY(Grid(*Form)->isColumnHidden(ScheduleColumn::FirstRelay + 1));
    QVERIFY(!RelayActions(*Form)[1]->isVisible());
    QCOMPARE(RelayEditor(*Form)->height(), Form->Scaled(130));
}

void TestRelayEditor::hiddenRelaysSurviveExternalRelaysOff()
{
    // A card with external relays whose relays 2..5 are in use; switching
    // external relays off for a while must not erase them.
    TScheduleItem event = Event(Job(8, 0));
    event.StartJob.Relays = {TRelaySetting{2, 0}, {6, 30}, {3, 0}, {4, 0}, {1, 0}};
    TScheduleItem lesson = Lesson(Job(9, 0), Job(9, 45));
    lesson.StartJob.Relays = {TRelaySetting{4, 0}, {0, 0}, {2, 0}, {0, 0}, {6, 4095}};
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0, DayImage({event, lesson}));
    // These settings have external relays on, and "Загрузить" reads the card again from the
    // folder, so five relay columns show.
    WriteSettings(Root->filePath(QStringLiteral("KV_SETNG")), TKv3FirmwareFormat::ffSeptember2026, true);
    Button(*Form, "Загрузить")->click();
    QCOMPARE(ShownRelayColumns(*Form), 5);
    // The event's settings {2,0}, {6,30}, {3,0}, {4,0} and {1,0} show as these five texts.
    const QStringList eventRelays{"вкл", "импульс:30", "нажатие", "выкл", "перекл"};
    QCOMPARE(GridRow(*Form, 1).mid(ScheduleColumn::FirstRelay), eventRelays);

    // Off: relay 1 is edited in both rows, and the day is saved.
    SetExternalRelays(*Form, false);
    ClickCell(*Form, ScheduleColumn::Type, 1);
    // Index 4 is "выкл", so the event's relay 1 becomes {4, 0}; clearing row 2 then turns the
    // lesson's relay 1 into {0, 0}.
    RelayActions(*Form)[0]->setCurrentIndex(4);
    QTest::mouseClick(Child<QPushButton>(*Form, "ApplyRelayEditorButton"), Qt::LeftButton);
    ClickCell(*Form, ScheduleColumn::Type, 2);
    QTest::mouseClick(Button(*Form, "Очистить реле"), Qt::LeftButton);
    Button(*Form, "Сохранить день")->click();
    QVERIFY2(Dialogs->Errors.isEmpty(), qPrintable(Dialogs->Errors.join('\n')));

    // The card and the file written keep relays 2..5 as they were.
    const std::array<TRelaySetting, RelaysPerJob> eventStored{TRelaySetting{4, 0}, {6, 30}, {3, 0}, {4, 0}, {1, 0}};
    const std::array<TRelaySetting, RelaysPerJob> lessonStored{TRelaySetting{0, 0}, {0, 0}, {2, 0}, {0, 0}, {6, 4095}};
    // Both the card's own schedule, decoded, and the day file read back must keep relays 2 to 5 as
    // loaded.
    for (const TScheduleItems& zone : {Kv3Binary::DecodeZone(Form->Card().Schedule(0), 0),
                                       ReadZone(Form->Card().DayFilePath(0), 0)}) {
        QCOMPARE(zone.size(), std::size_t(2));
        QVERIFY(zone[0].StartJob.Relays == eventStored);
        QVERIFY(zone[1].StartJob.Relays == lessonStored);
    }

    // On again: the rows show them, and so does the editor.
    SetExternalRelays(*Form, true);
    // Relay 1 shows the edits made while its neighbours were hidden; the hidden relays come back
    // unchanged.
    QCOMPARE(GridRow(*Form, 1).mid(ScheduleColumn::FirstRelay),
             QStringList({"выкл", "импульс:30", "нажатие", "выкл", "перекл"}));
    QCOMPARE(GridRow(*Form, 2).mid(ScheduleColumn::FirstRelay),
             QStringList({"нет", "нет", "вкл", "нет", "импульс:4095"}));
    ClickCell(*Form, ScheduleColumn::Type, 1);
    // The editor's second line shows the event's relay 2, an impulse of 30 seconds.
    QCOMPARE(RelayActions(*Form)[1]->currentIndex(), 5);
    QCOMPARE(RelaySeconds(*Form)[1]->text(), QStringLiteral("30"));
}

QTEST_MAIN(TestRelayEditor)
#include "tst_relay_editor.moc"
