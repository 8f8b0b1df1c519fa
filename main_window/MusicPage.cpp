/*
 * Shows and edits the card's music list as a three-column grid made on first show, and copies
 * music files into the card's music folder. The grid is the working copy: GridEntries reads it
 * back, CollectIntoCard puts it into the card, and SaveMusicList writes the card's list.
 * ShownEntries is what the grid last matched in the card. SettledEntries is the shared list the
 * last undo step ended on, so RecordEdit can push before and after pairs and skip edits that
 * change nothing. ContentChanged drives the loudness column.
 */
#include "MusicPage.h"

#include "LayoutDensity.h"

#include "card/CardLayout.h"
#include "card/Kv3Card.h"
#include "card/MusicFiles.h"
#include "platform/Paths.h"
#include "device_files/MusicName.h"
#include "device_files/ValueText.h"
#include "platform/FileCopy.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "ui_support/CommandRunner.h"
#include "ui_support/FileDrop.h"
#include "ui_support/UserDialogs.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

TMusicPage::TMusicPage(TKv3Card& card, TUserDialogs& dialogs, TLayoutDensity& density, QUndoStack& editHistory,
                       std::function<QString()> musicFolderPath, QWidget* parent)
    : QWidget(parent),
      TDeferredControls(static_cast<QWidget&>(*this)),
      Card(card),
      Dialogs(dialogs),
      Density(density),
      EditHistory(editHistory),
      MusicFolderPath(std::move(musicFolderPath))
{
    // dragEnterEvent narrows accepted drops to existing local music files.
    setAcceptDrops(true);
}

void TMusicPage::showEvent(QShowEvent* event)
{
    // The controls are made when the user first turns to the page.
    EnsureControls();
    QWidget::showEvent(event);
}

void TMusicPage::BuildControls()
{
    // With zero margins and spacing, the toolbar and the grid reach the page's edges.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    MusicToolbar = new QWidget(this);
    MusicToolbar->setObjectName(QStringLiteral("MusicToolbar"));
    // The width is not fixed: the event filter installed below reruns UpdateLayout on each resize
    // of the toolbar.
    MusicToolbar->setFixedHeight(44);
    page->addWidget(MusicToolbar);
    AddMusicButton = MakeButton(QStringLiteral("Добавить файлы"), &TMusicPage::AddMusicFiles);
    DeleteMusicButton = MakeButton(QStringLiteral("Удалить"), &TMusicPage::DeleteMusicRow);
    SaveMusicButton = MakeButton(QStringLiteral("Сохранить музыку"), &TMusicPage::SaveMusicList);
    RenameMusicButton = MakeButton(QStringLiteral("Переименовать"), &TMusicPage::RenameUnstorableFiles);
    RenameMusicButton->setObjectName(QStringLiteral("RenameMusicButton"));
    RenameMusicButton->setToolTip(QStringLiteral("Переименовать файлы KV_MUSIC, имена которых нельзя записать в список музыки"));
    EditSoundButton = new QPushButton(QStringLiteral("Открыть в редакторе аудиофайла"), MusicToolbar);
    EditSoundButton->setObjectName(QStringLiteral("EditSoundButton"));
    EditSoundButton->setAutoDefault(false);
    // This button goes straight to the OpenInEditorRequested signal instead of through
    // MakeButton's CommandOf wrapper, so the window opens the editor.
    connect(EditSoundButton, &QPushButton::clicked, this, &TMusicPage::OpenInEditorRequested);
    // Made in the order the toolbar reads, which Tab follows.
    LevelLoudnessButton = MakeButton(QStringLiteral("Выровнять громкость…"), &TMusicPage::LevelLoudness);
    LevelLoudnessButton->setObjectName(QStringLiteral("LevelLoudnessButton"));
    LevelLoudnessButton->setToolTip(QStringLiteral("Привести выбранные файлы KV_MUSIC к целевой громкости"));
    LoudnessTargetBox = BuildLoudnessControls();

    // The user changes the list only through the commands above: no typing
    // into cells, one cell at a time, and the media column stays fixed.
    MusicGrid = new QTableWidget(1, 3, this);
    // The grid starts with one row: an empty list shows one blank row, as ShowEntries keeps it.
    MusicGrid->setObjectName(QStringLiteral("MusicGrid"));
    MusicGrid->setHorizontalHeaderLabels({QStringLiteral("Носитель"), QStringLiteral("Имя файла"), QStringLiteral("Громкость")});
    MusicGrid->verticalHeader()->hide();
    MusicGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several rows are chosen for "Выровнять громкость…".
    MusicGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MusicGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the grid instead of moving from cell to cell.
    MusicGrid->setTabKeyNavigation(false);
    // A move of the current cell to the media or loudness column is sent back to the name column
    // of that row. row is -1 when no cell is current, and then nothing is redirected.
    connect(MusicGrid, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        if (row >= 0 && col != NameColumn)
            MusicGrid->setCurrentCell(row, NameColumn);
    });
    page->addWidget(MusicGrid, 1);
    // Toolbar resizes reach eventFilter, which lays the toolbar out again.
    MusicToolbar->installEventFilter(this);
    // Every change of the rows shows their files' loudness, measuring what
    // is not known yet.
    connect(this, &TMusicPage::ContentChanged, this, &TMusicPage::ShowLoudness);
    // ShowCard emits ContentChanged, which is connected above, so the first rows get their
    // loudness too.
    UpdateLayout();
    ShowCard();
}

QPushButton* TMusicPage::MakeButton(const QString& caption, void (TMusicPage::*command)())
{
    auto* button = new QPushButton(caption, MusicToolbar);
    button->setAutoDefault(false);
    // Each command runs through CommandOf with the page's dialogs, not as a bare slot.
    connect(button, &QPushButton::clicked, this, CommandOf(Dialogs, this, command));
    return button;
}

bool TMusicPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MusicToolbar && event->type() == QEvent::Resize)
        UpdateLayout();
    return QWidget::eventFilter(watched, event);
}

void TMusicPage::UpdateLayout()
{
    // Without controls there are no buttons or grid to place.
    if (!HasControls())
        return;
    // The target box is sized to its own hint before the toolbar flows its widgets.
    LoudnessTargetBox->resize(LoudnessTargetBox->sizeHint());
    Density.FlowToolbar(MusicToolbar, {AddMusicButton, DeleteMusicButton, SaveMusicButton, RenameMusicButton,
                                       EditSoundButton, LevelLoudnessButton, LoudnessTargetBox});
    MusicGrid->setColumnWidth(MediaColumn, Density.Scaled(80));
    MusicGrid->setColumnWidth(NameColumn, Density.Scaled(650));
    MusicGrid->setColumnWidth(LoudnessColumn, Density.Scaled(120));
}

// Rows are counted from 1 throughout the page, so Cell(NameColumn, 1) reads grid row 0. A cell
// with no item reads as empty text.
QString TMusicPage::Cell(int col, int row) const
{
    const QTableWidgetItem* item = MusicGrid->item(row - 1, col);
    return item ? item->text() : QString();
}

void TMusicPage::SetCell(int col, int row, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // The media column is fixed, like a header: shown, never selected.
    item->setFlags(col == MediaColumn ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (col == MediaColumn)
        item->setBackground(palette().button());
    // setItem takes ownership of the item and deletes any item that was in the cell.
    MusicGrid->setItem(row - 1, col, item);
}

int TMusicPage::DataRowCount() const
{
    // This includes the single blank row kept for an empty list.
    return MusicGrid->rowCount();
}

void TMusicPage::ShowCard()
{
    // Controls not made yet show the card when they are.
    if (!HasControls())
        return;
    ShowEntries(Card.MusicEntries());
    // ShownEntries is read back from the grid, trimmed and without blank rows just as GridEntries
    // reads it later. The undo baseline restarts here without any undo step.
    ShownEntries = GridEntries();
    SettledEntries = std::make_shared<const TMusicEntries>(ShownEntries);
    emit ContentChanged();
}

void TMusicPage::ShowEntries(const TMusicEntries& entries)
{
    // At least one row: 0 entries give 1 row with empty cells.
    MusicGrid->setRowCount(std::max<int>(int(entries.size()), 1));
    // Every row is cleared first. This matters for the lone blank row of an empty list, which
    // would otherwise keep its old name.
    for (int row = 1; row <= DataRowCount(); ++row) {
        SetCell(MediaColumn, row, QString());
        SetCell(NameColumn, row, QString());
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SetCell(MediaColumn, int(i) + 1, Kv3Binary::MediaTypeToText(entries[i].MediaType));
        SetCell(NameColumn, int(i) + 1, entries[i].FileName);
    }
}

void TMusicPage::RecordEdit(const QString& name, int row)
{
    // An edit that leaves the list equal to the settled one, such as deleting the only blank row,
    // records nothing.
    auto entries = std::make_shared<const TMusicEntries>(GridEntries());
    if (*entries == *SettledEntries)
        return;
    // The old settled list becomes this edit's before, the same object as the previous edit's
    // after.
    EditHistory.push(new TMusicEdit(*this, name, SettledEntries, entries, row));
    SettledEntries = std::move(entries);
}

void TMusicPage::ShowEditedEntries(const TSharedMusicEntries& entries, int row)
{
    ShowEntries(*entries);
    // The card's list follows, so that undoing back to the list on the card
    // leaves nothing unsaved.
    ShownEntries = *entries;
    Card.SetMusicEntries(ShownEntries);
    SettledEntries = entries;
    // The row is clamped into the grid: redoing the deletion of row 7 of 7 leaves 6 rows, so row 6
    // is selected.
    MusicGrid->setCurrentCell(std::clamp(row, 1, DataRowCount()) - 1, NameColumn);
    emit ContentChanged();
}

TMusicEntries TMusicPage::GridEntries() const
{
    TMusicEntries entries;
    for (int row = 1; row <= DataRowCount(); ++row) {
        // Names are trimmed and blank rows are skipped. A media cell that does not parse falls
        // back to Media::SdCard.
        const QString name = Kv3Binary::TrimText(Cell(NameColumn, row));
        if (!name.isEmpty())
            entries.push_back({Kv3Binary::ParseMediaType(Cell(MediaColumn, row), Media::SdCard), name});
    }
    return entries;
}

void TMusicPage::CollectIntoCard()
{
    // A grid never made holds nothing the card does not.
    if (!HasControls())
        return;
    // The card's list is replaced by the grid's, and no undo step is pushed: the collected list
    // becomes the new baseline.
    ShownEntries = GridEntries();
    Card.SetMusicEntries(ShownEntries);
    // The settled object is kept when nothing differs, so history entries still share it.
    if (ShownEntries != *SettledEntries)
        SettledEntries = std::make_shared<const TMusicEntries>(ShownEntries);
    emit ContentChanged();
}

bool TMusicPage::HasUnsavedChanges() const
{
    // The grid differs from what was last shown or collected, or the card's list file has changes
    // not yet written. A grid never made can only have the second.
    return (HasControls() && GridEntries() != ShownEntries) || Card.Unsaved(CardFile::MusicListFile);
}

QStringList TMusicPage::UnsavedParts() const
{
    return HasUnsavedChanges() ? QStringList{QStringLiteral("список музыки")} : QStringList();
}

void TMusicPage::SaveMusicList()
{
    CollectIntoCard();
    // The status is set only when the card reports the list saved. ContentChanged is emitted
    // either way.
    if (Card.SaveMusicList()) {
        SetStatus(QStringLiteral("Сохранено: ") + Card.MusicListPath());
    }
    emit ContentChanged();
}

void TMusicPage::ScanMusicFolder()
{
    // The grid is collected first, so the merge adds to what the user sees, not to an older list
    // in the card.
    CollectIntoCard();
    const QString folder = MusicFolderPath();
    if (!QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("Папка KV_MUSIC не существует"));
    // The files found are a change of the card's list the user has yet to
    // save.
    Card.MergeMusicFolder();
    ShowEntries(Card.MusicEntries());
    ShownEntries = GridEntries();
    // The merged list becomes one undo step, starting from the list before the scan, and row 1 is
    // selected on undo or redo.
    RecordEdit(QStringLiteral("сканирование папки музыки"), 1);
    emit ContentChanged();
    SetStatus(QStringLiteral("Просканировано: ") + folder + Card.LoadNotice());
}

void TMusicPage::RenameUnstorableFiles()
{
    Card.RequireLoaded();
    const QStringList names = Card.UnstorableMusicFiles();
    if (names.isEmpty()) {
        Dialogs.Warning(this, QStringLiteral("В KV_MUSIC нет файлов, имена которых нельзя записать в список музыки"));
        return;
    }
    QStringList renames;
    for (const QString& name : names)
        renames << name + QStringLiteral(" → ") + Card.StorableName(name);
    // Nothing is renamed unless the user agrees to the listed "old → new" names.
    if (!Dialogs.Question(this, QStringLiteral("Эти файлы KV_MUSIC нельзя записать в список музыки. "
                                               "Переименовать их на карте и добавить в список?\r\n")
                                    + renames.join(QStringLiteral("\r\n"))))
        return;
    CollectIntoCard();
    QList<TReplaceOutcome> outcomes;
    // A false return ends the command before the grid is shown again.
    if (!Card.RenameUnstorableMusic(outcomes))
        return;
    // ShowCard restarts the undo baseline: renaming files on the card is not an undo step.
    ShowCard();
    emit MusicFolderChanged();
    // A failure is any outcome not in place. The status counts the rest: 5 outcomes with 2
    // failures report 3.
    QStringList failures;
    for (const TReplaceOutcome& outcome : outcomes)
        if (!outcome.InPlace())
            failures << outcome.FileName + QStringLiteral(": ") + outcome.Reason;
    const QString warning = CombinedWarning(outcomes);
    if (!warning.isEmpty())
        Dialogs.Warning(this, warning);
    // The list is saved before the failures are thrown, because a throw would skip the save.
    Card.SaveMusicList();
    emit ContentChanged();
    SetStatus(QStringLiteral("Переименовано файлов KV_MUSIC: %1").arg(outcomes.size() - failures.size()));
    if (!failures.isEmpty())
        throw Exception(QStringLiteral("Не удалось переименовать:\r\n") + failures.join(QStringLiteral("\r\n")));
}

bool TMusicPage::CopyIntoMusicFolder(const QString& source, const QString& target, const QString& name,
                                     QList<TReplaceOutcome>& copies)
{
    // A non-empty fault throws, which ends the whole AddFiles loop, not only this file.
    if (const QString fault = CardLayout::OutwardLinkFault(Card.RootDir(), target); !fault.isEmpty())
        throw Exception(QStringLiteral("Файл \"%1\" не скопирован в KV_MUSIC: %2").arg(name, fault));
    // Declining the replacement skips only this file: false makes AddFiles go on without adding a
    // row.
    if (CardLayout::EntryPresent(target)
        && !Dialogs.Question(this, QStringLiteral("Файл уже есть в KV_MUSIC:\r\n") + name
                                       + QStringLiteral("\r\nЗаменить его?")))
        return false;
    // Copied beside the target and renamed over it: a failed copy leaves
    // the old file as it was and nothing half-written.
    const TReplaceOutcome outcome = CopyFileReplacing(source, target);
    // A copy not in place throws, ending the batch before the list is collected and saved.
    if (!outcome.InPlace())
        throw Exception(QStringLiteral("Не удалось скопировать файл \"%1\" в KV_MUSIC").arg(name)
                        + QStringLiteral("\r\n") + outcome.Reason);
    copies << outcome;
    return true;
}

bool TMusicPage::AddGridRow(const QString& name)
{
    // A name already in the grid, compared by SameFileName, is not added again, and false keeps it
    // out of AddFiles' count.
    for (int row = 1; row <= DataRowCount(); ++row)
        if (SameFileName(Kv3Binary::TrimText(Cell(NameColumn, row)), name))
            return false;
    int row = 1;
    // The lone blank row of an empty list is filled in place; otherwise a row is appended. A grid
    // with one blank row gets the name in row 1, and one with 3 names gets row 4.
    if (DataRowCount() != 1 || !Kv3Binary::TrimText(Cell(NameColumn, 1)).isEmpty()) {
        MusicGrid->setRowCount(DataRowCount() + 1);
        row = DataRowCount();
    }
    SetCell(MediaColumn, row, Kv3Binary::MediaTypeToText(Media::SdCard));
    SetCell(NameColumn, row, name);
    return true;
}

bool TMusicPage::PrepareMusicFolder(const QString& folder)
{
    // AddFiles writes rows into the grid, so the grid must exist even when a drop comes before the
    // page was ever shown.
    EnsureControls();
    Card.RequireLoaded();
    // Files and list go to the folder the bar shows: ask before that is
    // another card than the one loaded.
    if (!Card.ConfirmWritingHere())
        return false;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Не удалось создать папку ") + folder);
    return true;
}

void TMusicPage::AddMusicFiles()
{
    const QString folder = MusicFolderPath();
    if (!PrepareMusicFolder(folder))
        return;
    const QStringList chosen = Dialogs.OpenFileNames(
        this, QStringLiteral("Выберите музыкальные файлы"),
        QStringLiteral("Музыкальные файлы (*.mp3 *.MP3 *.wav *.WAV);;Все файлы (*)"), folder);
    // A cancelled dialog returns no names, and nothing is touched.
    if (chosen.isEmpty())
        return;
    AddFiles(chosen, folder);
}

void TMusicPage::AddDroppedFiles(const QStringList& paths)
{
    const QString folder = MusicFolderPath();
    if (PrepareMusicFolder(folder))
        AddFiles(paths, folder);
}

void TMusicPage::dragEnterEvent(QDragEnterEvent* event)
{
    const QStringList paths = FileDrop::LocalPaths(event->mimeData());
    // Only a drag made entirely of existing music files is accepted: one folder or one other file
    // among them refuses the whole drop.
    if (!paths.isEmpty() && std::all_of(paths.begin(), paths.end(), [](const QString& path) {
            return QFileInfo(path).isFile() && MusicFiles::IsMusicFileName(QFileInfo(path).fileName());
        }))
        event->acceptProposedAction();
}

void TMusicPage::dropEvent(QDropEvent* event)
{
    const QStringList paths = FileDrop::LocalPaths(event->mimeData());
    // The drop does not check names again; AddFiles skips any name that is not music.
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The drop runs through RunCommand with the dialogs, like a button's command.
    RunCommand(Dialogs, this, [this, &paths] { AddDroppedFiles(paths); });
}

void TMusicPage::AddFiles(const QStringList& chosen, const QString& folder)
{
    int copied = 0, added = 0;
    QList<TReplaceOutcome> copies;
    for (const QString& source : chosen) {
        QString name = QFileInfo(source).fileName();
        // Names that are not music are skipped without a question or a count.
        if (!MusicFiles::IsMusicFileName(name))
            continue;
        // Nothing is copied whose name the list cannot hold.
        const QString fault = Kv3Binary::MusicFileNameFault(name);
        if (!fault.isEmpty()) {
            // StorableName gives a name the list can hold. The user either copies under that name
            // or skips the file.
            const QString storable = Card.StorableName(name);
            if (!Dialogs.Question(this, QStringLiteral("Имя файла нельзя записать в список музыки: %1\r\n%2.\r\n\r\n"
                                                       "Скопировать как «%3»?")
                                            .arg(Kv3Binary::VisibleName(name), fault, storable)))
                continue;
            name = storable;
        }
        // The card tells names apart only beyond the case of A-Z: a file
        // there in another Latin case is the one replaced.
        const QString target = CardLayout::FindEntry(folder, name);
        // The list takes the name the entry found has on the card: adding Song.mp3 where SONG.MP3
        // exists copies over SONG.MP3 and lists SONG.MP3.
        name = QFileInfo(target).fileName();
        // A file picked from the music folder itself is not copied onto itself but still joins the
        // list.
        if (!SamePath(source, target)) {
            if (!CopyIntoMusicFolder(source, target, name, copies))
                continue;
            ++copied;
        }
        // copied and added can differ: a file already listed is copied but not added again.
        if (AddGridRow(name))
            ++added;
    }
    // Copies whose folder flush failed are in place: one warning names them
    // all.
    const QString warning = CombinedWarning(copies);
    if (!warning.isEmpty())
        Dialogs.Warning(this, warning);
    // Added files are saved at once with no undo step. Row deletions and folder scans, by
    // contrast, stay unsaved until SaveMusicList.
    CollectIntoCard();
    Card.SaveMusicList();
    emit ContentChanged();
    emit MusicFolderChanged();
    SetStatus(QStringLiteral("Добавлено в KV_MUSIC: %1, в список музыки: %2").arg(copied).arg(added));
}

void TMusicPage::DeleteMusicRow()
{
    if (!HasControls())
        return;
    // currentRow is -1 with no current cell, which gives row 0 and no deletion.
    const int row = MusicGrid->currentRow() + 1;
    if (row < 1)
        return;
    // The last row is blanked instead of removed, so an empty list keeps its one blank row.
    if (DataRowCount() < 2) {
        SetCell(MediaColumn, 1, QString());
        SetCell(NameColumn, 1, QString());
    } else {
        MusicGrid->removeRow(row - 1);
    }
    // The row is recorded so that undo selects the place of the deletion again.
    RecordEdit(QStringLiteral("удаление строки музыки"), row);
    emit ContentChanged();
}

void TMusicPage::ShowRow(int row)
{
    EnsureControls();
    // A row out of range only focuses the grid.
    if (row >= 1 && row <= DataRowCount())
        MusicGrid->setCurrentCell(row - 1, NameColumn);
    MusicGrid->setFocus(Qt::OtherFocusReason);
}

QString TMusicPage::CurrentFileName() const
{
    if (!HasControls())
        return QString();
    const int row = MusicGrid->currentRow() + 1;
    // No current row reads as no file name.
    return row >= 1 ? Kv3Binary::TrimText(Cell(NameColumn, row)) : QString();
}

bool TMusicPage::AudioEditorFileSaved(const QString& fileName)
{
    // Before a card is loaded there is no list to join.
    if (!Card.Loaded())
        return false;
    const QString folder = MusicFolderPath();
    // Only a fragment saved directly into the music folder joins the list.
    if (!SamePath(QFileInfo(fileName).absolutePath(), folder))
        return false;
    CollectIntoCard();
    const QString name = QFileInfo(fileName).fileName();
    // The list is saved at once, as with added files. The method returns true even when
    // AddMusicFile adds nothing, because the file still belongs to the card's folder.
    if (Card.AddMusicFile(name)) {
        ShowCard();
        Card.SaveMusicList();
        emit ContentChanged();
    }
    return true;
}
