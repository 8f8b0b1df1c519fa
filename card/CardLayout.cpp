/*
 * Resolves every card path under a root. A name is taken as spelt when present, otherwise as the
 * first entry in name order that matches it ignoring case, otherwise in the controller's spelling
 * for creating. Schedule and settings fall back to a flat root. On top of this it reports case
 * conflicts, the folders a save writes into, and links leading out of the card. Each call looks at
 * the disk anew, so results follow the folder as it is now.
 */
#include "CardLayout.h"

#include "platform/Paths.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"

#include <QDir>
#include <QFileInfo>

namespace CardLayout {

QString DayName(int day)
{
    static const QStringList names{QStringLiteral("Понедельник"), QStringLiteral("Вторник"),
                                   QStringLiteral("Среда"),       QStringLiteral("Четверг"),
                                   QStringLiteral("Пятница"),     QStringLiteral("Суббота"),
                                   QStringLiteral("Воскресенье"), QStringLiteral("Предпраздничный")};
    // value() gives an empty string for a day outside 0 to 7.
    return names.value(day);
}

namespace {

QString FolderOrFlatRoot(const QString& root, const QString& subFolder, const QString& firstFile)
{
    const QString sub = FindEntry(root, subFolder);
    // A root holding DAY0.BIN with no KV_SCHED folder gives the root; a root with neither gives
    // the KV_SCHED path, so new files go into the sub-folder.
    if (!QFileInfo(sub).isDir() && QFileInfo(FindEntry(root, firstFile)).isFile())
        return root;
    return sub;
}

} // namespace

QString DayCaption(int day)
{
    // DayCaption(3) gives "DAY3 Четверг".
    return QStringLiteral("DAY%1 ").arg(day) + DayName(day);
}

QString FindEntry(const QString& folder, const QString& name)
{
    const QString exact = JoinPath(folder, name);
    // A broken link at the exact spelling is taken, since EntryPresent counts it.
    if (EntryPresent(exact))
        return exact;
    // Sorted, so that two spellings of one name on a case-sensitive copy
    // always resolve to the same one.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (SameFileName(entry, name))
            return JoinPath(folder, entry);
    return exact;
}

bool EntryPresent(const QString& path)
{
    const QFileInfo entry(path);
    // exists() follows links and is false for a dangling one; isSymLink catches that case.
    return entry.exists() || entry.isSymLink();
}

QList<TCaseConflict> CaseConflicts(const QString& root)
{
    QStringList dayNames;
    for (int day = 0; day < DayCount; ++day)
        dayNames << QStringLiteral("DAY%1.BIN").arg(day);
    const QString settingsName = QStringLiteral("STNG.BIN");
    const QList<QPair<QString, QStringList>> folders{
        {root, QStringList{QStringLiteral("KV_SCHED"), QStringLiteral("KV_SETNG"), QStringLiteral("KV_MUSIC"),
                           QStringLiteral("MUSIC.TXT"), settingsName} + dayNames},
        {ScheduleFolder(root), dayNames},
        {SettingsFolder(root), {settingsName}},
    };
    QList<TCaseConflict> conflicts;
    QStringList seen;
    for (const auto& [folder, names] : folders) {
        // On a flat card ScheduleFolder or SettingsFolder is the root itself, whose name list
        // already covers the day and settings files.
        if (seen.contains(folder))
            continue;  // a flat card keeps its files in the root
        seen << folder;
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            QStringList spellings;
            for (const QString& entry : entries)
                if (SameFileName(entry, name))
                    spellings << JoinPath(folder, entry);
            if (spellings.size() < 2)
                continue;
            // Used is the exact spelling when present, else the first match in name order; every
            // other spelling pairs with it. DAY0.BIN beside day0.bin gives one conflict, Used
            // DAY0.BIN and Other day0.bin.
            const QString used = FindEntry(folder, name);
            for (const QString& other : spellings)
                if (other != used)
                    conflicts.push_back({used, other});
        }
    }
    return conflicts;
}

QStringList CardFolders(const QString& root)
{
    QStringList folders{root};
    for (const QString& folder : {ScheduleFolder(root), SettingsFolder(root), MusicFolder(root)})
        if (!folders.contains(folder) && QFileInfo(folder).isDir() && OutwardLinkFault(root, folder).isEmpty())
            folders << folder;
    return folders;
}

QString OutwardLinkFault(const QString& root, const QString& path)
{
    const QFileInfo entry(path);
    // A folder is judged by where it really lies, anything else by the path a save there would
    // resolve to.
    const QString leadsTo = entry.isDir() ? entry.canonicalFilePath() : ResolvedSavePath(path);
    const QString inside = QFileInfo(root).canonicalFilePath();
    // A path that cannot be resolved fails its read or write with its own
    // reason.
    if (leadsTo.isEmpty() || inside.isEmpty() || leadsTo == inside || leadsTo.startsWith(JoinPath(inside, QString())))
        return QString();
    return QStringLiteral("ссылка ведёт за пределы папки карты (в %1), через неё ничего не записывается").arg(leadsTo);
}

QString ScheduleFolder(const QString& root)
{
    return FolderOrFlatRoot(root, QStringLiteral("KV_SCHED"), QStringLiteral("DAY0.BIN"));
}

QString SettingsFolder(const QString& root)
{
    return FolderOrFlatRoot(root, QStringLiteral("KV_SETNG"), QStringLiteral("STNG.BIN"));
}

QString DayFilePath(const QString& root, int day)
{
    return FindEntry(ScheduleFolder(root), QStringLiteral("DAY%1.BIN").arg(day));
}

QString SettingsFilePath(const QString& root)
{
    return FindEntry(SettingsFolder(root), QStringLiteral("STNG.BIN"));
}

QString MusicListPath(const QString& root)
{
    return FindEntry(root, QStringLiteral("MUSIC.TXT"));
}

QString MusicFolder(const QString& root)
{
    return FindEntry(root, QStringLiteral("KV_MUSIC"));
}

} // namespace CardLayout
