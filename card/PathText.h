#pragma once

// Folder paths as the folder bar shows them: joined with exactly one
// delimiter, kept without a trailing one.

#include <QString>

inline QString JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

inline QString WithoutTrailingDelimiter(QString path)
{
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}
