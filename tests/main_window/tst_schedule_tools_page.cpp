// The schedule page's tools through their dialogs: times shifted (rows,
// zone, whole day), a zone filled from a lesson template, a zone copied to
// other zones, each undone and redone as one edit; the week printed through
// the print preview and saved as a PDF.

#include "MainWindowTestSupport.h"
#include "main_window/TargetChoiceDialog.h"
#include "main_window/LessonTemplateDialog.h"
#include "main_window/ShiftTimeDialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QToolBar>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>

using namespace TestCard;

namespace {

// The grid's rows as "start-end" or "start".
QStringList GridTimes(const TMainForm& form)
{
    // Data rows start at 1. Rows with an empty start are skipped, so the one empty row of an empty
    // zone gives an empty list.
    QStringList times;
    for (int row = 1; row < Grid(form)->RowCount(); ++row) {
        const QString start = Grid(form)->Cell(ScheduleColumn::Start, row);
        const QString end = Grid(form)->Cell(ScheduleColumn::End, row);
        if (!start.isEmpty())
            times << (end.isEmpty() ? start : start + '-' + end);
    }
    return times;
}

// The rows of a zone the card holds (committed), as GridTimes gives them.
QStringList CardTimes(TMainForm& form, int day, int zone)
{
    // This reads the card's in-memory image, not the grid, so it lags behind GridTimes while the
    // grid is dirty and behind the file until a save.
    QStringList times;
    for (const TScheduleItem& item : Kv3Binary::DecodeZone(form.Card().Schedule(day), zone))
        times << (item.IsLesson ? Kv3Binary::TimeToText(item.StartJob) + '-' + Kv3Binary::TimeToText(item.EndJob)
                                : Kv3Binary::TimeToText(item.StartJob));
    return times;
}

void Undo(const TMainForm& form)
{
    // Undo is the first item of the edit menu and Redo the second; tests also read item 0's text
    // and enabled state.
    EditItem(form, 0)->trigger();
}

void Redo(const TMainForm& form)
{
    EditItem(form, 1)->trigger();
}

// Where the screenshots of the dialogs go, when asked for.
QString ShotPath(const char* name)
{
    // Screenshots are taken only when this variable names a folder; an empty result tells callers
    // to skip the grab.
    const QString folder = qEnvironmentVariable("KV3_TOOL_SHOTS");
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(name);
}

// Breaks set apart from the common length: lesson number, minutes.
using TBreaks = QList<QPair<int, int>>;

} // namespace

// Each test builds its own form through FormOn. The form is a local that is destroyed when the
// test ends, before the next FormOn resets the dialogs it used.
class TestScheduleToolsPage : public QObject
{
    Q_OBJECT

private slots:
    void shiftSelectedRows();
    void shiftWholeDayIsOneEdit();
    void wholeDayShiftIsNeverHalfApplied();
    void shiftRefusedNamesTheRows();
    void fillFromTemplate_data();
    void fillFromTemplate();
    void templateOverAFullZoneAsks();
    void enterInATemplateFieldMovesOn();
    void copyZoneAsksAndUndoes();
    void statusFollowsTheShownZone();
    void printPreviewAndPdf();

private:
    std::unique_ptr<TMainForm> FormOn(const TScheduleItems& zone0, const TScheduleItems& zone1 = {});
    QString DayPath(int day) const { return Root->filePath(QStringLiteral("KV_SCHED/DAY%1.BIN").arg(day)); }
    // The shift dialog answered with minutes and the scope's button.
    void AnswerShift(int minutes, const char* scope);
    std::unique_ptr<QTemporaryDir> Root;
    // This is held by value and reset in FormOn, so no scripted answers, questions or errors carry
    // over from an earlier test.
    TScriptedDialogs Dialogs;
};

std::unique_ptr<TMainForm> TestScheduleToolsPage::FormOn(const TScheduleItems& zone0, const TScheduleItems& zone1)
{
    Root = std::make_unique<QTemporaryDir>();
    WriteDay(Root->filePath(QStringLiteral("KV_SCHED")), 0, DayImage(zone0, zone1));
    // These two music names let the template dialog's music boxes offer "звонок.mp3" and
    // "перемена.wav", which fillFromTemplate selects.
    Kv3Binary::WriteMusicListFile(Root->filePath(QStringLiteral("MUSIC.TXT")),
                                  {{1, QStringLiteral("звонок.mp3")}, {2, QStringLiteral("перемена.wav")}});
    Dialogs = TScriptedDialogs();
    return ShownForm(Dialogs, Root->path());
}

void TestScheduleToolsPage::AnswerShift(int minutes, const char* scope)
{
    // The handler runs in place of the modal loop. It sets the minutes, checks the scope radio
    // button found by object name, and clicks OK. The result it returns tells the caller whether
    // the dialog was accepted.
    Dialogs.OnModal = [minutes, scope](QDialog& dialog) {
        auto& shift = dynamic_cast<TShiftTimeDialog&>(dialog);
        shift.MinutesBox->setValue(minutes);
        QTest::mouseClick(Child<QRadioButton>(shift, QString::fromLatin1(scope)), Qt::LeftButton, {},
                          QPoint(4, 8));
        QTest::mouseClick(shift.OkButton, Qt::LeftButton);
        return dialog.result();
    };
}

void TestScheduleToolsPage::shiftSelectedRows()
{
    TScheduleItem lesson = Lesson(Job(9, 0, 30, QStringLiteral("звонок.mp3"), 1), Job(9, 45));
    // End relay 3 is not shown in the grid; the shift must carry it with the row unchanged.
    lesson.EndJob.Relays[2] = {ImpulseAction, 3};
    auto form = FormOn({Event(Job(8, 0)), lesson, Event(Job(12, 0))});
    const QStringList before{"08:00", "09:00-09:45", "12:00"};
    // Rows 2 and 3 selected, as a user selects with the mouse.
    ClickCell(*form, ScheduleColumn::Type, 2);
    QTest::mouseClick(Grid(*form)->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      CellRect(*form, ScheduleColumn::Type, 3).center());
    // Two rows selected: the dialog proposes them.
    QString offered;
    // The button's text is recorded only if the dialog had already checked it, so an empty result
    // means the selection was not offered as the scope.
    Dialogs.OnModal = [&offered](QDialog& dialog) {
        auto& shift = dynamic_cast<TShiftTimeDialog&>(dialog);
        if (shift.SelectedRowsButton->isChecked())
            offered = shift.SelectedRowsButton->text();
        // The scope is left as proposed; only the minutes are set to -15.
        shift.MinutesBox->setValue(-15);
        QTest::mouseClick(shift.OkButton, Qt::LeftButton);
        return dialog.result();
    };
    Button(*form, "Сдвинуть время…")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(offered, QStringLiteral("Выбранные строки (2)"));
    // Shifting by -15 turns 09:00–09:45 into 08:45–09:30 and 12:00 into 11:45; row 1 is outside
    // the selection and stays at 08:00.
    const QStringList after{"08:00", "08:45-09:30", "11:45"};
    QCOMPARE(GridTimes(*form), after);
    QVERIFY(Page(*form).IsGridDirty());
    QCOMPARE(EditItem(*form, 0)->text().remove('&'), QStringLiteral("Отменить сдвиг времени"));

    Undo(*form);
    QCOMPARE(GridTimes(*form), before);
    // Undoing the only edit returns the grid to a clean state, not merely to the old times.
    QVERIFY(!Page(*form).IsGridDirty());
    Redo(*form);
    QCOMPARE(GridTimes(*form), after);

    // What the grid does not show moves with its row: the music and the
    // end's relays as they were (a stored row's seconds are 0, as after any
    // edit of the grid).
    Button(*form, "Сохранить день")->click();
    const TScheduleItems stored = ReadZone(DayPath(0), 0);
    QCOMPARE(stored.size(), std::size_t(3));
    // The expected row is the original lesson with start 09:00:30 minus 15 giving 08:45:00, and
    // end 09:45 minus 15 giving 09:30. The music and end relay 3 are unchanged.
    TScheduleItem expected = lesson;
    expected.StartJob.Hour = 8;
    expected.StartJob.Minute = 45;
    expected.StartJob.Second = 0;
    expected.EndJob.Minute = 30;
    QCOMPARE(stored[1], expected);
}

void TestScheduleToolsPage::shiftWholeDayIsOneEdit()
{
    const TScheduleItems zone0{Lesson(Job(8, 0), Job(8, 45)), Event(Job(13, 0))};
    const TScheduleItems zone1{Lesson(Job(8, 30), Job(9, 10))};
    auto form = FormOn(zone0, zone1);
    // Zone 3 gets a row in the grid and is committed by showing zone 1 again.
    ZoneCombo(*form)->setCurrentIndex(2);
    Button(*form, "Добавить событие")->click();
    Dialogs.Answers = {};
    Button(*form, "Сохранить день")->click();
    ZoneCombo(*form)->setCurrentIndex(0);
    // The committed zone 3 row holds the 08:00 start that the added event was given.
    QCOMPARE(CardTimes(*form, 0, 2), QStringList{"08:00"});

    AnswerShift(5, "DayButton");
    Button(*form, "Сдвинуть время…")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    // A day shift of +5 applies to every zone at once. The rows are counted across zones: 2 in
    // zone 1, 1 in zone 2 and 1 in zone 3 make 4, and zone 4 is empty.
    QCOMPARE(GridTimes(*form), (QStringList{"08:05-08:50", "13:05"}));
    QCOMPARE(CardTimes(*form, 0, 1), QStringList{"08:35-09:15"});
    QCOMPARE(CardTimes(*form, 0, 2), QStringList{"08:05"});
    QCOMPARE(CardTimes(*form, 0, 3), QStringList{});
    QCOMPARE(form->StatusText(), QStringLiteral("Время сдвинуто на 5 мин, строк: 4"));

    // One undo takes back all four zones; the edit before it is next.
    Undo(*form);
    // After one undo, the edit next in line is the event added to zone 3, so the four-zone shift
    // was a single undo step.
    QCOMPARE(EditItem(*form, 0)->text().remove('&'), QStringLiteral("Отменить добавление события"));
    Button(*form, "Сохранить день")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    // Saving after the undo shows the file holding the original zones 1 and 2, with zone 3's row
    // back at 08:00.
    QCOMPARE(ReadZone(DayPath(0), 0), zone0);
    QCOMPARE(ReadZone(DayPath(0), 1), zone1);
    QCOMPARE(ReadZone(DayPath(0), 2).size(), std::size_t(1));
    QCOMPARE(Kv3Binary::TimeToText(ReadZone(DayPath(0), 2)[0].StartJob), QStringLiteral("08:00"));

    // And one redo brings all back.
    Redo(*form);
    // One redo, followed by a save, brings every zone back to its shifted times: 08:05, 09:15 and
    // 08:05.
    Button(*form, "Сохранить день")->click();
    QCOMPARE(ReadZone(DayPath(0), 0).size(), std::size_t(2));
    QCOMPARE(Kv3Binary::TimeToText(ReadZone(DayPath(0), 0)[0].StartJob), QStringLiteral("08:05"));
    QCOMPARE(Kv3Binary::TimeToText(ReadZone(DayPath(0), 1)[0].EndJob), QStringLiteral("09:15"));
    QCOMPARE(Kv3Binary::TimeToText(ReadZone(DayPath(0), 2)[0].StartJob), QStringLiteral("08:05"));
}

// The whole day shifted from zone 1, then zone 2 chosen: zone 1's rows are
// in the card already, so nothing asks whether to drop them and the day
// stays shifted in every zone; undone, likewise back in every zone.
void TestScheduleToolsPage::wholeDayShiftIsNeverHalfApplied()
{
    const TScheduleItems zone0{Lesson(Job(8, 0), Job(8, 45)), Event(Job(13, 0))};
    const TScheduleItems zone1{Lesson(Job(8, 30), Job(9, 10))};
    auto form = FormOn(zone0, zone1);
    AnswerShift(-5, "DayButton");
    // Ctrl+T opens the same shift dialog as the button; AnswerShift chooses a -5 minute day shift.
    QTest::keyClick(Grid(*form), Qt::Key_T, Qt::ControlModifier);
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(CardTimes(*form, 0, 0), (QStringList{"07:55-08:40", "12:55"}));
    // The day shift writes straight into the card, so zone 1's grid is not dirty and its shifted
    // rows are already committed.
    QVERIFY(!Page(*form).IsGridDirty());
    // A prepared yes would let a drop question pass silently, so the empty Questions list
    // afterwards is what proves none was asked.
    Dialogs.Answers = {true};
    ZoneCombo(*form)->setCurrentIndex(1);
    QVERIFY(Dialogs.Questions.isEmpty());
    QCOMPARE(GridTimes(*form), QStringList{"08:25-09:05"});
    QCOMPARE(CardTimes(*form, 0, 0), (QStringList{"07:55-08:40", "12:55"}));
    // The card now differs from the file, so the window is marked modified.
    QVERIFY(form->isWindowModified());

    Undo(*form);
    QVERIFY(!Page(*form).IsGridDirty());
    // The undo may change which zone is shown, so the test switches to whichever of zones 1 and 2
    // is not current, to exercise a zone change.
    ZoneCombo(*form)->setCurrentIndex(ZoneCombo(*form)->currentIndex() == 0 ? 1 : 0);
    QVERIFY(Dialogs.Questions.isEmpty());
    QCOMPARE(CardTimes(*form, 0, 0), (QStringList{"08:00-08:45", "13:00"}));
    QCOMPARE(CardTimes(*form, 0, 1), QStringList{"08:30-09:10"});
    // After the undo the card matches the file again, so the window is no longer marked modified.
    QVERIFY(!form->isWindowModified());

    Redo(*form);
    QVERIFY(!Page(*form).IsGridDirty());
    QCOMPARE(CardTimes(*form, 0, 0), (QStringList{"07:55-08:40", "12:55"}));
    QCOMPARE(CardTimes(*form, 0, 1), QStringList{"08:25-09:05"});
}

void TestScheduleToolsPage::shiftRefusedNamesTheRows()
{
    auto form = FormOn({Event(Job(7, 0)), Lesson(Job(23, 0), Job(23, 50))}, {Event(Job(23, 55))});
    // The dialog's layout is checked against this 1280×720 size inside the handler.
    form->resize(1280, 720);
    bool keptOpen = false;
    int keptMinutes = 0;
    bool keptDay = false;
    QStringList refusedGrid;
    QStringList refusedZone2;
    // These start true, so a handler that returns before reaching its recording lines fails the
    // checks below.
    bool dirtyAfterRefusal = true;
    bool undoAfterRefusal = true;
    Dialogs.OnModal = [&](QDialog& dialog) {
        auto& shift = dynamic_cast<TShiftTimeDialog&>(dialog);
        // Every caption whole, the dialog within a 1280×720 screen.
        auto* label = Child<QLabel>(shift, QStringLiteral("MinutesLabel"));
        // A cut caption or an oversized dialog makes the handler reject. No error is then
        // recorded, so the comparison of Errors fails.
        if (label->width() < label->sizeHint().width() || shift.width() > 1280 || shift.height() > 720)
            return int(QDialog::Rejected);
        for (QRadioButton* button : {shift.SelectedRowsButton, shift.ZoneButton, shift.DayButton})
            if (button->width() < button->sizeHint().width())
                return int(QDialog::Rejected);
        shift.MinutesBox->setValue(10);
        QTest::mouseClick(shift.DayButton, Qt::LeftButton, {}, QPoint(4, 8));
        QTest::mouseClick(shift.OkButton, Qt::LeftButton);
        // Refused: nothing changed, and the dialog still holds the user's
        // minutes and scope.
        keptOpen = shift.isVisible() && shift.result() != QDialog::Accepted;
        keptMinutes = shift.MinutesBox->value();
        keptDay = shift.DayButton->isChecked();
        refusedGrid = GridTimes(*form);
        refusedZone2 = CardTimes(*form, 0, 1);
        dirtyAfterRefusal = Page(*form).IsGridDirty();
        undoAfterRefusal = EditItem(*form, 0)->isEnabled();
        if (QString shot = ShotPath("shift-dialog.png"); !shot.isEmpty())
            shift.grab().save(shot);
        // The zone alone goes back an hour; 07:00 stays in the day.
        shift.MinutesBox->setValue(-60);
        QTest::mouseClick(shift.ZoneButton, Qt::LeftButton, {}, QPoint(4, 8));
        QTest::mouseClick(shift.OkButton, Qt::LeftButton);
        return dialog.result();
    };
    Button(*form, "Сдвинуть время…")->click();
    // With +10, 23:50 and 23:55 would pass 23:59. The error lists each of those rows by zone and
    // row, separated by \r\n, and nothing is applied.
    QCOMPARE(Dialogs.Errors, QStringList{"Время выйдет за пределы 00:00–23:59, ничего не изменено:\r\n"
                                         "зона 1, строка 2\r\nзона 2, строка 1"});
    QVERIFY(keptOpen);
    QCOMPARE(keptMinutes, 10);
    QVERIFY(keptDay);
    QCOMPARE(refusedGrid, (QStringList{"07:00", "23:00-23:50"}));
    QCOMPARE(refusedZone2, QStringList{"23:55"});
    QVERIFY(!dirtyAfterRefusal);
    // The refused shift left the grid clean and recorded no undo step.
    QVERIFY(!undoAfterRefusal);

    QCOMPARE(GridTimes(*form), (QStringList{"06:00", "22:00-22:50"}));
    QCOMPARE(CardTimes(*form, 0, 1), QStringList{"23:55"});
    QCOMPARE(form->StatusText(), QStringLiteral("Время сдвинуто на -60 мин, строк: 2"));
}

void TestScheduleToolsPage::fillFromTemplate_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("commonBreak");
    // Lesson number and its own break.
    QTest::addColumn<TBreaks>("breaks");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("problem");

    // The 20-minute break after lesson 3 works out as follows: 08:00–08:45, +10 gives 08:55–09:40,
    // +10 gives 09:50–10:35, +20 gives 10:55–11:40, and then 10-minute breaks again up to
    // 12:45–13:30.
    QTest::newRow("the long break after the 3rd lesson")
        << QTime(8, 0) << 45 << 6 << 10 << TBreaks{{3, 20}}
        << QStringList{"08:00-08:45", "08:55-09:40", "09:50-10:35", "10:55-11:40", "11:50-12:35", "12:45-13:30"}
        << QString();
    QTest::newRow("no breaks") << QTime(13, 0) << 30 << 3 << 0 << TBreaks{}
                               << QStringList{"13:00-13:30", "13:30-14:00", "14:00-14:30"} << QString();
    // Starting at 21:00 with 45 minutes and 15-minute breaks gives 21:00, 22:00 and 23:00, so
    // lesson 4 would start at 24:00; the dialog shows the problem and disables OK.
    QTest::newRow("a day that would pass 23:59")
        << QTime(21, 0) << 45 << 4 << 15 << TBreaks{} << QStringList{}
        << QStringLiteral("Урок 4 закончится после 23:59: уроки не умещаются в сутки");
    // They fit into the day by 16:25, but not into the zone.
    QTest::newRow("more lessons than the zone holds")
        << QTime(8, 0) << 5 << 50 << 5 << TBreaks{} << QStringList{}
        << QStringLiteral("Уроков больше, чем вмещает зона: не больше 49 (в зоне до 99 событий, "
                          "а у урока их два, начало и конец)");
}

void TestScheduleToolsPage::fillFromTemplate()
{
    QFETCH(QTime, start);
    QFETCH(int, length);
    QFETCH(int, count);
    QFETCH(int, commonBreak);
    QFETCH(TBreaks, breaks);
    QFETCH(QStringList, expected);
    QFETCH(QString, problem);

    auto form = FormOn({});
    int previewRows = -1;
    QStringList previewCut;
    QString shownProblem;
    bool okEnabled = false;
    // The handler fills every field, records the preview and the layout, then either rejects (when
    // OK is disabled) or clicks OK.
    Dialogs.OnModal = [&](QDialog& dialog) {
        auto& lessons = dynamic_cast<TLessonTemplateDialog&>(dialog);
        lessons.FirstStartEdit->setTime(start);
        lessons.LessonLengthBox->setValue(length);
        lessons.LessonCountBox->setValue(count);
        lessons.BreakBox->setValue(commonBreak);
        for (const auto& [lesson, minutes] : breaks)
            lessons.SetBreak(lesson, minutes);
        lessons.StartMusicBox->setCurrentText(QStringLiteral("звонок.mp3"));
        lessons.EndMusicBox->setCurrentText(QStringLiteral("перемена.wav"));
        // The start relay gets the impulse action with 4, shown as "импульс:4". The end relay's
        // data 4 is stored as {4, 0}.
        lessons.StartRelayBox->setCurrentIndex(lessons.StartRelayBox->findData(ImpulseAction));
        lessons.StartImpulseBox->setValue(4);
        lessons.EndRelayBox->setCurrentIndex(lessons.EndRelayBox->findData(4));
        previewRows = lessons.PreviewTable->rowCount();
        // At 1280×720 the dialog fits the screen, and its preview shows
        // every column whole, without a scroll bar across.
        lessons.resize(lessons.sizeHint());
        QTest::qWait(20);
        QHeaderView* header = lessons.PreviewTable->horizontalHeader();
        // A section narrower than its size hint counts as a cut column; its header text is
        // collected, so an empty list means every column is whole.
        for (int col = 0; col < header->count(); ++col)
            if (header->sectionSize(col) < header->sectionSizeHint(col))
                previewCut << lessons.PreviewTable->horizontalHeaderItem(col)->text();
        if (lessons.PreviewTable->horizontalScrollBar()->isVisible())
            previewCut << QStringLiteral("scroll bar");
        if (lessons.width() > 1280 || lessons.height() > 720)
            previewCut << QStringLiteral("%1×%2").arg(lessons.width()).arg(lessons.height());
        shownProblem = lessons.ProblemLabel->isVisible() ? lessons.ProblemLabel->text() : QString();
        okEnabled = lessons.OkButton->isEnabled();
        // With OK disabled, the dialog can only be rejected, and the grid must stay as it was.
        if (!okEnabled) {
            lessons.reject();
            return dialog.result();
        }
        if (QString shot = ShotPath("template-dialog.png"); !shot.isEmpty())
            dialog.grab().save(shot);
        QTest::mouseClick(lessons.OkButton, Qt::LeftButton);
        return dialog.result();
    };
    Button(*form, "Заполнить по шаблону…")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(shownProblem, problem);
    QCOMPARE(okEnabled, problem.isEmpty());
    // A case with a problem expects no rows, so its preview must be empty.
    QCOMPARE(previewRows, int(expected.size()));
    QCOMPARE(previewCut, QStringList{});
    if (!problem.isEmpty()) {
        QCOMPARE(GridTimes(*form), QStringList{});
        // A rejected template records no undo step.
        QVERIFY(!EditItem(*form, 0)->isEnabled());
        return;
    }
    // An empty zone is filled without a question.
    QVERIFY(Dialogs.Questions.isEmpty());
    QCOMPARE(GridTimes(*form), expected);
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::StartMusic, 1), QStringLiteral("звонок.mp3"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::EndMusic, 1), QStringLiteral("перемена.wav"));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::FirstRelay, 1), QStringLiteral("импульс:4"));

    // Ordinary rows: saved and read back as any rows.
    Button(*form, "Сохранить день")->click();
    const TScheduleItems stored = ReadZone(DayPath(0), 0);
    QCOMPARE(stored.size(), std::size_t(expected.size()));
    QCOMPARE(stored.back().EndJob.Music, QStringLiteral("перемена.wav"));
    // The end music "перемена.wav" is stored with media type 2.
    QCOMPARE(stored.back().EndJob.MediaType, 2);
    QCOMPARE(stored.back().EndJob.Relays[0], (TRelaySetting{4, 0}));

    Undo(*form);
    // The fill is one undo step: undo empties the zone again and redo restores all the lessons.
    QCOMPARE(GridTimes(*form), QStringList{});
    Redo(*form);
    QCOMPARE(GridTimes(*form), expected);
}

void TestScheduleToolsPage::templateOverAFullZoneAsks()
{
    // The zone already holds a row, so applying a template must ask before replacing it.
    auto form = FormOn({Event(Job(7, 30))});
    Dialogs.OnModal = [](QDialog& dialog) {
        auto& lessons = dynamic_cast<TLessonTemplateDialog&>(dialog);
        lessons.LessonCountBox->setValue(2);
        QTest::mouseClick(lessons.OkButton, Qt::LeftButton);
        return dialog.result();
    };
    const QString question = QStringLiteral("Заменить строки зоны 1 (DAY0 Понедельник) уроками шаблона?");
    Dialogs.Answers = {false};
    Button(*form, "Заполнить по шаблону…")->click();
    QCOMPARE(Dialogs.Questions, QStringList{question});
    // Answering no leaves the 07:30 row in place.
    QCOMPARE(GridTimes(*form), QStringList{"07:30"});

    Dialogs.Answers = {true};
    Button(*form, "Заполнить по шаблону…")->click();
    // The count is 2 and the other fields keep the dialog's defaults, which give 08:00–08:45 and
    // 08:55–09:40.
    QCOMPARE(GridTimes(*form), (QStringList{"08:00-08:45", "08:55-09:40"}));
    Undo(*form);
    QCOMPARE(GridTimes(*form), QStringList{"07:30"});
}

void TestScheduleToolsPage::enterInATemplateFieldMovesOn()
{
    auto form = FormOn({});
    // The fields after whose Enter the dialog applied, or stayed open with
    // the focus moved on.
    QStringList applied;
    QStringList movedOn;
    int previewRows = -1;
    Dialogs.OnModal = [&](QDialog& dialog) {
        auto& lessons = dynamic_cast<TLessonTemplateDialog&>(dialog);
        // Focus and key clicks need the dialog to be the active window.
        QTest::qWaitForWindowActive(&dialog);
        lessons.StartRelayBox->setCurrentIndex(lessons.StartRelayBox->findData(ImpulseAction));
        // What a user types, each field followed by Enter.
        struct TField
        {
            const char* Name;
            QWidget* Widget;
            QString Typed;
        };
        const QList<TField> fields{
            {"start", lessons.FirstStartEdit, QString()},
            {"length", lessons.LessonLengthBox, QStringLiteral("40")},
            {"count", lessons.LessonCountBox, QStringLiteral("4")},
            {"break", lessons.BreakBox, QStringLiteral("15")},
            {"break 2", lessons.BreaksTable->cellWidget(1, 0), QStringLiteral("20")},
            {"start music", lessons.StartMusicBox, QString()},
            {"start relay", lessons.StartRelayBox, QString()},
            {"impulse", lessons.StartImpulseBox, QStringLiteral("3")},
        };
        for (const TField& field : fields) {
            field.Widget->setFocus();
            // Only spin boxes are typed into, with their old text selected so that it is replaced.
            // The time edit is a spin box too, but its empty Typed keeps its 08:00 default.
            if (auto* box = qobject_cast<QAbstractSpinBox*>(field.Widget); box && !field.Typed.isEmpty()) {
                box->selectAll();
                QTest::keyClicks(box, field.Typed);
            }
            QTest::keyClick(field.Widget, Qt::Key_Return);
            // A field counts as applied if the dialog closed or was accepted. It counts as moved
            // on if focus left it. A field where neither happened appears in no list, which fails
            // the movedOn comparison.
            if (!dialog.isVisible() || dialog.result() == QDialog::Accepted)
                applied << field.Name;
            else if (dialog.focusWidget() != field.Widget)
                movedOn << field.Name;
        }
        previewRows = lessons.PreviewTable->rowCount();
        // Enter on OK applies.
        lessons.OkButton->setFocus();
        QTest::keyClick(lessons.OkButton, Qt::Key_Return);
        return dialog.result();
    };
    Button(*form, "Заполнить по шаблону…")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(applied, QStringList());
    QCOMPARE(movedOn, (QStringList{"start", "length", "count", "break", "break 2", "start music", "start relay",
                                   "impulse"}));
    QCOMPARE(previewRows, 4);
    // With 40-minute lessons, a 15-minute common break and 20 minutes after lesson 2, the day runs
    // 08:00–08:40, 08:55–09:35, 09:55–10:35 and 10:50–11:30.
    QCOMPARE(GridTimes(*form), (QStringList{"08:00-08:40", "08:55-09:35", "09:55-10:35", "10:50-11:30"}));
    QCOMPARE(Grid(*form)->Cell(ScheduleColumn::FirstRelay, 1), QStringLiteral("импульс:3"));
}

void TestScheduleToolsPage::copyZoneAsksAndUndoes()
{
    const TScheduleItems zone0{Lesson(Job(8, 0, 0, QStringLiteral("звонок.mp3"), 1), Job(8, 45)), Event(Job(9, 0))};
    const TScheduleItems zone1{Event(Job(11, 0))};
    auto form = FormOn(zone0, zone1);
    QStringList boxes;
    // The handler records each box's text, marking disabled boxes with "!". It checks every
    // enabled box except ZoneBox3, which the results show is the box for zone 4.
    auto choose = [&boxes](QDialog& dialog) {
        auto& zones = dynamic_cast<TTargetChoiceDialog&>(dialog);
        boxes.clear();
        for (QCheckBox* box : zones.Boxes) {
            boxes << box->text() + (box->isEnabled() ? "" : "!");
            if (box->isEnabled() && box->objectName() != QStringLiteral("ZoneBox3"))
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        }
        QTest::mouseClick(zones.OkButton, Qt::LeftButton);
        return dialog.result();
    };
    Dialogs.OnModal = choose;
    Dialogs.Answers = {false};
    Button(*form, "Копировать зону…")->click();
    QCOMPARE(boxes, (QStringList{"Зона 1 (исходная)!", "Зона 2", "Зона 3", "Зона 4"}));
    // The question names only zone 2, because zone 3 holds no rows that would be replaced.
    QCOMPARE(Dialogs.Questions,
             QStringList{"В зонах 2 (DAY0 Понедельник) уже есть строки. Заменить их строками зоны 1?"});
    QCOMPARE(CardTimes(*form, 0, 1), QStringList{"11:00"});
    // Answering no changes no zone and records no undo step.
    QVERIFY(!EditItem(*form, 0)->isEnabled());

    Dialogs.Answers = {true};
    Button(*form, "Копировать зону…")->click();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    // Zones 2 and 3 now hold exactly zone 1's rows, including the lesson's music, and zone 4 stays
    // empty.
    for (int zone : {1, 2})
        QCOMPARE(Kv3Binary::DecodeZone(form->Card().Schedule(0), zone), zone0);
    QCOMPARE(CardTimes(*form, 0, 3), QStringList{});
    QCOMPARE(form->StatusText(), QStringLiteral("Зона 1 скопирована в зоны 2, 3"));

    // One undo: both zones as they were, whichever is shown.
    Undo(*form);
    // The copy was the only edit, so after undoing it nothing is left to undo.
    QVERIFY(!EditItem(*form, 0)->isEnabled());
    Button(*form, "Сохранить день")->click();
    QCOMPARE(ReadZone(DayPath(0), 0), zone0);
    QCOMPARE(ReadZone(DayPath(0), 1), zone1);
    QCOMPARE(ReadZone(DayPath(0), 2), TScheduleItems{});

    // The status names the zones written, and those that held the rows.
    Redo(*form);
    QVERIFY2(form->StatusText().startsWith(QStringLiteral("Повторено: копирование зоны — DAY0 Понедельник, зона ")),
             qPrintable(form->StatusText()));
    // Boxes are indexed from 0, so index 1 is zone 2. Source zone 3 is index 2, which is disabled.
    auto chooseZones = [](std::vector<int> zones) {
        return [zones](QDialog& dialog) {
            auto& choice = dynamic_cast<TTargetChoiceDialog&>(dialog);
            for (int zone : zones)
                QTest::mouseClick(choice.Boxes[zone], Qt::LeftButton, {}, QPoint(4, choice.Boxes[zone]->height() / 2));
            QTest::mouseClick(choice.OkButton, Qt::LeftButton);
            return dialog.result();
        };
    };
    // The redo turned to zone 3, the last zone it wrote.
    QCOMPARE(ZoneCombo(*form)->currentIndex(), 2);
    Dialogs.OnModal = chooseZones({1, 3});
    Button(*form, "Копировать зону…")->click();
    // Copying zone 3 into zones 2 and 4 writes only zone 4, because zone 2 already held the same
    // rows.
    QCOMPARE(form->StatusText(), QStringLiteral("Зона 3 скопирована в зону 4; в зоне 2 те же строки уже были"));
    Dialogs.OnModal = chooseZones({0, 1});
    Button(*form, "Копировать зону…")->click();
    // Both chosen zones already match zone 3, so nothing is written and the status names them.
    QCOMPARE(form->StatusText(), QStringLiteral("Ничего не скопировано: в зонах 1, 2 уже те же строки, что в зоне 3"));
}

void TestScheduleToolsPage::statusFollowsTheShownZone()
{
    auto form = FormOn({Event(Job(8, 0)), Event(Job(9, 0))}, {Event(Job(10, 0))});
    // An undo in another zone names where it turned to; switching back
    // names the zone now shown, not the row of the other.
    ZoneCombo(*form)->setCurrentIndex(1);
    // The status names the day, the zone and its row count.
    QCOMPARE(form->StatusText(), QStringLiteral("DAY0 Понедельник, зона 2: строк 1"));
    Button(*form, "Добавить событие")->click();
    Button(*form, "Сохранить день")->click();
    ZoneCombo(*form)->setCurrentIndex(0);
    QCOMPARE(form->StatusText(), QStringLiteral("DAY0 Понедельник, зона 1: строк 2"));
    // The added event was in zone 2, so the undo shows zone 2 and names it.
    Undo(*form);
    QVERIFY2(form->StatusText().startsWith(QStringLiteral("Отменено: добавление события — DAY0 Понедельник, зона 2")),
             qPrintable(form->StatusText()));
    // The undone row is not yet saved: dropped when asked.
    Dialogs.Answers = {true};
    // The undo left the grid with uncommitted changes; answering yes drops them on the day change.
    DayCombo(*form)->setCurrentIndex(1);
    QCOMPARE(form->StatusText(), QStringLiteral("DAY1 Вторник, зона 2: строк нет"));
    // Changes kept: the line says which zone stays.
    Button(*form, "Добавить событие")->click();
    Dialogs.Answers = {false};
    DayCombo(*form)->setCurrentIndex(0);
    // Answering no keeps the change, so the day change is refused and the status says the grid's
    // changes were kept.
    QCOMPARE(form->StatusText(), QStringLiteral("DAY1 Вторник, зона 2: изменения таблицы оставлены"));
}

void TestScheduleToolsPage::printPreviewAndPdf()
{
    auto form = FormOn({Lesson(Job(8, 0, 0, QStringLiteral("звонок.mp3"), 1), Job(8, 45)), Event(Job(12, 30))},
                       {Event(Job(9, 0))});
    form->resize(1280, 720);
    if (QString shot = ShotPath("window.png"); !shot.isEmpty()) {
        QTest::qWait(50);
        form->grab().save(shot);
    }
    // A row typed but not committed is printed too.
    Button(*form, "Добавить урок")->click();
    QString title;
    // Pages previewed: the week, then Tuesday alone.
    QList<int> pageCounts;
    // The day chooser in sight, not in the toolbar's overflow: as the
    // preview opens, at 1280×720 and in a narrow window.
    QList<bool> chooserSeen;
    Dialogs.OnModal = [&title, &pageCounts, &chooserSeen](QDialog& dialog) {
        auto& preview = dynamic_cast<QPrintPreviewDialog&>(dialog);
        title = preview.windowTitle();
        auto* chooser = Child<QComboBox>(preview, QStringLiteral("PrintDayBox"));
        auto* toolbar = Child<QToolBar>(preview);
        // After a short wait for the layout, the chooser counts as seen only if it is visible and
        // lies wholly inside the toolbar's rectangle; a chooser pushed into the overflow fails
        // this.
        auto seen = [&] {
            QTest::qWait(50);
            return chooser->isVisible() && toolbar->rect().contains(QRect(chooser->mapTo(toolbar, QPoint()), chooser->size()));
        };
        chooserSeen << seen();
        preview.resize(1280, 720);
        chooserSeen << seen();
        auto* pages = Child<QPrintPreviewWidget>(preview);
        pageCounts << pages->pageCount();
        if (QString shot = ShotPath("print-preview.png"); !shot.isEmpty())
            preview.grab().save(shot);
        // Changing the chooser rebuilds the preview, and the page count is read again afterwards.
        chooser->setCurrentIndex(2);
        pageCounts << pages->pageCount();
        preview.resize(640, 480);
        chooserSeen << seen();
        // Rejecting the preview prints nothing, and the status reports that.
        preview.reject();
        return dialog.result();
    };
    QAction* print = nullptr;
    QAction* pdf = nullptr;
    // The two actions are found by their texts with the & mnemonic marks removed, across every
    // menu of the menu bar.
    for (QAction* top : Child<QMenuBar>(*form, QStringLiteral("AppMenu"))->actions())
        for (QAction* item : top->menu() ? top->menu()->actions() : QList<QAction*>())
            if (item->text().remove('&') == QStringLiteral("Печать расписания…"))
                print = item;
            else if (item->text().remove('&') == QStringLiteral("Сохранить расписание в PDF…"))
                pdf = item;
    QVERIFY(print && pdf);
    QCOMPARE(print->shortcut(), QKeySequence(QKeySequence::Print));
    print->trigger();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(title, QStringLiteral("Печать расписания"));
    // Zones 1 and 2 ring on Monday; Tuesday has one page saying it is empty.
    QCOMPARE(pageCounts, (QList<int>{2, 1}));
    QCOMPARE(chooserSeen, (QList<bool>{true, true, true}));
    // After printing, the grid is not dirty, even though a lesson was added before the preview
    // opened.
    QVERIFY(!Page(*form).IsGridDirty());
    QCOMPARE(form->StatusText(), QStringLiteral("Печать закрыта: ничего не напечатано"));

    // Printed as the preview's print button does once its print dialog is
    // answered; here the printer writes a PDF, a printer without a queue.
    QTemporaryDir printed;
    const QString printedFile = printed.filePath(QStringLiteral("printed.pdf"));
    Dialogs.OnModal = [&printedFile](QDialog& dialog) {
        auto& preview = dynamic_cast<QPrintPreviewDialog&>(dialog);
        // Setting an output file name on the preview's printer makes print() write a PDF to that
        // file rather than to a print queue.
        preview.printer()->setOutputFileName(printedFile);
        Child<QPrintPreviewWidget>(preview)->print();
        preview.accept();
        return dialog.result();
    };
    print->trigger();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    // The status names the chooser's choice, the page count and the file written.
    QCOMPARE(form->StatusText(),
             QStringLiteral("Расписание (Вся неделя, страниц: 2) сохранено в ") + printedFile);
    QVERIFY(QFileInfo(printedFile).size() > 0);

    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("week.pdf"));
    // The scripted save dialog answers with this file, and the request it received is checked for
    // the pdf extension.
    Dialogs.SaveChoice = {file, 0};
    pdf->trigger();
    QVERIFY2(Dialogs.Errors.isEmpty(), qPrintable(Dialogs.Errors.join('\n')));
    QCOMPARE(Dialogs.SaveRequest.Extensions, QStringList{"pdf"});
    QCOMPARE(form->StatusText(), QStringLiteral("Расписание сохранено в ") + file);
    QProcess text;
    // The text is extracted with pdftotext, which must be on the path. With -layout and "-", the
    // text goes to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"Расписание звонков — зона 1", "Понедельник", "1. 08:00–08:45", "звонок.mp3",
                                 "12:30", "2. 12:35–13:20", "Прошивка: FW09.09.2026"})
        QVERIFY2(pages.contains(QString::fromUtf8(expected)), expected);
    // pdftotext ends each page with a form feed, so two form feeds mean two pages, one for each
    // zone.
    QCOMPARE(pages.count(QLatin1Char('\f')), 2);
    QVERIFY(pages.contains(QStringLiteral("Расписание звонков — зона 2")));
}

QTEST_MAIN(TestScheduleToolsPage)
#include "tst_schedule_tools_page.moc"
