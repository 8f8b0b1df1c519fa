/*
 * Joins and trims paths as strings alone. Two paths are compared first by their cleaned absolute
 * spelling and, if that differs, by where their links lead on disk.
 */
#include "Paths.h"

#include "FileNames.h"

#include <QDir>
#include <QFileInfo>

QString JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString WithoutTrailingDelimiter(QString path)
{
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

bool SamePath(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    // "/media/card/" and "/media/card" are one folder however the bar spells it.
    if (SameFileName(QDir::cleanPath(first.absoluteFilePath()), QDir::cleanPath(second.absoluteFilePath())))
        return true;
    // canonicalFilePath is empty for a path that does not exist, so two missing paths spelt
    // differently never count as one.
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}
