#pragma once

// What became of a file a save replaced, as every writer of the editor and
// of kv3card reports it: the new file is in place and on the medium; it is
// in place but its folder could not be flushed, so a card pulled now may
// still lose it; or it is not in place and the old file is as it was.

#include <QString>

struct TReplaceOutcome
{
    enum TStatus { Written, Unconfirmed, Failed };

    TStatus Status = Written;
    QString FileName;  // the file the save was for, as the caller named it
    int Error = 0;     // the errno of the failure or of the folder flush, or NotRegularFileError
    QString Reason;    // that error in words; empty when written

    static TReplaceOutcome Done(const QString& fileName) { return {Written, fileName, 0, QString()}; }
    static TReplaceOutcome NotConfirmed(const QString& fileName, int error);
    static TReplaceOutcome FailedWith(const QString& fileName, int error);
    static TReplaceOutcome FailedWith(const QString& fileName, const QString& reason);

    // The new file lies at the target (confirmed or not).
    bool InPlace() const { return Status != Failed; }
    // "Файл … записан, но не удалось подтвердить его сохранность …" when
    // unconfirmed, else empty.
    QString Warning() const;
    // "Не удалось записать файл …: …" when failed, else empty.
    QString FailureText() const;
};

// One warning for several files written but unconfirmed: a save of the
// whole card shows one box, not one per file. Empty when none of them is.
QString CombinedWarning(const QList<TReplaceOutcome>& outcomes);
