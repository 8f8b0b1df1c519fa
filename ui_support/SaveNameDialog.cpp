#include "SaveNameDialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>

namespace {

// The columns of Qt's detail view: name, size, type, date.
constexpr int DateColumn = 3;

// The width a cell of view needs for text, margins included.
int ItemWidth(const QTreeView& view, const QString& text)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.font = view.font();
    option.fontMetrics = QFontMetrics(view.font());
    return view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width();
}

} // namespace

TSaveNameDialog::TSaveNameDialog(QWidget* parent, const TSaveFileRequest& request,
                                 std::function<bool(QWidget*, const QString&)> confirmReplace)
    : QFileDialog(parent, request.Title, request.Folder), FFilters(request.Filters), FExtensions(request.Extensions),
      FConfirmReplace(std::move(confirmReplace))
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilters(request.Filters);
    selectFile(request.FileName);
    setDefaultSuffix(request.Extensions.value(0));
    // The default extension follows the chosen file type.
    connect(this, &QFileDialog::filterSelected, this,
            [this](const QString&) { setDefaultSuffix(FExtensions.value(ChosenFilter())); });
    FNameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A folder's listing arrives after the dialog is shown; the columns then
    // fit what it holds.
    if (auto* model = findChild<QFileSystemModel*>())
        connect(model, &QFileSystemModel::directoryLoaded, this, [this] { FitColumns(); });
}

int TSaveNameDialog::ChosenFilter() const
{
    return std::max(0, int(FFilters.indexOf(selectedNameFilter())));
}

void TSaveNameDialog::accept()
{
    if (!FNameEdit) {
        QFileDialog::accept();
        return;
    }
    QString typed = FNameEdit->text();
    if (typed.isEmpty())
        return;
    if (typed == QLatin1String("~") || typed.startsWith(QStringLiteral("~/")))
        typed = QDir::homePath() + typed.mid(1);
    const QString path = QDir::cleanPath(QDir(directory()).absoluteFilePath(typed));
    const QFileInfo info(path);
    // A folder typed or chosen is opened, as the dialog does with a double click.
    if (info.isDir()) {
        setDirectory(path);
        FNameEdit->clear();
        return;
    }
    QString chosen = path;
    if (!info.fileName().contains(QLatin1Char('.')) && !defaultSuffix().isEmpty())
        chosen += QLatin1Char('.') + defaultSuffix();
    if (FConfirmReplace && QFileInfo::exists(chosen) && !FConfirmReplace(this, chosen))
        return;
    FChosen = chosen;
    QDialog::accept();
}

void TSaveNameDialog::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    FitColumns();
}

void TSaveNameDialog::FitColumns()
{
    auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !isVisible())
        return;
    QHeaderView* header = view->header();
    // Qt sizes the date column for "10/29/81 02:02PM"; many locales write
    // dates longer ("14.12.2026 00:06"). A sample date of the widest digits
    // stands for the listing until it has arrived; the listing's own texts
    // count once it has.
    const QString widestDate
        = QLocale::system().toString(QDateTime(QDate(2028, 12, 28), QTime(20, 58, 58)), QLocale::ShortFormat);
    int needed = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        int width = std::max({header->sectionSize(column), header->sectionSizeHint(column),
                              static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column)});
        if (column == DateColumn)
            width = std::max(width, ItemWidth(*view, widestDate));
        if (column > 0 && width != header->sectionSize(column))
            header->resizeSection(column, width);
        needed += width;
    }
    // The dialog grows until every column is in sight, within the screen.
    const int shortBy = needed + view->verticalScrollBar()->sizeHint().width() - view->viewport()->width();
    if (shortBy <= 0)
        return;
    int wanted = width() + shortBy;
    if (const QScreen* display = screen())
        wanted = std::min(wanted, display->availableGeometry().width());
    if (wanted > width())
        resize(wanted, height());
}
