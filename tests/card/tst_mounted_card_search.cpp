// The search for mounted cards: a mount point that never answers costs the
// search nothing but its own place in the answer, and is not asked again
// until its first look returns; mounts outside the removable-media folders
// are never looked into.

#include "card/MountedCardSearch.h"

#include <QSignalSpy>
#include <QTest>
#include <condition_variable>
#include <mutex>

namespace {

// Stands in for the volumes: one card, one volume without a card, and one
// that hangs until released, like a stopped FUSE server.
class TVolumes
{
public:
    bool HoldsCard(const QString& mountPoint)
    {
        std::unique_lock<std::mutex> lock(Lock);
        Asked << mountPoint;
        if (mountPoint == QLatin1String("/media/anna/STUCK"))
            Released.wait(lock, [this] { return StuckAnswers; });
        return mountPoint != QLatin1String("/mnt/usb");
    }

    void Release()
    {
        const std::lock_guard<std::mutex> lock(Lock);
        StuckAnswers = true;
        Released.notify_all();
    }

    QStringList AskedSoFar()
    {
        const std::lock_guard<std::mutex> lock(Lock);
        return Asked;
    }

private:
    std::mutex Lock;
    std::condition_variable Released;
    bool StuckAnswers = false;
    QStringList Asked;
};

const QByteArray MountTable = "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                              "40 28 0:40 / /srv/share rw - nfs4 server:/share rw\n"
                              "50 28 8:17 / /media/anna/STUCK rw - fuse.fusefat /dev/loop0 rw\n"
                              "51 28 8:33 / /media/anna/KV3 rw - vfat /dev/sdc1 rw\n"
                              "52 28 8:49 / /mnt/usb rw - ext4 /dev/sdd1 rw\n";

} // namespace

class TestMountedCardSearch : public QObject
{
    Q_OBJECT

private slots:
    void aHungVolumeNeitherBlocksNorIsAskedAgain();
    void theSystemMountTableIsAnswered();
};

void TestMountedCardSearch::aHungVolumeNeitherBlocksNorIsAskedAgain()
{
    auto volumes = std::make_shared<TVolumes>();
    TMountedCardSearch search(300, {[] { return MountTable; },
                                    [volumes](const QString& mountPoint) { return volumes->HoldsCard(mountPoint); }});
    QSignalSpy found(&search, &TCardSearch::Found);

    // The time limit answers for the hung volume.
    search.Start();
    search.Start();  // already searching: no second search
    QVERIFY(found.wait(10000));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0][0].toStringList(), QStringList{"/media/anna/KV3"});
    QCOMPARE(found[0][1].toStringList(), QStringList{"/media/anna/STUCK"});
    QStringList asked = volumes->AskedSoFar();
    asked.sort();
    QCOMPARE(asked, QStringList({"/media/anna/KV3", "/media/anna/STUCK", "/mnt/usb"}));

    // While it still hangs it is not asked again, and the others answer.
    search.Start();
    QVERIFY(found.wait(10000));
    QCOMPARE(found[1][0].toStringList(), QStringList{"/media/anna/KV3"});
    QCOMPARE(found[1][1].toStringList(), QStringList{"/media/anna/STUCK"});
    QCOMPARE(volumes->AskedSoFar().count(QStringLiteral("/media/anna/STUCK")), 1);

    // Once its first look has returned, the next search asks it again.
    volumes->Release();
    QStringList silent = found.constLast()[1].toStringList();
    for (int attempt = 0; attempt < 100 && !silent.isEmpty(); ++attempt) {
        QTest::qWait(10);
        search.Start();
        QVERIFY(found.wait(10000));
        silent = found.constLast()[1].toStringList();
    }
    QVERIFY(silent.isEmpty());
    QCOMPARE(found.constLast()[0].toStringList(), QStringList({"/media/anna/STUCK", "/media/anna/KV3"}));
    QCOMPARE(volumes->AskedSoFar().count(QStringLiteral("/media/anna/STUCK")), 2);
}

void TestMountedCardSearch::theSystemMountTableIsAnswered()
{
    // This machine's own mounts: whatever it holds, an answer comes, and
    // names only mount points below the removable-media folders.
    TMountedCardSearch search;
    QSignalSpy found(&search, &TCardSearch::Found);
    search.Start();
    QVERIFY(found.wait(10000));
    for (const QVariant& list : found[0])
        for (const QString& mountPoint : list.toStringList())
            QVERIFY2(mountPoint.startsWith("/media/") || mountPoint.startsWith("/run/media/")
                         || mountPoint.startsWith("/mnt/"),
                     qPrintable(mountPoint));
}

QTEST_GUILESS_MAIN(TestMountedCardSearch)
#include "tst_mounted_card_search.moc"
