// The window frame: menu, folder bar and toolbar rules at two densities,
// size limits, and the help windows.

#include "MainWindowTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>

class TestMainWindowLayout : public QObject
{
    Q_OBJECT

private slots:
    void menuHoldsEveryItem();
    void qtScalingIsNotRepeated();
    void folderBarAndToolbarFollowDensity_data();
    void folderBarAndToolbarFollowDensity();
    void narrowToolbarWraps();
    void gridColumnsAndSideColumnFollowResize();
    void windowFitsTheWorkArea();
    void showVersion();
    void showLicences();
    void browseRootOnlyFillsTheFolderBar();
    void keyboardHabits();

private:
    QTemporaryDir Root;
    TScriptedDialogs Dialogs;
};

namespace {

// Each menu as "title: item | item | ...", a submenu as "title > item, item";
// a disabled item is marked with "(off)", a hidden one left out; mnemonics
// are not shown.
QStringList MenuOutline(QMenuBar* bar)
{
    QStringList outline;
    for (QAction* top : bar->actions()) {
        QStringList items;
        for (QAction* item : top->menu()->actions()) {
            if (!item->isVisible())
                continue;
            QString text = item->isSeparator() ? QStringLiteral("-") : item->text().remove(QLatin1Char('&'));
            if (item->menu()) {
                QStringList sub;
                for (QAction* subItem : item->menu()->actions())
                    sub << subItem->text().remove(QLatin1Char('&')) + (subItem->isChecked() ? "*" : "");
                text += " > " + sub.join(", ");
            }
            items << text + (item->isEnabled() ? "" : "(off)");
        }
        outline << top->text().remove(QLatin1Char('&')) + ": " + items.join(" | ");
    }
    return outline;
}

int CaptionWidth(const QPushButton* button)
{
    return QFontMetrics(button->font()).horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
}

} // namespace

void TestMainWindowLayout::menuHoldsEveryItem()
{
    TMainForm form(Dialogs, TestSoundOutputs(), Root.path());
    // With the place of the unsaved mark, which the desktop leaves out while
    // nothing is unsaved.
    QCOMPARE(form.windowTitle(), QStringLiteral("Редактор расписания KV3[*]"));
    QCOMPARE(form.objectName(), QStringLiteral("EditorMainForm"));
    QCOMPARE(MenuOutline(Child<QMenuBar>(form, "AppMenu")),
             QStringList({"Файл: Загрузить | Сохранить всё | Открыть папку карты... | Проверить карту | Резервные копии... | "
                          "Прошивка Belvox > FW12.02.2026, FW09.09.2026* | - | Печать расписания… | "
                          "Сохранить расписание в PDF… | - | Выход",
                          "Правка: Отменить(off) | Повторить(off)",
                          "Расписание: Сохранить выбранный день | Добавить событие | Добавить урок | Удалить строку | "
                          "Очистить зону | Повторить на остальные дни | Сдвинуть время… | Заполнить по шаблону… | "
                          "Копировать зону… | Применить все реле | Очистить реле | - | "
                          "Перейти в таблицу",
                          "Музыка: Сканировать KV_MUSIC | Обновить | Старт | Стоп | "
                          "В начало урока | В конец урока | Сохранить список музыки | "
                          "Открыть в редакторе аудиофайла",
                          "Справка: Руководство пользователя\tF1 | Версия программы | Компоненты и лицензии"}));
    QStringList pages;
    for (int i = 0; i < Child<QTabWidget>(form, "Pages")->count(); ++i)
        pages << Child<QTabWidget>(form, "Pages")->tabText(i);
    QCOMPARE(pages, QStringList({"Расписание", "Настройки", "Музыка", "Редактор аудиофайла"}));
}

void TestMainWindowLayout::qtScalingIsNotRepeated()
{
    // Qt multiplies device-independent pixels by the pixel ratio itself
    // (QT_SCALE_FACTOR in the scaled run of this test); our own lengths stay
    // at 96 DPI so that nothing is enlarged twice.
    TMainForm form(Dialogs, TestSoundOutputs(), Root.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.LayoutPPI(), 96);
    QCOMPARE(form.Scaled(44), 44);
    QCOMPARE(Child<QWidget>(form, "TopPanel")->height(), 44);
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    QCOMPARE(form.devicePixelRatioF(), factor);
}

void TestMainWindowLayout::folderBarAndToolbarFollowDensity_data()
{
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("scaled8");
    QTest::addColumn<int>("scaled44");
    QTest::newRow("96 DPI") << 96 << 8 << 44;
    QTest::newRow("144 DPI") << 144 << 12 << 66;
}

void TestMainWindowLayout::folderBarAndToolbarFollowDensity()
{
    QFETCH(int, ppi);
    QFETCH(int, scaled8);
    QFETCH(int, scaled44);
    TMainForm form(Dialogs, TestSoundOutputs(), Root.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.ChangeDensity(ppi, 96);
    QCOMPARE(form.LayoutPPI(), ppi);
    QCOMPARE(form.Scaled(8), scaled8);
    QCOMPARE(form.Scaled(44), scaled44);
    QTRY_COMPARE(Child<QWidget>(form, "TopPanel")->height(), scaled44);

    // Folder bar: right to left, each button its caption's width + Scaled(24).
    int right = Child<QWidget>(form, "TopPanel")->width() - form.Scaled(8);
    for (QPushButton* button : {Button(form, "Сохранить всё"), Button(form, "Загрузить"), Button(form, "Обзор...")}) {
        QCOMPARE(button->geometry().right() + 1, right);
        QCOMPARE(button->width(), CaptionWidth(button) + form.Scaled(24));
        QCOMPARE(button->y(), form.Scaled(8));
        QCOMPARE(button->height(), form.Scaled(28));
        right = button->x() - form.Scaled(6);
    }
    QCOMPARE(RootEdit(form)->x(), form.Scaled(48));
    QCOMPARE(Child<QScrollArea>(form, "ScheduleSideScroll")->width(), form.Scaled(340));
    QCOMPARE(RootEdit(form)->geometry().right() + 1, right);

    // Toolbar: buttons at least Scaled(90) wide, the panel as high as its rows.
    for (QPushButton* button : {Button(form, "Добавить событие"), Button(form, "Добавить урок"), Button(form, "Удалить строку"),
                                Button(form, "Очистить зону"), Button(form, "Сохранить день"), Button(form, "Повторить на остальные дни"),
                                Button(form, "Сдвинуть время…"), Button(form, "Заполнить по шаблону…"), Button(form, "Копировать зону…")}) {
        QCOMPARE(button->width(), std::max(CaptionWidth(button) + form.Scaled(24), form.Scaled(90)));
        QCOMPARE(button->height(), form.Scaled(28));
    }
    // The day box shows its longest day whole; the selectors end 8 pixels
    // after the zone box.
    QVERIFY(DayCombo(form)->width() >= DayCombo(form)->sizeHint().width());
    QVERIFY(ZoneCombo(form)->x() > DayCombo(form)->geometry().right());
    QCOMPARE(DayCombo(form)->parentWidget()->geometry(),
             QRect(scaled8, scaled8, ZoneCombo(form)->geometry().right() + 1 + form.Scaled(8), form.Scaled(28)));
    QCOMPARE(Child<QPushButton>(form, "AddEventButton")->parentWidget()->height(), Button(form, "Копировать зону…")->y() + form.Scaled(28) + form.Scaled(8));
}

void TestMainWindowLayout::narrowToolbarWraps()
{
    TMainForm form(Dialogs, TestSoundOutputs(), Root.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(form.minimumWidth(), form.height());
    QTRY_VERIFY(Button(form, "Повторить на остальные дни")->y() > form.Scaled(8));
    QCOMPARE(DayCombo(form)->parentWidget()->pos(), QPoint(8, 8));
    // Every control fits inside the panel, and the panel grows with its rows.
    for (QWidget* control : Child<QPushButton>(form, "AddEventButton")->parentWidget()->findChildren<QPushButton*>())
        QVERIFY(control->geometry().right() < Child<QPushButton>(form, "AddEventButton")->parentWidget()->width() - form.Scaled(8)
                || control->x() == form.Scaled(8));
    QCOMPARE(Child<QPushButton>(form, "AddEventButton")->parentWidget()->height(), Button(form, "Копировать зону…")->y() + form.Scaled(28) + form.Scaled(8));
    QVERIFY(Child<QPushButton>(form, "AddEventButton")->parentWidget()->height() > form.Scaled(44));
}

void TestMainWindowLayout::gridColumnsAndSideColumnFollowResize()
{
    TMainForm form(Dialogs, TestSoundOutputs(), Root.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TScheduleTimeGrid* grid = Grid(form);
    SetExternalRelays(form, true);
    for (const QSize size : {QSize(1200, 700), QSize(1280, 690), QSize(900, 500), QSize(1400, 740)}) {
        form.resize(size);
        QTRY_COMPARE(form.width(), size.width());
        // The two music columns share what the grid's visible area leaves
        // after the fixed columns, the shown relay columns and the margin.
        const int line = grid->showGrid() ? 1 : 0;
        int sum = 0;
        for (int col = 0; col < ScheduleColumn::StartMusic; ++col)
            sum += grid->columnWidth(col) + line;
        for (int col = ScheduleColumn::FirstRelay; col < ScheduleColumn::Count; ++col)
            if (!grid->isColumnHidden(col))
                sum += grid->columnWidth(col) + line;
        const int music = std::max((grid->viewport()->width() - sum - form.Scaled(8)) / 2, form.Scaled(120));
        QCOMPARE(grid->columnWidth(ScheduleColumn::StartMusic), music);
        QCOMPARE(grid->columnWidth(ScheduleColumn::EndMusic), music);
        // From a 1280-pixel screen up every column is in sight, "Реле 5"
        // too; the type and time columns narrow only when that needs it.
        if (size.width() >= 1280)
            QVERIFY2(sum + 2 * (music + line) <= grid->viewport()->width(),
                     qPrintable(QStringLiteral("%1 of %2").arg(sum + 2 * (music + line)).arg(grid->viewport()->width())));
        if (size.width() >= 1400)
            for (int col = 0; col < ScheduleColumn::StartMusic; ++col)
                QCOMPARE(grid->columnWidth(col), form.Scaled(ScheduleColumn::Width(col)));
        // The side column is at least as high as its visible area, and the
        // relay editor sits at its bottom.
        const int visible = Child<QScrollArea>(form, "ScheduleSideScroll")->viewport()->height();
        QCOMPARE(Child<QScrollArea>(form, "ScheduleSideScroll")->widget()->height(),
                 std::max(form.Scaled(280) + RelayEditor(form)->height(), visible));
        QCOMPARE(RelayEditor(form)->geometry().bottom() + 1, Child<QScrollArea>(form, "ScheduleSideScroll")->widget()->height());
    }
}

void TestMainWindowLayout::windowFitsTheWorkArea()
{
    TMainForm form(Dialogs, TestSoundOutputs(), Root.path());
    QCOMPARE(form.minimumSize(), QSize(640, 360));
    const QRect area = form.screen()->availableGeometry();
    // No larger than the work area, unless that is below the minimum size.
    QCOMPARE(form.width(), std::max(640, std::min(1500, area.width())));
    QCOMPARE(form.height(), std::max(360, std::min(760, area.height())));
    form.resize(100, 100);
    QCOMPARE(form.size(), QSize(640, 360));

    // On screen the frame counts as well: frame and all, the window is no
    // larger than the work area (unless that is below the minimum size).
    TMainForm shown(Dialogs, TestSoundOutputs(), Root.path());
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    QTRY_VERIFY(shown.frameGeometry().size() != shown.size());
    const QSize frame = shown.frameGeometry().size() - shown.size();
    QTRY_COMPARE(shown.width(), std::max(640, std::min(1500, area.width() - frame.width())));
    QCOMPARE(shown.height(), std::max(360, std::min(760, area.height() - frame.height())));
}

void TestMainWindowLayout::showVersion()
{
    TMainForm form(Dialogs, TestSoundOutputs(), Root.path());
    form.ShowVersion();
    const QString date =
        QFileInfo(QCoreApplication::applicationFilePath()).lastModified().toString("dd.MM.yyyy hh:mm:ss");
    QCOMPARE(Dialogs.Informations,
             QStringList{"Редактор файлов расписания, настроек и музыки KV3.\r\nВерсия: 1.1\r\nДата компиляции: " + date
                         + "\r\nФорматы: DAY0.BIN...DAY7.BIN, STNG.BIN, MUSIC.TXT.\r\nОбработка звука: FFmpeg "
                           "(GPLv2+), встроенный в программу.\r\nЛицензии и исходный код: Справка / Компоненты и "
                           "лицензии."});
}

void TestMainWindowLayout::showLicences()
{
    TMainForm form(Dialogs, TestSoundOutputs(), Root.path());
    bool checked = false;
    Dialogs.OnModal = [&checked](QDialog& window) {
        [&] {
            QCOMPARE(window.windowTitle(), QStringLiteral("Компоненты и лицензии"));
            QCOMPARE(window.size(), QSize(760, 580));
            QCOMPARE(window.minimumSize(), QSize(360, 240));
            auto* text = window.findChild<QPlainTextEdit*>();
            QVERIFY(text && text->isReadOnly());
            QCOMPARE(text->lineWrapMode(), QPlainTextEdit::NoWrap);
            // The bundled ffmpeg's notice first, then the LGPL and GPL texts.
            const QString licences = text->toPlainText();
            QVERIFY(licences.contains(QStringLiteral("FFmpeg")));
            const qsizetype lgpl = licences.indexOf(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE"));
            const qsizetype gpl = licences.indexOf(QStringLiteral("GNU GENERAL PUBLIC LICENSE"), lgpl + 1);
            QVERIFY(lgpl > 0);
            QVERIFY(gpl > lgpl);
            QVERIFY(!licences.contains(QLatin1Char('\r')));
            auto* close = window.findChild<QPushButton*>();
            QVERIFY(close);
            QCOMPARE(close->text(), QStringLiteral("Закрыть"));
            QVERIFY(close->isDefault());
            QTest::mouseClick(close, Qt::LeftButton);
            QCOMPARE(window.result(), int(QDialog::Accepted));
            checked = true;
        }();
        return window.result();
    };
    form.ShowLicences();
    QVERIFY(checked);
}

void TestMainWindowLayout::browseRootOnlyFillsTheFolderBar()
{
    TMainForm form(Dialogs, TestSoundOutputs(), Root.path());
    Dialogs.FolderChoice = QStringLiteral("/media/card");
    QTest::mouseClick(Button(form, "Обзор..."), Qt::LeftButton);
    QCOMPARE(Dialogs.FolderCaption, QStringLiteral("Выберите папку KV3"));
    QCOMPARE(RootEdit(form)->text(), QStringLiteral("/media/card"));
    QCOMPARE(form.Card().RootDir(), Root.path());
    Dialogs.FolderChoice.clear();
    form.BrowseRoot();
    QCOMPARE(RootEdit(form)->text(), QStringLiteral("/media/card"));
}

void TestMainWindowLayout::keyboardHabits()
{
    QTemporaryDir other;
    QTemporaryDir third;
    TScriptedDialogs dialogs;
    auto form = ShownForm(dialogs, Root.path());

    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(form->StatusText(), QStringLiteral("Сохранены расписания, настройки и список музыки"));

    // Enter in the folder bar loads the folder typed there.
    RootEdit(*form)->setFocus();
    RootEdit(*form)->setText(other.path());
    QTest::keyClick(RootEdit(*form), Qt::Key_Return);
    QCOMPARE(form->Card().RootDir(), other.path());

    // Ctrl+O chooses a folder and loads it.
    dialogs.FolderChoice = third.path();
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(form->Card().RootDir(), third.path());

    // Tab leaves the grid for the next control instead of walking its cells.
    Grid(*form)->setFocus();
    QTest::keyClick(Grid(*form), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != Grid(*form));
    QVERIFY(dialogs.Errors.isEmpty());
}

QTEST_MAIN(TestMainWindowLayout)
#include "tst_main_window_layout.moc"
