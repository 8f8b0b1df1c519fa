/*
 * Shows a card check's findings, one list line each with its severity first, under a count of
 * errors and warnings. Activating a line stores that finding in FChosen and accepts the dialog;
 * Close rejects it. List row i shows Findings[i], because the items are added in the same order.
 */
#include "CardCheckDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString SeverityText(TFindingSeverity severity)
{
    // Any severity other than Error is shown as a warning.
    return severity == TFindingSeverity::Error ? QStringLiteral("Ошибка") : QStringLiteral("Предупреждение");
}

} // namespace

TCardCheckDialog::TCardCheckDialog(QWidget* parent, const TCardFindings& findings, const QString& root,
                                   const std::function<int(int)>& scaled)
    : QDialog(parent), Findings(findings)
{
    setWindowTitle(QStringLiteral("Проверка карты"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(scaled(760), scaled(360));
    auto* column = new QVBoxLayout(this);
    const int errors = CardCheck::ErrorCount(findings);
    auto* summary = new QLabel(findings.isEmpty()
                                   ? QStringLiteral("Замечаний нет")
                                   : QStringLiteral("Ошибок: %1, предупреждений: %2. Двойной щелчок показывает место.")
                                         .arg(errors)
                                         .arg(findings.size() - errors),
                               this);
    summary->setObjectName(QStringLiteral("CardCheckSummary"));
    column->addWidget(summary);
    FindingsList = new QListWidget(this);
    FindingsList->setObjectName(QStringLiteral("CardFindingsList"));
    for (const TCardFinding& finding : findings)
        FindingsList->addItem(SeverityText(finding.Severity) + QStringLiteral(": ")
                              + CardCheck::ShownFindingLine(finding, root));
    column->addWidget(FindingsList, 1);
    // A double click chooses whatever the desktop's single-click setting;
    // Enter activates.
    auto choose = [this](QListWidgetItem* item) {
        // QList::value gives a default-constructed finding for a row out of range instead of
        // failing.
        FChosen = Findings.value(FindingsList->row(item));
        accept();
    };
    connect(FindingsList, &QListWidget::itemActivated, this, choose);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // The first finding is made current so the keyboard starts on it; with no findings, no row is
    // current.
    if (!findings.isEmpty())
        FindingsList->setCurrentRow(0);
}
