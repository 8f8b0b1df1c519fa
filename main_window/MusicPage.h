#pragma once

// The music page: the card's music list (MUSIC.TXT) as a grid of rows, kept
// in step with the music folder KV_MUSIC. Files are copied into the folder
// and added, rows deleted, the folder scanned for files the list lacks, and
// the list written back. The grid is the working copy: a deletion reaches
// the card only when a command writes the list. The controls are made when
// the page is first shown or needed.

#include "CardPage.h"
#include "MusicEdit.h"
#include "ui_support/DeferredControls.h"

#include "audio_engine/LoudnessScan.h"
#include "device_files/MusicList.h"
#include "platform/ReplaceOutcome.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QDoubleSpinBox;
class QPushButton;
class QTableWidget;
class QUndoStack;
class TKv3Card;
class TLayoutDensity;
class TMusicLoudness;
class TUserDialogs;

class TMusicPage : public QWidget, public TCardPage, public TDeferredControls
{
    Q_OBJECT

public:
    // musicFolderPath gives the music folder of the folder bar's card.
    TMusicPage(TKv3Card& card, TUserDialogs& dialogs, TLayoutDensity& density, QUndoStack& editHistory,
               std::function<QString()> musicFolderPath, QWidget* parent = nullptr);

    // The card's music list (as loaded, completed with the music folder's
    // files) into the grid.
    void ShowCard() override;
    // The grid's rows into the card's music list.
    void CollectIntoCard() override;
    // The grid differs from the list last loaded or written.
    bool HasUnsavedChanges() const override;
    QStringList UnsavedParts() const override;
    void UpdateLayout() override;

    // The toolbar's and the menu's commands.
    void SaveMusicList();
    void ScanMusicFolder();
    void AddMusicFiles();
    // Files dropped on the page, added as "Добавить файлы" adds the files
    // chosen, with the same checks and questions.
    void AddDroppedFiles(const QStringList& paths);
    // "Переименовать": the music folder's files whose names the list cannot
    // hold get the nearest storable names and join the list.
    void RenameUnstorableFiles();
    void DeleteMusicRow();
    // "Выровнять громкость…": the selected rows' files of the music folder
    // brought to the target and replaced on the card, their originals in a
    // backup of the card (MusicPageLevelling.cpp).
    void LevelLoudness();
    // The grid's row (from 1) made current, as a finding of the card check
    // names it.
    void ShowRow(int row);
    // The name in the grid's current row, or empty.
    QString CurrentFileName() const;
    // A fragment the audio editor saved as fileName joins the list (and the
    // list is written) when it lies in the music folder; false when it lies
    // elsewhere and nothing changed.
    bool AudioEditorFileSaved(const QString& fileName);
    // The entries of an edit (undone or redone) into the grid and the card's
    // list, with its row selected.
    void ShowEditedEntries(const TSharedMusicEntries& entries, int row);

signals:
    void StatusChanged(const QString& text);
    // Files were copied into the music folder: the schedule page lists it anew.
    void MusicFolderChanged();
    void OpenInEditorRequested();
    void ContentChanged();
    // The loudness measurement's progress for the status line, empty when
    // none runs.
    void LoudnessProgressChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A drag is taken when it carries music files only.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static constexpr int MediaColumn = 0;
    static constexpr int NameColumn = 1;
    static constexpr int LoudnessColumn = 2;

    // The card's music folder ready to receive files: the card is loaded,
    // and the user agreed to write into the folder the bar shows; false
    // when not agreed.
    bool PrepareMusicFolder(const QString& folder);
    void AddFiles(const QStringList& chosen, const QString& folder);
    void BuildControls() override;
    void SetStatus(const QString& text) { emit StatusChanged(text); }
    QPushButton* MakeButton(const QString& caption, void (TMusicPage::*command)());
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    int DataRowCount() const;
    void ShowEntries(const TMusicEntries& entries);
    // The grid's change since its entries last settled goes onto the undo
    // stack as one edit called name, made in row.
    void RecordEdit(const QString& name, int row);
    // What the grid's rows stand for, as CollectIntoCard takes them.
    TMusicEntries GridEntries() const;
    // Copies source to target in the music folder, asking before a file
    // called name is replaced; false when the user kept the old one. The
    // copy's outcome joins copies.
    bool CopyIntoMusicFolder(const QString& source, const QString& target, const QString& name,
                             QList<TReplaceOutcome>& copies);
    // Adds a row for name unless one holds it; true when added.
    bool AddGridRow(const QString& name);
    // The loudness column and the target (MusicPageLoudness.cpp).
    QWidget* BuildLoudnessControls();
    void ShowLoudness();
    void ShowLoudnessResult(const TLoudnessScan::TResult& result);
    void SetLoudnessCell(int row, const TLoudnessScan::TResult* result);
    void LoudnessTargetEdited(double lufs);
    // The music folder's files of the selected rows, in the grid's order.
    QStringList SelectedMusicFiles() const;

    TKv3Card& Card;
    TUserDialogs& Dialogs;
    TLayoutDensity& Density;
    QUndoStack& EditHistory;
    std::function<QString()> MusicFolderPath;

    QWidget* MusicToolbar = nullptr;
    QPushButton* AddMusicButton = nullptr;
    QPushButton* DeleteMusicButton = nullptr;
    QPushButton* SaveMusicButton = nullptr;
    QPushButton* RenameMusicButton = nullptr;
    QPushButton* EditSoundButton = nullptr;
    QPushButton* LevelLoudnessButton = nullptr;
    QTableWidget* MusicGrid = nullptr;
    QWidget* LoudnessTargetBox = nullptr;
    QDoubleSpinBox* LoudnessTargetEdit = nullptr;
    TMusicLoudness* Loudness = nullptr;
    // What is known of each music file's loudness, by path, and the grid's
    // rows (from 1) that show each file.
    QHash<QString, TLoudnessScan::TResult> LoudnessResults;
    QHash<QString, QList<int>> LoudnessRows;
    // The grid's entries as last shown from or collected into the card.
    TMusicEntries ShownEntries;
    // The grid's entries after the last edit on the undo stack, or as last
    // shown or collected.
    TSharedMusicEntries SettledEntries = std::make_shared<const TMusicEntries>();
};
