#pragma once

// Which files of a card's music folder the controller plays: MP3 and WAV
// files lying directly in KV_MUSIC, recognised by their extension in any
// letter case. The schedule page's file list and the music list both ask
// here.

#include <QString>
#include <QStringList>

namespace MusicFiles {

bool IsMusicFileName(const QString& name);

// The bare names of the music files directly in folder (sub-folders,
// their contents and hidden files left out), in the order the file system returns them;
// none when folder does not exist.
QStringList MusicFilesIn(const QString& folder);

} // namespace MusicFiles
