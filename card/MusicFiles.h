#pragma once

// Which files of a card's music folder the controller plays: MP3 and WAV
// files lying directly in KV_MUSIC, recognised by their extension in any
// letter case. The schedule page's file list and the music list both ask
// here.

#include <QString>
#include <QStringList>

namespace MusicFiles {

bool IsMusicFileName(const QString& name);

struct TMusicFolderListing
{
    // The bare names of the music files directly in the folder (sub-folders,
    // their contents and hidden files left out), in the order the file
    // system returns them.
    QStringList Names;
    // Music files whose names are not valid in the system's encoding
    // (UTF-8): no path the editor makes can reach them. Shown with each
    // byte beyond ASCII, and each control character, as \xNN.
    QStringList Undecodable;
    // The names of Names that are symbolic links, which may lead anywhere.
    QStringList Links;
};

// Nothing when folder does not exist.
TMusicFolderListing ListMusicFolder(const QString& folder);

inline QStringList MusicFilesIn(const QString& folder)
{
    return ListMusicFolder(folder).Names;
}

// The nearest name for name that the card's files can store and that no
// entry of folder has yet (the case of A-Z ignored, as on the card).
QString StorableNameIn(const QString& folder, const QString& name);

} // namespace MusicFiles
