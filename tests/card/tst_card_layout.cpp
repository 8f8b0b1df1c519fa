// Where the files of a card are found, and where saving writes them: in the
// sub-folders, flat in the root, mixed, and in copies whose names were
// lower-cased on a case-sensitive file system.

#include "CardFolder.h"

#include "card/Kv3Card.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace CardFolder;

namespace {

// "NAME/" is a folder; a day, settings or music list file is a valid one
// of its kind whatever the case of its name; any other name a plain file.
void MakeEntries(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        const QString key = FileNameKey(QFileInfo(entry).fileName());
        if (entry.endsWith(QLatin1Char('/')))
            QDir().mkpath(path);
        else if (key.startsWith(QLatin1String("day")))
            WriteBytes(path, DayImage(0));
        else if (key == QLatin1String("stng.bin"))
            WriteBytes(path, SettingsFile(TKv3FirmwareFormat::ffSeptember2026, false));
        else if (key == QLatin1String("music.txt"))
            WriteBytes(path, MusicText());
        else
            WriteBytes(path, QByteArray("not a card file"));
    }
}

// "." for the root itself.
QString Relative(const QString& root, const QString& path)
{
    return QDir(root).relativeFilePath(path);
}

QStringList DayFiles(const QString& folder, int firstDay = 0)
{
    QStringList files;
    for (int day = firstDay; day < CardLayout::DayCount; ++day)
        files << folder + QStringLiteral("DAY%1.BIN").arg(day);
    return files;
}

} // namespace

class TestCardLayout : public QObject
{
    Q_OBJECT

private slots:
    void findsAndWritesTheFiles_data();
    void findsAndWritesTheFiles();
    void caseConflictsAreNamed();
    void loadRemovesWhatInterruptedSavesLeft();
};

void TestCardLayout::findsAndWritesTheFiles_data()
{
    QTest::addColumn<QStringList>("entries");
    // Schedule folder, DAY0.BIN, DAY3.BIN, settings folder, STNG.BIN,
    // MUSIC.TXT, music folder.
    QTest::addColumn<QStringList>("found");
    // Every file after a load and SaveAll.
    QTest::addColumn<QStringList>("saved");

    QTest::newRow("sub-folders")
        << QStringList{"KV_SCHED/DAY0.BIN", "KV_SETNG/STNG.BIN", "MUSIC.TXT", "KV_MUSIC/"}
        << QStringList{"KV_SCHED", "KV_SCHED/DAY0.BIN", "KV_SCHED/DAY3.BIN", "KV_SETNG", "KV_SETNG/STNG.BIN",
                       "MUSIC.TXT", "KV_MUSIC"}
        << DayFiles("KV_SCHED/") + QStringList{"KV_SETNG/STNG.BIN", "MUSIC.TXT"};
    QTest::newRow("flat root")
        << QStringList{"DAY0.BIN", "STNG.BIN", "MUSIC.TXT"}
        << QStringList{".", "DAY0.BIN", "DAY3.BIN", ".", "STNG.BIN", "MUSIC.TXT", "KV_MUSIC"}
        << DayFiles("") + QStringList{"STNG.BIN", "MUSIC.TXT"};
    QTest::newRow("KV_SCHED with STNG.BIN flat")
        << QStringList{"KV_SCHED/DAY0.BIN", "STNG.BIN"}
        << QStringList{"KV_SCHED", "KV_SCHED/DAY0.BIN", "KV_SCHED/DAY3.BIN", ".", "STNG.BIN", "MUSIC.TXT", "KV_MUSIC"}
        << DayFiles("KV_SCHED/") + QStringList{"STNG.BIN", "MUSIC.TXT"};
    QTest::newRow("empty KV_SCHED wins over a flat DAY0.BIN")
        << QStringList{"KV_SCHED/", "DAY0.BIN"}
        << QStringList{"KV_SCHED", "KV_SCHED/DAY0.BIN", "KV_SCHED/DAY3.BIN", "KV_SETNG", "KV_SETNG/STNG.BIN",
                       "MUSIC.TXT", "KV_MUSIC"}
        << QStringList{"DAY0.BIN"} + DayFiles("KV_SCHED/") + QStringList{"KV_SETNG/STNG.BIN", "MUSIC.TXT"};
    QTest::newRow("KV_SCHED a plain file")
        << QStringList{"KV_SCHED", "DAY0.BIN"}
        << QStringList{".", "DAY0.BIN", "DAY3.BIN", "KV_SETNG", "KV_SETNG/STNG.BIN", "MUSIC.TXT", "KV_MUSIC"}
        << QStringList{"KV_SCHED"} + DayFiles("") + QStringList{"KV_SETNG/STNG.BIN", "MUSIC.TXT"};
    QTest::newRow("flat DAY0.BIN a folder")
        << QStringList{"DAY0.BIN/"}
        << QStringList{"KV_SCHED", "KV_SCHED/DAY0.BIN", "KV_SCHED/DAY3.BIN", "KV_SETNG", "KV_SETNG/STNG.BIN",
                       "MUSIC.TXT", "KV_MUSIC"}
        << DayFiles("KV_SCHED/") + QStringList{"KV_SETNG/STNG.BIN", "MUSIC.TXT"};
    // A missing day is created in the controller's spelling beside the
    // lower-cased ones, and no upper-case twin of a found file appears.
    QTest::newRow("lower-cased copy")
        << QStringList{"kv_sched/day0.bin", "kv_sched/day1.bin", "kv_setng/stng.bin", "music.txt", "kv_music/"}
        << QStringList{"kv_sched", "kv_sched/day0.bin", "kv_sched/DAY3.BIN", "kv_setng", "kv_setng/stng.bin",
                       "music.txt", "kv_music"}
        << QStringList{"kv_sched/day0.bin", "kv_sched/day1.bin"} + DayFiles("kv_sched/", 2)
               + QStringList{"kv_setng/stng.bin", "music.txt"};
    QTest::newRow("lower-cased flat copy")
        << QStringList{"day0.bin", "stng.bin"}
        << QStringList{".", "day0.bin", "DAY3.BIN", ".", "stng.bin", "MUSIC.TXT", "KV_MUSIC"}
        << QStringList{"day0.bin"} + DayFiles("", 1) + QStringList{"stng.bin", "MUSIC.TXT"};
}

void TestCardLayout::findsAndWritesTheFiles()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, found);
    QFETCH(QStringList, saved);
    QTemporaryDir dir;
    const QString root = dir.path();
    MakeEntries(root, entries);

    const QStringList paths{CardLayout::ScheduleFolder(root), CardLayout::DayFilePath(root, 0),
                            CardLayout::DayFilePath(root, 3),  CardLayout::SettingsFolder(root),
                            CardLayout::SettingsFilePath(root), CardLayout::MusicListPath(root),
                            CardLayout::MusicFolder(root)};
    QStringList relative;
    for (const QString& path : paths)
        relative << Relative(root, path);
    QCOMPARE(relative, found);

    TScriptedQuestions questions;
    TKv3Card card(questions);
    card.Load(root);
    card.SaveAll();
    saved.sort();
    QCOMPARE(FilesUnder(root), saved);
    for (int day = 0; day < CardLayout::DayCount; ++day)
        QCOMPARE(QFileInfo(card.DayFilePath(day)).size(), qint64(Kv3Binary::DayPlainFileSize));
}

// Names a FAT card could not hold side by side, on a case-sensitive copy:
// the one read and written is named first, the one left alone second, and
// a load says so.
void TestCardLayout::caseConflictsAreNamed()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    MakeEntries(root, {"KV_SCHED/", "kv_sched/", "KV_SCHED/DAY1.BIN", "KV_SCHED/Day1.bin", "STNG.BIN", "MUSIC.TXT"});
    QStringList found;
    for (const CardLayout::TCaseConflict& conflict : CardLayout::CaseConflicts(root))
        found << Relative(root, conflict.Used) + QStringLiteral(" | ") + Relative(root, conflict.Other);
    QCOMPARE(found, (QStringList{"KV_SCHED | kv_sched", "KV_SCHED/DAY1.BIN | KV_SCHED/Day1.bin"}));

    TScriptedQuestions questions;
    TKv3Card card(questions);
    card.Load(root);
    QVERIFY2(card.LoadNotice().endsWith(QStringLiteral("на карте FAT это был бы один файл, используется первый: %1/KV_SCHED и "
                                                       "%1/kv_sched, %1/KV_SCHED/DAY1.BIN и %1/KV_SCHED/Day1.bin")
                                            .arg(root)),
             qPrintable(card.LoadNotice()));

    QTemporaryDir clean;
    MakeEntries(clean.path(), {"KV_SCHED/", "KV_SCHED/DAY0.BIN", "MUSIC.TXT"});
    QVERIFY(CardLayout::CaseConflicts(clean.path()).isEmpty());
}

// A save killed before its rename leaves a hidden file nobody holds: the
// next load removes it in every folder of the card and says so. A save still
// under way (its lock held), a FIFO and names no save makes stay untouched.
void TestCardLayout::loadRemovesWhatInterruptedSavesLeft()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QStringList stale{".kv3-0123abcd-00000001", "KV_SCHED/.kv3-0123abcd-00000002",
                            "KV_MUSIC/.kv3-0123abcd-00000003.mp3"};
    const QStringList kept{"KV_MUSIC/.kv3-other.mp3", "KV_MUSIC/.kv3-0123abcd-0000000g.mp3"};
    MakeEntries(root, QStringList{"KV_SCHED/", "KV_SETNG/", "KV_MUSIC/", "KV_SCHED/DAY0.BIN", "MUSIC.TXT"} + stale + kept);
    const QString fifo = root + QStringLiteral("/KV_SETNG/.kv3-0123abcd-00000004");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TReplaceTemp live;
    QCOMPARE(live.Create(root + QStringLiteral("/KV_MUSIC/bell.mp3"), QStringLiteral(".mp3")), 0);

    QCOMPARE(StaleTemporaries(root + QStringLiteral("/KV_MUSIC")), QStringList{".kv3-0123abcd-00000003.mp3"});
    TScriptedQuestions questions;
    TKv3Card card(questions);
    card.Load(root);
    for (const QString& name : stale)
        QVERIFY2(!QFileInfo::exists(root + QLatin1Char('/') + name), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFileInfo::exists(root + QLatin1Char('/') + name), qPrintable(name));
    QVERIFY(QFileInfo(fifo).exists() && QFileInfo::exists(live.Path()));
    QVERIFY2(card.LoadNotice().endsWith(QStringLiteral("удалено остатков прерванных записей: 3")), qPrintable(card.LoadNotice()));
}

QTEST_GUILESS_MAIN(TestCardLayout)
#include "tst_card_layout.moc"
