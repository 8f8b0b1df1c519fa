// kv3card check on real card folders: a clean card, one broken file or name
// per case with the exact line it must produce, and command-line misuse.

#include "CardFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CardFixture;
using namespace Kv3Binary;

using TCardChange = std::function<void(const QDir& root)>;
// Registers the std::function type so QTest can carry it as a data column. Each row's change runs
// against a fresh clean card in reportsEachProblem.
Q_DECLARE_METATYPE(TCardChange)

namespace {

// A working image whose payload byte at offset is value, with a correct
// CRC, so only the schedule validation can object to it.
void WriteDayImageWith(const QString& fileName, std::int32_t offset, std::uint8_t value)
{
    TBytes image = RichDayImage();
    image[offset] = value;
    // Restamping must follow the patch; stamping first would leave a CRC over the old byte.
    RestampDayImage(image);
    WriteBytes(fileName, image);
}

void WriteDayWithMusic(const QString& fileName, const QString& music, int media = 1)
{
    // Builds one zone-1 event at 10:00 naming the music with the given media code, as a full day
    // file. Rows use it on DAY7.BIN, replacing its rich content.
    WriteBytes(fileName, BuildDayFile(DayImage({Event(Job(10, 0, music, media))})));
}

// Every name under folder in lower case, as a copy of the card on a
// case-sensitive file system often has it.
void LowerCaseNames(QDir folder)
{
    // A folder's contents are renamed before the folder itself. The recursive call uses
    // entry.filePath() under the old name, so descending first keeps that path valid.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            LowerCaseNames(QDir(entry.filePath()));
        const QString lower = entry.fileName().toLower();
        if (lower != entry.fileName())
            QVERIFY(folder.rename(entry.fileName(), lower));
    }
}

} // namespace

class TestKv3CardCheck : public QObject
{
    Q_OBJECT

private slots:
    void reportsEachProblem_data();
    void reportsEachProblem();
    void refusesUsageErrors_data();
    void refusesUsageErrors();
};

// The columns are the change made to a clean card, the exact stdout lines expected in order, and
// the expected exit code. In the lines, ROOT stands for the card's path.
void TestKv3CardCheck::reportsEachProblem_data()
{
    QTest::addColumn<TCardChange>("change");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("exitCode");

    // Record index 1 of zone 1's events. The messages number events from one, so it is reported as
    // событие 2.
    const std::int32_t zone1Event1 = EventRecordOffset(0, 1);
    QTest::newRow("clean card") << TCardChange([](const QDir&) {}) << QStringList() << 0;
    // Writing 0x24 at that record's offset in DAY3 gives the time message and exit code 1.
    QTest::newRow("time out of range")
        << TCardChange([=](const QDir& root) { WriteDayImageWith(root.filePath("KV_SCHED/DAY3.BIN"), zone1Event1, 0x24); })
        << QStringList{"KV_SCHED/DAY3.BIN: Неверное время: зона 1, событие 2"} << 1;
    // Byte 14 of the same record, set to 0x7F in DAY5, gives only the lesson-start link message.
    QTest::newRow("start event not linked to its row")
        << TCardChange([=](const QDir& root) { WriteDayImageWith(root.filePath("KV_SCHED/DAY5.BIN"), zone1Event1 + 14, 0x7F); })
        << QStringList{"KV_SCHED/DAY5.BIN: Неверная связь начала урока со строкой расписания"} << 1;
    // Zeroing the byte at ZoneEventsOffset(1) in DAY0 is reported as a bad lesson or event count
    // for zone 2.
    QTest::newRow("counts")
        << TCardChange([](const QDir& root) { WriteDayImageWith(root.filePath("KV_SCHED/DAY0.BIN"), ZoneEventsOffset(1), 0); })
        << QStringList{"KV_SCHED/DAY0.BIN: Неверное количество уроков или событий в зоне 2"} << 1;
    QTest::newRow("day CRC")
        << TCardChange([](const QDir& root) {
               // One bit is flipped at byte 100 of the built file. The expected line is the size
               // message with 110044, not a CRC one.
               TBytes file = BuildDayFile(RichDayImage());
               file[100] ^= 1;
               WriteBytes(root.filePath("KV_SCHED/DAY4.BIN"), file);
           })
        << QStringList{"KV_SCHED/DAY4.BIN: DAYx.BIN has unsupported size 110044"} << 1;
    // Five bytes of text; the size check reports that length.
    QTest::newRow("day size")
        << TCardChange([](const QDir& root) { WriteText(root.filePath("KV_SCHED/DAY1.BIN"), "short"); })
        << QStringList{"KV_SCHED/DAY1.BIN: DAYx.BIN has unsupported size 5"} << 1;
    QTest::newRow("day version")
        << TCardChange([](const QDir& root) {
               TBytes image = RichDayImage();
               // The plain image is written without BuildDayFile. A 2 is put at DayPayloadSize and
               // the CRC is restamped over DayPlainFileSize bytes, giving the version-or-CRC line.
               PutU16(image, DayPayloadSize, 2);
               StampCrc(image, DayPlainFileSize);
               WriteBytes(root.filePath("KV_SCHED/DAY2.BIN"), image);
           })
        << QStringList{"KV_SCHED/DAY2.BIN: DAYx.BIN has invalid version or CRC"} << 1;
    // 100 zero bytes; the message quotes that size.
    QTest::newRow("settings size")
        << TCardChange([](const QDir& root) { WriteBytes(root.filePath("KV_SETNG/STNG.BIN"), TBytes(100)); })
        << QStringList{"KV_SETNG/STNG.BIN: STNG.BIN has unsupported size 100"} << 1;
    QTest::newRow("settings version")
        << TCardChange([](const QDir& root) {
               // The settings counterpart: a value is written into the image, the CRC is
               // restamped, and the file is reported as having an invalid version or CRC.
               TBytes image = RichSettingsImage();
               PutU16(image, 9856, 8);
               StampCrc(image, 9860);
               WriteBytes(root.filePath("KV_SETNG/STNG.BIN"), image);
           })
        << QStringList{"KV_SETNG/STNG.BIN: STNG.BIN has invalid version or CRC"} << 1;
    // gong.mp3 exists nowhere in KV_MUSIC, so DAY7 names missing music at zone 1, row 1.
    QTest::newRow("music missing from KV_MUSIC")
        << TCardChange([](const QDir& root) { WriteDayWithMusic(root.filePath("KV_SCHED/DAY7.BIN"), "gong.mp3"); })
        << QStringList{"KV_SCHED/DAY7.BIN: Музыка отсутствует в KV_MUSIC: gong.mp3 (зона 1, строка 1)"} << 1;
    // The same missing name under media code 3 produces no line and exit code 0.
    QTest::newRow("stop event with a leftover name")
        << TCardChange([](const QDir& root) { WriteDayWithMusic(root.filePath("KV_SCHED/DAY7.BIN"), "gong.mp3", 3); })
        << QStringList() << 0;
    // BELL.MP3 finds the bell.mp3 written by MakeCleanCard.
    QTest::newRow("Latin letters match in any case")
        << TCardChange([](const QDir& root) { WriteDayWithMusic(root.filePath("KV_SCHED/DAY7.BIN"), "BELL.MP3"); })
        << QStringList() << 0;
    // Upper-case Cyrillic does not find перемена.wav, and the name is reported exactly as the day
    // spells it.
    QTest::newRow("Cyrillic letters must match exactly")
        << TCardChange([](const QDir& root) { WriteDayWithMusic(root.filePath("KV_SCHED/DAY7.BIN"), "ПЕРЕМЕНА.wav"); })
        << QStringList{"KV_SCHED/DAY7.BIN: Музыка отсутствует в KV_MUSIC: ПЕРЕМЕНА.wav (зона 1, строка 1)"} << 1;
    // A 300-byte name on code 1 is over the 255-byte limit; the message repeats the whole name.
    QTest::newRow("music list name too long")
        << TCardChange([](const QDir& root) { WriteText(root.filePath("MUSIC.TXT"), "1\t" + QByteArray(300, 'a') + "\r\n"); })
        << QStringList{"MUSIC.TXT: Имя музыки длиннее 255 байт: " + QString(300, 'a')} << 1;
    // A name outside code page 866 is reported but leaves exit code 0, so it counts as a warning.
    QTest::newRow("music folder name outside code page 866")
        << TCardChange([](const QDir& root) { WriteText(root.filePath("KV_MUSIC/日本.mp3"), "tone"); })
        << QStringList{"KV_MUSIC/日本.mp3: Имя музыки не представимо в кодовой странице 866"} << 0;
    QTest::newRow("flat card")
        << TCardChange([=](const QDir& root) {
               // With KV_SCHED gone, the days sit at the root. Only DAY0 and DAY2 exist, and only
               // the broken DAY2 is reported, under its root-relative name.
               QDir(root.filePath("KV_SCHED")).removeRecursively();
               WriteBytes(root.filePath("DAY0.BIN"), BuildDayFile(RichDayImage()));
               WriteDayImageWith(root.filePath("DAY2.BIN"), zone1Event1, 0x1A);
           })
        << QStringList{"DAY2.BIN: Неверное время: зона 1, событие 2"} << 1;
    // Its days, settings and music are found in their own lower-case names,
    // so only the two broken files are reported.
    QTest::newRow("lower-cased copy")
        << TCardChange([=](const QDir& root) {
               // Renames the whole card first, then breaks one day and the settings under their
               // new lower-case paths.
               LowerCaseNames(root);
               WriteDayImageWith(root.filePath("kv_sched/day3.bin"), zone1Event1, 0x24);
               WriteBytes(root.filePath("kv_setng/stng.bin"), TBytes(100));
           })
        << QStringList{"kv_sched/day3.bin: Неверное время: зона 1, событие 2",
                       "kv_setng/stng.bin: STNG.BIN has unsupported size 100"} << 1;
    // What is not a readable regular file is reported as such, never read
    // whole nor waited for, and a loop of links is no missing file.
    QTest::newRow("FIFO as a day file")
        << TCardChange([](const QDir& root) {
               QFile::remove(root.filePath("KV_SCHED/DAY0.BIN"));
               // The day file is replaced by a named pipe. The expected message carries the full
               // path, written as ROOT in the row.
               QVERIFY(::mkfifo(QFile::encodeName(root.filePath("KV_SCHED/DAY0.BIN")).constData(), 0600) == 0);
           })
        << QStringList{"KV_SCHED/DAY0.BIN: Не удалось прочитать файл ROOT/KV_SCHED/DAY0.BIN: это не обычный файл "
                       "(папка, канал или устройство)"} << 1;
    QTest::newRow("2 GiB sparse day file")
        << TCardChange([](const QDir& root) {
               QFile file(root.filePath("KV_SCHED/DAY0.BIN"));
               // resize sets the new file's length to 2 << 30 = 2147483648 bytes without writing
               // them; the checker reports the size.
               QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(2) << 30));
           })
        << QStringList{"KV_SCHED/DAY0.BIN: File is too large: ROOT/KV_SCHED/DAY0.BIN"} << 1;
    QTest::newRow("loop of links as the settings file")
        << TCardChange([](const QDir& root) {
               QFile::remove(root.filePath("KV_SETNG/STNG.BIN"));
               // The relative target STNG.BIN resolves to the link itself inside KV_SETNG, so
               // opening it fails with the system's too-many-links error.
               QVERIFY(QFile::link("STNG.BIN", root.filePath("KV_SETNG/STNG.BIN")));
           })
        << QStringList{"KV_SETNG/STNG.BIN: Не удалось открыть файл ROOT/KV_SETNG/STNG.BIN: Too many levels of symbolic links"} << 1;
    QTest::newRow("control character in the music list")
        << TCardChange([](const QDir& root) { WriteText(root.filePath("MUSIC.TXT"), "1\tbell.mp3\r\n2\tgong\x01.mp3\r\n"); })
        << QStringList{"MUSIC.TXT: Имя музыки содержит управляющий символ: gong\\x01.mp3"} << 1;
    QTest::newRow("day music outside the music folder")
        << TCardChange([](const QDir& root) {
               TBytes image = DayImage({Event(Job(10, 0, "bell.mp3", 1))});
               // The music field of event 0 is overwritten with ../bell.mp3, and the image is
               // restamped so its CRC matches the patched field.
               PutFixedText(image, EventRecordOffset(0, 0) + EventMusicPos, EventMusicWidth, "../bell.mp3");
               RestampDayImage(image);
               WriteBytes(root.filePath("KV_SCHED/DAY7.BIN"), image);
           })
        << QStringList{"KV_SCHED/DAY7.BIN: Имя музыки содержит разделитель пути: зона 1, событие 1"} << 1;
    // A case-sensitive copy can hold two names a FAT card could not: the
    // one read is named with the one left alone.
    QTest::newRow("two spellings of a day and of the music list")
        << TCardChange([](const QDir& root) {
               // DAY0.BIN is copied to day0.bin, and music.txt is added beside MUSIC.TXT. Both
               // lines name the upper-case file as the one checked, and the exit code stays 0.
               QVERIFY(QFile::copy(root.filePath("KV_SCHED/DAY0.BIN"), root.filePath("KV_SCHED/day0.bin")));
               WriteText(root.filePath("music.txt"), "1\tother.mp3\r\n");
           })
        << QStringList{"music.txt: на карте FAT это тот же файл, что и MUSIC.TXT, проверяется только он",
                       "KV_SCHED/day0.bin: на карте FAT это тот же файл, что и KV_SCHED/DAY0.BIN, проверяется только он"} << 0;
    // What interrupted saves left: reported, never opened unless a regular
    // file (a FIFO of such a name is no save's), and only names a save makes.
    QTest::newRow("hidden temporaries of interrupted saves")
        << TCardChange([](const QDir& root) {
               // Two names follow the .kv3- form of eight hex digits, a dash and eight more, with
               // or without an extension. .kv3-notours.mp3 does not, and the matching FIFO is
               // passed over, so two lines are expected.
               WriteText(root.filePath("KV_SCHED/.kv3-0123abcd-89abcdef"), "half a day");
               WriteText(root.filePath("KV_MUSIC/.kv3-0123abcd-00000001.mp3"), "half a jingle");
               WriteText(root.filePath("KV_MUSIC/.kv3-notours.mp3"), "someone else's");
               QVERIFY(::mkfifo(QFile::encodeName(root.filePath("KV_MUSIC/.kv3-0123abcd-00000002.wav")).constData(),
                                0600) == 0);
           })
        << QStringList{"KV_SCHED/.kv3-0123abcd-89abcdef: остаток прерванной записи, редактор удалит его при загрузке карты",
                       "KV_MUSIC/.kv3-0123abcd-00000001.mp3: остаток прерванной записи, редактор удалит его при "
                       "загрузке карты"} << 0;
    // Schedule sense: an error makes the exit code 1, a warning alone leaves it 0.
    QTest::newRow("lesson ending before it starts")
        << TCardChange([](const QDir& root) {
               // An end of 08:15 before a 09:00 start is an error, giving exit code 1.
               WriteBytes(root.filePath("KV_SCHED/DAY1.BIN"),
                          BuildDayFile(DayImage({Lesson(Job(9, 0, "bell.mp3", 1), Job(8, 15))})));
           })
        << QStringList{"KV_SCHED/DAY1.BIN: Урок заканчивается раньше, чем начинается, или в ту же минуту: 09:00–08:15 (зона 1, строка 1)"} << 1;
    QTest::newRow("overlapping lessons")
        << TCardChange([](const QDir& root) {
               // 08:30 falls inside 08:00–08:45, yet the overlap is only a warning, giving exit
               // code 0.
               WriteBytes(root.filePath("KV_SCHED/DAY1.BIN"),
                          BuildDayFile(DayImage({Lesson(Job(8, 0), Job(8, 45)), Lesson(Job(8, 30), Job(9, 15))})));
           })
        << QStringList{"KV_SCHED/DAY1.BIN: Уроки пересекаются: 08:00–08:45 и 08:30–09:15 (зона 1, строки 1 и 2)"} << 0;
    QTest::newRow("music that is no MP3")
        << TCardChange([](const QDir& root) {
               // gong.mp3 now exists but holds four bytes of text, so it is found and then fails
               // as playable audio.
               WriteText(root.filePath("KV_MUSIC/gong.mp3"), "tone");
               WriteDayWithMusic(root.filePath("KV_SCHED/DAY7.BIN"), "gong.mp3");
           })
        << QStringList{"KV_SCHED/DAY7.BIN: Музыку не воспроизвести (файл повреждён или не MP3/WAV): gong.mp3 "
                       "(зона 1, строка 1)"} << 1;
    QTest::newRow("listed file missing from KV_MUSIC")
        << TCardChange([](const QDir& root) {
               WriteText(root.filePath("MUSIC.TXT"), "1\tbell.mp3\r\n1\tgong.mp3\r\n2\tflash.mp3\r\n");
           })
        << QStringList{"MUSIC.TXT: Файла из списка нет в KV_MUSIC: gong.mp3 (строка 2)"} << 0;
    // Links that lead out of the card (an ext4 copy keeps them): never
    // written through, so never read as the card's.
    QTest::newRow("day file linked out of the card")
        << TCardChange([](const QDir& root) {
               QFile::remove(root.filePath("KV_SCHED/DAY7.BIN"));
               // A day file linking to /etc/passwd is an error with exit 1. The same link placed
               // in KV_MUSIC (next row) is reported too but leaves exit code 0.
               QVERIFY(QFile::link("/etc/passwd", root.filePath("KV_SCHED/DAY7.BIN")));
           })
        << QStringList{"KV_SCHED/DAY7.BIN: ссылка ведёт за пределы папки карты (в /etc/passwd), через неё ничего не "
                       "записывается"} << 1;
    QTest::newRow("music file linked out of the card")
        << TCardChange([](const QDir& root) { QVERIFY(QFile::link("/etc/passwd", root.filePath("KV_MUSIC/away.mp3"))); })
        << QStringList{"KV_MUSIC/away.mp3: ссылка ведёт за пределы папки карты (в /etc/passwd), через неё ничего не "
                       "записывается"} << 0;
    QTest::newRow("schedule folder that is a FIFO")
        << TCardChange([](const QDir& root) {
               // KV_SCHED itself becomes a pipe, and a single line reports the folder.
               QVERIFY(QDir(root.filePath("KV_SCHED")).removeRecursively());
               QVERIFY(::mkfifo(QFile::encodeName(root.filePath("KV_SCHED")).constData(), 0600) == 0);
           })
        << QStringList{"KV_SCHED: это не папка (канал, устройство или файл): файлы в ней не прочитать и не записать"} << 1;
    QTest::newRow("music file name not in UTF-8")
        << TCardChange([](const QDir& root) {
               // The name is built as raw bytes and created with open(), so it stays invalid UTF-8
               // on disk. O_EXCL makes any clash fail the QVERIFY, and the report escapes both
               // bytes.
               const QByteArray name = QFile::encodeName(root.path()) + "/KV_MUSIC/\xff\x1b.mp3";
               const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
               QVERIFY(fd >= 0);
               ::close(fd);
           })
        << QStringList{"KV_MUSIC/\\xff\\x1b.mp3: имя файла не в кодировке системы (UTF-8): редактор его не видит, "
                       "переименуйте файл"} << 0;
    // A broken DAY0.BIN at the root is not reported while KV_SCHED holds the days.
    QTest::newRow("sub-folder wins over flat files")
        << TCardChange([](const QDir& root) { WriteText(root.filePath("DAY0.BIN"), "broken"); })
        << QStringList() << 0;
}

void TestKv3CardCheck::reportsEachProblem()
{
    // Each row gets its own QTemporaryDir, removed when the row ends, holding a fresh clean card
    // before the change is applied.
    QFETCH(TCardChange, change);
    QFETCH(QStringList, lines);
    QFETCH(int, exitCode);
    QTemporaryDir card;
    MakeCleanCard(card.path());
    change(QDir(card.path()));

    // Nothing may reach stderr. stdout is compared line by line in order, with empty lines
    // dropped.
    const TRun run = RunKv3Card({"check", card.path()});
    QCOMPARE(run.Err, QString());
    // replaceInStrings edits the fetched copy, turning each ROOT into this row's card path.
    QCOMPARE(run.Out.split('\n', Qt::SkipEmptyParts), lines.replaceInStrings("ROOT", card.path()));
    QCOMPARE(run.ExitCode, exitCode);
}

void TestKv3CardCheck::refusesUsageErrors_data()
{
    // Each row is a command line that must be refused as misuse. a.json and out are never created.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList();
    QTest::newRow("unknown command") << QStringList{"frob"};
    QTest::newRow("check without folder") << QStringList{"check"};
    QTest::newRow("check with two folders") << QStringList{"check", "a", "b"};
    QTest::newRow("check a missing folder") << QStringList{"check", "/nonexistent/card"};
    QTest::newRow("dump without file") << QStringList{"dump"};
    QTest::newRow("build unknown kind") << QStringList{"build", "sound", "a.json", "out"};
    QTest::newRow("build without output") << QStringList{"build", "day", "a.json"};
    QTest::newRow("unknown target") << QStringList{"build", "settings", "a.json", "out", "--target", "FW01.01.2020"};
    QTest::newRow("target for a day") << QStringList{"build", "day", "a.json", "out", "--target", "FW09.09.2026"};
}

// Misuse means exit code 2, an empty stdout and some text on stderr, under the inherited system
// environment.
void TestKv3CardCheck::refusesUsageErrors()
{
    QFETCH(QStringList, arguments);
    const TRun run = RunKv3Card(arguments);
    QCOMPARE(run.ExitCode, 2);
    QCOMPARE(run.Out, QString());
    QVERIFY(!run.Err.isEmpty());
}

QTEST_GUILESS_MAIN(TestKv3CardCheck)
#include "tst_kv3card_check.moc"
