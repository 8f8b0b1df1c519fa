#include "CardLocations.h"

#include "CardLayout.h"

#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>

namespace CardLocations {

namespace {

QSettings EditorSettings()
{
    return QSettings(QStringLiteral("kv3"), QStringLiteral("Kv3ScheduleEditor"));
}

// Desktops mount removable media below these folders; the system's own
// volumes (/, /home, /boot, network shares) never hold a card.
bool IsRemovableMountPoint(const QString& path)
{
    for (const char* prefix : {"/media/", "/run/media/", "/mnt/"})
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

} // namespace

bool LooksLikeCard(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    for (const char* name : {"KV_SCHED", "KV_SETNG", "MUSIC.TXT"})
        if (QFileInfo::exists(CardLayout::FindEntry(folder, QLatin1String(name))))
            return true;
    return false;
}

QStringList CardsAmong(const QStringList& mountPoints)
{
    QStringList cards;
    for (const QString& mountPoint : mountPoints)
        if (LooksLikeCard(mountPoint))
            cards << mountPoint;
    return cards;
}

QStringList MountedCards()
{
    QStringList removable;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && IsRemovableMountPoint(volume.rootPath()))
            removable << volume.rootPath();
    return CardsAmong(removable);
}

QString StartFolder(const QString& commandLineFolder, const QString& programFolder,
                    const QStringList& mountedCards, const QString& rememberedFolder)
{
    if (!commandLineFolder.isEmpty())
        return commandLineFolder;
    if (LooksLikeCard(programFolder))
        return programFolder;
    if (!mountedCards.isEmpty())
        return mountedCards.first();
    if (!rememberedFolder.isEmpty() && QFileInfo(rememberedFolder).isDir())
        return rememberedFolder;
    return QString();
}

QString RememberedCardFolder()
{
    return EditorSettings().value(QStringLiteral("LastCardFolder")).toString();
}

void RememberCardFolder(const QString& folder)
{
    EditorSettings().setValue(QStringLiteral("LastCardFolder"), folder);
}

} // namespace CardLocations
