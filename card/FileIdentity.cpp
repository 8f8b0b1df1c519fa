#include "FileIdentity.h"

#include "CardLayout.h"

#include <QFile>
#include <sys/stat.h>

std::optional<TFileStamp> StampOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return TFileStamp{status.st_dev, status.st_ino, status.st_size,
                      status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec,
                      status.st_ctim.tv_sec * 1'000'000'000LL + status.st_ctim.tv_nsec};
}

TFileIdentity IdentityOfContent(TBytes bytes, std::optional<TFileStamp> stamp)
{
    return {true, false, std::move(bytes), stamp};
}

TFileIdentity IdentityOnDisk(const QString& path, std::int64_t largest)
{
    if (!CardLayout::EntryPresent(path))
        return {};
    const std::optional<TFileStamp> stamp = StampOf(path);
    try {
        return IdentityOfContent(Kv3Binary::ReadFileBytes(path, largest), stamp);
    } catch (const Exception&) {
        return {true, true, {}, std::nullopt};
    }
}

bool StillOnDisk(const TFileIdentity& known, const QString& path, std::int64_t largest)
{
    if (known.Stamp && StampOf(path) == known.Stamp)
        return true;
    const TFileIdentity now = IdentityOnDisk(path, largest);
    return now.Present == known.Present && now.Unreadable == known.Unreadable && now.Content == known.Content;
}
