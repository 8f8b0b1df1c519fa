#pragma once

// The schedule page: one zone of one day of the card as a grid of rows, the
// toolbar commands on those rows, and the relay editor in the side column.
// ShowZone turns the zone into rows, CommitZone checks the rows and has the
// card store them into its day image; the day saves are the card's.
// Above the relay editor the music panel lists the card's music files and
// puts them into the selected row's music cells.

#include "CardPage.h"
#include "ScheduleTimeGrid.h"

#include "card/CardCheck.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class QScrollArea;
class QUndoStack;
class TKv3Card;
class TLayoutDensity;
class TRelayEditor;
class TRowMusicPanel;
class TUserDialogs;

class TSchedulePage : public QWidget, public TCardPage
{
    Q_OBJECT

public:
    // musicFolderPath gives the music folder of the folder bar's card; each
    // edit of the grid goes onto editHistory.
    TSchedulePage(TKv3Card& card, TUserDialogs& dialogs, TLayoutDensity& density, QUndoStack& editHistory,
                  std::function<QString()> musicFolderPath, QWidget* parent = nullptr);

    // The zone the boxes select, and the music folder's files.
    void ShowCard() override;
    // The grid's rows into the card's day image (CommitZone).
    void CollectIntoCard() override;
    // For the card check: the grid's rows into the card as CollectIntoCard
    // stores them; rows the card refuses (more than a zone holds) stay in
    // the grid and come back with the refusal, for the check to list;
    // otherwise the zone as the grid shows it.
    TShownZone CollectForCheck();
    bool HasUnsavedChanges() const override;
    QStringList UnsavedParts() const override;
    // The toolbar's rows, the relay editor and the side column for the
    // current relay count, and the grid's column widths.
    void UpdateLayout() override;

    // The grid holds changes not yet committed.
    bool IsGridDirty() const { return ScheduleGridDirty; }

    // A command of the page for a button or menu item: run through the one
    // command runner, then checked for a change of the rows it left
    // unrecorded (see RecordEdit).
    std::function<void()> Command(void (TSchedulePage::*command)());
    // When set (the tests set it), a command that changed the rows without
    // recording the edit stops the program; otherwise it is only logged.
    static inline bool RequireRecordedEdits = false;

    // The toolbar's and the menu's commands.
    void AddEvent();
    void AddLesson();
    void DeleteRow();
    void ClearZone();
    void SaveDay();
    void RepeatToDays();
    // "Сдвинуть время…", "Заполнить по шаблону…" and "Копировать зону…":
    // each one edit on the undo stack, undone whole.
    void ShiftTime();
    void FillFromTemplate();
    void CopyZone();
    // The card's week as printed pages (the grid committed first): through
    // the print preview, which can also show one day, or into a PDF file.
    void PrintSchedule();
    void SaveSchedulePdf();
    void ApplyRelayEditor();
    void ClearRelayEditor();
    // The selected file into the start (end false) or end music of the row.
    void ApplySelectedMusic(bool end);
    // The keyboard focus into the grid, on its current cell.
    void FocusGrid();

    // Before "Отменить" and "Повторить": a time being typed is recorded as
    // an edit of its own, which is then the one undone, as in a spreadsheet.
    void EndTyping();
    // The rows of an edit (undone or redone) shown in its day and zone, with
    // its cell selected alone; rows of another zone in the grid go into the
    // card first. stored: the rows go into the card too (see TZoneEdit).
    void ShowEditedRows(int day, int zone, const TGridRows& rows, TGridCell at, bool stored);

    // The zone in the grid as it numbers the rows, for the card check; none
    // while the grid holds rows the card does not.
    TShownZone ShownRows() const;

    // The rows of day and zone (the zone shown when -1) in the grid with
    // row (from 1) current, as a finding of the card check names them.
    // Rows of another zone still in the grid go into the card first.
    void ShowRow(int day, int zone, int row);

    // "Внешние реле включены": five relay columns or one.
    void ApplyRelayCount(bool externalRelays);
    void RefreshMusicFileList();
    // The full path of the file selected in the list, or empty.
    QString SelectedMusicFilePath();

signals:
    void StatusChanged(const QString& text);
    // "Старт" and "Стоп" of the music panel: the window plays the preview.
    void PreviewRequested();
    void PreviewStopRequested();
    // A panel of the page changed its size; the window lays itself out.
    void LayoutRequested();
    void ContentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildToolbar();
    void BuildGrid(QWidget* gridPanel);
    QPushButton* MakeButton(const QString& caption, void (TSchedulePage::*command)());
    void SetStatus(const QString& text) { emit StatusChanged(text); }
    void PlaceSideContent();
    void LayoutScheduleColumns();

    void ShowZone();
    // The grid shows day and zone; rows of another zone in it go into the
    // card first, without a question.
    void TurnToZone(int day, int zone);
    // The rows replace the grid's as one edit called name; stored: they go
    // into the card as well, as every zone of a whole-day command does.
    void ShowRowsAsEdit(const TScheduleItems& items, const QString& name, bool stored = false);
    // Zones of the shown day that are not in the grid: each one's rows
    // become items in the card, and the change goes onto the undo stack.
    void StoreZoneAsEdit(int zone, const QString& name, const std::function<void()>& store);
    // The grid's rows were edited and differ from the card's.
    void MarkGridEdited();
    // MarkGridEdited, and the change since the rows last settled goes onto
    // the undo stack as one edit called name. Every command that changes
    // the rows calls it once it has changed them (a whole-day edit through
    // TEditGroup); a command that does not is caught by
    // CheckEditsRecorded, since its change would otherwise join the next
    // named edit and be undone with it.
    void RecordEdit(const QString& name);
    // The same for an edit made in the cell at rather than the current one
    // (a row deleted, a time typed before the cursor moved on); stored as
    // for ShowRowsAsEdit.
    void RecordEditAt(const QString& name, TGridCell at, bool stored = false);
    void CheckEditsRecorded() const;
    // The grid holds no change: it shows the zone as the card does, or
    // storing its rows would leave the zone as it is, whatever order it
    // shows them in.
    bool GridMatchesCard() const;
    // Checks the rows and stores them into the card's day image; a refusal
    // leaves the image and the grid as they were.
    void CommitZone();
    bool IsCellValid(int col, int row) const;
    QString TimeErrorText(int col, int row) const;
    void ValidateTimeCells();
    // Asks before uncommitted rows are dropped; true when they may go.
    bool ConfirmDiscard();
    void DayOrZoneChange();
    QString SuggestNextTime() const;
    int NewScheduleRow();

    // Five relays with external relays, otherwise relay 1 only.
    int RelayCount() const;
    void LoadRelayEditor(int row);

    // The list selects the file that the row's music cell names: the end
    // music while that column is current, else the start music.
    void SyncMusicFileList(int row);
    void AssignRowMusic(const QString& name, bool end);
    void ClearRowMusic(bool end);
    void StopRowMusic(bool end);
    // Delete in the grid: a music cell holding music is cleared as
    // "Очистить начало" / "Очистить конец" do; any other cell stays.
    void DeleteCellMusic(int col, int row);
    void MusicFileListDblClick();

    // Whether the current cell may be left: a bad time cell keeps the
    // cursor and says why.
    bool MayLeaveCurrentCell();
    void GridSetEditText(int col, int row);
    void GridExit();
    void AddScheduleRow(bool lesson);
    // The grid's current row when it holds a schedule row (a start time);
    // otherwise the user is told to choose one and the result is 0.
    int SelectedScheduleRow();
    void RestoreShownSelection();
    // "DAY0 Понедельник, зона 1": the day and zone the grid holds.
    QString ShownZoneText() const;
    // The relay editor and the music list follow the grid's current row.
    void FollowCurrentRow();
    // The current row when a row music operation may write it, else 0 after
    // saying why.
    int RowForMusic(bool end);
    void WriteRowMusic(bool end, const QString& text, const QString& status, const QString& editName);

    TKv3Card& Card;
    TUserDialogs& Dialogs;
    TLayoutDensity& Density;
    QUndoStack& EditHistory;
    // The grid's rows as last shown, committed or recorded: an edit is what
    // differs from them.
    TGridRows SettledRows;

    QWidget* ScheduleToolbar = nullptr;
    QWidget* ScheduleSelectors = nullptr;
    QWidget* ScheduleGridPanel = nullptr;
    QScrollArea* ScheduleSideScroll = nullptr;
    QWidget* ScheduleSideContent = nullptr;
    QComboBox* DayCombo = nullptr;
    QComboBox* ZoneCombo = nullptr;
    TScheduleTimeGrid* ScheduleGrid = nullptr;
    QPushButton* AddEventButton = nullptr;
    QPushButton* AddLessonButton = nullptr;
    QPushButton* DeleteScheduleButton = nullptr;
    QPushButton* ClearZoneButton = nullptr;
    QPushButton* SaveDayButton = nullptr;
    QPushButton* RepeatWeekButton = nullptr;
    QPushButton* ShiftTimeButton = nullptr;
    QPushButton* TemplateButton = nullptr;
    QPushButton* CopyZoneButton = nullptr;
    TRelayEditor* RelayEditorPanel = nullptr;
    TRowMusicPanel* MusicPickerPanel = nullptr;
    std::function<QString()> MusicFolderPath;

    bool ExternalRelays = false;
    bool LoadingScheduleGrid = false;
    bool ScheduleGridDirty = false;
    // The day and zone whose rows the grid holds; -1 before anything is shown.
    int ShownDay = -1;
    int ShownZone = -1;
};
