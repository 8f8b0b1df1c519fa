#pragma once

// Where the editor looks for a card when nobody named one: the folder it
// was started from when that is a card (the program carried on the card),
// a mounted removable card, or the card folder used last time.
//
// Mounted cards are found without asking the volumes themselves: the mount
// table names the mount points, and only those below the folders where
// removable media are mounted are looked into (off the user-interface
// thread, see TMountedCardSearch). A hung network share or a stopped FUSE
// server elsewhere is never touched.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace CardLocations {

// A folder holds a card when any of the card's own names lies in it,
// whatever its letter case.
bool LooksLikeCard(const QString& folder);

// One mount of a mount table: where it is mounted, and the source the
// table names (a device such as /dev/sdb1, or what a file system calls its
// source).
struct TMountEntry
{
    QString MountPoint;
    QString Source;
};

// The mounts of a mount table in the form of /proc/self/mountinfo, in the
// table's order; the table's octal escapes (\040 for a space) are decoded.
QList<TMountEntry> MountEntries(const QByteArray& mountInfo);

// A folder lies on a mount point when it is the mount point or below it.
bool LiesOn(const QString& folder, const QString& mountPoint);

// Desktops mount removable media below /media, /run/media and /mnt; the
// system's own volumes (/, /home, /boot, network shares) never hold a card.
bool IsRemovableMountPoint(const QString& path);

// The mount points of a mount table that lie below /media, /run/media or
// /mnt, in the table's order and each once.
QStringList RemovableMountPoints(const QByteArray& mountInfo);

// The mount table of this process, read without touching any mount.
QByteArray ReadMountInfo();

// The folder known without looking at any mount: the one named on the
// command line; else the program's own folder when it holds a card; else
// none (empty), and the mounted cards decide (LaterStartFolder).
QString ImmediateStartFolder(const QString& commandLineFolder, const QString& programFolder);

// When no folder was known at once: the first mounted card; else the folder
// used last time while it still exists; else none. A folder used last time
// that lies on a mount that did not answer (silentMounts) counts as gone:
// asking it would hang.
QString LaterStartFolder(const QStringList& mountedCards, const QStringList& silentMounts,
                         const QString& rememberedFolder);

// The card folder loaded last, kept in the user's settings.
QString RememberedCardFolder();
void RememberCardFolder(const QString& folder);

} // namespace CardLocations
