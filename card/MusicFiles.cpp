#include "MusicFiles.h"

#include <QDir>

namespace MusicFiles {

bool IsMusicFileName(const QString& name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".mp3")) || lower.endsWith(QLatin1String(".wav"));
}

QStringList MusicFilesIn(const QString& folder)
{
    QStringList names;
    // Files only, links to files included. Names starting with a dot are
    // left out: they are a save still being written beside its target, or
    // the "._" shadow files a Mac leaves on FAT cards, never a jingle.
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Unsorted))
        if (IsMusicFileName(name))
            names << name;
    return names;
}

} // namespace MusicFiles
