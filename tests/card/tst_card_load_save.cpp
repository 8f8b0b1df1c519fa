// TKv3Card without any window: a card loaded from real files and saved back,
// an empty root, loads that fail part-way and keep the previous card, and a
// bad file loaded again as if it were missing.

#include "CardFolder.h"

#include "card/Kv3Card.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace CardFolder;
using namespace Kv3Binary;

using TBreakCard = std::function<void(const QString& root)>;
Q_DECLARE_METATYPE(TBreakCard)
Q_DECLARE_METATYPE(TKv3FirmwareFormat)

namespace {

// The card held by the previous successful load, compared whole.
struct TCardState
{
    QString RootDir;
    std::vector<TBytes> Schedules;
    std::vector<bool> SchedulePresent;
    TBytes SettingsData;
    bool SettingsPresent = false;
    TKv3FirmwareFormat TargetFirmware{};
    TMusicEntries MusicEntries;
    bool operator==(const TCardState&) const = default;
};

TCardState StateOf(const TKv3Card& card)
{
    TCardState state{card.RootDir(), {}, {}, card.SettingsData(), card.SettingsPresent(), card.TargetFirmware(),
                     card.MusicEntries()};
    for (int day = 0; day < CardLayout::DayCount; ++day) {
        state.Schedules.push_back(card.Schedule(day));
        state.SchedulePresent.push_back(card.SchedulePresent(day));
    }
    return state;
}

// A new settings image as the card holds it: with the write rules applied,
// which lift the encoder divider and the clock port into their ranges.
TBytes NewSettingsAsKept()
{
    TBytes image = NewSettingsImage();
    ApplySettingsWriteRules(image);
    RestampSettingsImage(image);
    return image;
}

bool ZonesEmpty(const TBytes& image)
{
    for (int zone = 0; zone < ZoneCount; ++zone)
        if (!DecodeZone(image, zone).empty())
            return false;
    return true;
}

// The rows of a card's bad files; the day is -1 when the file is STNG.BIN.
void AddBadFileRows()
{
    QTest::addColumn<TBreakCard>("breakCard");
    QTest::addColumn<QString>("badFile");
    QTest::addColumn<int>("badDay");
    QTest::addColumn<QString>("message");

    QTest::newRow("DAY3.BIN of 5 bytes")
        << TBreakCard([](const QString& root) { WriteBytes(root + "/KV_SCHED/DAY3.BIN", QByteArray("short")); })
        << "KV_SCHED/DAY3.BIN" << 3 << "DAYx.BIN has unsupported size 5";
    // The file itself is sound (size, version, CRC); only decoding its zone
    // 3 finds more events than a zone has room for.
    QTest::newRow("zone count beyond the records")
        << TBreakCard([](const QString& root) {
               TBytes image = DayImage(5, 10);
               PutU16(image, ZoneEventsOffset(2), MaxZoneEvents + 1);
               RestampDayImage(image);
               WriteBytes(root + "/KV_SCHED/DAY5.BIN", image);
           })
        << "KV_SCHED/DAY5.BIN" << 5 << "Schedule zone has too many jobs";
    QTest::newRow("STNG.BIN of 100 bytes")
        << TBreakCard([](const QString& root) { WriteBytes(root + "/KV_SETNG/STNG.BIN", TBytes(100)); })
        << "KV_SETNG/STNG.BIN" << -1 << "STNG.BIN has unsupported size 100";
}

// A card that differs from the first in every file it holds: other rows
// (lessons from 10 o'clock), the current settings layout, external relays.
const TCardFiles SecondCard{.SettingsLayout = TKv3FirmwareFormat::ffSeptember2026, .ExternalRelays = true, .FirstHour = 10};

// A card loaded from a good first folder, and a second folder that
// breakCard has spoilt for the next load.
struct TLoadedAndBroken
{
    explicit TLoadedAndBroken(const TBreakCard& breakCard)
    {
        TCardFiles{.SettingsLayout = TKv3FirmwareFormat::ffFebruary2026}.WriteTo(First.path());
        SecondCard.WriteTo(Second.path());
        breakCard(Second.path());
        Card.Load(First.path());
    }
    QTemporaryDir First;
    QTemporaryDir Second;
    TScriptedQuestions Questions;
    TKv3Card Card{Questions};
};

} // namespace

class TestCardLoadSave : public QObject
{
    Q_OBJECT

private slots:
    void loadsAndSavesAWholeCard_data();
    void loadsAndSavesAWholeCard();
    void emptyRootLoadsDefaultsAndSavesEveryFile();
    void failedLoadKeepsThePreviousCard_data();
    void failedLoadKeepsThePreviousCard();
    void badFileLoadsAsMissing_data();
    void badFileLoadsAsMissing();
    void savesRefuseBeforeAnyLoad();
    void holdsItsFilesAsASaveWritesThem();
};

void TestCardLoadSave::loadsAndSavesAWholeCard_data()
{
    QTest::addColumn<bool>("flat");
    QTest::addColumn<TKv3FirmwareFormat>("layout");
    QTest::addColumn<qint64>("settingsSize");

    QTest::newRow("sub-folders, legacy settings") << false << TKv3FirmwareFormat::ffFebruary2026 << qint64(8740);
    QTest::newRow("sub-folders, current settings") << false << TKv3FirmwareFormat::ffSeptember2026 << qint64(9860);
    QTest::newRow("flat, legacy settings") << true << TKv3FirmwareFormat::ffFebruary2026 << qint64(8740);
}

void TestCardLoadSave::loadsAndSavesAWholeCard()
{
    QFETCH(bool, flat);
    QFETCH(TKv3FirmwareFormat, layout);
    QFETCH(qint64, settingsSize);
    QTemporaryDir dir;
    TCardFiles{.Flat = flat, .SettingsLayout = layout, .ExternalRelays = true}.WriteTo(dir.path());

    TScriptedQuestions questions;
    TKv3Card card(questions);
    QSignalSpy targetChanged(&card, &TKv3Card::TargetFirmwareChanged);
    card.Load(dir.path());
    QCOMPARE(targetChanged.count(), 1);
    QCOMPARE(targetChanged.first().first().value<TKv3FirmwareFormat>(), layout);
    QCOMPARE(card.TargetFirmware(), layout);
    QCOMPARE(card.RootDir(), dir.path());
    for (int day = 0; day < CardLayout::DayCount; ++day)
        QVERIFY(card.SchedulePresent(day));
    QVERIFY(card.SettingsPresent());
    QCOMPARE(card.MusicEntries(), MusicEntries);

    card.SaveAll();
    QCOMPARE(FilesUnder(dir.path()).size(), CardLayout::DayCount + 2);
    for (int day = 0; day < CardLayout::DayCount; ++day) {
        const TBytes file = ReadFileBytes(card.DayFilePath(day));
        QCOMPARE(qint64(file.size()), qint64(DayPlainFileSize));
        QCOMPARE(DecodeZone(file, 0), DayRows(day, 8));
    }
    QCOMPARE(QFileInfo(card.SettingsFilePath()).size(), settingsSize);
    QCOMPARE(ReadAll(card.MusicListPath()), MusicText());
}

void TestCardLoadSave::emptyRootLoadsDefaultsAndSavesEveryFile()
{
    QTemporaryDir dir;
    TScriptedQuestions questions;
    TKv3Card card(questions);
    QSignalSpy targetChanged(&card, &TKv3Card::TargetFirmwareChanged);
    card.SetTargetFirmware(TKv3FirmwareFormat::ffFebruary2026);
    card.Load(dir.path());
    for (int day = 0; day < CardLayout::DayCount; ++day) {
        QCOMPARE(card.Schedule(day), NewDayImage());
        QVERIFY(!card.SchedulePresent(day));
    }
    QCOMPARE(card.SettingsData(), NewSettingsAsKept());
    QCOMPARE(int(card.SettingsData()[SettingsOffset::EncoderDivider]), 1);
    QCOMPARE(ReadRangeField(card.SettingsData(), SettingsRange::ExtClockPort), 32);
    QVERIFY(!card.SettingsPresent());
    QVERIFY(card.MusicEntries().empty());
    // Without STNG.BIN the target stays as the user chose it.
    QCOMPARE(card.TargetFirmware(), TKv3FirmwareFormat::ffFebruary2026);
    QCOMPARE(targetChanged.count(), 1);

    card.SaveAll();
    QStringList expected{"KV_SETNG/STNG.BIN", "MUSIC.TXT"};
    for (int day = 0; day < CardLayout::DayCount; ++day)
        expected << QStringLiteral("KV_SCHED/DAY%1.BIN").arg(day);
    expected.sort();
    QCOMPARE(FilesUnder(dir.path()), expected);
    QCOMPARE(QFileInfo(card.SettingsFilePath()).size(), qint64(SettingsLegacySize));
    QCOMPARE(ReadAll(card.MusicListPath()), QByteArray());
}

void TestCardLoadSave::failedLoadKeepsThePreviousCard_data()
{
    AddBadFileRows();
    QTest::newRow("missing root") << TBreakCard([](const QString& root) { QVERIFY(QDir(root).removeRecursively()); })
                                  << QString() << 0 << "Корневая папка не существует";
}

void TestCardLoadSave::failedLoadKeepsThePreviousCard()
{
    QFETCH(TBreakCard, breakCard);
    QFETCH(QString, badFile);
    QFETCH(QString, message);
    TLoadedAndBroken cards(breakCard);
    TKv3Card& card = cards.Card;
    const QString second = cards.Second.path();
    const TCardState before = StateOf(card);
    QSignalSpy targetChanged(&card, &TKv3Card::TargetFirmwareChanged);
    QString error = QStringLiteral("<no exception>");
    QString errorPath;
    try {
        card.Load(second);
    } catch (const Exception& e) {
        error = e.Message();
        if (const auto* fileError = dynamic_cast<const ECardFileError*>(&e))
            errorPath = fileError->FilePath();
    }
    QCOMPARE(error, message);
    QCOMPARE(errorPath, badFile.isEmpty() ? QString() : cards.Second.filePath(badFile));
    QVERIFY(StateOf(card) == before);
    QCOMPARE(targetChanged.count(), 0);
}

void TestCardLoadSave::badFileLoadsAsMissing_data()
{
    AddBadFileRows();
}

void TestCardLoadSave::badFileLoadsAsMissing()
{
    QFETCH(TBreakCard, breakCard);
    QFETCH(QString, badFile);
    QFETCH(int, badDay);
    TLoadedAndBroken cards(breakCard);
    TKv3Card& card = cards.Card;
    card.Load(cards.Second.path(), {cards.Second.filePath(badFile)});
    QCOMPARE(card.RootDir(), cards.Second.path());
    for (int day = 0; day < CardLayout::DayCount; ++day) {
        QCOMPARE(card.SchedulePresent(day), day != badDay);
        if (day == badDay)
            QCOMPARE(card.Schedule(day), NewDayImage());
        else
            QCOMPARE(DecodeZone(card.Schedule(day), 0), DayRows(day, 10));
    }
    QCOMPARE(card.SettingsPresent(), badDay != -1);
    if (badDay == -1) {
        QCOMPARE(card.SettingsData(), NewSettingsAsKept());
        QCOMPARE(card.TargetFirmware(), TKv3FirmwareFormat::ffFebruary2026);
    } else {
        QVERIFY(ReadFlag(card.SettingsData(), SettingsOffset::ExternalRelays));
        QCOMPARE(card.TargetFirmware(), TKv3FirmwareFormat::ffSeptember2026);
    }
    QCOMPARE(card.MusicEntries(), MusicEntries);
}

// An empty root would put every path at the top of the file system.
void TestCardLoadSave::savesRefuseBeforeAnyLoad()
{
    TScriptedQuestions questions;
    TKv3Card card(questions);
    // An empty card: days without rows, default settings, nothing unsaved.
    for (int day = 0; day < CardLayout::DayCount; ++day)
        QVERIFY(ZonesEmpty(card.Schedule(day)));
    QCOMPARE(card.SettingsData().size(), std::size_t(SettingsImageSize));
    for (int file = 0; file < CardFile::Count; ++file)
        QVERIFY(!card.Unsaved(file));
    const QString notLoaded = QStringLiteral("Карта не загружена: выберите папку карты кнопкой «Обзор...» и нажмите «Загрузить»");
    QCOMPARE(MessageOf([&] { card.SaveAll(); }), notLoaded);
    QCOMPARE(MessageOf([&] { card.SaveSettings(); }), notLoaded);
    QCOMPARE(MessageOf([&] { card.SaveMusicList(); }), notLoaded);

    // A folder the system's encoding cannot name is not called missing.
    QCOMPARE(MessageOf([&] { card.Load(QDir::tempPath() + QStringLiteral("/карта\uFFFD")); }),
             QStringLiteral("Путь к папке карты содержит символы не в кодировке системы (UTF-8): %1/карта\uFFFD. "
                            "Переименуйте папку.")
                 .arg(QDir::tempPath()));
}

// Whatever page shows them, settings and list are written by their write
// rules; the card holds them so from the load on, so that the rules are not
// taken for an edit of the user's.
void TestCardLoadSave::holdsItsFilesAsASaveWritesThem()
{
    QTemporaryDir root;
    TBytes image = NewSettingsImage();
    PutU8(image, SettingsOffset::SoundVolume, 200);
    PutU8(image, SettingsOffset::ExternalRelays, 1);
    RestampSettingsImage(image);
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("KV_SETNG"))));
    QVERIFY(WriteFileBytes(root.filePath(QStringLiteral("KV_SETNG/STNG.BIN")),
                           BuildSettingsFile(image, TKv3FirmwareFormat::ffSeptember2026))
                .InPlace());
    const QByteArray list("5\tbell.mp3\r\n");
    QFile music(root.filePath(QStringLiteral("MUSIC.TXT")));
    QVERIFY(music.open(QIODevice::WriteOnly) && music.write(list) == list.size());
    music.close();

    TScriptedQuestions questions;
    TKv3Card card(questions);
    card.Load(root.path());
    QCOMPARE(int(card.SettingsData()[SettingsOffset::SoundVolume]), 9);
    QCOMPARE(int(card.SettingsData()[SettingsOffset::ExternalRelaysCopy]), 1);
    QCOMPARE(card.MusicEntries(), (TMusicEntries{{Media::None, QStringLiteral("bell.mp3")}}));
    for (int file = 0; file < CardFile::Count; ++file)
        QVERIFY(!card.Unsaved(file));

    // An image handed in is kept by the same rules.
    image = card.SettingsData();
    PutU8(image, SettingsOffset::LcdBrightness, 77);
    card.SetSettingsData(image);
    QCOMPARE(int(card.SettingsData()[SettingsOffset::LcdBrightness]), 9);
    QVERIFY(CrcMatches(card.SettingsData(), SettingsImageSize - 4));

    QVERIFY(card.SaveAll());
    const TBytes written = NormalizeSettingsImage(ReadFileBytes(root.filePath(QStringLiteral("KV_SETNG/STNG.BIN"))));
    QCOMPARE(int(written[SettingsOffset::SoundVolume]), 9);
    QCOMPARE(int(written[SettingsOffset::ExternalRelaysCopy]), 1);
    QVERIFY(music.open(QIODevice::ReadOnly));
    QCOMPARE(music.readAll(), QByteArray("0\tbell.mp3\r\n"));
}

QTEST_GUILESS_MAIN(TestCardLoadSave)
#include "tst_card_load_save.moc"
