// The schedule page's music panel at work: listing the music folder and
// writing the selected row's start and end music cells. The cells hold a
// bare file name, the stop mark or nothing; the commit turns them into the
// row's music when the day is saved.

#include "RowMusicPanel.h"
#include "SchedulePage.h"
#include "ScheduleTimeGrid.h"
#include "ui_support/UserDialogs.h"

#include "card/MusicFiles.h"
#include "platform/Paths.h"
#include "device_files/MusicName.h"
#include "device_files/ValueText.h"

#include <QFileInfo>

namespace {

const QString StopMark = QStringLiteral("Остановить");

int MusicColumn(bool end)
{
    return end ? ScheduleColumn::EndMusic : ScheduleColumn::StartMusic;
}

} // namespace

void TSchedulePage::FollowCurrentRow()
{
    LoadRelayEditor(ScheduleGrid->CurrentRow());
    SyncMusicFileList(ScheduleGrid->CurrentRow());
}

void TSchedulePage::RefreshMusicFileList()
{
    const QString folder = MusicFolderPath();
    MusicPickerPanel->ShowFiles({});
    if (!QFileInfo(folder).isDir()) {
        SetStatus(QStringLiteral("Папка KV_MUSIC не существует: ") + folder);
        return;
    }
    // A file whose name the card's files cannot hold is not offered: the
    // row could not be saved with it.
    QStringList names;
    for (const QString& name : MusicFiles::MusicFilesIn(folder))
        if (Kv3Binary::MusicFileNameFault(name).isEmpty())
            names << name;
    MusicPickerPanel->ShowFiles(names);
    SetStatus(QStringLiteral("Файлов музыки в KV_MUSIC: ") + QString::number(MusicPickerPanel->FileCount()));
    SyncMusicFileList(ScheduleGrid->CurrentRow());
}

QString TSchedulePage::SelectedMusicFilePath()
{
    const QString name = MusicPickerPanel->SelectedName();
    return name.isEmpty() ? QString() : JoinPath(MusicFolderPath(), name);
}

void TSchedulePage::SyncMusicFileList(int row)
{
    QString name;
    if (row > 0 && row < ScheduleGrid->RowCount())
        name = Kv3Binary::TrimText(ScheduleGrid->Cell(MusicColumn(ScheduleGrid->CurrentCol() == ScheduleColumn::EndMusic), row));
    MusicPickerPanel->SelectName(name);
}

int TSchedulePage::RowForMusic(bool end)
{
    const int row = SelectedScheduleRow();
    if (row == 0 || !end)
        return row;
    // End music sounds when a lesson ends: a row without an end has none.
    if (!ScheduleGrid->IsLessonRow(row)) {
        Dialogs.Warning(this, QStringLiteral("Музыку конца можно задать только для строки урока"));
        return 0;
    }
    return row;
}

void TSchedulePage::WriteRowMusic(bool end, const QString& text, const QString& status, const QString& editName)
{
    const int row = RowForMusic(end);
    if (row == 0)
        return;
    ScheduleGrid->SetCell(MusicColumn(end), row, text);
    ScheduleGrid->SetCurrent(MusicColumn(end), row);
    RecordEdit(editName);
    SyncMusicFileList(row);
    SetStatus(status + QString::number(row));
}

void TSchedulePage::AssignRowMusic(const QString& name, bool end)
{
    WriteRowMusic(end, name, QStringLiteral("Музыка выбрана для строки "), QStringLiteral("выбор музыки"));
}

void TSchedulePage::ClearRowMusic(bool end)
{
    WriteRowMusic(end, QString(), QStringLiteral("Музыка очищена в строке "), QStringLiteral("очистку музыки"));
}

void TSchedulePage::StopRowMusic(bool end)
{
    WriteRowMusic(end, StopMark, QStringLiteral("Остановка воспроизведения задана в строке "),
                  QStringLiteral("остановку музыки"));
}

void TSchedulePage::DeleteCellMusic(int col, int row)
{
    if (col != ScheduleColumn::StartMusic && col != ScheduleColumn::EndMusic)
        return;
    // An empty cell (an event's end, an empty row) has nothing to clear and
    // no reason for a warning.
    if (Kv3Binary::TrimText(ScheduleGrid->Cell(col, row)).isEmpty())
        return;
    ClearRowMusic(col == ScheduleColumn::EndMusic);
}

void TSchedulePage::ApplySelectedMusic(bool end)
{
    const QString name = MusicPickerPanel->SelectedName();
    if (name.isEmpty()) {
        Dialogs.Warning(this, ChooseMusicFileText);
        return;
    }
    AssignRowMusic(name, end);
}

void TSchedulePage::MusicFileListDblClick()
{
    const QString name = MusicPickerPanel->SelectedName();
    if (!name.isEmpty())
        AssignRowMusic(name, ScheduleGrid->CurrentCol() == ScheduleColumn::EndMusic);
}
