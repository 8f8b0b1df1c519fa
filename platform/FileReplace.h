#pragma once

// Putting a finished file in the place of another in one step, and making
// that step survive a pulled card or a power cut. Every file the editor saves
// is first written in full beside its target and then renamed over it, so a
// reader sees the old file or the new one, never a mix. Callers word their
// own messages, so each step returns 0 or the errno it failed with.

#include <QString>

enum class TReplaceMode {
    Overwrite,      // a file already at the target is replaced
    KeepExisting,   // a file already at the target is never replaced
};

// Renames from to to in one step. With KeepExisting a target that exists,
// even one that appeared a moment ago, fails the rename with EEXIST and both
// files stay as they are.
int ReplaceFile(const QString& from, const QString& to, TReplaceMode mode);

// Flushes the file at path to the medium.
int SyncFile(const QString& path);

// Flushes the folder holding fileName: a rename in it is on the medium only
// after this. A file system that cannot sync a folder (EINVAL) is no fault.
int SyncFolderOf(const QString& fileName);
