/*
 * Drives a TLoudnessLevelling run from a timer. The constructor hands it every file and starts
 * polling. Each Poll takes all finished results, puts each levelled file in place through
 * FReplace, and sorts it into the levelled or failed lists. Once the work is idle, the dialog
 * accepts itself.
 */
#include "LoudnessLevelDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Often enough that a short file's end is seen at once, rarely enough to
// leave the processors to ffmpeg.
constexpr int PollMs = 30;

} // namespace

TLoudnessLevelDialog::TLoudnessLevelDialog(QWidget* parent, const QStringList& files, const TLoudnessTarget& target,
                                           TReplace replace)
    : QDialog(parent), FWork(target), FReplace(std::move(replace)), FTotal(int(files.size()))
{
    setObjectName(QStringLiteral("LoudnessLevelDialog"));
    setWindowTitle(QStringLiteral("Выравнивание громкости"));
    auto* layout = new QVBoxLayout(this);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("LevellingLabel"));
    FBar = new QProgressBar(this);
    FBar->setObjectName(QStringLiteral("LevellingProgress"));
    FBar->setRange(0, FTotal);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelLevellingButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &TLoudnessLevelDialog::reject);
    layout->addWidget(FLabel);
    layout->addWidget(FBar);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    FWork.Add(files);
    connect(&FTimer, &QTimer::timeout, this, &TLoudnessLevelDialog::Poll);
    FTimer.start(PollMs);
    ShowProgress();
}

void TLoudnessLevelDialog::Poll()
{
    // A file handed out is put in place before the next Poll removes its
    // render.
    while (const std::optional<TLoudnessLevelling::TResult> result = FWork.Poll()) {
        // Counts every result, failed or not, so the bar (0 to FTotal) ends full: three files with
        // one failure still read 3 of 3.
        ++FDone;
        const QString name = QFileInfo(result->File).fileName();
        if (!result->Levelled) {
            FFailures << name + QStringLiteral(": ") + result->Error;
            continue;
        }
        const TReplaceOutcome outcome = FReplace(result->File, result->Rendered);
        // A replace not ending in place goes to the failures with its reason, not to the levelled
        // files.
        if (outcome.InPlace()) {
            FLevelled << result->File;
            FOutcomes << outcome;
        } else {
            FFailures << name + QStringLiteral(": ") + outcome.Reason;
        }
    }
    ShowProgress();
    // Checked after ShowProgress, so the final count is drawn before accept closes the dialog.
    if (FWork.Idle()) {
        FTimer.stop();
        accept();
    }
}

void TLoudnessLevelDialog::ShowProgress()
{
    FBar->setValue(FDone);
    // When no file is being worked on, the name is empty and the label keeps one line.
    const QString current = QFileInfo(FWork.Current()).fileName();
    FLabel->setText(QStringLiteral("Выравнивание громкости: %1 из %2").arg(FDone).arg(FTotal)
                    + (current.isEmpty() ? QString() : QStringLiteral("\n") + current));
}

void TLoudnessLevelDialog::reject()
{
    // The timer stops first, so no Poll runs against the cancelled work.
    FTimer.stop();
    FWork.Cancel();
    QDialog::reject();
}
