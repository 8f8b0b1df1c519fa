// The window by keyboard and wheel: the wheel over lists that do not have
// the focus.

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
