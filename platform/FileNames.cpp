#include "FileNames.h"

QString FileNameKey(const QString& name)
{
    QString key = name;
    for (QChar& c : key)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    return key;
}

bool SameFileName(const QString& a, const QString& b)
{
    return a.size() == b.size() && FileNameKey(a) == FileNameKey(b);
}
