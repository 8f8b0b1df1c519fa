#include "FileNames.h"

#include <algorithm>
#include <utility>
#include <vector>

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

void SortFileNames(QStringList& names)
{
    // Alphabetical as a reader expects it: letter case does not split the
    // list into capitals first and small letters after, Cyrillic sorts as
    // in a Russian dictionary (Unicode has а..я in that order, and ё goes
    // with е), Latin before Cyrillic, digits and signs before letters. Names
    // equal so far are ordered by ё after е, then small letters before
    // capitals, so the order never depends on what the folder listed first.
    // Keys of our own spare the editor's start the collation library, and
    // each key is made once for a folder of thousands of files.
    struct TKeyed
    {
        QString Letters;  // case folded, ё as е
        QString Folded;   // case folded
        QString Name;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(std::size_t(names.size()));
    for (QString& name : names) {
        QString folded = name.toCaseFolded();
        QString letters = folded;
        letters.replace(QChar(0x0451), QChar(0x0435));
        keyed.push_back({std::move(letters), std::move(folded), std::move(name)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        if (const int order = QString::compare(a.Letters, b.Letters); order != 0)
            return order < 0;
        if (const int order = QString::compare(a.Folded, b.Folded); order != 0)
            return order < 0;
        // Small letters have the higher code points.
        return QString::compare(a.Name, b.Name) > 0;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[std::size_t(i)].Name);
}
