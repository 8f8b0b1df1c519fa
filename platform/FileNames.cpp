#include "FileNames.h"

#include <QCollator>
#include <QLocale>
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
    // list into capitals first and small letters after, and Cyrillic sorts
    // as in a Russian dictionary.
    // Each name's collation key is made once: comparing through the
    // collator costs a folder of thousands of files a noticeable pause.
    QCollator order{QLocale(QLocale::Russian, QLocale::Russia)};
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, QString>> keyed;
    keyed.reserve(names.size());
    for (const QString& name : names)
        keyed.emplace_back(order.sortKey(name), name);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[std::size_t(i)].second);
}
