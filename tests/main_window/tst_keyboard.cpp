// The window by keyboard and wheel: the Delete key in the grid, and the
// wheel over lists that do not have the focus.

#include "MainWindowTestSupport.h"
#include "StandInCardSearch.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace TestCard;

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void deleteClearsMusicCellsOnly_data();
    void deleteClearsMusicCellsOnly();
    void wheelOverAnUnfocusedListScrollsThePage();

private:
    std::unique_ptr<QTemporaryDir> Root;
    std::unique_ptr<TScriptedDialogs> Dialogs;
    std::unique_ptr<TStandInCardSearch> Search;
    std::unique_ptr<TMainForm> Form;
};

namespace {

void SendWheel(QWidget* widget, int notches)
{
    const QPointF position(widget->rect().center());
    QWheelEvent wheel(position, widget->mapToGlobal(position), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

} // namespace

void TestKeyboard::init()
{
    Root = std::make_unique<QTemporaryDir>();
    TScheduleItem lesson = Lesson(Job(8, 0, 0, QStringLiteral("a.mp3"), 1), Job(8, 45, 0, QStringLiteral("b.mp3"), 1));
    lesson.StartJob.Relays[0] = {2, 0};
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0,
             DayImage({lesson, Event(Job(9, 0, 0, QStringLiteral("c.mp3"), 1))}));
    WriteSettings(Root->filePath(QStringLiteral("KV_SETNG")), TKv3FirmwareFormat::ffSeptember2026, true);
    Dialogs = std::make_unique<TScriptedDialogs>();
    Search = std::make_unique<TStandInCardSearch>();
    Form = std::make_unique<TMainForm>(*Dialogs, TestSoundOutputs(), *Search, Root->path());
    Form->show();
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
}

void TestKeyboard::cleanup()
{
    Form.reset();
    Search.reset();
}

void TestKeyboard::deleteClearsMusicCellsOnly_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("status");  // empty: nothing happens
    QTest::newRow("start music") << int(ScheduleColumn::StartMusic) << 1 << "Музыка очищена в строке 1";
    QTest::newRow("end music of a lesson") << int(ScheduleColumn::EndMusic) << 1 << "Музыка очищена в строке 1";
    QTest::newRow("start music of an event") << int(ScheduleColumn::StartMusic) << 2 << "Музыка очищена в строке 2";
    QTest::newRow("end of an event: nothing to clear") << int(ScheduleColumn::EndMusic) << 2 << "";
    QTest::newRow("start time") << int(ScheduleColumn::Start) << 1 << "";
    QTest::newRow("type") << int(ScheduleColumn::Type) << 2 << "";
    QTest::newRow("relay") << int(ScheduleColumn::FirstRelay) << 1 << "";
}

void TestKeyboard::deleteClearsMusicCellsOnly()
{
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, status);
    // The relay columns may lie beyond the grid's visible part.
    Grid(*Form)->SetCurrent(col, row);
    Grid(*Form)->setFocus();
    const QStringList before = GridRow(*Form, row);
    Form->SetStatus(QString());
    QTest::keyClick(Grid(*Form), Qt::Key_Delete);

    QStringList expected = before;
    if (!status.isEmpty())
        expected[col] = QString();
    QCOMPARE(GridRow(*Form, row), expected);
    QCOMPARE(Grid(*Form)->RowCount(), 3);
    QCOMPARE(Form->StatusText(), status);
    QCOMPARE(Page(*Form).IsGridDirty(), !status.isEmpty());
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QVERIFY(Dialogs->Warnings.isEmpty());
    if (status.isEmpty())
        return;
    Button(*Form, "Сохранить день")->click();
    const TScheduleItems stored = ReadZone(Form->Card().DayFilePath(0), 0);
    const TScheduleJob& job = col == ScheduleColumn::EndMusic ? stored[row - 1].EndJob : stored[row - 1].StartJob;
    QCOMPARE(job.Music, QString());
    QCOMPARE(job.MediaType, 0);
}

void TestKeyboard::wheelOverAnUnfocusedListScrollsThePage()
{
    // A window low enough for the settings page to scroll.
    Form->resize(Form->minimumSize());
    QTabWidget* pages = Child<QTabWidget>(*Form, "Pages");
    pages->setCurrentWidget(&SettingsPage(*Form));
    QScrollBar* scroll = Child<QScrollArea>(*Form, "SettingsScroll")->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 0);
    QComboBox* ampRelay = SettingsControl<QComboBox>(*Form, "Реле усилителя");
    QVERIFY(ampRelay->focusPolicy() != Qt::WheelFocus);
    const int relay = ampRelay->currentIndex();
    QVERIFY(relay + 1 < ampRelay->count());

    // Unfocused: the page scrolls, the relay stays.
    Child<QPushButton>(*Form, "SaveSettingsButton")->setFocus();
    SendWheel(ampRelay, 1);
    QCOMPARE(ampRelay->currentIndex(), relay);
    QVERIFY(scroll->value() > 0);
    QVERIFY(!ampRelay->hasFocus());

    // Focused: the wheel chooses.
    const int scrolled = scroll->value();
    ampRelay->setFocus();
    SendWheel(ampRelay, 1);
    QCOMPARE(ampRelay->currentIndex(), relay + 1);
    QCOMPARE(scroll->value(), scrolled);

    // "День" in the schedule toolbar, outside any scroll area: nothing moves.
    pages->setCurrentWidget(&Page(*Form));
    Grid(*Form)->setFocus();
    SendWheel(DayCombo(*Form), 1);
    QCOMPARE(DayCombo(*Form)->currentIndex(), 0);
    QVERIFY(Dialogs->Questions.isEmpty());
    // No list on screen takes the focus from the wheel, which would let the
    // first turn change it after all.
    for (QComboBox* box : Form->findChildren<QComboBox*>())
        QVERIFY(!box->isVisible() || box->focusPolicy() != Qt::WheelFocus);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
