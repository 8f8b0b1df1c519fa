// A card whose folder cannot be flushed after the final rename: the new file
// is in place, so a save reports success with a warning that its durability
// is unconfirmed, never a failure. The folder flush is made to fail by this
// program's own fsync, which the libraries linked into it call.

#include "TestSupport.h"

#include "platform/FileCopy.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

bool FailFolderSync = false;

} // namespace

// Folders fail with EIO while FailFolderSync is set, as a card pulled right
// after the rename would; files flush as usual.
extern "C" int fsync(int fd)
{
    using TFsync = int (*)(int);
    static const auto realFsync = reinterpret_cast<TFsync>(dlsym(RTLD_NEXT, "fsync"));
    struct stat status {};
    if (FailFolderSync && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    return realFsync(fd);
}

class TestUnconfirmedSync : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { FailFolderSync = false; }

    void writeWarnsButKeepsTheNewFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("MUSIC.TXT"));
        Kv3Binary::WriteFileBytes(path, {'o', 'l', 'd'});
        FailFolderSync = true;
        const TReplaceOutcome outcome = Kv3Binary::WriteFileBytes(path, {'n', 'e', 'w'});
        QCOMPARE(outcome.Status, TReplaceOutcome::Unconfirmed);
        const QString warning = outcome.Warning();
        QVERIFY2(warning.startsWith(QStringLiteral("Файл ") + path
                                    + QStringLiteral(" записан, но не удалось подтвердить его сохранность")),
                 qPrintable(warning));
        QCOMPARE(Kv3Binary::ReadFileBytes(path, 16), (TBytes{'n', 'e', 'w'}));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"MUSIC.TXT"});

        FailFolderSync = false;
        QCOMPARE(Kv3Binary::WriteFileBytes(path, {'o', 'k'}).Status, TReplaceOutcome::Written);
    }

    void copyInPlaceReportsTheFlushError()
    {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("source.mp3"));
        const QString target = folder.filePath(QStringLiteral("target.mp3"));
        Kv3Binary::WriteFileBytes(source, {'I', 'D', '3'});
        FailFolderSync = true;
        const TReplaceOutcome outcome = CopyFileReplacing(source, target);
        QCOMPARE(outcome.Status, TReplaceOutcome::Unconfirmed);
        QCOMPARE(outcome.Error, EIO);
        QCOMPARE(Kv3Binary::ReadFileBytes(target, 16), (TBytes{'I', 'D', '3'}));
    }
};

QTEST_MAIN(TestUnconfirmedSync)
#include "tst_unconfirmed_sync.moc"
