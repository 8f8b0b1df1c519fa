// A card whose folder cannot be flushed after the final rename: the new file
// is in place, so a save reports success with a warning that its durability
// is unconfirmed, never a failure.

#include "FailingFolderSync.h"
#include "TestSupport.h"

#include "platform/FileCopy.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <optional>

class TestUnconfirmedSync : public QObject
{
    Q_OBJECT

private slots:
    void writeWarnsButKeepsTheNewFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("MUSIC.TXT"));
        Kv3Binary::WriteFileBytes(path, {'o', 'l', 'd'});
        // The guard sits in an optional so reset() can end the failing state mid-test; the write
        // just above runs before it exists, so it completes normally.
        std::optional<TFailingFolderSync> failing(std::in_place);
        const TReplaceOutcome outcome = Kv3Binary::WriteFileBytes(path, {'n', 'e', 'w'});
        QCOMPARE(outcome.Status, TReplaceOutcome::Unconfirmed);
        const QString warning = outcome.Warning();
        QVERIFY2(warning.startsWith(QStringLiteral("Файл ") + path
                                    + QStringLiteral(" записан, но не удалось подтвердить его сохранность")),
                 qPrintable(warning));
        QCOMPARE(Kv3Binary::ReadFileBytes(path, 16), (TBytes{'n', 'e', 'w'}));
        // Listing hidden files too shows that the replace left nothing but MUSIC.TXT behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"MUSIC.TXT"});

        failing.reset();
        // Once the guard is gone, the same path is written with status Written again.
        QCOMPARE(Kv3Binary::WriteFileBytes(path, {'o', 'k'}).Status, TReplaceOutcome::Written);
    }

    void copyInPlaceReportsTheFlushError()
    {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("source.mp3"));
        const QString target = folder.filePath(QStringLiteral("target.mp3"));
        Kv3Binary::WriteFileBytes(source, {'I', 'D', '3'});
        // Held for the whole slot, so the copy's final folder flush fails.
        const TFailingFolderSync failing;
        const TReplaceOutcome outcome = CopyFileReplacing(source, target);
        QCOMPARE(outcome.Status, TReplaceOutcome::Unconfirmed);
        // The content arrives, yet the outcome carries errno EIO as its error.
        QCOMPARE(outcome.Error, EIO);
        QCOMPARE(Kv3Binary::ReadFileBytes(target, 16), (TBytes{'I', 'D', '3'}));
    }
};

QTEST_MAIN(TestUnconfirmedSync)
#include "tst_unconfirmed_sync.moc"
