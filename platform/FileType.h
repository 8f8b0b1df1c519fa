#pragma once

// What lies at a path, asked before anything there is opened: opening some
// devices has effects of its own, opening a FIFO wakes (or waits for) its
// writer, and a folder or a loop of links is there but is no file to read.

#include <QString>

// The error for a path that is a folder, FIFO, device or socket where a
// regular file is needed.
constexpr int NotRegularFileError = -1;
// The error for a link that another user planted in a shared folder such as
// /tmp (sticky and writable by all): whoever follows it writes where the
// planter chose, so it is not followed (the kernel's protected-links rule).
constexpr int ForeignLinkError = -2;

// 0 when path names a regular file, through any links; otherwise
// NotRegularFileError or the errno of the lookup (ENOENT or ENOTDIR when
// nothing is there, ELOOP for a loop of links).
int RegularFileStatus(const QString& path);

// True when error says that nothing is at the path, so that "not found" is
// the truth and not a guess.
bool IsMissingFileError(int error);

// The words for an error of RegularFileStatus or any errno.
QString FileErrorText(int error);
