// "Проверить карту" in the window: the count after a load, the list whose
// finding shows its day, zone and row, and the question before
// "Сохранить всё" when the card has errors.

#include "MainWindowTestSupport.h"

#include <QAction>
#include <QListWidget>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>

using namespace TestCard;

namespace {

const QString LateLesson =
    QStringLiteral("DAY2 Среда: Урок заканчивается раньше, чем начинается, или в ту же минуту: 11:00–10:15 (зона 2, строка 3)");

// Day 2, zone 2: two good rows, then a lesson that ends before it starts
// (an error) or one that overlaps the lesson before it (a warning).
void MakeCard(const QString& root, bool withError)
{
    const TScheduleItem third = withError ? Lesson(Job(11, 0), Job(10, 15)) : Lesson(Job(9, 30), Job(10, 15));
    WriteDay(root + QStringLiteral("/KV_SCHED"), 2,
             DayImage({}, {Event(Job(8, 0)), Lesson(Job(9, 0), Job(9, 45)), third}));
}

// Answers the check's list: keeps its lines in listed, then double-clicks
// the first as the desktop delivers it (a click, then the second press as a
// double click).
std::function<int(QDialog&)> ListThenDoubleClickFirst(QStringList& listed)
{
    return [&listed](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("CardFindingsList"));
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        return dialog.result();
    };
}

} // namespace

class TestCheckFindings : public QObject
{
    Q_OBJECT

private slots:
    void findingShowsItsRow();
    void findingsNumberRowsAsTheGridShowsThem();
    void zoneTheCardCannotStoreIsAFinding();
    void askedBeforeSavingErrors_data();
    void askedBeforeSavingErrors();
};

void TestCheckFindings::findingShowsItsRow()
{
    QTemporaryDir root;
    MakeCard(root.path(), true);
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    QCOMPARE(form.StatusText(), QStringLiteral("Загружено из ") + root.path() + QStringLiteral(". Замечаний: 1"));
    // Looking elsewhere when the check is asked for.
    Child<QTabWidget>(form, QStringLiteral("Pages"))->setCurrentWidget(&SettingsPage(form));
    DayCombo(form)->setCurrentIndex(0);

    QStringList listed;
    dialogs.OnModal = ListThenDoubleClickFirst(listed);
    QAction* check = MenuItem(form, QStringLiteral("Проверить карту"));
    QCOMPARE(check->shortcut(), QKeySequence(Qt::Key_F7));
    check->trigger();

    QCOMPARE(listed, QStringList{QStringLiteral("Ошибка: ") + LateLesson});
    QCOMPARE(Child<QTabWidget>(form, QStringLiteral("Pages"))->currentWidget(), static_cast<QWidget*>(&Page(form)));
    QCOMPARE(DayCombo(form)->currentIndex(), 2);
    QCOMPARE(ZoneCombo(form)->currentIndex(), 1);
    QCOMPARE(Grid(form)->CurrentRow(), 3);
    QCOMPARE(GridRow(form, 3).mid(1, 3), QStringList({"урок", "11:00", "10:15"}));
    QVERIFY(!form.isWindowModified());
}

// A zone edited out of order: 09:30 typed into its first row, so that the
// card keeps that row third. The finding names the rows as the grid shows
// them, and its double click selects the row typed into.
void TestCheckFindings::findingsNumberRowsAsTheGridShowsThem()
{
    QTemporaryDir root;
    WriteDay(root.filePath(QStringLiteral("KV_SCHED")), 2,
             DayImage({}, {Event(Job(8, 0)), Event(Job(8, 30)), Event(Job(9, 0)), Event(Job(9, 30)),
                           Event(Job(10, 0))}));
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, root.path());
    DayCombo(*form)->setCurrentIndex(2);
    ZoneCombo(*form)->setCurrentIndex(1);
    TypeIntoCell(*form, ScheduleColumn::Start, 1, QStringLiteral("0930"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!Grid(*form)->IsTyping());
    ClickCell(*form, ScheduleColumn::Type, 5);

    QStringList listed;
    dialogs.OnModal = ListThenDoubleClickFirst(listed);
    QTest::keyClick(Grid(*form), Qt::Key_F7);
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed.first().endsWith(QStringLiteral("Два события в одно время: 09:30 (зона 2, строки 1, 4)")),
             qPrintable(listed.first()));
    QCOMPARE(Grid(*form)->CurrentRow(), 1);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 1), QStringLiteral("09:30"));
    QCOMPARE(Grid(*form)->selectedItems().size(), 1);

    // Saved and loaded again, the grid shows the card's order, and so does
    // the check.
    form->SaveAll();
    QCOMPARE(dialogs.ErrorSaveQuestions.size(), 1);
    QVERIFY2(dialogs.ErrorSaveQuestions.first().contains(QStringLiteral("(зона 2, строки 1, 4)")),
             qPrintable(dialogs.ErrorSaveQuestions.first()));
    Button(*form, "Загрузить")->click();
    listed.clear();
    dialogs.OnModal = [&listed](QDialog& dialog) {
        for (int i = 0; i < dialog.findChild<QListWidget*>(QStringLiteral("CardFindingsList"))->count(); ++i)
            listed << dialog.findChild<QListWidget*>(QStringLiteral("CardFindingsList"))->item(i)->text();
        return QDialog::Rejected;
    };
    QTest::keyClick(Grid(*form), Qt::Key_F7);
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed.first().endsWith(QStringLiteral("(зона 2, строки 3, 4)")), qPrintable(listed.first()));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::Start, 3), QStringLiteral("09:30"));
}

void TestCheckFindings::zoneTheCardCannotStoreIsAFinding()
{
    QTemporaryDir root;
    MakeCard(root.path(), false);
    TScriptedDialogs dialogs;
    TMainForm form(dialogs, TestSoundOutputs(), root.path());
    // Fifty lessons are a hundred events, one more than a zone holds.
    for (int lesson = 0; lesson < 50; ++lesson)
        Button(form, "Добавить урок")->click();

    QStringList listed;
    dialogs.OnModal = [&listed](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("CardFindingsList"));
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        return QDialog::Rejected;
    };
    MenuItem(form, QStringLiteral("Проверить карту"))->trigger();
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join('\n')));
    QVERIFY2(!listed.isEmpty(), "the check showed no list");
    QCOMPARE(listed.first(), QStringLiteral("Ошибка: DAY0 Понедельник: Зону не записать на карту: "
                                            "Too many jobs in schedule zone (зона 1)"));
    // The rows stay in the grid, still to be saved or mended.
    QVERIFY(form.isWindowModified());
    QCOMPARE(Grid(form)->RowCount(), 51);
}


void TestCheckFindings::askedBeforeSavingErrors_data()
{
    QTest::addColumn<bool>("withError");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("error, saved anyway") << true << true << true;
    QTest::newRow("error, cancelled") << true << false << false;
    QTest::newRow("warning only") << false << false << true;
}

void TestCheckFindings::askedBeforeSavingErrors()
{
    QFETCH(bool, withError);
    QFETCH(bool, answer);
    QFETCH(bool, written);
    QTemporaryDir root;
    MakeCard(root.path(), withError);
    const QString settings = root.filePath(QStringLiteral("KV_SETNG/STNG.BIN"));
    TScriptedDialogs dialogs;
    dialogs.ErrorSaveAnswers = {answer};
    TMainForm form(dialogs, TestSoundOutputs(), root.path());

    Button(form, "Сохранить всё")->click();
    QCOMPARE(dialogs.ErrorSaveQuestions.size(), withError ? 1 : 0);
    if (withError)
        QVERIFY2(dialogs.ErrorSaveQuestions.first().contains(QStringLiteral("• ") + LateLesson),
                 qPrintable(dialogs.ErrorSaveQuestions.first()));
    QCOMPARE(QFileInfo::exists(settings), written);
    QCOMPARE(form.StatusText(), written ? QStringLiteral("Сохранены расписания, настройки и список музыки")
                                        : QStringLiteral("Сохранение отменено: ничего не записано"));
    QVERIFY(dialogs.Errors.isEmpty());
}

QTEST_MAIN(TestCheckFindings)
#include "tst_check_findings.moc"
