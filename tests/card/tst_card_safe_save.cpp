// A save of the card is all or nothing before it writes: a refused store or
// file leaves the card and its folder as they were, a file changed behind
// the editor's back is kept when the editor has not changed it and asked
// about when it has, a write that fails part-way says what was written, and
// a folder that cannot be flushed gives one warning.

#include "CardFolder.h"
#include "FailingFolderSync.h"

#include "card/CardFileError.h"
#include "card/Kv3Card.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <map>


Q_DECLARE_METATYPE(TScheduleItems)

using namespace CardFolder;
using namespace Kv3Binary;

namespace {
// Every file under root with its content.
std::map<QString, QByteArray> Snapshot(const QString& root)
{
    std::map<QString, QByteArray> files;
    for (const QString& file : FilesUnder(root))
        files[file] = ReadAll(root + QLatin1Char('/') + file);
    return files;
}

TScheduleItems Rows(int count, const QString& music = QString())
{
    TScheduleItems rows(count);
    for (int i = 0; i < count; ++i) {
        rows[i].StartJob.Hour = 8 + i / 60;
        rows[i].StartJob.Minute = i % 60;
        rows[i].StartJob.Music = music;
    }
    return rows;
}

} // namespace

class TestCardSafeSave : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Card.reset();
        Root.emplace();
        TCardFiles{}.WriteTo(Root->path());
        Questions.emplace();
        Card.emplace(*Questions);
        Card->Load(Root->path());
    }

    void refusedStoreLeavesTheDayAsItWas_data();
    void refusedStoreLeavesTheDayAsItWas();
    void refusedFileWritesNothing_data();
    void refusedFileWritesNothing();
    void uneditedFileChangedOnTheCardIsKept();
    void fileChangedOnBothSidesIsAskedAbout();
    void unreadableChangeIsAskedAbout();
    void singleSavesAskAboutUneditedFiles();
    void inPlaceRewriteIsAskedAbout();
    void filesAppearingAtNewPathsAreAskedAbout();
    void outwardLinkIsNeverWrittenThrough_data();
    void outwardLinkIsNeverWrittenThrough();
    void writeFailingPartWaySaysWhatWasWritten();
    void unflushedFoldersGiveOneWarning();

private:
    std::optional<QTemporaryDir> Root;
    std::optional<TScriptedQuestions> Questions;
    std::optional<TKv3Card> Card;
};

void TestCardSafeSave::refusedStoreLeavesTheDayAsItWas_data()
{
    QTest::addColumn<TScheduleItems>("rows");
    QTest::addColumn<QString>("message");
    QTest::newRow("51 rows") << Rows(51) << "Too many schedule items";
    QTest::newRow("a name code page 866 cannot hold")
        << Rows(3, QStringLiteral("Гимн — 2024.mp3"))
        << QStringLiteral("Имя музыки не представимо в кодовой странице 866: Гимн — 2024.mp3");
}

void TestCardSafeSave::refusedStoreLeavesTheDayAsItWas()
{
    QFETCH(TScheduleItems, rows);
    QFETCH(QString, message);
    const TBytes before = Card->Schedule(0);
    QCOMPARE(MessageOf([&] { Card->StoreZone(0, 0, rows); }), message);
    QVERIFY(Card->Schedule(0) == before);
    QVERIFY(!Card->Unsaved(0));
    // The day still shows and saves.
    QCOMPARE(DecodeZone(Card->Schedule(0), 0), DayRows(0, 8));
    QVERIFY(Card->SaveAll());
    QCOMPARE(DecodeZone(NormalizeDayImage(ReadFileBytes(Card->DayFilePath(0))), 0), DayRows(0, 8));
}

void TestCardSafeSave::refusedFileWritesNothing_data()
{
    QTest::addColumn<int>("file");
    QTest::newRow("a music name the list cannot hold") << CardFile::MusicListFile;
    QTest::newRow("a day that does not validate") << 3;
}

void TestCardSafeSave::refusedFileWritesNothing()
{
    QFETCH(int, file);
    QString reason;
    if (file == CardFile::MusicListFile) {
        Card->SetMusicEntries({{1, QStringLiteral("bell.mp3")}, {1, QStringLiteral("Гимн «Школа».mp3")}});
        reason = QStringLiteral("Имя музыки не представимо в кодовой странице 866: Гимн «Школа».mp3");
    } else {
        // A day the controller would refuse: 25 o'clock, with a good CRC, so
        // that it loads.
        TBytes image = DayImage(file);
        image[EventRecordOffset(0, 0)] = 0x25;
        RestampDayImage(image);
        WriteBytes(Card->DayFilePath(file), image);
        Card->Load(Root->path());
        reason = QStringLiteral("Неверное время: зона 1, событие 1");
    }
    // Changes in the files before and after the refused one stay unsaved.
    Card->StoreZone(0, 0, DayRows(0, 12));
    TBytes settings = Card->SettingsData();
    settings[SettingsOffset::SoundVolume] = 3;
    RestampSettingsImage(settings);
    Card->SetSettingsData(settings);
    const auto before = Snapshot(Root->path());

    QCOMPARE(MessageOf([&] { Card->SaveAll(); }),
             QStringLiteral("Файл %1 не записан: %2\r\nНичего не записано.").arg(Card->FilePath(file), reason));
    QVERIFY(Snapshot(Root->path()) == before);
    QVERIFY(Card->Unsaved(0));
    QVERIFY(Card->Unsaved(CardFile::SettingsFile));
    QVERIFY(Questions->Asked.isEmpty());
}

namespace {

// The question before files changed on the card are overwritten.
QString OverwriteQuestion(const QStringList& paths)
{
    return paths.size() == 1
               ? QStringLiteral("Файл изменён на карте после загрузки: %1\r\n«Да» перезапишет его версией редактора, "
                                "и изменение, сделанное на карте, пропадёт. Перезаписать?")
                     .arg(paths.first())
               : QStringLiteral("Файлы изменены на карте после загрузки: %1\r\n«Да» перезапишет их версиями редактора, "
                                "и изменения, сделанные на карте, пропадут. Перезаписать?")
                     .arg(paths.join(QStringLiteral(", ")));
}

// The settings image with the sound volume changed, as the page would give it.
TBytes SettingsWithVolume(const TBytes& settings, std::uint8_t volume)
{
    TBytes image = settings;
    image[SettingsOffset::SoundVolume] = volume;
    RestampSettingsImage(image);
    return image;
}

} // namespace

// Another program changes STNG.BIN, MUSIC.TXT and a day this editor never
// touched, while the editor changes another day: "Сохранить всё" writes
// the editor's day, leaves the other program's files as they are and
// takes them in, without asking.
void TestCardSafeSave::uneditedFileChangedOnTheCardIsKept()
{
    const QString settingsPath = Card->SettingsFilePath();
    const TBytes theirSettings = SettingsFile(TKv3FirmwareFormat::ffSeptember2026, true);
    WriteBytes(settingsPath, theirSettings);
    WriteBytes(Card->DayFilePath(6), DayImage(6, 14));
    const QByteArray theirList = QByteArrayLiteral("1\tgong.mp3\r\n");
    WriteBytes(Card->MusicListPath(), theirList);
    const QByteArray theirDay = ReadAll(Card->DayFilePath(6));
    Card->StoreZone(0, 0, DayRows(0, 12));

    QVERIFY(Card->SaveAll());
    QVERIFY(Questions->Asked.isEmpty());
    QCOMPARE(DecodeZone(NormalizeDayImage(ReadFileBytes(Card->DayFilePath(0))), 0), DayRows(0, 12));
    QCOMPARE(ReadAll(Card->DayFilePath(6)), theirDay);
    QCOMPARE(ReadFileBytes(settingsPath), theirSettings);
    QCOMPARE(ReadAll(Card->MusicListPath()), theirList);
    QCOMPARE(Card->ReadBackFiles(), (std::vector<int>{6, CardFile::SettingsFile, CardFile::MusicListFile}));
    // The card holds what the other program wrote, and counts it as saved.
    QCOMPARE(DecodeZone(Card->Schedule(6), 0), DayRows(6, 14));
    QVERIFY(Card->UsesExternalRelays());
    QCOMPARE(Card->MusicEntries(), (TMusicEntries{{1, QStringLiteral("gong.mp3")}}));
    for (int file = 0; file < CardFile::Count; ++file)
        QVERIFY(!Card->Unsaved(file));

    // Now known, the files are written again like any other, without a
    // question and without reading anything back.
    QVERIFY(Card->SaveAll());
    QVERIFY(Questions->Asked.isEmpty());
    QVERIFY(Card->ReadBackFiles().empty());
    QCOMPARE(DecodeZone(NormalizeDayImage(ReadFileBytes(Card->DayFilePath(6))), 0), DayRows(6, 14));
}

// Changed here and on the card: the one question names every such file (in
// the plural for several) and says the other change is lost; No writes
// nothing at all, Yes writes the editor's version.
void TestCardSafeSave::fileChangedOnBothSidesIsAskedAbout()
{
    const QString settingsPath = Card->SettingsFilePath();
    const TBytes theirs = SettingsFile(TKv3FirmwareFormat::ffSeptember2026, true);
    WriteBytes(settingsPath, theirs);
    WriteBytes(Card->DayFilePath(6), DayImage(6, 14));
    // DAY5 changed on the card only: kept, whatever the answer.
    WriteBytes(Card->DayFilePath(5), DayImage(5, 14));
    Card->StoreZone(6, 0, DayRows(6, 10));
    Card->SetSettingsData(SettingsWithVolume(Card->SettingsData(), 3));
    const auto before = Snapshot(Root->path());

    Questions->Answers = {false};
    QVERIFY(!Card->SaveAll());
    QCOMPARE(Questions->Asked, QStringList{OverwriteQuestion({Card->DayFilePath(6), settingsPath})});
    QVERIFY(Snapshot(Root->path()) == before);
    QVERIFY(Card->Unsaved(6));
    QVERIFY(Card->Unsaved(CardFile::SettingsFile));
    QCOMPARE(DecodeZone(Card->Schedule(5), 0), DayRows(5, 8));

    Questions->Answers = {true};
    QVERIFY(Card->SaveAll());
    QCOMPARE(Questions->Asked.size(), 2);
    QCOMPARE(DecodeZone(NormalizeDayImage(ReadFileBytes(Card->DayFilePath(6))), 0), DayRows(6, 10));
    QVERIFY(ReadFileBytes(settingsPath) != theirs);
    QCOMPARE(ReadFileBytes(Card->DayFilePath(5)), DayImage(5, 14));
    QCOMPARE(Card->ReadBackFiles(), std::vector<int>{5});
    QCOMPARE(DecodeZone(Card->Schedule(5), 0), DayRows(5, 14));
    // What this editor wrote itself is no change: the next save asks nothing.
    QVERIFY(Card->SaveDays({6}));
    QCOMPARE(Questions->Asked.size(), 2);
}

// A file the editor has not changed, made unreadable on the card (a file
// that does not validate): taking it in is impossible and writing over it
// would lose it unseen, so it is asked about.
void TestCardSafeSave::unreadableChangeIsAskedAbout()
{
    const QString path = Card->DayFilePath(4);
    WriteBytes(path, QByteArrayLiteral("not a day"));
    const auto before = Snapshot(Root->path());

    Questions->Answers = {false};
    QVERIFY(!Card->SaveAll());
    QCOMPARE(Questions->Asked,
             QStringList{QStringLiteral("Файл изменён на карте после загрузки так, что редактор не может его прочитать: %1"
                                        "\r\n«Да» перезапишет его версией редактора, и изменение, сделанное на карте, "
                                        "пропадёт. Перезаписать?")
                             .arg(path)});
    QVERIFY(Snapshot(Root->path()) == before);
    Questions->Answers = {true};
    QVERIFY(Card->SaveAll());
    QCOMPARE(DecodeZone(NormalizeDayImage(ReadFileBytes(path)), 0), DayRows(4, 8));
}

// A day or the settings saved on their own are written because the user
// asked for exactly them: a change on the card is asked about even when
// the editor has not changed the file.
void TestCardSafeSave::singleSavesAskAboutUneditedFiles()
{
    WriteBytes(Card->DayFilePath(2), DayImage(2, 14));
    Questions->Answers = {false};
    QVERIFY(!Card->SaveDays({2}));
    QCOMPARE(Questions->Asked, QStringList{OverwriteQuestion({Card->DayFilePath(2)})});
    QCOMPARE(ReadFileBytes(Card->DayFilePath(2)), DayImage(2, 14));
}

// On FAT a day rewritten in place by another program keeps its inode, size
// and times; only its content tells. Here the inode, size and modification
// time stay.
void TestCardSafeSave::inPlaceRewriteIsAskedAbout()
{
    const QString path = Card->DayFilePath(3);
    const TBytes theirs = DayImage(3, 15);
    const TInPlaceRewrite rewrite = RewriteKeepingTimes(path, theirs);
    QVERIFY(rewrite.Ok);
    QCOMPARE(rewrite.After.st_ino, rewrite.Before.st_ino);
    QCOMPARE(rewrite.After.st_size, rewrite.Before.st_size);
    QCOMPARE(rewrite.After.st_mtim.tv_nsec, rewrite.Before.st_mtim.tv_nsec);

    // Changed here too, so that the change is asked about, not taken in.
    Card->StoreZone(3, 1, DayRows(3, 12));
    Questions->Answers = {false};
    QVERIFY(!Card->SaveAll());
    QCOMPARE(Questions->Asked, QStringList{OverwriteQuestion({path})});
    QCOMPARE(ReadFileBytes(path), theirs);
}

// A flat card, then another program makes KV_SCHED with day files: the
// save would now write those, which the load never saw. A file that is
// still absent at its new place is no change.
void TestCardSafeSave::filesAppearingAtNewPathsAreAskedAbout()
{
    QTemporaryDir flat;
    TCardFiles{.Flat = true}.WriteTo(flat.path());
    TKv3Card card(*Questions);
    card.Load(flat.path());
    QCOMPARE(card.DayFilePath(2), flat.filePath(QStringLiteral("DAY2.BIN")));
    for (int day : {2, 5}) {
        WriteBytes(flat.filePath(QStringLiteral("KV_SCHED/DAY%1.BIN").arg(day)), DayImage(day, 16));
        card.StoreZone(day, 1, DayRows(day, 12));
    }
    const auto before = Snapshot(flat.path());

    Questions->Answers = {false};
    QVERIFY(!card.SaveAll());
    QCOMPARE(Questions->Asked, QStringList{OverwriteQuestion({card.DayFilePath(2), card.DayFilePath(5)})});
    QVERIFY(Snapshot(flat.path()) == before);
}

// A card holding links that lead out of it (an ext4 copy keeps them): the
// load refuses such a file, the save writes nothing, and what the link
// leads to stays as it was, whether the link is the file or its folder.
void TestCardSafeSave::outwardLinkIsNeverWrittenThrough_data()
{
    QTest::addColumn<QString>("linked");   // replaced by a link to a copy outside
    QTest::addColumn<QString>("readPath"); // the card file the load refuses
    QTest::newRow("day file") << "KV_SCHED/DAY7.BIN" << "KV_SCHED/DAY7.BIN";
    QTest::newRow("music list") << "MUSIC.TXT" << "MUSIC.TXT";
    QTest::newRow("settings folder") << "KV_SETNG" << "KV_SETNG/STNG.BIN";
}

void TestCardSafeSave::outwardLinkIsNeverWrittenThrough()
{
    QFETCH(QString, linked);
    QFETCH(QString, readPath);
    QTemporaryDir home;
    const QString outside = home.filePath(QStringLiteral("outside"));
    QVERIFY(QFile::rename(Root->filePath(linked), outside));
    QVERIFY(QFile::link(outside, Root->filePath(linked)));
    const auto homeBefore = Snapshot(home.path());
    const auto cardBefore = Snapshot(Root->path());

    TKv3Card card(*Questions);
    const QString path = Root->filePath(readPath);
    try {
        card.Load(Root->path());
        QFAIL("the load took a file outside the card");
    } catch (const ECardFileError& error) {
        QCOMPARE(error.FilePath(), path);
        QVERIFY2(error.Message().startsWith(QStringLiteral("ссылка ведёт за пределы папки карты")), qPrintable(error.Message()));
    }
    card.Load(Root->path(), {path});
    card.StoreZone(7, 0, Rows(2));
    QVERIFY(MessageOf([&] { card.SaveAll(); }).startsWith(QStringLiteral("Файл %1 не записан: ссылка ведёт за пределы папки карты").arg(path)));
    QVERIFY(Snapshot(home.path()) == homeBefore);
    QVERIFY(Snapshot(Root->path()) == cardBefore);
    QVERIFY(Questions->Asked.isEmpty());
}

void TestCardSafeSave::writeFailingPartWaySaysWhatWasWritten()
{
    for (int day = 0; day < CardLayout::DayCount; ++day)
        Card->StoreZone(day, 1, DayRows(day, 12));
    // DAY5.BIN has become a folder: a save replaces regular files only.
    const QString blocked = Card->DayFilePath(5);
    QVERIFY(QFile::remove(blocked));
    QVERIFY(QDir().mkdir(blocked));
    Questions->Answers = {true};

    const QString message = MessageOf([&] { Card->SaveAll(); });
    QStringList written, notWritten;
    for (int file = 0; file < CardFile::Count; ++file)
        (file < 5 ? written : notWritten) << Card->FilePath(file);
    QCOMPARE(message, QStringLiteral("Не удалось записать файл %1: это не обычный файл (папка, канал или устройство), "
                                     "он не заменяется\r\nЗаписаны: %2\r\nНе записаны: %3")
                          .arg(blocked, written.join(QStringLiteral(", ")), notWritten.join(QStringLiteral(", "))));
    for (int day = 0; day < CardLayout::DayCount; ++day) {
        QCOMPARE(Card->Unsaved(day), day >= 5);
        QCOMPARE(DecodeZone(Card->Schedule(day), 1), DayRows(day, 12));
    }
    QCOMPARE(DecodeZone(NormalizeDayImage(ReadFileBytes(Card->DayFilePath(4))), 1), DayRows(4, 12));
    QCOMPARE(ReadAll(Card->DayFilePath(6)).size(), qsizetype(DayImageSize));  // the old file
}

void TestCardSafeSave::unflushedFoldersGiveOneWarning()
{
    QSignalSpy warnings(Card.operator->(), &TKv3Card::DurabilityUnconfirmed);
    {
        const TFailingFolderSync failing;
        QVERIFY(Card->SaveAll());
    }
    QCOMPARE(warnings.size(), 1);
    const QString warning = warnings.first().first().toString();
    QVERIFY2(warning.startsWith(QStringLiteral("Файлы записаны, но не удалось подтвердить их сохранность на носителе")),
             qPrintable(warning));
    for (int file = 0; file < CardFile::Count; ++file)
        QVERIFY2(warning.contains(Card->FilePath(file)), qPrintable(Card->FilePath(file)));
    QCOMPARE(ReadAll(Card->DayFilePath(0)).size(), qsizetype(DayPlainFileSize));
    // Nothing is left unsaved: the files are in place.
    for (int file = 0; file < CardFile::Count; ++file)
        QVERIFY(!Card->Unsaved(file));
}

QTEST_GUILESS_MAIN(TestCardSafeSave)
#include "tst_card_safe_save.moc"
