#include "MusicPage.h"

#include "LayoutDensity.h"
#include "SaveFolderCheck.h"

#include "card/Kv3Card.h"
#include "card/MusicFiles.h"
#include "card/PathText.h"
#include "device_files/ValueText.h"
#include "platform/FileCopy.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "ui_support/CommandRunner.h"
#include "ui_support/UserDialogs.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int MediaColumn = 0;
constexpr int NameColumn = 1;

// Two paths are one when they are spelt alike but for the case of A-Z, as on
// the card, or when they lead to the same file.
bool SamePath(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    if (SameFileName(QDir::cleanPath(first.absoluteFilePath()), QDir::cleanPath(second.absoluteFilePath())))
        return true;
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}

// Whether the list has an entry for name, as the card tells files apart.
bool Lists(const TMusicEntries& entries, const QString& name)
{
    return std::any_of(entries.begin(), entries.end(),
                       [&name](const TMusicEntry& entry) { return SameFileName(entry.FileName, name); });
}

} // namespace

TMusicPage::TMusicPage(TKv3Card& card, TUserDialogs& dialogs, TLayoutDensity& density,
                       std::function<QString()> musicFolderPath, QWidget* parent)
    : QWidget(parent), Card(card), Dialogs(dialogs), Density(density), MusicFolderPath(std::move(musicFolderPath))
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    MusicToolbar = new QWidget(this);
    MusicToolbar->setObjectName(QStringLiteral("MusicToolbar"));
    MusicToolbar->setFixedHeight(44);
    page->addWidget(MusicToolbar);
    AddMusicButton = MakeButton(QStringLiteral("Добавить файлы"), &TMusicPage::AddMusicFiles);
    DeleteMusicButton = MakeButton(QStringLiteral("Удалить"), &TMusicPage::DeleteMusicRow);
    SaveMusicButton = MakeButton(QStringLiteral("Сохранить музыку"), &TMusicPage::SaveMusicList);
    EditSoundButton = new QPushButton(QStringLiteral("Открыть в редакторе аудиофайла"), MusicToolbar);
    EditSoundButton->setObjectName(QStringLiteral("EditSoundButton"));
    EditSoundButton->setAutoDefault(false);
    connect(EditSoundButton, &QPushButton::clicked, this, &TMusicPage::OpenInEditorRequested);

    // The user changes the list only through the commands above: no typing
    // into cells, one cell at a time, and the media column stays fixed.
    MusicGrid = new QTableWidget(1, 2, this);
    MusicGrid->setObjectName(QStringLiteral("MusicGrid"));
    MusicGrid->setHorizontalHeaderLabels({QStringLiteral("Носитель"), QStringLiteral("Имя файла")});
    MusicGrid->verticalHeader()->hide();
    MusicGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MusicGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    MusicGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    MusicGrid->setTabKeyNavigation(false);
    connect(MusicGrid, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        if (row >= 0 && col == MediaColumn)
            MusicGrid->setCurrentCell(row, NameColumn);
    });
    page->addWidget(MusicGrid, 1);
    MusicToolbar->installEventFilter(this);
    ShowMusicEntries();
    SavedEntries = GridEntries();
}

QPushButton* TMusicPage::MakeButton(const QString& caption, void (TMusicPage::*command)())
{
    auto* button = new QPushButton(caption, MusicToolbar);
    button->setAutoDefault(false);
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
    Density.FlowToolbar(MusicToolbar, {AddMusicButton, DeleteMusicButton, SaveMusicButton, EditSoundButton});
    MusicGrid->setColumnWidth(MediaColumn, Density.Scaled(80));
    MusicGrid->setColumnWidth(NameColumn, Density.Scaled(650));
}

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
    MusicGrid->setItem(row - 1, col, item);
}

int TMusicPage::DataRowCount() const
{
    return MusicGrid->rowCount();
}

void TMusicPage::LoadMusicList()
{
    MergeMusicFolder(Card.MusicFolder());
}

void TMusicPage::MergeMusicFolder(const QString& folder)
{
    TMusicEntries& entries = Card.MusicEntries();
    for (const QString& name : MusicFiles::MusicFilesIn(folder))
        if (!Lists(entries, name))
            entries.push_back({1, name});
}

void TMusicPage::ShowMusicEntries()
{
    const TMusicEntries& entries = Card.MusicEntries();
    MusicGrid->setRowCount(std::max<int>(int(entries.size()), 1));
    for (int row = 1; row <= DataRowCount(); ++row) {
        SetCell(MediaColumn, row, QString());
        SetCell(NameColumn, row, QString());
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SetCell(MediaColumn, int(i) + 1, Kv3Binary::MediaTypeToText(entries[i].MediaType));
        SetCell(NameColumn, int(i) + 1, entries[i].FileName);
    }
}

TMusicEntries TMusicPage::GridEntries() const
{
    TMusicEntries entries;
    for (int row = 1; row <= DataRowCount(); ++row) {
        const QString name = Kv3Binary::TrimText(Cell(NameColumn, row));
        if (!name.isEmpty())
            entries.push_back({Kv3Binary::ParseMediaType(Cell(MediaColumn, row), 1), name});
    }
    return entries;
}

void TMusicPage::CollectMusicEntries()
{
    Card.MusicEntries() = GridEntries();
}

bool TMusicPage::IsDirty() const
{
    return GridEntries() != SavedEntries;
}

bool TMusicPage::ConfirmDiscard()
{
    if (!IsDirty())
        return true;
    return Dialogs.Question(this, QStringLiteral("В списке музыки есть несохранённые изменения. Отменить их?"));
}

void TMusicPage::MarkSaved()
{
    SavedEntries = GridEntries();
}

void TMusicPage::WriteMusicList()
{
    Card.RequireLoaded();
    Card.SaveMusicList();
    SavedEntries = Card.MusicEntries();
}

void TMusicPage::SaveMusicList()
{
    CollectMusicEntries();
    if (!ConfirmSaveFolder(Card, Dialogs, this))
        return;
    WriteMusicList();
    SetStatus(QStringLiteral("Сохранено: ") + Card.MusicListPath());
}

void TMusicPage::ScanMusicFolder()
{
    CollectMusicEntries();
    const QString folder = MusicFolderPath();
    if (!QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("Папка KV_MUSIC не существует"));
    MergeMusicFolder(folder);
    ShowMusicEntries();
    SetStatus(QStringLiteral("Просканировано: ") + folder);
}

bool TMusicPage::CopyIntoMusicFolder(const QString& source, const QString& target, const QString& name)
{
    if (QFileInfo::exists(target)
        && !Dialogs.Question(this, QStringLiteral("Файл уже есть в KV_MUSIC:\r\n") + name
                                       + QStringLiteral("\r\nЗаменить его?")))
        return false;
    // Copied beside the target and renamed over it: a failed copy leaves
    // the old file as it was and nothing half-written.
    const TCopyResult result = CopyFileReplacing(source, target);
    if (result.Error != 0)
        throw Exception(QStringLiteral("Не удалось скопировать файл \"%1\" в KV_MUSIC").arg(name)
                        + QStringLiteral("\r\n") + ReplaceErrorText(result.Error));
    if (result.SyncError != 0)
        Dialogs.Warning(this, DurabilityWarning(target, ReplaceErrorText(result.SyncError)));
    return true;
}

bool TMusicPage::AddGridRow(const QString& name)
{
    for (int row = 1; row <= DataRowCount(); ++row)
        if (SameFileName(Kv3Binary::TrimText(Cell(NameColumn, row)), name))
            return false;
    int row = 1;
    if (DataRowCount() != 1 || !Kv3Binary::TrimText(Cell(NameColumn, 1)).isEmpty()) {
        MusicGrid->setRowCount(DataRowCount() + 1);
        row = DataRowCount();
    }
    SetCell(MediaColumn, row, Kv3Binary::MediaTypeToText(1));
    SetCell(NameColumn, row, name);
    return true;
}

void TMusicPage::AddMusicFiles()
{
    Card.RequireLoaded();
    const QString folder = MusicFolderPath();
    // Files and list go to the folder the bar shows: ask before that is
    // another card than the one loaded.
    if (!ConfirmSaveFolder(Card, Dialogs, this))
        return;
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Не удалось создать папку ") + folder);
    const QStringList chosen = Dialogs.OpenFileNames(
        this, QStringLiteral("Выберите музыкальные файлы"),
        QStringLiteral("Музыкальные файлы (*.mp3 *.MP3 *.wav *.WAV);;Все файлы (*)"), folder);
    if (chosen.isEmpty())
        return;
    int copied = 0, added = 0;
    for (const QString& source : chosen) {
        const QString name = QFileInfo(source).fileName();
        if (!MusicFiles::IsMusicFileName(name))
            continue;
        const QString target = JoinPath(folder, name);
        if (!SamePath(source, target)) {
            if (!CopyIntoMusicFolder(source, target, name))
                continue;
            ++copied;
        }
        if (AddGridRow(name))
            ++added;
    }
    CollectMusicEntries();
    WriteMusicList();
    ShowMusicEntries();
    emit MusicFolderChanged();
    SetStatus(QStringLiteral("Добавлено в KV_MUSIC: %1, в список музыки: %2").arg(copied).arg(added));
}

void TMusicPage::DeleteMusicRow()
{
    const int row = MusicGrid->currentRow() + 1;
    if (row < 1)
        return;
    if (DataRowCount() < 2) {
        SetCell(MediaColumn, 1, QString());
        SetCell(NameColumn, 1, QString());
    } else {
        MusicGrid->removeRow(row - 1);
    }
}

QString TMusicPage::CurrentFileName() const
{
    const int row = MusicGrid->currentRow() + 1;
    return row >= 1 ? Kv3Binary::TrimText(Cell(NameColumn, row)) : QString();
}

bool TMusicPage::AudioEditorFileSaved(const QString& fileName)
{
    const QString folder = MusicFolderPath();
    if (!SamePath(QFileInfo(fileName).absolutePath(), folder))
        return false;
    CollectMusicEntries();
    const QString name = QFileInfo(fileName).fileName();
    TMusicEntries& entries = Card.MusicEntries();
    if (!Lists(entries, name) && ConfirmSaveFolder(Card, Dialogs, this)) {
        entries.push_back({1, name});
        WriteMusicList();
        ShowMusicEntries();
    }
    return true;
}
