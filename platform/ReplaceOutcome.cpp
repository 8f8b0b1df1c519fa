/*
 * Builds the outcomes a save reports and turns them into texts for the user. An errno is worded
 * once, through ReplaceErrorText, when the outcome is made, so Reason is ready for both texts.
 * Warning answers only for an unconfirmed outcome and FailureText only for a failed one.
 * CombinedWarning folds several unconfirmed outcomes into a single text.
 */
#include "ReplaceOutcome.h"

#include "FileReplace.h"

#include <QList>
#include <QStringList>

TReplaceOutcome TReplaceOutcome::NotConfirmed(const QString& fileName, int error)
{
    return {Unconfirmed, fileName, error, ReplaceErrorText(error)};
}

TReplaceOutcome TReplaceOutcome::FailedWith(const QString& fileName, int error)
{
    return {Failed, fileName, error, ReplaceErrorText(error)};
}

TReplaceOutcome TReplaceOutcome::FailedWith(const QString& fileName, const QString& reason)
{
    // Error 0 marks a failure with no errno behind it, and the reason is used exactly as given.
    return {Failed, fileName, 0, reason};
}

QString TReplaceOutcome::Warning() const
{
    return Status == Unconfirmed ? DurabilityWarning(FileName, Reason) : QString();
}

QString TReplaceOutcome::FailureText() const
{
    return Status == Failed ? QStringLiteral("Не удалось записать файл %1: %2").arg(FileName, Reason) : QString();
}

QString CombinedWarning(const QList<TReplaceOutcome>& outcomes)
{
    QList<TReplaceOutcome> unconfirmed;
    for (const TReplaceOutcome& outcome : outcomes)
        if (outcome.Status == TReplaceOutcome::Unconfirmed)
            unconfirmed << outcome;
    // A single unconfirmed file keeps its own one-file wording, and none at all gives an empty
    // text.
    if (unconfirmed.size() <= 1)
        return unconfirmed.isEmpty() ? QString() : unconfirmed.front().Warning();
    QStringList files;
    for (const TReplaceOutcome& outcome : unconfirmed)
        files << outcome.FileName;
    // With several files, the reason of the last unconfirmed outcome stands for all of them. For
    // example, three unconfirmed files give one line with that reason, then their three names on
    // separate lines joined by CRLF.
    return QStringLiteral("Файлы записаны, но не удалось подтвердить их сохранность на носителе (%1):\r\n%2")
        .arg(unconfirmed.back().Reason, files.join(QStringLiteral("\r\n")));
}
