// The comparison of two cards on a table of card pairs: two copies of one
// card, then the second changed in one way each (a row, a day file, a
// settings field, the music list, the music folder), and the lines that
// must say so, word for word.

#include "CardFolder.h"
#include "TestCards.h"

#include "card/CardComparison.h"
#include "card/CardFileError.h"

#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace CardFolder;
using namespace Kv3Binary;
using namespace TestCard;

using TChange = std::function<void(const QString& root)>;
// Registering the function type lets each data row carry the change to apply to the second card as
// a QTest column value.
Q_DECLARE_METATYPE(TChange)
Q_DECLARE_METATYPE(TScheduleItems)

namespace {

// Builds the day file's path from the day number as given, so day 5 is KV_SCHED/DAY5.BIN under
// root.
QString DayPath(const QString& root, int day)
{
    return root + QStringLiteral("/KV_SCHED/DAY%1.BIN").arg(day);
}

QString SettingsPath(const QString& root)
{
    return root + QStringLiteral("/KV_SETNG/STNG.BIN");
}

// The day's zone 1 (and zone 2) rows replaced, in a day file stamped now.
TChange Rows(int day, const TScheduleItems& zone1, const TScheduleItems& zone2 = {})
{
    // Captures day and both zone lists by value, so the change still holds them when the test
    // function runs it after the data function has returned. Zone 1 is image zone 0 and zone 2 is
    // image zone 1, which is why Rows(2, ...) is reported as "зона 1".
    return [=](const QString& root) {
        TBytes image = NewDayImage();
        EncodeZone(image, 0, zone1);
        EncodeZone(image, 1, zone2);
        StampSaveTime(image, 0);
        RestampDayImage(image);
        WriteBytes(DayPath(root, day), BuildDayFile(image));
    };
}

// The settings changed by change, saved now in layout.
TChange Settings(const std::function<void(TBytes&)>& change,
                 TKv3FirmwareFormat layout = TKv3FirmwareFormat::ffSeptember2026)
{
    return [=](const QString& root) {
        // Starts from the settings the card already has, so only what change writes differs, apart
        // from the stamps and, when another layout is passed, the format line.
        TBytes image = NormalizeSettingsImage(ReadFileBytes(SettingsPath(root)));
        change(image);
        StampSaveTime(image, 0);
        RestampSettingsImage(image);
        WriteBytes(SettingsPath(root), BuildSettingsFile(image, layout));
    };
}

TScheduleItem Lesson(int hour, int minute, int endMinute)
{
    // Takes the first row DayRows gives for day 0 and replaces only the two minutes. The hours,
    // music and relays stay, so Lesson(9, 5, 50) reads 09:05–09:50 and, against DAY1's 09:00–09:45
    // row, yields only a time line.
    TScheduleItem lesson = DayRows(0, hour)[0];
    lesson.StartJob.Minute = minute;
    lesson.EndJob.Minute = endMinute;
    return lesson;
}

// A lesson from start to end ("HH:mm"), with its start music.
TScheduleItem LessonAt(const QString& start, const QString& end, const QString& music = {})
{
    // Reads hours and minutes from the first two and last two characters, so times must be written
    // with two digits each, as in "08:05". Start music gets media type 1, and no music gets 0.
    TScheduleItem lesson;
    lesson.IsLesson = true;
    lesson.StartJob = Job(start.left(2).toInt(), start.right(2).toInt(), music, music.isEmpty() ? 0 : 1);
    lesson.EndJob = Job(end.left(2).toInt(), end.right(2).toInt());
    return lesson;
}

// Two cards that differ in DAY1's zone 2 alone, held in memory.
TCardComparison CompareZone2(const TScheduleItems& before, const TScheduleItems& after)
{
    // Only DAY1 is filled on each side, and only its image zone 1, which is zone 2. Every other
    // day is left as the default on both sides, so no line can come from anything but those rows.
    TCardContent cards[2];
    for (int side = 0; side < 2; ++side) {
        TBytes image = NewDayImage();
        EncodeZone(image, 1, side == 0 ? before : after);
        cards[side].Days[1] = image;
    }
    return CompareCards(cards[0], cards[1]);
}

} // namespace

class TestCardComparison : public QObject
{
    Q_OBJECT

private slots:
    void comparesCardPairs_data();
    void comparesCardPairs();
    void changedRowsPairByKindAndMusic_data();
    void changedRowsPairByKindAndMusic();
    void backupsLeaveOutTheMusicFolder();
    void unreadableCardNamesItsFile();
};

// Each row is a change applied to the second of two identical cards, plus the exact lines
// expected, in order. An empty list means the cards must compare equal.
void TestCardComparison::comparesCardPairs_data()
{
    QTest::addColumn<TChange>("change");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("the same card") << TChange([](const QString&) {}) << QStringList();
    // Rewrites DAY4 with the rows it already holds and saves the settings unchanged. Both get new
    // save stamps, and the empty list shows that stamps alone give no line.
    QTest::newRow("saved again: only the stamps differ")
        << TChange([](const QString& root) {
               Rows(4, DayRows(4, 8))(root);
               Settings([](TBytes&) {})(root);
           })
        << QStringList();
    QTest::newRow("a row added")
        << Rows(2, {DayRows(2, 8)[0], Event(Job(12, 0))})
        << QStringList{"DAY2 Среда, зона 1, строка 2: добавлена: событие 12:00"};
    // An empty zone 1 on DAY0 reports its only row as removed, and day 0 is printed as DAY0.
    QTest::newRow("a row removed")
        << Rows(0, {})
        << QStringList{"DAY0 Понедельник, зона 1, строка 1: удалена: урок 08:00–08:45, музыка bell.mp3 / нет"};
    QTest::newRow("a time changed")
        << Rows(1, {Lesson(9, 5, 50)})
        << QStringList{"DAY1 Вторник, зона 1, строка 1: время 09:00–09:45 → 09:05–09:50"};
    // Media type 2 prints as "(Flash)", and relay index 1 prints as relay 2 in "2 импульс:5".
    TScheduleItem musicAndRelays = DayRows(3, 8)[0];
    musicAndRelays.StartJob.Music = QStringLiteral("звонок.wav");
    musicAndRelays.StartJob.MediaType = 2;
    musicAndRelays.EndJob.Relays[1] = {6, 5};
    QTest::newRow("music and relays changed")
        << Rows(3, {musicAndRelays})
        << QStringList{"DAY3 Четверг, зона 1, строка 1: музыка начала bell.mp3 → звонок.wav (Flash); "
                       "реле конца нет → 2 импульс:5"};
    // The brace form gives IsLesson false and an empty end job, so the row turns from a lesson
    // into an event and its time from a range into one time.
    QTest::newRow("a lesson becomes an event")
        << Rows(4, {{false, DayRows(4, 8)[0].StartJob, {}}})
        << QStringList{"DAY4 Пятница, зона 1, строка 1: урок → событие; время 12:00–12:45 → 12:00"};
    // The lesson at 15:00 is paired with DAY7's original row, so it yields a time line rather than
    // a removal. The events on either side and the zone 2 event are added, and the lines run zone
    // by zone and row by row.
    QTest::newRow("a row among equal ones changed, one added in zone 2")
        << Rows(7, {Event(Job(7, 0)), Lesson(15, 0, 40), Event(Job(16, 0))},
                {Event(Job(10, 0, QString(), 3))})
        << QStringList{"DAY7 Предпраздничный, зона 1, строка 1: добавлена: событие 07:00",
                       "DAY7 Предпраздничный, зона 1, строка 2: время 15:00–15:45 → 15:00–15:40",
                       "DAY7 Предпраздничный, зона 1, строка 3: добавлена: событие 16:00",
                       "DAY7 Предпраздничный, зона 2, строка 1: добавлена: событие 10:00, музыка Остановить"};
    // A missing day file is reported once as deleted, and the rows it held are reported as
    // removed.
    QTest::newRow("a day file missing")
        << TChange([](const QString& root) { QFile::remove(DayPath(root, 5)); })
        << QStringList{"DAY5.BIN: файл удалён",
                       "DAY5 Суббота, зона 1, строка 1: удалена: урок 13:00–13:45, музыка bell.mp3 / нет"};
    QTest::newRow("a settings field")
        << Settings([](TBytes& image) { WriteRangeField(image, SettingsRange::SoundVolume, 7); })
        << QStringList{"STNG.BIN: SoundVolume: 0 → 7"};
    // One change to ExternalRelays also shows ExternalRelaysCopy. The lines come in the
    // comparison's own field order, not in the order of the writes.
    QTest::newRow("settings fields of every kind")
        << Settings([](TBytes& image) {
               WriteExternalRelays(image, true);
               WriteNtpText(image, SettingsField::Ntp2, QStringLiteral("10.0.0.1"));
               WriteMzRelayZone(image, 1, 2, true);
           })
        << QStringList{"STNG.BIN: ExternalRelays: выкл → вкл", "STNG.BIN: MzRelayZoneMap: 0000 0000 0000 0000 0000 → "
                                                                "0000 0010 0000 0000 0000",
                       "STNG.BIN: ExternalRelaysCopy: выкл → вкл", "STNG.BIN: Ntp2: 0.0.0.0 → 10.0.0.1"};
    QTest::newRow("a value beyond its range")
        << Settings([](TBytes& image) { PutU8(image, SettingsOffset::EncoderDivider, 1); })
        << QStringList{"STNG.BIN: EncoderDivider: в файле 00 → 01 (показывается как 1)"};
    QTest::newRow("the settings layout")
        << Settings([](TBytes&) {}, TKv3FirmwareFormat::ffFebruary2026)
        << QStringList{"STNG.BIN: формат FW09.09.2026 → FW12.02.2026"};
    // Offset 23 lies in no named field, so only a count of differing bytes is given.
    QTest::newRow("a byte no field names")
        << Settings([](TBytes& image) { PutU8(image, 23, 0x5A); })
        << QStringList{"STNG.BIN: байтов вне названных полей различается: 1"};
    QTest::newRow("the music list")
        << TChange([](const QString& root) {
               // BELL.MP3 against bell.mp3 gives no line, so list entries are matched regardless
               // of case. Writing "1" before перемена.wav moves it from Flash to SD, and the name
               // is encoded in CP866 like the rest of the file.
               WriteBytes(root + QStringLiteral("/MUSIC.TXT"),
                          "1\tBELL.MP3\r\n1\t" + EncodeCp866(QStringLiteral("перемена.wav")) + "\r\n1\tnew.mp3\r\n");
           })
        << QStringList{"MUSIC.TXT: запись перемена.wav (Flash) → перемена.wav (SD)",
                       "MUSIC.TXT: добавлена запись new.mp3 (SD)"};
    QTest::newRow("MUSIC.TXT missing")
        << TChange([](const QString& root) { QFile::remove(root + QStringLiteral("/MUSIC.TXT")); })
        << QStringList{"MUSIC.TXT: файл удалён", "MUSIC.TXT: удалена запись bell.mp3 (SD)",
                       "MUSIC.TXT: удалена запись перемена.wav (Flash)"};
    QTest::newRow("music files")
        << TChange([](const QString& root) {
               // The case-only rename and the added notes.txt give no line. Only gong.wav and
               // звонок.mp3 are reported.
               QFile::rename(root + QStringLiteral("/KV_MUSIC/bell.mp3"), root + QStringLiteral("/KV_MUSIC/BELL.MP3"));
               QFile::remove(root + QStringLiteral("/KV_MUSIC/gong.wav"));
               WriteBytes(root + QStringLiteral("/KV_MUSIC/звонок.mp3"), QByteArray("tone"));
               WriteBytes(root + QStringLiteral("/KV_MUSIC/notes.txt"), QByteArray("not music"));
           })
        << QStringList{"KV_MUSIC: удалён файл gong.wav", "KV_MUSIC: добавлен файл звонок.mp3"};
}

void TestCardComparison::comparesCardPairs()
{
    QFETCH(TChange, change);
    QFETCH(QStringList, lines);
    QTemporaryDir a;
    QTemporaryDir b;
    // Both copies get the same default card and the same two music files, so any line must come
    // from the change made to b alone.
    for (const QString& root : {a.path(), b.path()}) {
        TCardFiles{}.WriteTo(root);
        WriteBytes(root + QStringLiteral("/KV_MUSIC/bell.mp3"), QByteArray("tone"));
        WriteBytes(root + QStringLiteral("/KV_MUSIC/gong.wav"), QByteArray("tone"));
    }
    change(b.path());

    const TCardComparison comparison = CompareCards(ReadCardContent(a.path()),
                                                    ReadCardContent(b.path()));
    // Joined, so that a failure shows the lines themselves.
    QCOMPARE(comparison.Lines().join(QLatin1Char('\n')), lines.join(QLatin1Char('\n')));
    // Equal() must agree with the lines, so a difference that yields no line would fail here.
    QCOMPARE(comparison.Equal(), lines.isEmpty());
}

void TestCardComparison::changedRowsPairByKindAndMusic_data()
{
    QTest::addColumn<TScheduleItems>("before");
    QTest::addColumn<TScheduleItems>("after");
    QTest::addColumn<QStringList>("lines");
    const QString bell = QStringLiteral("bell.mp3");
    const QString gong = QStringLiteral("gong.mp3");
    // Two lessons share gong.mp3 and one has bell.mp3, so the cases below test which row a changed
    // one is paired with.
    const TScheduleItems day{LessonAt("08:30", "09:15", gong), LessonAt("09:25", "10:10", gong),
                             LessonAt("10:25", "11:05", bell)};
    const QString where = QStringLiteral("DAY1 Вторник, зона 2, строка ");

    // The rows it moves past stay equal on both sides, and the moved row
    // sorts on their other side.
    QTest::newRow("a lesson moved before the others")
        << day << TScheduleItems{LessonAt("08:05", "11:05", bell), day[0], day[1]}
        << QStringList{where + "1: время 10:25–11:05 → 08:05–11:05"};
    // A changed or added row is numbered by its place on the second card, and a removed row by its
    // place on the first. Here the 08:30 lesson, first before, is row 3 after.
    QTest::newRow("a lesson moved after the others")
        << day << TScheduleItems{day[1], day[2], LessonAt("12:00", "12:45", gong)}
        << QStringList{where + "3: время 08:30–09:15 → 12:00–12:45"};
    // Of two lessons with the music of the changed one, the one it shares a
    // time with is the one changed.
    QTest::newRow("one of two alike removed, the other shortened")
        << day << TScheduleItems{LessonAt("09:25", "10:05", gong), day[2]}
        << QStringList{where + "1: время 09:25–10:10 → 09:25–10:05",
                       where + "1: удалена: урок 08:30–09:15, музыка gong.mp3 / нет"};
    // Other music, or another kind, sharing no time: removed and added.
    QTest::newRow("other music elsewhere")
        << day << TScheduleItems{LessonAt("07:00", "07:40"), day[0], day[1]}
        << QStringList{where + "1: добавлена: урок 07:00–07:40",
                       where + "3: удалена: урок 10:25–11:05, музыка bell.mp3 / нет"};
    QTest::newRow("an event of the same music elsewhere")
        << day << TScheduleItems{{false, Job(7, 0, bell, 1), {}}, day[0], day[1]}
        << QStringList{where + "1: добавлена: событие 07:00, музыка bell.mp3",
                       where + "3: удалена: урок 10:25–11:05, музыка bell.mp3 / нет"};
}

void TestCardComparison::changedRowsPairByKindAndMusic()
{
    QFETCH(TScheduleItems, before);
    QFETCH(TScheduleItems, after);
    QFETCH(QStringList, lines);
    QCOMPARE(CompareZone2(before, after).Lines().join(QLatin1Char('\n')), lines.join(QLatin1Char('\n')));
}

void TestCardComparison::backupsLeaveOutTheMusicFolder()
{
    QTemporaryDir a;
    QTemporaryDir b;
    TCardFiles{}.WriteTo(a.path());
    TCardFiles{}.WriteTo(b.path());
    WriteBytes(a.path() + QStringLiteral("/KV_MUSIC/bell.mp3"), QByteArray("tone"));
    // Besides having no music, b's DAY6 zone 1 is emptied, so exactly one row line is expected
    // each way round.
    Rows(6, {})(b.path());

    // b has no KV_MUSIC, as a backup has none: either way round, its lack
    // is no difference, and the comparison says the files were left out.
    const TCardContent card = ReadCardContent(a.path());
    const TCardContent backup = ReadCardContent(b.path());
    // TCardFiles writes no KV_MUSIC, so the backup's music file set is absent rather than empty.
    QVERIFY(!backup.MusicFiles);
    const TCardComparison comparison = CompareCards(card, backup);
    QCOMPARE(comparison.Lines(),
             QStringList{"DAY6 Воскресенье, зона 1, строка 1: удалена: урок 14:00–14:45, музыка bell.mp3 / нет"});
    // The summary counts the row lines, here one.
    QCOMPARE(comparison.Summary(), QStringLiteral("строк: 1"));
    QVERIFY(comparison.MusicFilesLeftOut);
    const TCardComparison back = CompareCards(backup, card);
    QCOMPARE(back.Lines(),
             QStringList{"DAY6 Воскресенье, зона 1, строка 1: добавлена: урок 14:00–14:45, музыка bell.mp3 / нет"});
    QVERIFY(back.MusicFilesLeftOut);
    // An empty KV_MUSIC is a music folder all the same: its files compare.
    QVERIFY(QDir(b.path()).mkdir(QStringLiteral("KV_MUSIC")));
    const TCardComparison withFolder = CompareCards(card, ReadCardContent(b.path()));
    QCOMPARE(withFolder.Lines().last(), QStringLiteral("KV_MUSIC: удалён файл bell.mp3"));
    QVERIFY(!withFolder.MusicFilesLeftOut);
}

void TestCardComparison::unreadableCardNamesItsFile()
{
    QTemporaryDir root;
    TCardFiles{}.WriteTo(root.path());
    // Five bytes are too short for a day file, so the read must fail, and the error must name
    // DAY3.BIN as the file.
    WriteBytes(DayPath(root.path(), 3), QByteArray("short"));
    try {
        ReadCardContent(root.path());
        QFAIL("a broken day file was read");
    } catch (const ECardFileError& error) {
        QCOMPARE(error.FilePath(), DayPath(root.path(), 3));
    }
    // A root that does not exist fails with its own message instead of a file error.
    QCOMPARE(MessageOf([&] { ReadCardContent(root.filePath(QStringLiteral("none"))); }),
             QStringLiteral("Корневая папка не существует"));
}

QTEST_GUILESS_MAIN(TestCardComparison)
#include "tst_card_comparison.moc"
