/*
 * Reads a drag's URLs as local paths and narrows them to one folder or one regular file. Both
 * narrowings go through LocalPaths, so a single non-local URL empties all three answers.
 */
#include "FileDrop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace FileDrop {

QStringList LocalPaths(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        // One remote URL rejects the whole drag rather than skipping that entry.
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

QString SingleFolder(const QMimeData* data)
{
    const QStringList paths = LocalPaths(data);
    return paths.size() == 1 && QFileInfo(paths.first()).isDir() ? paths.first() : QString();
}

QString SingleFile(const QMimeData* data)
{
    const QStringList paths = LocalPaths(data);
    return paths.size() == 1 && QFileInfo(paths.first()).isFile() ? paths.first() : QString();
}

} // namespace FileDrop
