#include "ScheduleTimeGrid.h"

#include "device_files/ValueText.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>

namespace {

// Two digits, a colon, two digits. Positions may stay blank so that a
// half-typed time reaches the grid and is shown as a bad cell rather than
// being silently completed; a one-digit hour ("8:05", typed as 8, colon, 0,
// 5) is a whole time and shows with its leading zero once typed.
const QString TimeMask = QStringLiteral("00:00;_");

// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y, as the window's "Правка" has them.
bool IsHistoryKey(const QKeyEvent& key)
{
    const QKeyCombination combination = key.keyCombination();
    return key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo)
           || combination == (Qt::CTRL | Qt::Key_Z) || combination == (Qt::CTRL | Qt::SHIFT | Qt::Key_Z)
           || combination == (Qt::CTRL | Qt::Key_Y);
}

const char* const OriginalTextProperty = "kv3OriginalText";
const char* const EditedCellProperty = "kv3EditedCell";

// The in-place editor of time cells. Every keystroke is handed to the grid
// at once, so the cell's colour and the status line follow the typing.
class TTimeCellDelegate : public QStyledItemDelegate
{
public:
    explicit TTimeCellDelegate(TScheduleTimeGrid* grid) : QStyledItemDelegate(grid), Grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setInputMask(TimeMask);
        editor->setFrame(false);
        // Typing reaches the cell at once, so Escape has to put back the text
        // the cell held when editing began.
        editor->setProperty(OriginalTextProperty, index.data(Qt::EditRole));
        editor->setProperty(EditedCellProperty, QVariant::fromValue(QPersistentModelIndex(index)));
        connect(editor, &QLineEdit::textEdited, this,
                [this, editor] { emit const_cast<TTimeCellDelegate*>(this)->commitData(editor); });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // The view hands the stored text back after each keystroke; setting it
        // again would move the cursor out from under the user.
        if (line->text() != text)
            line->setText(text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        Grid->SetEditText(index.column(), index.row() + 1, static_cast<QLineEdit*>(editor)->text());
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QLineEdit*>(object);
        // Undo and redo are the window's: the typing ends and is the edit
        // undone, instead of the line taking back a digit of its own and
        // staying open.
        if (editor && event->type() == QEvent::ShortcutOverride && IsHistoryKey(*static_cast<QKeyEvent*>(event))) {
            event->ignore();
            return true;
        }
        if (editor && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            const auto index = editor->property(EditedCellProperty).value<QPersistentModelIndex>();
            editor->setText(editor->property(OriginalTextProperty).toString());
            if (index.isValid())
                Grid->SetEditText(index.column(), index.row() + 1, editor->text());
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (Grid->IsCellValid(index.column(), index.row() + 1)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        painter->fillRect(option.rect, QColor(255, 235, 235));
        painter->setPen(QColor(128, 0, 0));
        painter->setFont(option.font);
        const int offset = Grid->BadCellTextOffset;
        const QRect textRect = option.rect.adjusted(offset, offset, 0, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    TScheduleTimeGrid* Grid;
};

} // namespace

TScheduleTimeGrid::TScheduleTimeGrid(QWidget* parent) : QTableWidget(parent)
{
    setItemDelegate(new TTimeCellDelegate(this));
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    // Shift and a drag select a run of rows, for "Сдвинуть время…"; the
    // current cell stays the one the commands of a single row work on.
    setSelectionMode(ContiguousSelection);
    setSelectionBehavior(SelectItems);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(8);
    setWordWrap(false);
    FocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (OwnsWidget(old) && !OwnsWidget(now))
            emit FocusLost();
    });
}

TScheduleTimeGrid::~TScheduleTimeGrid()
{
    disconnect(FocusWatch);
}

void TScheduleTimeGrid::SetRowCount(int count)
{
    const int oldRows = rowCount();
    setRowCount(std::max(count, 2) - 1);
    for (int r = oldRows; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            setItem(r, c, new QTableWidgetItem);
}

QString TScheduleTimeGrid::Cell(int col, int row) const
{
    const QTableWidgetItem* cell = item(row - 1, col);
    return cell ? cell->text() : QString();
}

void TScheduleTimeGrid::SetCell(int col, int row, const QString& text)
{
    QTableWidgetItem* cell = item(row - 1, col);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row - 1, col, cell);
    }
    cell->setText(text);
}

void TScheduleTimeGrid::ClearRow(int row)
{
    for (int c = 0; c < columnCount(); ++c)
        SetCell(c, row, QString());
    item(row - 1, ScheduleColumn::Number)->setData(Qt::UserRole, QVariant());
}

QString TScheduleTimeGrid::HeaderText(int col) const
{
    const QTableWidgetItem* header = horizontalHeaderItem(col);
    return header ? header->text() : QString();
}

QVariant TScheduleTimeGrid::RowOrigin(int row) const
{
    const QTableWidgetItem* cell = item(row - 1, ScheduleColumn::Number);
    return cell ? cell->data(Qt::UserRole) : QVariant();
}

void TScheduleTimeGrid::SetRowOrigin(int row, const TScheduleItem& origin)
{
    if (!item(row - 1, ScheduleColumn::Number))
        SetCell(ScheduleColumn::Number, row, QString());
    item(row - 1, ScheduleColumn::Number)->setData(Qt::UserRole, QVariant::fromValue(origin));
}

TGridRows TScheduleTimeGrid::Rows() const
{
    TGridRows rows;
    for (int row = 1; row < RowCount(); ++row) {
        TGridRow shown;
        for (int col = 0; col < columnCount(); ++col)
            shown.Cells << Cell(col, row);
        shown.Origin = RowOrigin(row);
        rows << shown;
    }
    return rows;
}

void TScheduleTimeGrid::SetRows(const TGridRows& rows)
{
    SetRowCount(int(rows.size()) + 1);
    for (int row = 1; row < RowCount(); ++row) {
        ClearRow(row);
        if (row > rows.size())
            continue;
        const TGridRow& shown = rows[row - 1];
        for (int col = 0; col < shown.Cells.size(); ++col)
            SetCell(col, row, shown.Cells[col]);
        item(row - 1, ScheduleColumn::Number)->setData(Qt::UserRole, shown.Origin);
    }
}

void TScheduleTimeGrid::SetCurrent(int col, int row)
{
    setCurrentCell(row - 1, col, QItemSelectionModel::ClearAndSelect);
}

bool TScheduleTimeGrid::IsLessonRow(int row) const
{
    return ScheduleRows::IsLessonRow(Cell(ScheduleColumn::Type, row), Cell(ScheduleColumn::End, row));
}

bool TScheduleTimeGrid::IsTimeCell(int col, int row) const
{
    if (row <= 0 || row >= RowCount() || Cell(ScheduleColumn::Type, row).isEmpty())
        return false;
    if (col == ScheduleColumn::Start)
        return true;
    return col == ScheduleColumn::End && IsLessonRow(row);
}

bool TScheduleTimeGrid::IsCellValid(int col, int row) const
{
    if (!IsTimeCell(col, row))
        return true;
    std::int32_t hour = 0, minute = 0, second = 0;
    return Kv3Binary::TryParseTime(Cell(col, row), hour, minute, second);
}

void TScheduleTimeGrid::SetEditText(int col, int row, const QString& text)
{
    if (!IsTimeCell(col, row))
        return;
    SetCell(col, row, text);
    emit EditTextSet(col, row);
}

void TScheduleTimeGrid::DropEditor()
{
    // An editor closed a moment ago is hidden and waits for its deletion:
    // it is the view's no longer.
    for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (!editor->isHidden())
            closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TScheduleTimeGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!IsTimeCell(index.column(), index.row() + 1))
        return false;
    return QTableWidget::edit(index, trigger, event);
}

void TScheduleTimeGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const auto index = editor->property(EditedCellProperty).value<QPersistentModelIndex>();
    QTableWidget::closeEditor(editor, hint);
    if (!index.isValid() || !IsTimeCell(index.column(), index.row() + 1))
        return;
    const int col = index.column();
    const int row = index.row() + 1;
    // Told once the time is completed below, however this returns.
    const auto ended = qScopeGuard([this, col, row] { emit EditEnded(col, row); });
    // While typing, "8:05" stays as typed: completing it at once would move
    // the cursor, and a first digit deleted to type another would come back.
    std::int32_t hour = 0, minute = 0, second = 0;
    if (!Kv3Binary::TryParseTime(Cell(col, row), hour, minute, second))
        return;
    TScheduleJob job;
    Kv3Binary::SetJobTime(job, hour, minute, second);
    SetCell(col, row, Kv3Binary::TimeToText(job));
}

bool TScheduleTimeGrid::MayMoveTo(const QModelIndex& target) const
{
    if (!target.isValid() || target == currentIndex() || !CanSelectCell)
        return true;
    return CanSelectCell(target.column(), target.row() + 1);
}

QModelIndex TScheduleTimeGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableWidget::moveCursor(cursorAction, modifiers);
    return MayMoveTo(target) ? target : currentIndex();
}

void TScheduleTimeGrid::keyPressEvent(QKeyEvent* event)
{
    // Delete is the page's to interpret; as a typed key it would open a time
    // cell's editor and delete a digit there.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        if (currentIndex().isValid())
            emit DeletePressed(CurrentCol(), CurrentRow());
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TScheduleTimeGrid::mousePressEvent(QMouseEvent* event)
{
    if (!MayMoveTo(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void TScheduleTimeGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton && !MayMoveTo(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTableWidget::mouseMoveEvent(event);
}

void TScheduleTimeGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!MayMoveTo(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

bool TScheduleTimeGrid::OwnsWidget(const QWidget* widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}
