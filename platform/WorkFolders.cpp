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

} // namespace

int CreateLockedFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0)
        return -1;
    const int fd = OpenFolder(encoded);
    if (fd < 0)
        return -1;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    // Between the mkdir and the lock the folder was empty and unlocked, so
    // another program's clean-up may have removed it.
    if (locked != 0 || !StillNamed(fd, encoded)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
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
    int locked;
    do {
        locked = ::flock(fd, LOCK_SH);
    } while (locked != 0 && errno == EINTR);
    // A clean-up that held the folder before this lock has removed it.
    if (locked != 0 || !StillNamed(fd, encoded)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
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
