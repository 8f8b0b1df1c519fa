#include "CardIdentity.h"

#include "CardLocations.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace CardIdentity {

namespace {

// The longest name kept of a label or path: folder names have room for far
// more, but a name this long is read by nobody.
constexpr int LongestPart = 80;

// Letters, digits, '-' and '.' stay; anything else, a path's '/' among it,
// becomes '_'. A leading dot would hide the folder.
QString SafePart(const QString& text)
{
    QString safe;
    for (const QChar c : text)
        safe += c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') ? c : QLatin1Char('_');
    while (safe.startsWith(QLatin1Char('.')) || safe.startsWith(QLatin1Char('_')))
        safe.remove(0, 1);
    return safe.right(LongestPart);
}

// The system's disk links escape a label's blanks and slashes as \xHH.
QString DecodeLinkName(const QString& name)
{
    const QByteArray raw = QFile::encodeName(name);
    QByteArray decoded;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        bool ok = false;
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            const int value = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                decoded += char(value);
                i += 3;
                continue;
            }
        }
        decoded += raw[i];
    }
    return QString::fromUtf8(decoded);
}

// The mount that holds folder: the deepest mount point it lies on.
CardLocations::TMountEntry MountOf(const QString& folder, const QByteArray& mountInfo)
{
    CardLocations::TMountEntry found;
    for (const CardLocations::TMountEntry& mount : CardLocations::MountEntries(mountInfo))
        if (CardLocations::LiesOn(folder, mount.MountPoint) && mount.MountPoint.size() >= found.MountPoint.size())
            found = mount;
    return found;
}

// The name of the link in folder that leads to device; empty when none.
QString LinkTo(const QString& folder, const QString& device)
{
    for (const QFileInfo& link : QDir(folder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (link.canonicalFilePath() == device)
            return DecodeLinkName(link.fileName());
    return QString();
}

QString PathName(const QString& path)
{
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return SafePart(path) + QLatin1Char('-') + QString::fromLatin1(hash);
}

} // namespace

QString FolderName(const QString& root)
{
    return FolderName(root, CardLocations::ReadMountInfo(), QStringLiteral("/dev/disk"));
}

QString FolderName(const QString& root, const QByteArray& mountInfo, const QString& diskLinks)
{
    const QFileInfo rootInfo(root);
    const QString folder = rootInfo.canonicalFilePath().isEmpty() ? QDir::cleanPath(rootInfo.absoluteFilePath())
                                                                  : rootInfo.canonicalFilePath();
    const CardLocations::TMountEntry mount = MountOf(folder, mountInfo);
    // Only a device path names a device: "tmpfs" or "server:/share" does not.
    const QString device =
        mount.Source.startsWith(QLatin1Char('/')) ? QFileInfo(mount.Source).canonicalFilePath() : QString();
    if (device.isEmpty() || !CardLocations::IsRemovableMountPoint(mount.MountPoint))
        return PathName(folder);
    const QString serial = LinkTo(diskLinks + QStringLiteral("/by-uuid"), device);
    if (serial.isEmpty())
        return PathName(folder);
    const QString label = LinkTo(diskLinks + QStringLiteral("/by-label"), device);
    QString name = (label.isEmpty() ? QString() : SafePart(label) + QLatin1Char('-')) + SafePart(serial);
    const QString within = folder.mid(mount.MountPoint.size());
    if (!SafePart(within).isEmpty())
        name += QLatin1Char('_') + SafePart(within);
    return name;
}

} // namespace CardIdentity
