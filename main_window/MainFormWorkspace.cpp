// The root folder workspace: loading the card of the folder bar's folder in
// one step, saving all of it in one step, and the firmware target. Where the
// files lie and how they are read and written is the card's business.

#include "MainForm.h"
#include "audio_editor/AudioEditor.h"
#include "MusicPage.h"
#include "CardPage.h"
#include "SchedulePage.h"
#include "SettingsPage.h"
#include "ui_support/CommandRunner.h"
#include "ui_support/UserDialogs.h"

#include "card/CardLocations.h"
#include "platform/Paths.h"
#include "device_files/ValueText.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QUndoStack>

namespace {

const QString NoCardText =
    QStringLiteral("Папка карты не выбрана: выберите её кнопкой «Обзор...» и нажмите «Загрузить»");

} // namespace

QString TMainForm::ChosenRoot() const
{
    const QString root = WithoutTrailingDelimiter(Kv3Binary::TrimText(RootEdit->text()));
    if (root.isEmpty() && StartFolder.isEmpty())
        throw Exception(NoCardText);
    // A folder typed relative to wherever the program was started becomes
    // absolute, so that every path of the card is.
    return QDir::cleanPath(QFileInfo(root.isEmpty() ? StartFolder : root).absoluteFilePath());
}

void TMainForm::LoadAll()
{
    // Loading replaces the rows and settings on screen as well; unsaved
    // ones go only when the user agrees.
    if (!ConfirmDiscard())
        return;
    LoadCard(ChosenRoot(), {});
}

void TMainForm::LoadCard(const QString& root, QStringList treatedAsMissing)
{
    // A save from the question before the load is told with it.
    const QString saved = FStatusLine.CommandReport();
    for (;;) {
        try {
            FCard.Load(root, treatedAsMissing);
            break;
        } catch (const ECardFileError& error) {
            if (!AskToLoadWithout(error))
                return;
            treatedAsMissing << error.FilePath();
        }
    }
    ShowLoadedCard();
    if (!saved.isEmpty())
        SetStatus(saved + QStringLiteral(". ") + StatusText());
}

bool TMainForm::AskToLoadWithout(const ECardFileError& error)
{
    return Dialogs.Question(this, QStringLiteral("Файл %1 не загружен:\r\n%2\r\n\r\n"
                                                 "Загрузить остальные файлы карты без него? Вместо этого файла "
                                                 "будут показаны значения по умолчанию, и при следующем "
                                                 "сохранении он будет заменён.")
                                      .arg(error.FilePath(), error.Message()));
}

bool TMainForm::ConfirmDiscard()
{
    // One question lists everything unsaved; saving from there goes on only
    // when everything was written.
    QStringList unsaved;
    for (const TCardPage* page : CardPages)
        unsaved << page->UnsavedParts();
    if (!unsaved.isEmpty()) {
        const QString question = QStringLiteral("Есть несохранённые изменения:\r\n• ")
                                 + unsaved.join(QStringLiteral("\r\n• ")) + QStringLiteral("\r\n\r\nСохранить их?");
        switch (Dialogs.AskToSave(this, question)) {
        case TSaveChoice::SaveAll:
            if (!SaveEverything())
                return false;
            break;
        case TSaveChoice::DontSave:
            break;
        case TSaveChoice::Cancel:
            return false;
        }
    }
    // A fragment half-saved or a file half-opened would be lost with the
    // window; No keeps both running.
    return !SoundEditor->Working()
           || Dialogs.Question(this, QStringLiteral("Редактор аудиофайла ещё открывает файл или сохраняет фрагмент. "
                                                    "Прервать это?"));
}

void TMainForm::ShowUnsavedMark()
{
    // While the window goes, its pages are freed one by one.
    if (!UiReady)
        return;
    bool unsaved = false;
    for (const TCardPage* page : CardPages)
        unsaved = unsaved || page->HasUnsavedChanges();
    setWindowModified(unsaved);
}

void TMainForm::ShowLoadedCard()
{
    CardLocations::RememberCardFolder(FCard.RootDir());
    // Edits of the card shown before are not this card's.
    EditHistory->clear();
    // The settings page announces its relay count, which the schedule page
    // then applies.
    for (TCardPage* page : CardPages)
        page->ShowCard();
    if (!Kv3Binary::TrimText(RootEdit->text()).isEmpty())
        RootEdit->setText(FCard.RootDir());
    SoundEditor->SetMusicFolder(MusicFolderPath());
    SetStatus(QStringLiteral("Загружено из ") + FCard.RootDir() + FCard.LoadNotice() + FindingsNotice(CardFindings()));
    // Pages whose controls are not made yet have shown nothing.
    ShowUnsavedMark();
}

bool TMainForm::HasChosenRoot() const
{
    return !Kv3Binary::TrimText(RootEdit->text()).isEmpty() || !StartFolder.isEmpty();
}

QString TMainForm::MusicFolderPath()
{
    FCard.MoveRoot(ChosenRoot());
    return FCard.MusicFolder();
}

void TMainForm::AudioEditorBeforeOpen()
{
    // The editor also works on files of no card at all.
    if (HasChosenRoot())
        SoundEditor->SetMusicFolder(MusicFolderPath());
}

void TMainForm::LoadAtStartUp()
{
    // At start-up a failed load only reaches the status line and the window
    // opens anyway; a bad file of the card is asked about once it is shown.
    if (StartFolder.isEmpty()) {
        SetStatus(NoCardText);
        return;
    }
    try {
        FCard.Load(ChosenRoot());
        ShowLoadedCard();
    } catch (const ECardFileError& error) {
        SetStatus(QStringLiteral("Ошибка загрузки: ") + error.Message());
        StartUpFailure = error;
    } catch (const Exception& error) {
        SetStatus(QStringLiteral("Ошибка загрузки: ") + error.Message());
    } catch (const std::exception& error) {
        SetStatus(QStringLiteral("Ошибка загрузки: ") + QString::fromLocal8Bit(error.what()));
    }
}

void TMainForm::LoadLaterStartFolder(const QStringList& cards, const QStringList& silentMounts)
{
    if (FCard.Loaded() || HasChosenRoot())
        return;
    for (const TCardPage* page : CardPages)
        if (page->HasUnsavedChanges())
            return;
    const QString folder =
        CardLocations::LaterStartFolder(cards, silentMounts, CardLocations::RememberedCardFolder());
    if (folder.isEmpty())
        return;
    StartFolder = WithoutTrailingDelimiter(folder);
    RootEdit->setText(StartFolder);
    LoadAtStartUp();
    if (StartUpFailure && Shown)
        QTimer::singleShot(0, this, CommandOf(Dialogs, this, &TMainForm::AskAboutStartUpFailure));
}

void TMainForm::AskAboutStartUpFailure()
{
    const ECardFileError failure = *StartUpFailure;
    StartUpFailure.reset();
    if (AskToLoadWithout(failure))
        LoadCard(ChosenRoot(), {failure.FilePath()});
}

void TMainForm::SetTargetFirmware(TKv3FirmwareFormat value)
{
    FCard.SetTargetFirmware(value);
}

void TMainForm::ShowTargetFirmware(TKv3FirmwareFormat value)
{
    const bool current = value == TKv3FirmwareFormat::ffSeptember2026;
    FirmwareLegacyItem->setChecked(!current);
    FirmwareCurrentItem->setChecked(current);
}

void TMainForm::FirmwareItemClick(QAction* sender)
{
    const TKv3FirmwareFormat target =
        sender == FirmwareLegacyItem ? TKv3FirmwareFormat::ffFebruary2026 : TKv3FirmwareFormat::ffSeptember2026;
    SetTargetFirmware(target);
    SetStatus(QStringLiteral("Формат сохранения BIN: ") + Kv3Binary::FirmwareCaption(target));
}

void TMainForm::SaveAll()
{
    SaveEverything();
}

void TMainForm::ShowFailedWrite(const QString& what, const Exception& error)
{
    // What was written part-way is no longer unsaved.
    ShowUnsavedMark();
    SetStatus(what + QString(error.Message()).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
}

bool TMainForm::SaveEverything()
{
    FCard.RequireLoaded();
    // A page whose controls the card cannot take (a bad time, a bad NTP
    // address) stops the save before anything is written, with the page's
    // own report.
    for (TCardPage* page : CardPages)
        page->CollectIntoCard();
    try {
        if (!FCard.SaveAll(ScheduleTab->ShownRows())) {
            SetStatus(QStringLiteral("Сохранение отменено: ничего не записано"));
            return false;
        }
    } catch (const Exception& error) {
        ShowReadBackFiles();
        ShowFailedWrite(QStringLiteral("Не сохранено: "), error);
        throw;
    }
    SetStatus(QStringLiteral("Сохранены расписания, настройки и список музыки") + ShowReadBackFiles());
    ShowUnsavedMark();
    return true;
}

QString TMainForm::ShowReadBackFiles()
{
    // Files another program changed, which nobody changed here, were left
    // as the card holds them: the pages show them as a load would.
    const std::vector<int>& files = FCard.ReadBackFiles();
    if (files.empty())
        return {};
    QStringList names;
    bool days = false;
    for (int file : files) {
        names << QDir(FCard.RootDir()).relativeFilePath(FCard.FilePath(file));
        days = days || file < CardLayout::DayCount;
    }
    if (days)
        ScheduleTab->ShowCard();
    if (std::find(files.begin(), files.end(), CardFile::SettingsFile) != files.end())
        SettingsTab->ShowCard();
    if (std::find(files.begin(), files.end(), CardFile::MusicListFile) != files.end())
        MusicTab->ShowCard();
    return QStringLiteral("; изменённые на карте другой программой (здесь не менялись) не записаны, "
                          "а прочитаны с карты: %1")
        .arg(names.join(QStringLiteral(", ")));
}
