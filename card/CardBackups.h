#pragma once

// The copies of a card's schedule, settings and music list that the editor
// keeps before it writes over them, and of the music files it is about to
// change (a loudness change), never of the rest of the music: one folder per card
// (CardIdentity), in it one folder per backup named by the local date and
// time it was made, holding the files in the controller's layout
// (KV_SCHED, KV_SETNG, MUSIC.TXT, KV_MUSIC) whatever the card's, so that a backup is
// itself a card folder that kv3card and the card's readers take as one.
// The newest Kept of a card are kept.

#include <QDateTime>
#include <QList>
#include <QString>

struct TCardBackup
{
    QString Folder;
    QDateTime Made;
};

class TCardBackups
{
public:
    static constexpr int Kept = 30;

    // folder holds every card's backups.
    explicit TCardBackups(const QString& folder) : FFolder(folder) {}
    // The user's data folder: $XDG_DATA_HOME/kv3/Kv3ScheduleEditor/backups.
    static QString UserFolder();

    // The folder of the card at root's backups.
    QString CardFolder(const QString& root) const;

    // Copies the files the card at root holds into a new backup, with the
    // music files named in music (bare names in the card's music folder,
    // found whatever their Latin case), and removes the oldest backups
    // beyond Kept but spared, and what backups cut off by a killed editor
    // left. A card file larger than a load reads (a sparse file of a
    // gigabyte costs the card nothing and the backup its size) is left out
    // and named in leftOut; a music file never is. Returns the new backup's
    // folder, or nothing when the card holds none of the files. Raises,
    // leaving no part of a backup behind, when one cannot be made (a full or
    // read-only disk, a music file that is not a regular file).
    QString Make(const QString& root, QStringList* leftOut = nullptr, const QStringList& music = {},
                 const QString& spared = QString()) const;

    // The music files a backup holds: the names of the regular files (no
    // links) of its KV_MUSIC.
    static QStringList MusicFilesIn(const QString& backup);
    // The path of such a file in the backup.
    static QString MusicFilePath(const QString& backup, const QString& name);

    // The card's backups, the newest first.
    QList<TCardBackup> List(const QString& root) const;

private:
    // The backups in a card's backup folder, the newest first.
    static QList<TCardBackup> ListIn(const QString& cardFolder);

    QString FFolder;
};
