#pragma once

// The progress of "Выровнять громкость…": the chosen music files evened out
// one after another, each put in the place of its original as soon as it is
// rendered, with "Отмена" to stop. A cancel kills the file being worked on,
// so every file is either evened out or untouched. The dialog closes itself
// when the last file is done.

#include "audio_engine/LoudnessLevelling.h"
#include "platform/ReplaceOutcome.h"

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;
class QProgressBar;

class TLoudnessLevelDialog : public QDialog
{
    Q_OBJECT

public:
    // Puts a rendered file in the place of the music file it came from.
    using TReplace = std::function<TReplaceOutcome(const QString& file, const QString& rendered)>;

    TLoudnessLevelDialog(QWidget* parent, const QStringList& files, const TLoudnessTarget& target, TReplace replace);

    // The files evened out and in place.
    const QStringList& Levelled() const { return FLevelled; }
    // "name: reason" for each file left as it was.
    const QStringList& Failures() const { return FFailures; }
    // How each evened-out file was put in place.
    const QList<TReplaceOutcome>& Outcomes() const { return FOutcomes; }

    // "Отмена", Escape or closing the window: the work stops.
    void reject() override;

private:
    void Poll();
    void ShowProgress();

    TLoudnessLevelling FWork;
    TReplace FReplace;
    QTimer FTimer;
    int FTotal;
    int FDone = 0;
    QStringList FLevelled;
    QStringList FFailures;
    QList<TReplaceOutcome> FOutcomes;
    QLabel* FLabel;
    QProgressBar* FBar;
};
