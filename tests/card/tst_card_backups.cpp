// Backups of a card: a copy of each schedule, settings and music list file
// in the controller's layout, the newest 30 kept, nothing for a card that
// holds none of them, an error and no half backup when the disk refuses,
// nothing left for good by a backup a kill cut off;
// and the name a card's backups lie under, from a mount table and disk
// links made for the test.

#include "CardFolder.h"

#include "card/CardBackups.h"
#include "card/CardIdentity.h"
#include "card/Kv3Card.h"
#include "platform/WorkFolders.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace CardFolder;

class TestCardBackups : public QObject
{
    Q_OBJECT

private slots:
    void copiesTheCardsFiles_data();
    void copiesTheCardsFiles();
    void keepsTheNewest();
    void cardWithoutFilesIsNotBackedUp();
    void refusedBackupLeavesNothing();
    void cutOffBackupsGoWithTheNext();
    void linkNamedLikeABackupIsNotPruned();
    void oversizedFileIsLeftOut();
    void brokenBackupIsNotRestored();
    void musicFilesOfALoudnessChange();
    void musicIsNeverWrittenOutOfTheCard();
    void restoringTheOldestKeepsItsMusic();
    void cardNames_data();
    void cardNames();
};

void TestCardBackups::copiesTheCardsFiles_data()
{
    QTest::addColumn<bool>("flat");
    QTest::newRow("sub-folders") << false;
    QTest::newRow("flat root") << true;
}

void TestCardBackups::copiesTheCardsFiles()
{
    QFETCH(bool, flat);
    QTemporaryDir card;
    QTemporaryDir data;
    TCardFiles files;
    files.Flat = flat;
    files.WriteTo(card.path());
    WriteBytes(card.filePath(QStringLiteral("KV_MUSIC/bell.mp3")), QByteArray("tone"));

    const TCardBackups backups(data.path());
    const QString backup = backups.Make(card.path());
    QCOMPARE(QFileInfo(backup).path(), backups.CardFolder(card.path()));
    QStringList expected;
    for (int day = 0; day < CardLayout::DayCount; ++day)
        expected << QStringLiteral("KV_SCHED/DAY%1.BIN").arg(day);
    expected << QStringLiteral("KV_SETNG/STNG.BIN") << QStringLiteral("MUSIC.TXT");
    expected.sort();
    QCOMPARE(FilesUnder(backup), expected);
    for (int file = 0; file < CardFile::Count; ++file)
        QCOMPARE(ReadAll(TKv3Card::FilePathIn(backup, file)), ReadAll(TKv3Card::FilePathIn(card.path(), file)));
    const QList<TCardBackup> list = backups.List(card.path());
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].Folder, backup);
    QVERIFY(qAbs(list[0].Made.secsTo(QDateTime::currentDateTime())) < 60);
}

void TestCardBackups::keepsTheNewest()
{
    QTemporaryDir card;
    QTemporaryDir data;
    TCardFiles{}.WriteTo(card.path());
    const TCardBackups backups(data.path());
    QStringList made;
    for (int i = 0; i < TCardBackups::Kept + 2; ++i)
        made.prepend(backups.Make(card.path()));
    // A folder the backups did not make is never removed.
    QVERIFY(QDir(backups.CardFolder(card.path())).mkdir(QStringLiteral("notes")));
    backups.Make(card.path());

    const QList<TCardBackup> list = backups.List(card.path());
    QCOMPARE(list.size(), TCardBackups::Kept);
    QCOMPARE(list[1].Folder, made[0]);
    QCOMPARE(list.last().Folder, made[TCardBackups::Kept - 2]);
    for (const QString& gone : made.mid(TCardBackups::Kept - 1))
        QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
    QVERIFY(QFileInfo(backups.CardFolder(card.path()) + QStringLiteral("/notes")).isDir());
}

void TestCardBackups::cardWithoutFilesIsNotBackedUp()
{
    QTemporaryDir card;
    QTemporaryDir data;
    WriteBytes(card.filePath(QStringLiteral("KV_MUSIC/bell.mp3")), QByteArray("tone"));
    const TCardBackups backups(data.path());
    QCOMPARE(backups.Make(card.path()), QString());
    QVERIFY(backups.List(card.path()).isEmpty());
}

void TestCardBackups::refusedBackupLeavesNothing()
{
    QTemporaryDir card;
    QTemporaryDir data;
    TCardFiles{}.WriteTo(card.path());
    const TCardBackups backups(data.path());
    // The card's folder is taken by a file: nothing can be made in it.
    WriteBytes(backups.CardFolder(card.path()), QByteArray("in the way"));
    QVERIFY(MessageOf([&] { backups.Make(card.path()); }).startsWith(QStringLiteral("Резервная копия карты не сделана: ")));
    QCOMPARE(FilesUnder(data.path()), QStringList{QFileInfo(backups.CardFolder(card.path())).fileName()});

    // A file of the card that cannot be read stops the backup after the
    // days were copied: the process's own memory read from offset 0 fails
    // (EIO) for root as for anyone, like a failing card reader.
    QFile::remove(backups.CardFolder(card.path()));
    const QString settings = CardLayout::SettingsFilePath(card.path());
    QFile::remove(settings);
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), settings));
    QVERIFY(MessageOf([&] { backups.Make(card.path()); }).startsWith(QStringLiteral("Резервная копия карты не сделана: ")));
    QCOMPARE(FilesUnder(data.path()), QStringList());
    QCOMPARE(QDir(backups.CardFolder(card.path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// What a backup cut off by a killed editor left (a hidden folder nobody
// locks) goes with the card's next backup; one still being made stays.
void TestCardBackups::cutOffBackupsGoWithTheNext()
{
    QTemporaryDir card;
    QTemporaryDir data;
    TCardFiles{}.WriteTo(card.path());
    const TCardBackups backups(data.path());
    const QString folder = backups.CardFolder(card.path());
    const QString abandoned = folder + QStringLiteral("/.unfinished-2026-09-01_08-00-00.000");
    WriteBytes(abandoned + QStringLiteral("/KV_SCHED/DAY0.BIN"), QByteArray("half a day"));
    const QString underWay = folder + QStringLiteral("/.unfinished-2026-09-01_08-00-01.000");
    const int lock = CreateLockedFolder(underWay);
    QVERIFY(lock >= 0);

    const QString made = backups.Make(card.path());
    const bool underWayKept = QFileInfo(underWay).isDir();
    ::close(lock);
    QVERIFY(!QFileInfo::exists(abandoned));
    QVERIFY(underWayKept);
    QCOMPARE(backups.List(card.path()).size(), 1);
    QCOMPARE(backups.List(card.path())[0].Folder, made);
}

// A link named like the oldest backup leads to a folder of the user's: it
// is neither listed nor pruned, and what it leads to stays whole, however
// many backups follow.
void TestCardBackups::linkNamedLikeABackupIsNotPruned()
{
    QTemporaryDir card;
    QTemporaryDir data;
    QTemporaryDir thesis;
    TCardFiles{}.WriteTo(card.path());
    WriteBytes(thesis.filePath(QStringLiteral("chapter1.tex")), QByteArray("years of work"));
    const TCardBackups backups(data.path());
    const QString made = backups.Make(card.path());
    const QString planted = backups.CardFolder(card.path()) + QStringLiteral("/2000-01-01_00-00-00.000");
    QVERIFY(QFile::link(thesis.path(), planted));

    for (int i = 0; i < TCardBackups::Kept + 1; ++i)
        backups.Make(card.path());
    const QList<TCardBackup> list = backups.List(card.path());
    QCOMPARE(list.size(), TCardBackups::Kept);
    for (const TCardBackup& backup : list)
        QVERIFY(!QFileInfo(backup.Folder).isSymLink());
    QVERIFY(!QFileInfo::exists(made));  // the real oldest went
    QVERIFY(QFileInfo(planted).isSymLink());
    QCOMPARE(ReadAll(thesis.filePath(QStringLiteral("chapter1.tex"))), QByteArray("years of work"));
}

// A sparse day file of a gibibyte costs the card nothing; the load refuses
// it, and the backup leaves it out instead of writing it dense, naming it.
void TestCardBackups::oversizedFileIsLeftOut()
{
    QTemporaryDir card;
    QTemporaryDir data;
    TCardFiles{}.WriteTo(card.path());
    const QString huge = CardLayout::DayFilePath(card.path(), 7);
    QVERIFY(::truncate(QFile::encodeName(huge).constData(), qint64(1) << 30) == 0);
    const TCardBackups backups(data.path());
    QStringList leftOut;
    const QString backup = backups.Make(card.path(), &leftOut);
    QCOMPARE(leftOut, QStringList{huge});
    QVERIFY(!FilesUnder(backup).contains(QStringLiteral("KV_SCHED/DAY7.BIN")));
    QCOMPARE(FilesUnder(backup).size(), CardFile::Count - 1);

    // Through the card, the save goes on and the user is told.
    TScriptedQuestions questions;
    TKv3Card model(questions);
    model.SetBackups(&backups);
    model.Load(card.path(), {huge});
    QSignalSpy warnings(&model, &TKv3Card::BackupFailed);
    QVERIFY(model.SaveDays({0}));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().first().toString().contains(huge));
}

void TestCardBackups::brokenBackupIsNotRestored()
{
    QTemporaryDir card;
    QTemporaryDir data;
    TCardFiles{}.WriteTo(card.path());
    const TCardBackups backups(data.path());
    const QString backup = backups.Make(card.path());
    WriteBytes(TKv3Card::FilePathIn(backup, 5), QByteArray("short"));
    TCardFiles{.FirstHour = 10}.WriteTo(card.path());
    const QStringList before{FilesUnder(card.path())};
    QList<QByteArray> bytes;
    for (const QString& file : before)
        bytes << ReadAll(card.filePath(file));

    TScriptedQuestions questions;
    TKv3Card model(questions);
    model.SetBackups(&backups);
    model.Load(card.path());
    QCOMPARE(MessageOf([&] { model.RestoreBackup(backup); }),
             QStringLiteral("Резервная копия не восстановлена: файл %1: DAYx.BIN has unsupported size 5\r\n"
                            "Ничего не записано.")
                 .arg(TKv3Card::FilePathIn(backup, 5)));
    QCOMPARE(FilesUnder(card.path()), before);
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(ReadAll(card.filePath(before[i])), bytes[i]);
    QCOMPARE(backups.List(card.path()).size(), 1);
    QVERIFY(questions.Asked.isEmpty());
}

// A loudness change backs its music files up with the card's files, the
// card replaces them, and a restore puts them back where the card has them,
// after a backup of the replaced ones.
void TestCardBackups::musicFilesOfALoudnessChange()
{
    QTemporaryDir card;
    QTemporaryDir data;
    QTemporaryDir work;
    TCardFiles{}.WriteTo(card.path());
    const QString music = card.filePath(QStringLiteral("KV_MUSIC"));
    WriteBytes(music + QStringLiteral("/a.mp3"), QByteArray("old a"));
    WriteBytes(music + QStringLiteral("/B.WAV"), QByteArray("old b"));
    WriteBytes(music + QStringLiteral("/c.mp3"), QByteArray("old c"));
    const TCardBackups backups(data.path());
    TScriptedQuestions questions;
    TKv3Card model(questions);
    model.SetBackups(&backups);
    model.Load(card.path());

    model.BackUpMusicFiles({QStringLiteral("a.mp3"), QStringLiteral("b.wav")});
    const QString backup = backups.List(card.path()).value(0).Folder;
    QStringList kept = TCardBackups::MusicFilesIn(backup);
    kept.sort();
    QCOMPARE(kept, QStringList({QStringLiteral("B.WAV"), QStringLiteral("a.mp3")}));
    QCOMPARE(ReadAll(TCardBackups::MusicFilePath(backup, QStringLiteral("B.WAV"))), QByteArray("old b"));
    QCOMPARE(FilesUnder(backup).size(), CardFile::Count + 2);

    const QString rendered = work.filePath(QStringLiteral("new.wav"));
    WriteBytes(rendered, QByteArray("new b"));
    const TReplaceOutcome outcome = model.ReplaceMusicFile(QStringLiteral("b.wav"), rendered);
    QVERIFY2(outcome.InPlace(), qPrintable(outcome.Reason));
    QCOMPARE(ReadAll(music + QStringLiteral("/B.WAV")), QByteArray("new b"));
    QVERIFY(!QFileInfo::exists(music + QStringLiteral("/b.wav")));

    QVERIFY(model.RestoreBackup(backup));
    QCOMPARE(ReadAll(music + QStringLiteral("/B.WAV")), QByteArray("old b"));
    QCOMPARE(ReadAll(music + QStringLiteral("/a.mp3")), QByteArray("old a"));
    QCOMPARE(ReadAll(music + QStringLiteral("/c.mp3")), QByteArray("old c"));
    QCOMPARE(QDir(music).entryList(QDir::Files | QDir::Hidden).size(), 3);
    const QString before = backups.List(card.path()).value(0).Folder;
    QCOMPARE(ReadAll(TCardBackups::MusicFilePath(before, QStringLiteral("B.WAV"))), QByteArray("new b"));
    QVERIFY(questions.Asked.isEmpty());
}

// A music file that is a link leading out of the card is neither replaced
// nor restored through: the restore writes nothing at all.
void TestCardBackups::musicIsNeverWrittenOutOfTheCard()
{
    QTemporaryDir card;
    QTemporaryDir data;
    QTemporaryDir outside;
    TCardFiles{}.WriteTo(card.path());
    const QString music = card.filePath(QStringLiteral("KV_MUSIC"));
    WriteBytes(music + QStringLiteral("/a.mp3"), QByteArray("old a"));
    const TCardBackups backups(data.path());
    TScriptedQuestions questions;
    TKv3Card model(questions);
    model.SetBackups(&backups);
    model.Load(card.path());
    model.BackUpMusicFiles({QStringLiteral("a.mp3")});
    const QString backup = backups.List(card.path()).value(0).Folder;

    const QString elsewhere = outside.filePath(QStringLiteral("a.mp3"));
    WriteBytes(elsewhere, QByteArray("not the card's"));
    QVERIFY(QFile::remove(music + QStringLiteral("/a.mp3")));
    QVERIFY(QFile::link(elsewhere, music + QStringLiteral("/a.mp3")));
    TCardFiles{.FirstHour = 10}.WriteTo(card.path());
    const QStringList before{FilesUnder(card.path())};
    QList<QByteArray> bytes;
    for (const QString& file : before)
        bytes << ReadAll(card.filePath(file));

    const TReplaceOutcome replaced = model.ReplaceMusicFile(QStringLiteral("a.mp3"), TCardBackups::MusicFilePath(backup, QStringLiteral("a.mp3")));
    QVERIFY(!replaced.InPlace());
    QVERIFY2(replaced.Reason.contains(QStringLiteral("за пределы папки карты")), qPrintable(replaced.Reason));
    const QString message = MessageOf([&] { model.RestoreBackup(backup); });
    QVERIFY2(message.contains(QStringLiteral("за пределы папки карты")) && message.endsWith(QStringLiteral("Ничего не записано.")),
             qPrintable(message));
    QCOMPARE(ReadAll(elsewhere), QByteArray("not the card's"));
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(ReadAll(card.filePath(before[i])), bytes[i]);
    QCOMPARE(backups.List(card.path()).size(), 1);
}

// The backup a restore makes first would prune the oldest one, whose music
// files are copied only after it: the one being restored is spared.
void TestCardBackups::restoringTheOldestKeepsItsMusic()
{
    QTemporaryDir card;
    QTemporaryDir data;
    TCardFiles{}.WriteTo(card.path());
    const QString song = card.filePath(QStringLiteral("KV_MUSIC/a.mp3"));
    WriteBytes(song, QByteArray("old a"));
    const TCardBackups backups(data.path());
    const QString oldest = backups.Make(card.path(), nullptr, {QStringLiteral("a.mp3")});
    WriteBytes(song, QByteArray("new a"));
    for (int i = 1; i < TCardBackups::Kept; ++i)
        backups.Make(card.path());
    QCOMPARE(backups.List(card.path()).last().Folder, oldest);

    TScriptedQuestions questions;
    TKv3Card model(questions);
    model.SetBackups(&backups);
    model.Load(card.path());
    QVERIFY(model.RestoreBackup(oldest));
    QCOMPARE(ReadAll(song), QByteArray("old a"));
    QVERIFY(QFileInfo::exists(oldest));
    QCOMPARE(ReadAll(TCardBackups::MusicFilePath(backups.List(card.path()).first().Folder, QStringLiteral("a.mp3"))),
             QByteArray("new a"));
}

void TestCardBackups::cardNames_data()
{
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("cardFolder");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("uuid");
    // A name ending in "-" is the path's: eight hex digits of its hash follow.
    QTest::addColumn<QString>("name");

    QTest::newRow("label and serial") << "/media/anna/KV3" << "" << "KV3\\x20CARD" << "1A2B-3C4D"
                                      << "KV3_CARD-1A2B-3C4D";
    QTest::newRow("serial only") << "/run/media/anna/CARD" << "" << "" << "1A2B-3C4D" << "1A2B-3C4D";
    QTest::newRow("a folder of the volume") << "/mnt/card" << "школа 5/2024" << "ЗВОНКИ" << "1A2B-3C4D"
                                            << "ЗВОНКИ-1A2B-3C4D_школа_5_2024";
    QTest::newRow("not a removable volume") << "/srv/cards" << "школа" << "DATA" << "1A2B-3C4D"
                                            << "srv_cards_школа-";
    QTest::newRow("a volume no link names") << "/media/anna/KV3" << "" << "" << "" << "media_anna_KV3-";
}

void TestCardBackups::cardNames()
{
    QFETCH(QString, mountPoint);
    QFETCH(QString, cardFolder);
    QFETCH(QString, label);
    QFETCH(QString, uuid);
    QFETCH(QString, name);
    // A file of the test stands in for the device, links to it for the
    // system's disk links; the card's folder need not exist to be named.
    QTemporaryDir fake;
    const QString device = fake.filePath(QStringLiteral("sdb1"));
    WriteBytes(device, QByteArray());
    QVERIFY(QDir().mkpath(fake.filePath(QStringLiteral("disk/by-label"))));
    QVERIFY(QDir().mkpath(fake.filePath(QStringLiteral("disk/by-uuid"))));
    if (!label.isEmpty())
        QVERIFY(QFile::link(device, fake.filePath(QStringLiteral("disk/by-label/")) + label));
    if (!uuid.isEmpty())
        QVERIFY(QFile::link(device, fake.filePath(QStringLiteral("disk/by-uuid/")) + uuid));
    const QByteArray mountInfo = "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                 "50 28 8:17 / " + mountPoint.toUtf8() + " rw,nosuid - vfat " + device.toUtf8() + " rw\n";
    const QString card = cardFolder.isEmpty() ? mountPoint : mountPoint + QLatin1Char('/') + cardFolder;

    const QString folderName = CardIdentity::FolderName(card, mountInfo, fake.filePath(QStringLiteral("disk")));
    if (name.endsWith(QLatin1Char('-'))) {
        QVERIFY2(folderName.startsWith(name), qPrintable(folderName));
        QCOMPARE(folderName.size(), name.size() + 8);
    } else {
        QCOMPARE(folderName, name);
    }
    // A card named by its volume keeps the name wherever it is mounted.
    if (!name.endsWith(QLatin1Char('-'))) {
        const QByteArray elsewhere = "50 28 8:17 / /media/boris/X rw - vfat " + device.toUtf8() + " rw\n";
        const QString moved = cardFolder.isEmpty() ? QStringLiteral("/media/boris/X")
                                                   : QStringLiteral("/media/boris/X/") + cardFolder;
        QCOMPARE(CardIdentity::FolderName(moved, elsewhere, fake.filePath(QStringLiteral("disk"))), folderName);
    }
}

QTEST_GUILESS_MAIN(TestCardBackups)
#include "tst_card_backups.moc"
