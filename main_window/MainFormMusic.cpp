// The window's music commands: opening a file in the audio editor, a
// fragment the editor saved joining the list, and the preview that plays the
// file selected beside the schedule.

#include "MainForm.h"
#include "MusicPage.h"
#include "RowMusicPanel.h"
#include "SchedulePage.h"
#include "audio_editor/AudioEditor.h"
#include "ui_support/UserDialogs.h"

#include "device_files/MusicName.h"
#include "platform/FileType.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QTabWidget>

namespace {

// Why path is no music file to open, or empty when it is one. "Not found"
// only when nothing is there: a FIFO or a loop of links is named as such.
QString MusicFileFault(const QString& path)
{
    const int status = RegularFileStatus(path);
    if (status == 0)
        return QString();
    if (IsMissingFileError(status))
        return QStringLiteral("Музыкальный файл не найден: ") + path;
    return QStringLiteral("Не удалось открыть музыкальный файл %1: %2").arg(path, FileErrorText(status));
}

} // namespace

void TMainForm::OpenInAudioEditor()
{
    const QString folder = MusicFolderPath();
    SoundEditor->SetMusicFolder(folder);
    QString path = ScheduleTab->SelectedMusicFilePath();
    // On the music page the grid's row names the file, not the schedule
    // page's list.
    if (Pages->currentWidget() == MusicTab) {
        const QString name = MusicTab->CurrentFileName();
        // A name of the list that leads outside the music folder is never
        // joined with it.
        if (!Kv3Binary::MusicNameFault(name).isEmpty()) {
            SetStatus(QStringLiteral("Имя в списке музыки не указывает на файл KV_MUSIC: ") + Kv3Binary::VisibleName(name));
            return;
        }
        path = name.isEmpty() ? QString() : JoinPath(folder, name);
    }
    if (path.isEmpty()) {
        SetStatus(ChooseMusicFileText);
        return;
    }
    if (const QString fault = MusicFileFault(path); !fault.isEmpty()) {
        SetStatus(fault);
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
    ScheduleTab->RefreshMusicFileList();
    SetStatus(QStringLiteral("Фрагмент сохранён: ") + fileName);
}

void TMainForm::PlayPreview()
{
    const QString path = ScheduleTab->SelectedMusicFilePath();
    if (path.isEmpty()) {
        Dialogs.Warning(this, ChooseMusicFileText);
        return;
    }
    if (const QString fault = MusicFileFault(path); !fault.isEmpty())
        throw Exception(fault);
    SoundEditor->StopPlayback();
    // Returns at once; the status line or an error box follows from the
    // preview's thread (PreviewStarted, PreviewFailed). Until then the status
    // line says what is going on: a sound server that does not answer takes
    // seconds to say so.
    Preview.Play(path);
    SetStatus(QStringLiteral("Подготовка к проигрыванию: %1...").arg(QFileInfo(path).fileName()));
}

void TMainForm::PreviewStarted(const QString& path)
{
    SetStatus(QStringLiteral("Проигрывается: ") + QFileInfo(path).fileName());
}

void TMainForm::PreviewFailed(const QString& message)
{
    // The box says why; the line no longer says it is getting ready.
    SetStatus(QString());
    Dialogs.ErrorBox(this, message);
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
