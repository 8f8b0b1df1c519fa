#pragma once

// Putting a finished file in the place of another in one step, and making
// that step survive a pulled card or a power cut. Every file the editor saves
// is first written in full beside its target and then renamed over it, so a
// reader sees the old file or the new one, never a mix. Callers word their
// own messages, so each step returns 0 or the errno it failed with
// (ReplaceErrorText words it).

#include "FileType.h"
#include "ReplaceOutcome.h"

#include <QStringList>

enum class TReplaceMode {
    Overwrite,      // a file already at the target is replaced
    KeepExisting,   // a file already at the target is never replaced
};

// The text of an error of the functions here. A save replaces regular files
// only (NotRegularFileError), or /dev/null would become one.
QString ReplaceErrorText(int error);

// The warning for a file renamed into place whose folder could not be
// flushed: the file is there, but a card pulled now may lose it.
QString DurabilityWarning(const QString& fileName, const QString& reason);

// Where a save to path lands: path itself, or the file its symbolic links
// finally name (a link to nothing names the file to create there), so a
// link keeps pointing where it did. A link is followed only where the
// kernel's protected-links rule would follow it: not one in a sticky folder
// writable by all whose owner is neither the folder's owner nor this user.
// Returns 0 and sets target, the errno of a failed lookup (ELOOP for a loop
// of links), NotRegularFileError or ForeignLinkError.
int ResolveSaveTarget(const QString& path, QString& target);

// The path a save to path writes, with the links of its folders resolved
// too, as far as they exist; empty when the lookup fails.
QString ResolvedSavePath(const QString& path);

// Renames from to to in one step. With KeepExisting a target that exists,
// even one that appeared a moment ago, fails the rename with EEXIST and both
// files stay as they are.
int ReplaceFile(const QString& from, const QString& to, TReplaceMode mode);

// Flushes the file at path to the medium.
int SyncFile(const QString& path);

// Flushes the folder holding fileName: a rename in it is on the medium only
// after this. A file system that cannot sync a folder (EINVAL) is no fault.
int SyncFolderOf(const QString& fileName);

// Renames from to to as ReplaceFile does and then flushes the folder: a
// file put in place by a rename, written, unconfirmed or not moved at all.
TReplaceOutcome RenameIntoPlace(const QString& from, const QString& to, TReplaceMode mode);

// The hidden temporaries in folder (see TReplaceTemp) that no running save
// holds: what saves killed or cut off before their rename left behind.
QStringList StaleTemporaries(const QString& folder);
// Removes them; returns the names of those removed.
QStringList RemoveStaleTemporaries(const QString& folder);

// The new content of a save, in a hidden file beside its target:
// ".kv3-<hash of the target's name>-<8 hex digits><suffix>". The file is locked for as long
// as this object holds it, so a save killed before its rename leaves a file
// nobody locks; the next save to the same target removes such files before
// it makes its own.
class TReplaceTemp
{
public:
    TReplaceTemp() = default;
    TReplaceTemp(const TReplaceTemp&) = delete;
    TReplaceTemp& operator=(const TReplaceTemp&) = delete;
    ~TReplaceTemp() { Discard(); }

    // Makes the file for target (a resolved save target); returns 0 or the
    // errno. suffix ends the name, so that a tool writing it picks its
    // format by the extension.
    int Create(const QString& target, const QString& suffix = QString());

    const QString& Path() const { return FPath; }
    // Open for reading and writing; -1 when there is no file.
    int Fd() const { return FFd; }
    // Closes the file (and so releases the lock); returns 0 or the errno of
    // the close, which can report a lost write.
    int Close();
    // Removes the file, unless it was renamed into place (Renamed).
    void Discard();
    // The file now lies at the target: nothing to remove any more.
    void Renamed();

private:
    QString FPath;
    int FFd = -1;
    int FLockFd = -1;  // a second descriptor keeps the lock after Close
};
