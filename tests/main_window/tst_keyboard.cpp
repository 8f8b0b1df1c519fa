// The window by keyboard and wheel: access letters, the schedule menu's
// commands, the way back into the grid, Tab through every page, the Delete
// key in the grid, and the wheel over lists that do not have the focus.

#include "MainWindowTestSupport.h"
#include "StandInCardSearch.h"

#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace TestCard;

// A fresh card folder, dialogs, card search and shown window are built in init before each test
// function and torn down in cleanup after it.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void accessLettersAreUniqueInEveryMenu();
    void scheduleMenuHoldsTheToolbarCommands();
    void shortcutPutsTheFocusIntoTheGrid();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void deleteClearsMusicCellsOnly_data();
    void deleteClearsMusicCellsOnly();
    void wheelOverAnUnfocusedListScrollsThePage();

private:
    // Held by unique_ptr so that init can rebuild each member for every test. Assigning a new one
    // destroys the previous test's object.
    std::unique_ptr<QTemporaryDir> Root;
    std::unique_ptr<TScriptedDialogs> Dialogs;
    std::unique_ptr<TStandInCardSearch> Search;
    std::unique_ptr<TMainForm> Form;
};

namespace {

// The access letter of a caption ('&' before it; "&&" is a plain '&'), or a
// null character when it has none.
QChar AccessLetter(const QString& caption)
{
    // The loop stops before the last character, so a trailing '&' is never read past the end. For
    // "Fi&le" it returns 'l'. For "&&Save" it skips the pair and returns a null QChar.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// Checks one menu (or the menu bar) and every menu below it.
void CheckAccessLetters(const QString& title, const QList<QAction*>& items)
{
    // One map per menu level: a letter may repeat in different menus but not within one.
    QHash<QChar, QString> used;
    for (QAction* item : items) {
        // Separators and hidden items need no letter and are skipped.
        if (item->isSeparator() || !item->isVisible())
            continue;
        const QChar letter = AccessLetter(item->text());
        QVERIFY2(!letter.isNull(), qPrintable(title + ": " + item->text() + " has no access letter"));
        QVERIFY2(!used.contains(letter), qPrintable(title + ": " + item->text() + " and " + used.value(letter)
                                                    + " share " + letter));
        used.insert(letter, item->text());
        // A submenu is checked with its own map and titled by its item's text in failure messages.
        if (item->menu())
            CheckAccessLetters(item->text(), item->menu()->actions());
    }
}

QAction* ScheduleMenuItem(const TMainForm& form, const QString& caption)
{
    // Captions are matched with their '&' markers removed, and the first match in "Расписание" is
    // returned.
    for (QAction* top : Child<QMenuBar>(form, "AppMenu")->actions())
        if (top->text().remove('&') == QStringLiteral("Расписание"))
            for (QAction* item : top->menu()->actions())
                if (item->text().remove('&') == caption)
                    return item;
    // qFatal ends the whole run, so every caller gets a non-null item.
    qFatal("no item \"%s\" in \"Расписание\"", qPrintable(caption));
}

// How a control is named in the expected Tab order: its component name, or
// the caption of a button.
QString ControlName(const QWidget* widget)
{
    // A button without an object name is named by its caption without '&'. Named widgets go by
    // their name. Anything else goes by class name, as the "QComboBox" entry in the expected
    // schedule order.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && widget->objectName().isEmpty())
        return button->text().remove('&');
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className());
}

// Tab from the folder box until it comes back: every control in the order
// reached.
QList<QWidget*> TabCycle(TMainForm& form)
{
    QWidget* first = RootEdit(form);
    // Focus is given as if by Tab, so the cycle starts as a user's would.
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget*> cycle{first};
    // At most 200 presses, so a focus chain that never closes cannot hang the test.
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == first)
            return cycle;
        // Reaching a control a second time without returning to the folder box means a loop that
        // leaves the box out, so the walk stops there.
        if (cycle.contains(now))
            break;
        cycle << now;
    }
    qWarning("Tab never came back to the folder box");
    return cycle;
}

// One notch is an angle delta of 120. A negative y turns the wheel toward the user, that is, down.
// The event is aimed at the widget's centre.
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
    // Day 0 gets a lesson with music on both ends and a relay on its start, then an event with
    // start music. These are grid rows 1 and 2, as stored[row - 1] in deleteClearsMusicCellsOnly
    // relies on.
    TScheduleItem lesson = Lesson(Job(8, 0, 0, QStringLiteral("a.mp3"), 1), Job(8, 45, 0, QStringLiteral("b.mp3"), 1));
    lesson.StartJob.Relays[0] = {2, 0};
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0,
             DayImage({lesson, Event(Job(9, 0, 0, QStringLiteral("c.mp3"), 1))}));
    WriteSettings(Root->filePath(QStringLiteral("KV_SETNG")), TKv3FirmwareFormat::ffSeptember2026, true);
    Dialogs = std::make_unique<TScriptedDialogs>();
    Search = std::make_unique<TStandInCardSearch>();
    Form = std::make_unique<TMainForm>(*Dialogs, TestSoundOutputs(), *Search, Root->path());
    Form->show();
    // Waiting until the window is active lets focus changes and key clicks reach it.
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
}

void TestKeyboard::cleanup()
{
    // The window is destroyed before the search it was built with.
    Form.reset();
    Search.reset();
}

void TestKeyboard::accessLettersAreUniqueInEveryMenu()
{
    // With two cards mounted, one of them with an '&' in its path.
    Search->Answer({QStringLiteral("/media/anna/R&D"), QStringLiteral("/media/anna/KV3")});
    QMenuBar* bar = Child<QMenuBar>(*Form, "AppMenu");
    CheckAccessLetters(QStringLiteral("menu bar"), bar->actions());
}

void TestKeyboard::scheduleMenuHoldsTheToolbarCommands()
{
    // Every toolbar button of the schedule page has its menu item.
    const QList<QPair<QString, QString>> commands{
        {"Добавить событие", "Добавить событие"}, {"Добавить урок", "Добавить урок"},
        {"Удалить строку", "Удалить строку"},     {"Очистить зону", "Очистить зону"},
        {"Сохранить день", "Сохранить выбранный день"},
        {"Повторить на остальные дни", "Повторить на остальные дни"}};
    for (const auto& [button, item] : commands) {
        // Each toolbar button is visible and its menu item is enabled.
        QVERIFY(Button(Page(*Form), button)->isVisible());
        QVERIFY(ScheduleMenuItem(*Form, item)->isEnabled());
    }

    // The two that had none work from the menu as from the toolbar.
    ScheduleMenuItem(*Form, "Очистить зону")->trigger();
    // The grid keeps its 3 rows, so the zone was not cleared after the question.
    QCOMPARE(Dialogs->Questions, QStringList{"Очистить расписание выбранного дня и зоны?"});
    QCOMPARE(Grid(*Form)->RowCount(), 3);
    QStringList dayBoxes;
    // Records the day boxes of the repeat dialog and closes it with Rejected, so no day is
    // changed.
    Dialogs->OnModal = [&dayBoxes](QDialog& dialog) {
        for (const QCheckBox* box : dialog.findChildren<QCheckBox*>())
            dayBoxes << box->text();
        return int(QDialog::Rejected);
    };
    ScheduleMenuItem(*Form, "Повторить на остальные дни")->trigger();
    // Seven boxes, the first being the source day, marked as such.
    QCOMPARE(dayBoxes.size(), 7);
    QCOMPARE(dayBoxes.first(), QStringLiteral("DAY0 Понедельник (исходный)"));
    QVERIFY(Dialogs->Errors.isEmpty());
}

void TestKeyboard::shortcutPutsTheFocusIntoTheGrid()
{
    // From the settings page and from the relay editor, one key.
    QTabWidget* pages = Child<QTabWidget>(*Form, "Pages");
    pages->setCurrentWidget(&SettingsPage(*Form));
    QComboBox* ampRelay = SettingsControl<QComboBox>(*Form, "Реле усилителя");
    ampRelay->setFocus();
    // Ctrl+G from a settings control switches to the schedule page and puts the focus in the grid.
    QTest::keyClick(ampRelay, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(pages->currentWidget(), &Page(*Form));
    QCOMPARE(QApplication::focusWidget(), Grid(*Form));

    RelayActions(*Form)[2]->setFocus();
    QTest::keyClick(RelayActions(*Form)[2], Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), Grid(*Form));
    // The grid's current row is a row past row 0.
    QVERIFY(Grid(*Form)->CurrentRow() > 0);
    QCOMPARE(ScheduleMenuItem(*Form, "Перейти в таблицу")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
}

void TestKeyboard::tabReachesEveryControl_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("order");
    // Each list is the order expected in the Tab cycle. Other controls may come between its
    // entries.
    QTest::newRow("schedule") << "ScheduleTab"
                              << QStringList{"RootEdit", "Обзор...", "Загрузить", "Сохранить всё", "qt_tabwidget_tabbar",
                                             "DayCombo", "ZoneCombo", "AddEventButton", "AddLessonButton",
                                             "Удалить строку", "Очистить зону", "SaveDayButton",
                                             "Повторить на остальные дни", "ScheduleGrid", "MusicFileList",
                                             "Обновить", "PlayMusicButton", "Стоп", "ApplyStartMusicButton",
                                             "ApplyEndMusicButton", "ClearStartMusicButton", "ClearEndMusicButton",
                                             "StopStartMusicButton", "StopEndMusicButton", "QComboBox",
                                             "ApplyRelayEditorButton", "Очистить реле"};
    QTest::newRow("settings") << "SettingsTab"
                              << QStringList{"RootEdit", "qt_tabwidget_tabbar", "SoundVolumeCombo", "AudioLevelCombo",
                                             "AmpRelayCombo", "ExternalRelaysCheck", "InternetSettingsCheck",
                                             "MultizoneEnabledCheck", "SaveSettingsButton"};
    QTest::newRow("music") << "MusicTab"
                           << QStringList{"RootEdit", "qt_tabwidget_tabbar", "Добавить файлы", "Удалить", "Сохранить музыку",
                                          "RenameMusicButton", "EditSoundButton", "LevelLoudnessButton",
                                          "LoudnessTargetEdit", "MusicGrid"};
    QTest::newRow("audio editor") << "SoundEditor" << QStringList{"RootEdit", "qt_tabwidget_tabbar", "AudioOpen"};
}

void TestKeyboard::tabReachesEveryControl()
{
    QFETCH(QString, page);
    QFETCH(QStringList, order);
    // The page is shown first, so the visibility filter below picks that page's controls.
    Child<QTabWidget>(*Form, "Pages")->setCurrentWidget(Child<QWidget>(*Form, page));
    const QList<QWidget*> cycle = TabCycle(*Form);

    // Every control that takes the focus is reached ...
    for (QWidget* control : Form->findChildren<QWidget*>())
        if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus)
            && !control->focusProxy() && !qobject_cast<QMenuBar*>(control))
            QVERIFY2(cycle.contains(control), qPrintable(ControlName(control) + " is never reached by Tab"));
    // ... and in the order the page reads.
    QStringList names;
    for (const QWidget* control : cycle)
        names << ControlName(control);
    // Each name is searched for after the previous match, so the order matters but extra controls
    // are allowed: cycle [A, X, B] passes order [A, B], while [B, A] fails.
    qsizetype from = 0;
    for (const QString& name : order) {
        const qsizetype at = names.indexOf(name, from);
        QVERIFY2(at >= 0, qPrintable(name + " not in its place in " + names.join(", ")));
        from = at + 1;
    }
}

void TestKeyboard::deleteClearsMusicCellsOnly_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    // An empty status also means the cell and the grid must stay as they were.
    QTest::addColumn<QString>("status");  // empty: nothing happens
    QTest::newRow("start music") << int(ScheduleColumn::StartMusic) << 1 << "Музыка очищена в строке 1";
    QTest::newRow("end music of a lesson") << int(ScheduleColumn::EndMusic) << 1 << "Музыка очищена в строке 1";
    QTest::newRow("start music of an event") << int(ScheduleColumn::StartMusic) << 2 << "Музыка очищена в строке 2";
    // An event has no end music, so there is nothing to clear.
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
    // Cleared first, so an empty status after Delete proves nothing set one.
    Form->SetStatus(QString());
    QTest::keyClick(Grid(*Form), Qt::Key_Delete);

    QStringList expected = before;
    // Only the chosen music cell is expected to become empty.
    if (!status.isEmpty())
        expected[col] = QString();
    QCOMPARE(GridRow(*Form, row), expected);
    QCOMPARE(Grid(*Form)->RowCount(), 3);
    QCOMPARE(Form->StatusText(), status);
    QCOMPARE(Page(*Form).IsGridDirty(), !status.isEmpty());
    // Delete must not open a cell editor.
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QVERIFY(Dialogs->Warnings.isEmpty());
    if (status.isEmpty())
        return;
    // Saving writes day 0, and zone 0 is read back from the file. Grid row r is stored item r - 1.
    Button(*Form, "Сохранить день")->click();
    const TScheduleItems stored = ReadZone(Form->Card().DayFilePath(0), 0);
    const TScheduleJob& job = col == ScheduleColumn::EndMusic ? stored[row - 1].EndJob : stored[row - 1].StartJob;
    QCOMPARE(job.Music, QString());
    // The media type is reset along with the file name.
    QCOMPARE(job.MediaType, 0);
}

void TestKeyboard::wheelOverAnUnfocusedListScrollsThePage()
{
    // A window low enough for the settings page to scroll.
    Form->resize(Form->minimumSize());
    QTabWidget* pages = Child<QTabWidget>(*Form, "Pages");
    pages->setCurrentWidget(&SettingsPage(*Form));
    QScrollBar* scroll = Child<QScrollArea>(*Form, "SettingsScroll")->verticalScrollBar();
    // QTRY waits for the layout to settle after the resize.
    QTRY_VERIFY(scroll->maximum() > 0);
    QComboBox* ampRelay = SettingsControl<QComboBox>(*Form, "Реле усилителя");
    // Without wheel focus, a wheel turn over the combo does not give it the focus.
    QVERIFY(ampRelay->focusPolicy() != Qt::WheelFocus);
    const int relay = ampRelay->currentIndex();
    // The combo needs room for one step down, for the focused case below.
    QVERIFY(relay + 1 < ampRelay->count());

    // Unfocused: the page scrolls, the relay stays.
    Child<QPushButton>(*Form, "SaveSettingsButton")->setFocus();
    SendWheel(ampRelay, 1);
    QCOMPARE(ampRelay->currentIndex(), relay);
    // The wheel went to the scroll area: the page moved, and the combo neither changed nor took
    // the focus.
    QVERIFY(scroll->value() > 0);
    QVERIFY(!ampRelay->hasFocus());

    // Focused: the wheel chooses.
    const int scrolled = scroll->value();
    ampRelay->setFocus();
    SendWheel(ampRelay, 1);
    // With the focus, one notch moves the combo one step, and the page stays where it was.
    QCOMPARE(ampRelay->currentIndex(), relay + 1);
    QCOMPARE(scroll->value(), scrolled);

    // "День" in the schedule toolbar, outside any scroll area: nothing moves.
    pages->setCurrentWidget(&Page(*Form));
    Grid(*Form)->setFocus();
    SendWheel(DayCombo(*Form), 1);
    // The day combo keeps day 0 and no question about unsaved changes appears.
    QCOMPARE(DayCombo(*Form)->currentIndex(), 0);
    QVERIFY(Dialogs->Questions.isEmpty());
    // No list on screen takes the focus from the wheel, which would let the
    // first turn change it after all.
    for (QComboBox* box : Form->findChildren<QComboBox*>())
        QVERIFY(!box->isVisible() || box->focusPolicy() != Qt::WheelFocus);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
