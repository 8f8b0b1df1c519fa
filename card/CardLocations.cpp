/*
 * Finds where a card may be. It parses the kernel mount table into mount points and sources, picks
 * removable mount points, and tests whether a folder looks like a card. Choosing a start folder
 * takes two steps: ImmediateStartFolder uses the command line or the program's folder, and
 * LaterStartFolder uses mounted cards or the folder remembered in the editor's QSettings.
 */
#include "CardLocations.h"

#include "CardLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace CardLocations {

namespace {

QSettings EditorSettings()
{
    return QSettings(QStringLiteral("kv3"), QStringLiteral("Kv3ScheduleEditor"));
}

bool IsOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// The kernel writes a space, tab, newline or backslash of a path in the
// mount table as a backslash and three octal digits.
QByteArray DecodeMountTablePath(const QByteArray& field)
{
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctalDigit(field[i + 1]) && IsOctalDigit(field[i + 2])
            && IsOctalDigit(field[i + 3])) {
            // "\040" gives 0*64 + 4*8 + 0 = 32, a space.
            path += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

} // namespace

bool LooksLikeCard(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    for (const char* name : {"KV_SCHED", "KV_SETNG", "MUSIC.TXT"})
        if (QFileInfo::exists(CardLayout::FindEntry(folder, QLatin1String(name))))
            return true;
    return false;
}

QList<TMountEntry> MountEntries(const QByteArray& mountInfo)
{
    // Each line: mount ID, parent ID, major:minor, root, mount point,
    // options, optional fields, "-", file system type, source, options,
    // separated by single spaces.
    constexpr int MountPointField = 4;
    QList<TMountEntry> mounts;
    for (const QByteArray& line : mountInfo.split('\n')) {
        // Splitting on spaces is possible only because spaces in paths are escaped; an empty line
        // such as the table's last one has too few fields and is skipped.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() <= MountPointField)
            continue;
        // The number of optional fields varies, so the "-" is searched for after the mount point;
        // the source lies two fields past it, after the type. Without a separator the source stays
        // empty.
        const qsizetype separator = fields.indexOf("-", MountPointField + 1);
        const QByteArray source = separator > 0 && separator + 2 < fields.size() ? fields[separator + 2] : QByteArray();
        mounts.push_back({QFile::decodeName(DecodeMountTablePath(fields[MountPointField])),
                          QFile::decodeName(DecodeMountTablePath(source))});
    }
    return mounts;
}

bool LiesOn(const QString& folder, const QString& mountPoint)
{
    // The '/' check keeps /media/card2 from lying on /media/card.
    return folder == mountPoint || folder.startsWith(mountPoint + QLatin1Char('/'));
}

bool IsRemovableMountPoint(const QString& path)
{
    // Each prefix ends in '/', so /mnt itself does not count as removable.
    for (const char* prefix : {"/media/", "/run/media/", "/mnt/"})
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

QStringList RemovableMountPoints(const QByteArray& mountInfo)
{
    QStringList mountPoints;
    for (const TMountEntry& mount : MountEntries(mountInfo))
        if (IsRemovableMountPoint(mount.MountPoint) && !mountPoints.contains(mount.MountPoint))
            mountPoints << mount.MountPoint;
    return mountPoints;
}

QByteArray ReadMountInfo()
{
    // The kernel writes the table as it is read; nothing here asks a mounted
    // volume anything.
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return QByteArray();
    return table.readAll();
}

QString ImmediateStartFolder(const QString& commandLineFolder, const QString& programFolder)
{
    // A folder given on the command line wins even when it does not look like a card.
    if (!commandLineFolder.isEmpty())
        return commandLineFolder;
    if (LooksLikeCard(programFolder))
        return programFolder;
    return QString();
}

QString LaterStartFolder(const QStringList& mountedCards, const QStringList& silentMounts,
                         const QString& rememberedFolder)
{
    if (!mountedCards.isEmpty())
        return mountedCards.first();
    if (rememberedFolder.isEmpty())
        return QString();
    // A remembered folder on any of silentMounts gives no folder without calling isDir on it.
    for (const QString& mountPoint : silentMounts)
        if (LiesOn(rememberedFolder, mountPoint))
            return QString();
    return QFileInfo(rememberedFolder).isDir() ? rememberedFolder : QString();
}

QString RememberedCardFolder()
{
    // An empty string until RememberCardFolder has stored this key.
    return EditorSettings().value(QStringLiteral("LastCardFolder")).toString();
}

void RememberCardFolder(const QString& folder)
{
    EditorSettings().setValue(QStringLiteral("LastCardFolder"), folder);
}

} // namespace CardLocations
