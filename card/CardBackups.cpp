#include "CardBackups.h"

#include "CardIdentity.h"
#include "CardLayout.h"
#include "Kv3Card.h"
#include "MusicFiles.h"

#include "platform/FileCopy.h"
#include "platform/Paths.h"
#include "platform/WorkFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Milliseconds too: two saves of one card within a second each get their
// backup.
const QString NameFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz");
// A backup is made under this prefix and renamed when complete, so that a
// backup cut off half-way is never listed. Its maker locks it meanwhile, so
// that what a killed editor left is told from a backup under way.
const QString UnfinishedPrefix = QStringLiteral(".unfinished-");
// Music files lie in the controller's music folder of the backup.
const QString MusicFolderName = QStringLiteral("KV_MUSIC");

Exception BackupError(const QString& reason)
{
    return Exception(QStringLiteral("Резервная копия карты не сделана: ") + reason);
}

void CopyInto(const QString& source, const QString& target)
{
    if (!QDir().mkpath(QFileInfo(target).path()))
        throw BackupError(QStringLiteral("не удалось создать папку ") + QFileInfo(target).path());
    const TReplaceOutcome outcome = CopyFileReplacing(source, target);
    if (!outcome.InPlace())
        throw BackupError(outcome.FailureText());
}

} // namespace

QString TCardBackups::UserFolder()
{
    return JoinPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                    QStringLiteral("kv3/Kv3ScheduleEditor/backups"));
}

QString TCardBackups::CardFolder(const QString& root) const
{
    return JoinPath(FFolder, CardIdentity::FolderName(root));
}

QString TCardBackups::MusicFilePath(const QString& backup, const QString& name)
{
    return JoinPath(JoinPath(backup, MusicFolderName), name);
}

QStringList TCardBackups::MusicFilesIn(const QString& backup)
{
    QStringList names;
    const QString folder = JoinPath(backup, MusicFolderName);
    for (const QString& name : MusicFiles::MusicFilesIn(folder)) {
        struct stat status {};
        if (::lstat(QFile::encodeName(JoinPath(folder, name)).constData(), &status) == 0 && S_ISREG(status.st_mode))
            names << name;
    }
    return names;
}

QString TCardBackups::Make(const QString& root, QStringList* leftOut, const QStringList& music,
                           const QString& spared) const
{
    QList<int> present;
    for (int file = 0; file < CardFile::Count; ++file) {
        const QFileInfo info(TKv3Card::FilePathIn(root, file));
        if (!info.isFile())
            continue;
        if (info.size() <= TKv3Card::LargestSize(file))
            present << file;
        else if (leftOut)
            *leftOut << info.filePath();
    }
    if (present.isEmpty() && music.isEmpty())
        return QString();

    const QString cardFolder = CardFolder(root);
    if (!QDir().mkpath(cardFolder))
        throw BackupError(QStringLiteral("не удалось создать папку ") + cardFolder);
    RemoveAbandonedFolders(cardFolder, QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(UnfinishedPrefix)));
    // The time of the backup names it; one a moment later than another of
    // the same millisecond keeps the names in the order they were made.
    QDateTime made = QDateTime::currentDateTime();
    while (QFileInfo::exists(JoinPath(cardFolder, made.toString(NameFormat))))
        made = made.addMSecs(1);
    const QString name = made.toString(NameFormat);
    const QString unfinished = JoinPath(cardFolder, UnfinishedPrefix + name);
    const QString backup = JoinPath(cardFolder, name);
    const int lock = CreateLockedFolder(unfinished);
    if (lock < 0)
        throw BackupError(QStringLiteral("не удалось создать папку ") + unfinished);
    try {
        for (int file : present)
            CopyInto(TKv3Card::FilePathIn(root, file), TKv3Card::FilePathIn(unfinished, file));
        // Under the card's own spelling of each name, which a restore
        // finds again whatever the case on the card by then.
        const QString musicFolder = CardLayout::MusicFolder(root);
        for (const QString& name : music) {
            const QString source = CardLayout::FindEntry(musicFolder, name);
            CopyInto(source, MusicFilePath(unfinished, QFileInfo(source).fileName()));
        }
        if (!QDir().rename(unfinished, backup))
            throw BackupError(QStringLiteral("не удалось переименовать папку ") + unfinished);
    } catch (...) {
        QDir(unfinished).removeRecursively();
        ::close(lock);
        throw;
    }
    ::close(lock);
    // The card's name is read from the mounts once a backup.
    const QList<TCardBackup> backups = ListIn(cardFolder);
    for (qsizetype old = Kept; old < backups.size(); ++old)
        if (spared.isEmpty() || !SamePath(backups[old].Folder, spared))
            QDir(backups[old].Folder).removeRecursively();
    return backup;
}

QList<TCardBackup> TCardBackups::List(const QString& root) const
{
    return ListIn(CardFolder(root));
}

QList<TCardBackup> TCardBackups::ListIn(const QString& folder)
{
    const QDir cardFolder(folder);
    QList<TCardBackup> backups;
    // Only what was made here, real folders of this user named by a time:
    // a link of such a name may lead to any folder, which the pruning of
    // old backups would empty.
    for (const QString& name : cardFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QDateTime made = QDateTime::fromString(name, NameFormat);
        struct stat status {};
        if (made.isValid() && ::lstat(QFile::encodeName(cardFolder.filePath(name)).constData(), &status) == 0
            && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid())
            backups.push_back({cardFolder.filePath(name), made});
    }
    std::sort(backups.begin(), backups.end(),
              [](const TCardBackup& a, const TCardBackup& b) { return a.Made > b.Made; });
    return backups;
}
