#include "MusicFiles.h"

#include "device_files/MusicName.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

namespace MusicFiles {

bool IsMusicFileName(const QString& name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".mp3")) || lower.endsWith(QLatin1String(".wav"));
}

namespace {

QString ShownBytes(const QByteArray& raw)
{
    QString shown;
    for (const char byte : raw) {
        const auto value = static_cast<unsigned char>(byte);
        shown += value < 0x20 || value >= 0x7F ? QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'))
                                               : QString(QLatin1Char(byte));
    }
    return shown;
}

} // namespace

TMusicFolderListing ListMusicFolder(const QString& folder)
{
    // Read with readdir rather than QDir, which silently drops names it
    // cannot decode: such files are counted so that the user hears of them.
    TMusicFolderListing listing;
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return listing;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        // Names starting with a dot are a save still being written beside
        // its target, or the "._" shadow files a Mac leaves on FAT cards,
        // never a jingle.
        if (raw.startsWith('.'))
            continue;
        const QString name = QFile::decodeName(raw);
        if (!IsMusicFileName(name))
            continue;
        // Files only, links to files included.
        bool link = entry->d_type == DT_LNK;
        if (entry->d_type != DT_REG) {
            const QByteArray file = path + '/' + raw;
            struct stat status {};
            if (entry->d_type == DT_UNKNOWN)
                link = ::lstat(file.constData(), &status) == 0 && S_ISLNK(status.st_mode);
            if (::stat(file.constData(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
        }
        if (QFile::encodeName(name) != raw) {
            listing.Undecodable << ShownBytes(raw);
            continue;
        }
        listing.Names << name;
        if (link)
            listing.Links << name;
    }
    ::closedir(dir);
    return listing;
}

QString StorableNameIn(const QString& folder, const QString& name)
{
    QSet<QString> present;
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        present.insert(FileNameKey(entry));
    return Kv3Binary::StorableMusicName(name,
                                        [&present](const QString& candidate) { return present.contains(FileNameKey(candidate)); });
}

} // namespace MusicFiles
