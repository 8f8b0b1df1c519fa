#pragma once

// Copying a file into a folder that may be a memory card: the copy is made
// in full in a hidden file beside the target, flushed, and renamed over the
// target in one step, so a pulled card or a failed read never leaves a
// half-copied file or a stray temporary, and an existing target stays as it
// was until the copy is complete.

#include "ReplaceOutcome.h"

#include <QString>

// source must be a regular file; target is replaced (through its symbolic
// links, like every save) when it exists.
TReplaceOutcome CopyFileReplacing(const QString& source, const QString& target);
