#include "FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

} // namespace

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
    // A file system without no-replace renames: look first. Only a file
    // created between the look and the rename could still be replaced.
    if (QFileInfo::exists(to))
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

int SyncFile(const QString& path)
{
    return SyncPath(path, O_RDONLY);
}

int SyncFolderOf(const QString& fileName)
{
    return SyncPath(QFileInfo(fileName).absolutePath(), O_RDONLY | O_DIRECTORY);
}
