/*
 * Builds the backups dialog. It reads the card folder once, then each backup folder, and compares
 * each copy with the card. Each backup fills one table row and one detail text, and Backups, the
 * rows and DetailTexts share the same index. A read failure does not stop the dialog; it becomes
 * that row's summary and details. Selecting a row shows its details and enables Restore, which
 * accepts the dialog; ChosenBackup then returns the backup at the current row.
 */
#include "BackupsDialog.h"

#include "card/CardComparison.h"
#include "card/CardFileError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

namespace {

// The content of a card folder, or why it cannot be read.
std::optional<TCardContent> ReadOrExplain(const QString& root, QString& problem)
{
    // Only card file errors and the library's Exception become a problem text and an empty result;
    // any other exception leaves the function.
    try {
        // A backup holds no KV_MUSIC: the comparison leaves the card's
        // music files out.
        return ReadCardContent(root);
    } catch (const ECardFileError& error) {
        // A card file error names its file first, as "<path>: <message>"; a general Exception
        // gives its message alone.
        problem = error.FilePath() + QStringLiteral(": ") + error.Message();
    } catch (const Exception& error) {
        problem = error.Message();
    }
    return std::nullopt;
}

} // namespace

TBackupsDialog::TBackupsDialog(QWidget* parent, const QList<TCardBackup>& backups, const QString& cardRoot,
                               const std::function<int(int)>& scaled)
    : QDialog(parent), Backups(backups)
{
    setObjectName(QStringLiteral("BackupsDialog"));
    setWindowTitle(QStringLiteral("Резервные копии"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(scaled(720), scaled(480));
    auto* column = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Резервные копии карты %1 (изменения на карте после копии):")
                                   .arg(cardRoot),
                               this);
    caption->setWordWrap(true);
    column->addWidget(caption);

    // The rows are created up front, one per backup in the given order; setItem below only fills
    // them.
    BackupList = new QTableWidget(int(backups.size()), 3, this);
    BackupList->setObjectName(QStringLiteral("BackupList"));
    BackupList->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Время"),
                                           QStringLiteral("Отличия от карты")});
    BackupList->setSelectionBehavior(QAbstractItemView::SelectRows);
    BackupList->setSelectionMode(QAbstractItemView::SingleSelection);
    BackupList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BackupList->verticalHeader()->hide();
    BackupList->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(BackupList, 2);

    QString cardProblem;
    // The card is read once, before the loop, and reused for every backup's comparison.
    const std::optional<TCardContent> card = ReadOrExplain(cardRoot, cardProblem);
    for (int row = 0; row < backups.size(); ++row) {
        const TCardBackup& backup = backups[row];
        QString summary;
        QString details;
        QString backupProblem;
        // A card that cannot be read is compared with no copy.
        const std::optional<TCardContent> copy =
            card ? ReadOrExplain(backup.Folder, backupProblem) : std::optional<TCardContent>();
        if (!card) {
            summary = details = QStringLiteral("Карта не читается: ") + cardProblem;
        } else if (!copy) {
            summary = details = QStringLiteral("Копия не читается: ") + backupProblem;
        } else {
            const TCardComparison comparison = CompareCards(*copy, *card);
            summary = comparison.Summary();
            details = comparison.Equal() ? QStringLiteral("Карта совпадает с этой копией.")
                                         : comparison.Lines().join(QLatin1Char('\n'));
        }
        // One entry is appended for every row, whatever the outcome, so DetailTexts[row] stays in
        // step with the table for ShowSelected.
        DetailTexts << details;
        const QStringList cells{backup.Made.toString(QStringLiteral("dd.MM.yyyy")),
                                backup.Made.toString(QStringLiteral("HH:mm:ss")), summary};
        for (int cell = 0; cell < cells.size(); ++cell)
            BackupList->setItem(row, cell, new QTableWidgetItem(cells[cell]));
        // A summary wider than the list is read whole in its tooltip.
        BackupList->item(row, 2)->setToolTip(summary);
    }
    BackupList->resizeColumnsToContents();

    Details = new QPlainTextEdit(this);
    Details->setObjectName(QStringLiteral("BackupDetails"));
    Details->setReadOnly(true);
    // A long line (a changed row with its music, a path) wraps at the
    // pane's edge rather than hiding behind it.
    Details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    column->addWidget(Details, 1);

    auto* buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addStretch(1);
    RestoreButton = new QPushButton(QStringLiteral("&Восстановить"), this);
    // Close is the default button and Restore is not auto-default, so Enter closes the dialog
    // rather than restoring.
    RestoreButton->setAutoDefault(false);
    buttons->addWidget(RestoreButton);
    connect(RestoreButton, &QPushButton::clicked, this, &QDialog::accept);
    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setDefault(true);
    buttons->addWidget(CloseButton);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    connect(BackupList, &QTableWidget::itemSelectionChanged, this, &TBackupsDialog::ShowSelected);
    // With no backups, no row is selected, so ShowSelected keeps this explanation and leaves
    // Restore disabled.
    if (backups.isEmpty())
        Details->setPlainText(QStringLiteral("Резервных копий этой карты нет: копия делается перед первой записью "
                                             "на карту после загрузки."));
    else
        BackupList->selectRow(0);
    // Called directly so that Restore's state is also set when there are no rows and so no
    // selection signal arrives.
    ShowSelected();
}

void TBackupsDialog::ShowSelected()
{
    const int row = BackupList->currentRow();
    // A current row alone is not enough; the selection model must also hold a selection. When the
    // selection is cleared, Restore is disabled and the last details stay shown.
    const bool selected = row >= 0 && row < DetailTexts.size() && BackupList->selectionModel()->hasSelection();
    RestoreButton->setEnabled(selected);
    if (selected)
        Details->setPlainText(DetailTexts[row]);
}

const TCardBackup& TBackupsDialog::ChosenBackup() const
{
    // at() needs a row in range. Restore, the only button that accepts, is enabled only while a
    // row in range is selected.
    return Backups.at(BackupList->currentRow());
}
