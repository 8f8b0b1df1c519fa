#pragma once

// The schedule grid: a table whose only editable cells are the start and end
// times of a row, typed through a HH:MM mask. Row 0 is the header and data
// rows are 1 .. RowCount()-1, so a row's index is the number the user sees.
// Each data row also carries the schedule row it was shown from, so the
// values the grid does not show stay with their row when rows move.

#include "ScheduleRows.h"

#include <QTableWidget>
#include <functional>

class TScheduleTimeGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit TScheduleTimeGrid(QWidget* parent = nullptr);
    ~TScheduleTimeGrid() override;

    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int count);
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    void ClearRow(int row);
    QString HeaderText(int col) const;

    // The schedule row a data row was shown or last committed from; an
    // invalid value for a row the user added.
    QVariant RowOrigin(int row) const;
    void SetRowOrigin(int row, const TScheduleItem& item);

    // Every data row; and the rows put back, an empty row when none.
    TGridRows Rows() const;
    void SetRows(const TGridRows& rows);

    // 0 when no data row is current.
    int CurrentRow() const { return currentRow() + 1; }
    int CurrentCol() const { return currentColumn(); }
    // The cell becomes current and the only one selected, whatever keys
    // are held (Ctrl+Z would otherwise leave the selection as it was).
    void SetCurrent(int col, int row);

    // See ScheduleRows::IsLessonRow.
    bool IsLessonRow(int row) const;
    bool IsTimeCell(int col, int row) const;
    // A cell's editor is open: a time is being typed.
    bool IsTyping() const { return state() == QAbstractItemView::EditingState; }
    // A non-time cell is always valid; a time cell when it holds HH:MM.
    bool IsCellValid(int col, int row) const;

    // Asked before the current cell moves elsewhere; false keeps it in place.
    std::function<bool(int col, int row)> CanSelectCell;
    // How far the text of a bad cell is drawn from its corner.
    int BadCellTextOffset = 2;

    // Only time cells take typed text; anything else is dropped.
    void SetEditText(int col, int row, const QString& text);
    // Closes an open in-place editor without handing its text to the grid:
    // once the rows are replaced, that text belongs to rows no longer shown.
    void DropEditor();

signals:
    // The user changed the text of a time cell (on every keystroke).
    void EditTextSet(int col, int row);
    // The focus has left the grid and its in-place editor.
    void FocusLost();
    // The in-place editor of the time cell col, row has closed: the typing
    // is over.
    void EditEnded(int col, int row);
    // Delete was pressed on the current cell (not while typing a time).
    void DeletePressed(int col, int row);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // A time typed as H:MM shows as HH:MM once its editor closes.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool MayMoveTo(const QModelIndex& target) const;
    bool OwnsWidget(const QWidget* widget) const;

    // The application's focus changes, watched until the grid begins to go:
    // freeing a window moves the focus while its children are half gone.
    QMetaObject::Connection FocusWatch;
};
