// Removing a file whose blocks are freed on a background thread.
#include "platform/FileRemoval.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sys/stat.h>

namespace {

// Descriptors of this process still open on a removed file of this name.
int OpenDescriptorsOf(const QString& path)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        if (QFile::symLinkTarget(fds.filePath(fd)) == path + QStringLiteral(" (deleted)"))
            ++count;
    return count;
}

} // namespace

class TestFileRemoval : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;

private slots:
    // The name goes at once; the descriptor that keeps the blocks is closed
    // soon after, not leaked.
    void nameGoesAtOnceAndTheFileIsReleased()
    {
        const QString path = FDir.filePath(QStringLiteral("track.pcm"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(8 << 20, 'x')) == 8 << 20);
        file.close();
        QVERIFY(RemoveFileInBackground(path));
        QVERIFY(!QFileInfo::exists(path));
        QElapsedTimer clock;
        clock.start();
        while (OpenDescriptorsOf(path) > 0 && clock.elapsed() < 5000)
            QThread::msleep(5);
        QCOMPARE(OpenDescriptorsOf(path), 0);
    }

    // What is no regular file is handled as QFile::remove would, without
    // blocking on a FIFO or following a link.
    void otherKindsOfName()
    {
        const QString target = FDir.filePath(QStringLiteral("target"));
        QFile(target).open(QIODevice::WriteOnly);
        const QString link = FDir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(RemoveFileInBackground(link));
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(target));

        const QString fifo = FDir.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(RemoveFileInBackground(fifo));
        QVERIFY(!QFileInfo::exists(fifo));

        QVERIFY(!RemoveFileInBackground(FDir.filePath(QStringLiteral("missing"))));
        const QString folder = FDir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(!RemoveFileInBackground(folder));
        QVERIFY(QFileInfo(folder).isDir());
    }
};

QTEST_GUILESS_MAIN(TestFileRemoval)
#include "tst_file_removal.moc"
