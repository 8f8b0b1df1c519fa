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
#include <QString>
#include <QStringList>

namespace CardLocations {

// A folder holds a card when any of the card's own names lies in it,
// whatever its letter case.
bool LooksLikeCard(const QString& folder);

// The mount points of a mount table in the form of /proc/self/mountinfo
// that lie below /media, /run/media or /mnt, in the table's order and each
// once; the table's octal escapes (\040 for a space) are decoded.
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
