// The window's music commands: forwards to the schedule page's file list and
// the music page, opening a file in the audio editor, a fragment the editor
// saved joining the list, and the preview that plays the selected file.

#include "MainForm.h"
#include "MusicPage.h"
#include "RowMusicPanel.h"
#include "SchedulePage.h"
#include "audio_editor/AudioEditor.h"
#include "ui_support/UserDialogs.h"

#include "card/PathText.h"

#include <QFileInfo>
#include <QTabWidget>

void TMainForm::RefreshMusicFileList()
{
    ScheduleTab->RefreshMusicFileList();
}

QString TMainForm::SelectedMusicFilePath()
{
    return ScheduleTab->SelectedMusicFilePath();
}

void TMainForm::SaveMusicList()
{
    MusicTab->SaveMusicList();
}

void TMainForm::ScanMusicFolder()
{
    MusicTab->ScanMusicFolder();
}

void TMainForm::OpenInAudioEditor()
{
    const QString folder = MusicFolderPath();
    SoundEditor->SetMusicFolder(folder);
    QString path = SelectedMusicFilePath();
    // On the music page the grid's row names the file, not the schedule
    // page's list.
    if (Pages->currentWidget() == MusicTab) {
        const QString name = MusicTab->CurrentFileName();
        path = name.isEmpty() ? QString() : JoinPath(folder, name);
    }
    if (path.isEmpty()) {
        SetStatus(ChooseMusicFileText);
        return;
    }
    if (!QFileInfo(path).isFile()) {
        SetStatus(QStringLiteral("Музыкальный файл не найден: ") + path);
        return;
    }
    SoundEditor->OpenFile(path);
    Pages->setCurrentWidget(SoundEditor);
}

void TMainForm::AudioEditorFileSaved(const QString& fileName)
{
    // A fragment saved elsewhere is none of the card's business.
    if (!HasChosenRoot() || !MusicTab->AudioEditorFileSaved(fileName))
        return;
    RefreshMusicFileList();
    SetStatus(QStringLiteral("Фрагмент сохранён: ") + fileName);
}

void TMainForm::PlayPreview()
{
    const QString path = SelectedMusicFilePath();
    if (path.isEmpty()) {
        Dialogs.Warning(this, ChooseMusicFileText);
        return;
    }
    if (!QFileInfo(path).isFile())
        throw Exception(QStringLiteral("Музыкальный файл не найден: ") + path);
    SoundEditor->StopPlayback();
    Preview.Play(path);
    SetStatus(QStringLiteral("Проигрывается: ") + QFileInfo(path).fileName());
}

void TMainForm::StopPreview()
{
    ClosePreview();
    SetStatus(QStringLiteral("Проигрывание остановлено"));
}

void TMainForm::ClosePreview()
{
    Preview.Close();
}
