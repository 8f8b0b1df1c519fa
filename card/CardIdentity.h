#pragma once

// A name for a card that stays the same wherever the card is mounted, fit
// to be a folder name: the backups of one card lie together under it.
//
// A card on a removable volume (below /media, /run/media or /mnt) is named
// by its volume's label and serial, as the system's disk links
// (/dev/disk/by-label, /dev/disk/by-uuid) name the device the mount table
// mounts there, followed by the card's folder within the volume when the
// card is not the volume's root. Any other folder, or a volume the links do
// not name, is named by its path, with a short hash that keeps two paths
// apart which would otherwise read alike.
//
// Nothing here asks a mounted volume anything but the card's own folder.

#include <QByteArray>
#include <QString>

namespace CardIdentity {

QString FolderName(const QString& root);

// The same from a mount table in the form of /proc/self/mountinfo and a
// folder holding by-label and by-uuid.
QString FolderName(const QString& root, const QByteArray& mountInfo, const QString& diskLinks);

} // namespace CardIdentity
