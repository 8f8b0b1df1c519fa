/*
 * Uses stat, which follows links and opens nothing, to tell whether a path is a regular file. It
 * also turns the two negative codes of FileType.h, or any errno, into words.
 */
#include "FileType.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

int RegularFileStatus(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno;
    return S_ISREG(status.st_mode) ? 0 : NotRegularFileError;
}

bool IsMissingFileError(int error)
{
    // ENOTDIR counts as missing: a path that runs through a regular file as if it were a folder
    // names nothing.
    return error == ENOENT || error == ENOTDIR;
}

QString FileErrorText(int error)
{
    if (error == NotRegularFileError)
        return QStringLiteral("это не обычный файл (папка, канал или устройство)");
    if (error == ForeignLinkError)
        return QStringLiteral("это ссылка другого пользователя в общей папке (с битом sticky), по ней не записывается");
    return QString::fromLocal8Bit(std::strerror(error));
}
