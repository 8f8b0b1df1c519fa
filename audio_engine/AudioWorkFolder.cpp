/*
 * Creates a GUID-named folder in the temporary directory after sweeping old folders that match the
 * same name pattern. It holds the folder's lock descriptor until destruction, when the folder is
 * removed if it is empty.
 */
#include "AudioWorkFolder.h"
#include "platform/Paths.h"

#include "BundledAudioTools.h"
#include "platform/SystemError.h"
#include "platform/WorkFolders.h"

#include <QDir>
#include <QRegularExpression>
#include <cerrno>
#include <unistd.h>

TAudioWorkFolder::TAudioWorkFolder()
{
    static const QRegularExpression workFolderName(
        QStringLiteral("^kv3-\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    RemoveAbandonedFolders(QDir::tempPath(), workFolderName);
    do {
        FPath = QDir::tempPath() + QStringLiteral("/kv3-") + NewRegistryGuid();
        FLock = CreateLockedFolder(FPath);
    } while (FLock < 0 && errno == EAGAIN);
    if (FLock < 0)
        throw SystemError(errno, QStringLiteral("Не удалось создать папку %1").arg(FPath));
}

TAudioWorkFolder::~TAudioWorkFolder()
{
    // The descriptor is closed only after rmdir, so the folder stays locked while it is being
    // removed.
    QDir().rmdir(FPath); // stays if anything else is still in it
    ::close(FLock);
}

QString TAudioWorkFolder::FilePath(const QString& name) const
{
    return JoinPath(FPath, name);
}
