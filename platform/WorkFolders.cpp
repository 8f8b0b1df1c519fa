#include "WorkFolders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenFolder(const QByteArray& path)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// True while the folder open as fd is still the one named path.
bool StillNamed(int fd, const QByteArray& path)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Takes the lock on the open folder fd; the descriptor, or -1 with EAGAIN
// (fd closed) when the lock failed or the folder no longer goes by its
// name once locked.
int LockedWhileNamed(int fd, const QByteArray& encoded, int operation)
{
    int locked;
    do {
        locked = ::flock(fd, operation);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 || !StillNamed(fd, encoded)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
}

} // namespace

int CreateLockedFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0)
        return -1;
    const int fd = OpenFolder(encoded);
    if (fd < 0)
        return -1;
    // Between the mkdir and the lock the folder was empty and unlocked, so
    // another program's clean-up may have removed it.
    return LockedWhileNamed(fd, encoded, LOCK_EX);
}

int OpenSharedFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = OpenFolder(encoded);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    // A clean-up that held the folder before this lock has removed it.
    return LockedWhileNamed(fd, encoded, LOCK_SH);
}

void RemoveAbandonedFolders(const QString& parent, const QRegularExpression& name)
{
    const QDir folder(parent);
    for (const QString& entry : folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!name.match(entry).hasMatch())
            continue;
        const QString path = folder.filePath(entry);
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = OpenFolder(encoded);
        if (fd < 0)
            continue;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && StillNamed(fd, encoded))
            QDir(path).removeRecursively();
        ::close(fd);
    }
}
