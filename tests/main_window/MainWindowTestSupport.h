#pragma once

// Shared by the main-window tests: scripted answers for every box and dialog
// the window shows, card folders built with the device-file library, and
// small ways to read and drive the schedule grid.

#include "audio_engine/PreviewPlayer.h"
#include "device_files/Kv3Binary.h"
#include "ui_support/DeferredControls.h"
#include "main_window/MainForm.h"
#include "main_window/RelayEditor.h"
#include "main_window/SchedulePage.h"
#include "main_window/ScheduleTimeGrid.h"
#include "main_window/SettingsPage.h"
#include "platform/SimulatedWaveOut.h"
#include "TestCards.h"
#include "ui_support/ScriptedDialogs.h"
#include "ui_support/FindChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <memory>

// Every window of the tests stops at a schedule command that changed the
// rows without recording its edit.
inline const bool SchedulePageRequiresRecordedEdits = (TSchedulePage::RequireRecordedEdits = true);

namespace TestCard {

constexpr int DayCount = CardLayout::DayCount;

// A day image whose zone 0 holds items (other zones empty).
inline TBytes DayImage(const TScheduleItems& zone0, const TScheduleItems& zone1 = {})
{
    TBytes image = Kv3Binary::NewDayImage();
    Kv3Binary::EncodeZone(image, 0, zone0);
    Kv3Binary::EncodeZone(image, 1, zone1);
    return image;
}

inline void WriteDay(const QString& folder, int day, const TBytes& image)
{
    QDir().mkpath(folder);
    Kv3Binary::WriteFileBytes(folder + QStringLiteral("/DAY%1.BIN").arg(day), Kv3Binary::BuildDayFile(image));
}

inline void WriteSettings(const QString& folder, TKv3FirmwareFormat format, bool externalRelays = false)
{
    QDir().mkpath(folder);
    TBytes image = Kv3Binary::NewSettingsImage();
    Kv3Binary::WriteExternalRelays(image, externalRelays);
    Kv3Binary::RestampSettingsImage(image);
    Kv3Binary::WriteFileBytes(folder + QStringLiteral("/STNG.BIN"), Kv3Binary::BuildSettingsFile(image, format));
}

inline void WriteRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A copy of a card folder (the demo card, for the benchmarks).
inline void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            CopyFolder(entry.filePath(), target);
        else if (!QFile::copy(entry.filePath(), target))
            qFatal("cannot copy %s", qPrintable(entry.filePath()));
    }
}

inline qint64 FileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// The rows a day file holds in one zone, read back as the controller would.
inline TScheduleItems ReadZone(const QString& path, int zone)
{
    return Kv3Binary::DecodeZone(Kv3Binary::ReadFileBytes(path), zone);
}

} // namespace TestCard

// The sound of the windows the tests make: fragments go to a simulated
// device that plays nothing; the preview plays on the test's sound server.
inline TSoundOutputs TestSoundOutputs()
{
    static TSimulatedWaveOut fragments;
    static TPreviewPlayer preview;
    return {fragments, preview};
}

// Pages make their controls when first shown or needed. A control already
// made is found as it is; one of a page never shown is made as for a user
// who has looked at every page. So a test that only uses the folder bar and
// the schedule page saves as a user who never opened the other pages.
inline void BuildAllPages(const QObject& parent)
{
    for (QWidget* widget : parent.findChildren<QWidget*>())
        if (auto* page = dynamic_cast<TDeferredControls*>(widget))
            page->EnsureControls();
}

template <class T>
T* Child(const TMainForm& form, const QString& name = QString())
{
    if (T* made = form.findChild<T*>(name))
        return made;
    BuildAllPages(form);
    return Child<T>(static_cast<const QObject&>(form), name);
}

// A button by its caption (without the mnemonic's '&'), for the buttons
// that carry no component name.
inline QPushButton* Button(const QObject& parent, const QString& caption)
{
    const auto find = [&]() -> QPushButton* {
        for (QPushButton* button : parent.findChildren<QPushButton*>())
            if (QString(button->text()).remove(QLatin1Char('&')) == caption)
                return button;
        return nullptr;
    };
    if (QPushButton* made = find())
        return made;
    BuildAllPages(parent);
    if (QPushButton* made = find())
        return made;
    qFatal("no button \"%s\"", qPrintable(caption));
}

inline TSchedulePage& Page(const TMainForm& form)
{
    return *Child<TSchedulePage>(form, QStringLiteral("ScheduleTab"));
}

inline TScheduleTimeGrid* Grid(const TMainForm& form)
{
    return Child<TScheduleTimeGrid>(form, QStringLiteral("ScheduleGrid"));
}

inline QLineEdit* RootEdit(const TMainForm& form)
{
    return Child<QLineEdit>(form, QStringLiteral("RootEdit"));
}

inline QComboBox* DayCombo(const TMainForm& form)
{
    return Child<QComboBox>(form, QStringLiteral("DayCombo"));
}

inline QComboBox* ZoneCombo(const TMainForm& form)
{
    return Child<QComboBox>(form, QStringLiteral("ZoneCombo"));
}

inline TRelayEditor* RelayEditor(const TMainForm& form)
{
    return Child<TRelayEditor>(form);
}

// The relay editor's lines, relay 1 first.
inline QList<QComboBox*> RelayActions(const TMainForm& form)
{
    return RelayEditor(form)->findChildren<QComboBox*>();
}

inline QList<QLineEdit*> RelaySeconds(const TMainForm& form)
{
    return RelayEditor(form)->findChildren<QLineEdit*>();
}

// "Реле 1" .. "Реле 5", after the three column headings.
inline QList<QLabel*> RelayLabels(const TMainForm& form)
{
    return RelayEditor(form)->findChildren<QLabel*>().mid(3);
}

// Ticks or clears "Внешние реле включены" on the settings page, as a user
// does; the window applies the relay count at once.
inline void SetExternalRelays(TMainForm& form, bool on)
{
    QCheckBox* check = Child<QCheckBox>(form, QStringLiteral("ExternalRelaysCheck"));
    if (check->isChecked() != on)
        check->click();
}

// How many relay columns the schedule grid shows: five with external
// relays, one without.
inline int ShownRelayColumns(const TMainForm& form)
{
    int shown = 0;
    for (int i = 0; i < RelaysPerJob; ++i)
        shown += Grid(form)->isColumnHidden(ScheduleColumn::FirstRelay + i) ? 0 : 1;
    return shown;
}

inline TSettingsPage& SettingsPage(const TMainForm& form)
{
    return *Child<TSettingsPage>(form, QStringLiteral("SettingsTab"));
}

// The settings page with its controls made, as when the user has looked at
// it.
inline TSettingsPage& SettingsPageSeen(const TMainForm& form)
{
    TSettingsPage& page = SettingsPage(form);
    page.EnsureControls();
    return page;
}

// A list or edit box of the settings page by the caption beside it.
template <class T>
T* SettingsControl(const TMainForm& form, const QString& caption)
{
    for (QLabel* label : SettingsPageSeen(form).findChildren<QLabel*>())
        if (label->text() == caption) {
            if (T* control = qobject_cast<T*>(label->buddy()))
                return control;
        }
    qFatal("no settings control \"%s\"", qPrintable(caption));
}

// A check box of the settings page by its caption.
inline QCheckBox* SettingsCheck(const TMainForm& form, const QString& caption)
{
    for (QCheckBox* check : SettingsPageSeen(form).findChildren<QCheckBox*>())
        if (check->text() == caption)
            return check;
    qFatal("no settings check box \"%s\"", qPrintable(caption));
}

// The internet, RS-485 and NTP controls, which the legacy layout has no
// room for.
inline std::vector<QWidget*> CurrentLayoutOnlyControls(const TMainForm& form)
{
    return {SettingsCheck(form, QStringLiteral("Интернет-синхронизация включена")),
            SettingsCheck(form, QStringLiteral("Синхронизация настроек через Интернет")),
            SettingsControl<QComboBox>(form, QStringLiteral("Скорость RS485")),
            SettingsControl<QLineEdit>(form, QStringLiteral("NTP сервер 1")),
            SettingsControl<QLineEdit>(form, QStringLiteral("NTP сервер 2"))};
}

// One data row of the grid as texts: columns 0..10.
inline QStringList GridRow(const TMainForm& form, int row)
{
    QStringList cells;
    for (int col = 0; col < ScheduleColumn::Count; ++col)
        cells << Grid(form)->Cell(col, row);
    return cells;
}

inline QRect CellRect(const TMainForm& form, int col, int row)
{
    return Grid(form)->visualRect(Grid(form)->model()->index(row - 1, col));
}

inline void ClickCell(TMainForm& form, int col, int row)
{
    QTest::mouseClick(Grid(form)->viewport(), Qt::LeftButton, {}, CellRect(form, col, row).center());
}

// Types text into a time cell the way a user does: the first key opens the
// in-place editor, the rest go to it.
inline void TypeIntoCell(TMainForm& form, int col, int row, const QString& text)
{
    ClickCell(form, col, row);
    QTest::keyClick(Grid(form), text.at(0).toLatin1());
    QWidget* editor = QApplication::focusWidget();
    QTest::keyClicks(editor, text.mid(1));
}

// The one question before closing or loading, listing what is unsaved.
inline QString UnsavedQuestion(const QStringList& parts)
{
    return QStringLiteral("Есть несохранённые изменения:\r\n• ") + parts.join(QStringLiteral("\r\n• "))
           + QStringLiteral("\r\n\r\nСохранить их?");
}

// A menu item by its caption (without the mnemonic's '&').
inline QAction* MenuItem(const TMainForm& form, const QString& caption)
{
    for (QAction* item : form.findChildren<QAction*>())
        if (QString(item->text()).remove(QLatin1Char('&')) == caption)
            return item;
    qFatal("no menu item \"%s\"", qPrintable(caption));
}

// "Правка" ▸ "Отменить …" (0) or "Повторить …" (1).
inline QAction* EditItem(const TMainForm& form, int index)
{
    for (QAction* top : Child<QMenuBar>(form, QStringLiteral("AppMenu"))->actions())
        if (top->text().remove(QLatin1Char('&')) == QStringLiteral("Правка"))
            return top->menu()->actions().at(index);
    qFatal("no menu \"Правка\"");
}

inline QString Caption(const QAction* item)
{
    return item->text().remove(QLatin1Char('&'));
}

// A window shown on screen with its start-up load done on programFolder.
inline std::unique_ptr<TMainForm> ShownForm(TScriptedDialogs& dialogs, const QString& programFolder)
{
    auto form = std::make_unique<TMainForm>(dialogs, TestSoundOutputs(), programFolder);
    form->show();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("main window did not become active");
    return form;
}
