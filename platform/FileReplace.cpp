#include "FileReplace.h"
#include "Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's own limit of links followed in one lookup.
constexpr int MostLinksFollowed = 40;

int SyncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename itself still stands.
    return (flags & O_DIRECTORY) && error == EINVAL ? 0 : error;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True while the file open as fd is still the one named path.
bool StillNamed(int fd, const QByteArray& path)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && SameFile(opened, named);
}

// A link in a folder that is sticky and writable by all (/tmp) is followed
// only when this user or the folder's owner made it, as the kernel follows
// one when it opens a path: anyone may plant a link there.
bool MayFollowLink(const struct stat& link, const QString& linkPath)
{
    if (link.st_uid == ::geteuid())
        return true;
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(linkPath).absolutePath()).constData(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || folder.st_uid == link.st_uid;
}

// The start of the hidden temporaries of saves to target: ".kv3-" and a
// hash of the target's name. The name itself stays out, so that no
// character of it ever reaches a tool that writes the temporary file.
QString TemporaryPrefix(const QString& target)
{
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(QFileInfo(target).fileName()),
                                                     QCryptographicHash::Sha1);
    return QStringLiteral(".kv3-") + QString::fromLatin1(hash.left(4).toHex()) + QLatin1Char('-');
}

// Every hidden temporary starts so (see TemporaryPrefix), whatever its target.
const QString AnyTemporaryPrefix = QStringLiteral("\\.kv3-[0-9a-f]{8}-");

// The hidden temporaries in folder whose names start as prefix (a regular
// expression) says and that nobody holds: saves killed or cut off before
// their rename. A live save holds its lock from the moment its file is named
// (see TReplaceTemp::Create), so it is never taken here. Only regular files
// are opened, after their type is known. With remove, each is also removed.
QStringList UnheldTemporaries(const QString& folder, const QString& prefix, bool remove)
{
    const QRegularExpression pattern(QStringLiteral("^%1[0-9a-f]{8}(\\.[A-Za-z0-9]+)?$").arg(prefix));
    const QDir dir(folder);
    QStringList found;
    for (const QString& name : dir.entryList({QStringLiteral(".kv3-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path) && (!remove || ::unlink(path.constData()) == 0))
            found << name;
        ::close(fd);
    }
    return found;
}

} // namespace

QString ReplaceErrorText(int error)
{
    if (error == NotRegularFileError)
        return FileErrorText(error) + QStringLiteral(", он не заменяется");
    return FileErrorText(error);
}

QString DurabilityWarning(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Файл %1 записан, но не удалось подтвердить его сохранность на носителе: %2")
        .arg(fileName, reason);
}

int ResolveSaveTarget(const QString& path, QString& target)
{
    QString current = path;
    for (int hop = 0; hop <= MostLinksFollowed; ++hop) {
        const QByteArray encoded = QFile::encodeName(current);
        struct stat status {};
        if (::lstat(encoded.constData(), &status) != 0) {
            if (errno != ENOENT)
                return errno;
            target = current;  // nothing there yet: the file to create
            return 0;
        }
        if (S_ISREG(status.st_mode)) {
            target = current;
            return 0;
        }
        if (!S_ISLNK(status.st_mode))
            return NotRegularFileError;
        if (!MayFollowLink(status, current))
            return ForeignLinkError;
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(encoded.constData(), link.data(), link.size());
        if (length < 0)
            return errno;
        link.truncate(length);
        const QString next = QFile::decodeName(link);
        current = QFileInfo(next).isAbsolute() ? next : JoinPath(QFileInfo(current).absolutePath(), next);
    }
    return ELOOP;
}

QString ResolvedSavePath(const QString& path)
{
    QString target;
    if (ResolveSaveTarget(path, target) != 0)
        return QString();
    // The part not there yet (a folder a save would create) holds no links.
    QFileInfo existing(QFileInfo(target).absolutePath());
    QString rest = QFileInfo(target).fileName();
    while (!existing.exists() && !existing.isRoot()) {
        rest = JoinPath(existing.fileName(), rest);
        existing = QFileInfo(existing.absolutePath());
    }
    const QString folder = existing.canonicalFilePath();
    return folder.isEmpty() ? QString() : JoinPath(folder, rest);
}

int ReplaceFile(const QString& from, const QString& to, TReplaceMode mode)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (mode == TReplaceMode::Overwrite)
        return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A file system without no-replace renames (FAT through FUSE): claim the
    // name by creating it, which fails if anything is there, and then rename
    // over the claimed empty file. A look and a rename would leave a moment
    // in which a file appearing at the target is replaced.
    const int claim = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    ::close(claim);
    if (::rename(source.constData(), target.constData()) == 0)
        return 0;
    const int error = errno;
    ::unlink(target.constData());
    return error;
}

int SyncFile(const QString& path)
{
    return SyncPath(path, O_RDONLY);
}

int SyncFolderOf(const QString& fileName)
{
    return SyncPath(QFileInfo(fileName).absolutePath(), O_RDONLY | O_DIRECTORY);
}

TReplaceOutcome RenameIntoPlace(const QString& from, const QString& to, TReplaceMode mode)
{
    if (const int error = ReplaceFile(from, to, mode))
        return TReplaceOutcome::FailedWith(to, error);
    if (const int error = SyncFolderOf(to))
        return TReplaceOutcome::NotConfirmed(to, error);
    return TReplaceOutcome::Done(to);
}

QStringList StaleTemporaries(const QString& folder)
{
    return UnheldTemporaries(folder, AnyTemporaryPrefix, false);
}

QStringList RemoveStaleTemporaries(const QString& folder)
{
    return UnheldTemporaries(folder, AnyTemporaryPrefix, true);
}

int TReplaceTemp::Create(const QString& target, const QString& suffix)
{
    Discard();
    const QFileInfo info(target);
    UnheldTemporaries(info.absolutePath(), QRegularExpression::escape(TemporaryPrefix(target)), true);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = JoinPath(info.absolutePath(), TemporaryPrefix(target))
            + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')) + suffix;
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        // Another save's clean-up may have taken the file between its
        // creation and this lock: then it is gone, and a new name is tried.
        // Where the file system has no locks, nobody can take it either.
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked == 0 && !StillNamed(fd, encoded)) {
            ::close(fd);
            continue;
        }
        FLockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (FLockFd < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(encoded.constData());
            return error;
        }
        FFd = fd;
        FPath = path;
        return 0;
    }
    return EEXIST;
}

int TReplaceTemp::Close()
{
    if (FFd < 0)
        return 0;
    const int error = ::close(FFd) == 0 ? 0 : errno;
    FFd = -1;
    return error;
}

void TReplaceTemp::Discard()
{
    Close();
    if (!FPath.isEmpty())
        ::unlink(QFile::encodeName(FPath).constData());
    Renamed();
}

void TReplaceTemp::Renamed()
{
    Close();
    if (FLockFd >= 0)
        ::close(FLockFd);
    FLockFd = -1;
    FPath.clear();
}
