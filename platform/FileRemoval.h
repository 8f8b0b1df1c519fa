#pragma once

#include <QString>

// Removes the name of a file at once and leaves freeing its blocks to a
// background thread: for a file of hundreds of megabytes (an hour of PCM)
// that takes the file system tens to hundreds of milliseconds, far more
// than one poll of the window's timer may take. Like QFile::remove, false
// when the name could not be removed (missing, a folder, no permission).
bool RemoveFileInBackground(const QString& path);
