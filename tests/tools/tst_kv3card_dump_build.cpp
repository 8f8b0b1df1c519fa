// kv3card dump and build: every file form dumps to JSON that builds back to
// the same payload, and refused input leaves the output file untouched.

#include "CardFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace CardFixture;
using namespace Kv3Binary;

namespace {

// Runs "kv3card dump" on a file and parses what it printed as a JSON object. QCOMPARE returns from
// its enclosing function when it fails, which a function returning QJsonObject cannot do, so the
// check sits in a void lambda that is called at once. A wrong exit code is still recorded as a
// failure, and parsing then goes on with whatever was printed.
QJsonObject DumpObject(const QString& fileName)
{
    const TRun run = RunKv3Card({"dump", fileName});
    [&] { QCOMPARE(run.ExitCode, 0); }();
    return QJsonDocument::fromJson(run.Out.toUtf8()).object();
}

// The bytes of a file without its save-time stamp and its CRC, which a new
// build always renews.
QByteArray Payload(const QByteArray& file)
{
    // Keeps the bytes from offset 8 up to, but not including, the last 4. A 100-byte file gives
    // the 88 bytes at offsets 8..95. Two builds of the same content can then be compared even
    // though they were saved at different times.
    return file.mid(8, file.size() - 12);
}

QByteArray AsBytes(const TBytes& bytes)
{
    // Copies the vector's data into a QByteArray of the same length, so that built images can be
    // compared with file contents from ReadAll.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

// Each slot drives the kv3card binary through RunKv3Card and checks its exit code, its standard
// output and error, and the files it leaves behind.
class TestKv3CardDumpBuild : public QObject
{
    Q_OBJECT

private slots:
    void dayRoundTrip_data();
    void dayRoundTrip();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void settingsTargetChoice_data();
    void settingsTargetChoice();
    void musicRoundTrip();
    void refusedInputWritesNothing_data();
    void refusedInputWritesNothing();
    void emptyDayBuilds();
    void buildWritesOnlyRegularFiles_data();
    void buildWritesOnlyRegularFiles();
    void pathNotInTheSystemEncodingIsRefused();
    void dumpRefusesBadFiles_data();
    void dumpRefusesBadFiles();

private:
    // A temporary folder that lives as long as the test object and is shared by its slots. Names
    // such as rebuilt.bin and STNG.BIN are written again by every data row, each one over the
    // last.
    QTemporaryDir FDir;
};

void TestKv3CardDumpBuild::dayRoundTrip_data()
{
    QTest::addColumn<bool>("imageForm");
    QTest::newRow("plain") << false;
    QTest::newRow("image") << true;
}

// The same rich day image goes in once as a bare image and once wrapped as a plain day file. The
// dump must name which form it read, and the rebuild must come out as a plain file either way.
void TestKv3CardDumpBuild::dayRoundTrip()
{
    QFETCH(bool, imageForm);
    const TBytes image = RichDayImage();
    const QString original = FDir.filePath("DAY1.BIN");
    WriteBytes(original, imageForm ? image : BuildDayFile(image));

    const QJsonObject dump = DumpObject(original);
    QCOMPARE(dump.value("form").toString(), imageForm ? "image" : "plain");
    // The save stamp is printed as a local date and time with a four-digit year starting with 20.
    QVERIFY(QRegularExpression("^20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(dump.value("stamp").toString()).hasMatch());
    // The first zone of RichDayImage holds three rows, and the second of them is a lesson.
    const QJsonArray zone1 = dump.value("zones").toArray().at(0).toObject().value("rows").toArray();
    QCOMPARE(zone1.size(), 3);
    const QJsonObject lesson = zone1.at(1).toObject();
    QCOMPARE(lesson.value("lesson").toBool(), true);
    QCOMPARE(lesson.value("start").toObject().value("relays").toArray().at(0).toArray(), (QJsonArray{6, 5}));
    QCOMPARE(lesson.value("end").toObject().value("time").toString(), "08:45:30");
    QCOMPARE(lesson.value("end").toObject().value("music").toString(), "перемена.wav");
    // A row that is not a lesson is dumped with a start only and no "end" member.
    QVERIFY(!zone1.at(0).toObject().contains("end"));
    QCOMPARE(zone1.at(0).toObject().value("start").toObject().value("media").toInt(), 7);

    const QString json = FDir.filePath("day.json");
    WriteText(json, QJsonDocument(dump).toJson());
    const QString rebuilt = FDir.filePath("rebuilt.bin");
    QCOMPARE(RunKv3Card({"build", "day", json, rebuilt}).ExitCode, 0);
    const QByteArray out = ReadAll(rebuilt);
    QCOMPARE(out.size(), DayPlainFileSize);
    // The image form and the plain form give the same payload once rebuilt, since both are
    // compared with BuildDayFile of the same image.
    QCOMPARE(Payload(out), Payload(AsBytes(BuildDayFile(image))));
}

namespace {

// The rich settings with no amplifier relay, which a dump writes as -1, and
// only a few bytes that no field names, so that their hex runs can be read:
// in settings block A, block C and block E.
TBytes DumpedSettingsImage()
{
    TBytes image = RichSettingsImage();
    WriteRangeField(image, SettingsRange::AmpRelay, -1);
    // Every byte that no field names is cleared first. The only non-zero unnamed bytes are then
    // the five put below, and each of them forms its own hex run in the dump.
    const std::vector<bool> named = NamedSettingsBytes();
    for (std::int32_t offset = 0; offset < SettingsBlockSize; ++offset)
        if (!named[offset])
            image[offset] = 0;
    PutU8(image, 23, 0x5A);
    // Stored least significant byte first, so the dump shows this run as "01000002".
    PutU32(image, 100, 0x02000001);
    PutU8(image, 8000, 0xFF);
    PutU8(image, 8744, 0x07);
    PutU16(image, 9000, 0xCDAB);
    // Called last, after every byte of the image has been changed.
    RestampSettingsImage(image);
    return image;
}

} // namespace

void TestKv3CardDumpBuild::settingsRoundTrip_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("firmware");
    QTest::newRow("legacy") << 0 << "FW12.02.2026";
    QTest::newRow("version 5") << 5 << "FW09.09.2026";
    QTest::newRow("version 6") << 6 << "FW09.09.2026";
    QTest::newRow("version 7") << 7 << "FW09.09.2026";
}

void TestKv3CardDumpBuild::settingsRoundTrip()
{
    QFETCH(int, version);
    QFETCH(QString, firmware);
    // Only the legacy row builds for the February 2026 layout; versions 5, 6 and 7 all use the
    // September 2026 layout.
    const TKv3FirmwareFormat target = version == 0 ? TKv3FirmwareFormat::ffFebruary2026 : TKv3FirmwareFormat::ffSeptember2026;
    TBytes file = DumpedSettingsImage();
    // Legacy and version 5 files are made by BuildSettingsFile. The version 7 row uses the image
    // exactly as DumpedSettingsImage returns it.
    if (version == 0 || version == 5)
        file = BuildSettingsFile(file, target);
    if (version == 6) {
        // Makes a version 6 file by writing 6 into the 16-bit value at 9856 and stamping the CRC
        // at 9860 again.
        PutU16(file, 9856, 6);
        StampCrc(file, 9860);
    }
    const QString original = FDir.filePath("STNG.BIN");
    WriteBytes(original, file);

    const QJsonObject dump = DumpObject(original);
    // A legacy file has no version number, so the dump names it with the string "legacy" instead.
    QCOMPARE(dump.value("version").toVariant(), version == 0 ? QVariant("legacy") : QVariant(version));
    QCOMPARE(dump.value("firmware").toString(), firmware);
    QCOMPARE(dump.value("Timezone").toInt(), -3);
    QCOMPARE(dump.value("AmpRelay").toInt(), -1);
    QCOMPARE(dump.value("ExtClockPort").toInt(), 33);
    QCOMPARE(dump.value("InnerMuted").toBool(), true);
    QCOMPARE(dump.value("ModbusMultiple").toBool(), false);
    QCOMPARE(dump.value("MzOrderTable").toArray().at(0).toArray(), (QJsonArray{3, 9, 200, 1}));
    QCOMPARE(dump.value("MzOrderTable").toArray().at(2).toArray(), (QJsonArray{2, 0, 1, 3}));
    QCOMPARE(dump.value("MzRelayBySchedule").toArray(), (QJsonArray{1, 0, 1, 1, 0}));
    QCOMPARE(dump.value("MzRelayZoneMap").toArray().at(3).toArray(), (QJsonArray{true, false, false, false}));
    // The legacy layout ends before the internet settings.
    QCOMPARE(dump.value("Ntp1").toString(), version == 0 ? "0.0.0.0" : "192.168.1.10");
    // The speed read back depends on the layout: 1 for legacy, 0 for version 5 and 2 for versions
    // 6 and 7.
    QCOMPARE(dump.value("Rs485Speed").toInt(), version == 0 ? 1 : version == 5 ? 0 : 2);
    // Unnamed bytes travel as hex runs; zeros inside a run stay in it.
    const QJsonArray unnamed = dump.value("UnnamedBytes").toArray();
    QCOMPARE(unnamed.at(0).toObject(), (QJsonObject{{"offset", 23}, {"hex", "5a"}}));
    QCOMPARE(unnamed.at(1).toObject(), (QJsonObject{{"offset", 100}, {"hex", "01000002"}}));
    // Five runs were put into the image, and the legacy dump lists two fewer than the others do.
    QCOMPARE(unnamed.size(), version == 0 ? 3 : 5);

    const QString json = FDir.filePath("settings.json");
    WriteText(json, QJsonDocument(dump).toJson());
    // The rebuild is compared with the normalized image rather than with the file as written.
    const QByteArray expected = AsBytes(BuildSettingsFile(NormalizeSettingsImage(file), target));
    // Without --target the dump's own "firmware" picks the layout.
    for (const QStringList& targetArguments : {QStringList{"--target", firmware}, QStringList{}}) {
        const QString rebuilt = FDir.filePath("rebuilt.bin");
        QCOMPARE(RunKv3Card(QStringList{"build", "settings", json, rebuilt} + targetArguments).ExitCode, 0);
        const QByteArray out = ReadAll(rebuilt);
        QCOMPARE(out.size(), expected.size());
        QCOMPARE(Payload(out), Payload(expected));
    }
}

// A settings JSON that names no firmware is written in the current layout;
// --target overrides the one it names.
void TestKv3CardDumpBuild::settingsTargetChoice_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("targetArguments");
    QTest::addColumn<int>("size");
    // Each row gives the size the built file must have: the version 5 size when no firmware is
    // named, the legacy size when the JSON names FW12.02.2026, and the version 5 size again when
    // --target names FW09.09.2026 over it.
    QTest::newRow("no firmware") << QByteArray(R"({"SoundVolume": 7})") << QStringList() << SettingsV5Size;
    QTest::newRow("legacy named") << QByteArray(R"({"firmware": "FW12.02.2026"})") << QStringList() << SettingsLegacySize;
    QTest::newRow("--target wins") << QByteArray(R"({"firmware": "FW12.02.2026"})")
                                   << QStringList{"--target", "FW09.09.2026"} << SettingsV5Size;
}

void TestKv3CardDumpBuild::settingsTargetChoice()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, targetArguments);
    QFETCH(int, size);
    const QString json = FDir.filePath("target.json");
    WriteText(json, input);
    const QString out = FDir.filePath("STNG.BIN");
    QCOMPARE(RunKv3Card(QStringList{"build", "settings", json, out} + targetArguments).ExitCode, 0);
    QCOMPARE(ReadAll(out).size(), size);
}

void TestKv3CardDumpBuild::musicRoundTrip()
{
    const QString original = FDir.filePath("MUSIC.TXT");
    WriteMusicListFile(original, {{1, "bell.mp3"}, {2, "перемена.wav"}, {0, "тишина.mp3"}});
    const QJsonDocument dump = QJsonDocument::fromJson(RunKv3Card({"dump", original}).Out.toUtf8());
    QCOMPARE(dump.array().at(1).toObject(), (QJsonObject{{"media", 2}, {"name", "перемена.wav"}}));
    const QString json = FDir.filePath("music.json");
    WriteText(json, dump.toJson());
    const QString rebuilt = FDir.filePath("rebuilt.txt");
    QCOMPARE(RunKv3Card({"build", "music", json, rebuilt}).ExitCode, 0);
    QCOMPARE(ReadAll(rebuilt), ReadAll(original));
}

void TestKv3CardDumpBuild::refusedInputWritesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");  // JSON stands for the input file, OUT for the output
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("reason");

    const QStringList day{"build", "day", "JSON", "OUT"};
    const QStringList settings{"build", "settings", "JSON", "OUT", "--target", "FW09.09.2026"};
    const QStringList music{"build", "music", "JSON", "OUT"};
    // A one-zone, one-row day, with the row's start object left as "%1" for each data row to fill
    // in.
    const QByteArray row = R"({"zones": [{"zone": 1, "rows": [{"start": %1}]}]})";
    // An empty input means no JSON file is written at all, so the build has nothing to read.
    QTest::newRow("missing JSON") << day << QByteArray() << "cannot read the file";
    QTest::newRow("broken JSON") << day << QByteArray(R"({"zones": [)") << "broken JSON";
    QTest::newRow("hour 24") << day << QByteArray(row).replace("%1", R"({"time": "24:00:00"})") << "\"24:00:00\" is not a time of day";
    QTest::newRow("relay action 8")
        << day << QByteArray(R"({"zones": [{"zone": 1, "rows": [{"start": {"time": "08:00:00", "relays": [[8, 0], [0, 0], [0, 0], [0, 0], [0, 0]]}}]}]})")
        << "zones[0].rows[0].start.relays[0][0]: 8 is out of range 0..7";
    QTest::newRow("media 256")
        << day << QByteArray(R"({"zones": [{"zone": 1, "rows": [{"start": {"time": "08:00:00", "media": 256}}]}]})")
        << "start.media: 256 is out of range 0..255";
    QTest::newRow("zone 5") << day << QByteArray(R"({"zones": [{"zone": 5, "rows": []}]})") << "zones[0].zone";
    QTest::newRow("lesson without end")
        << day << QByteArray(R"({"zones": [{"zone": 1, "rows": [{"lesson": true, "start": {"time": "08:00"}}]}]})")
        << "a lesson needs an \"end\"";
    // Builds a single zone with 51 rows, separated by commas, which the build must refuse.
    QByteArray manyRows = R"({"zones": [{"zone": 1, "rows": [)";
    for (int i = 0; i < 51; ++i)
        manyRows += QByteArray(i ? "," : "") + R"({"start": {"time": "08:00"}})";
    QTest::newRow("51 rows") << day << manyRows + "]}]}" << "zones[0]: Too many schedule items";
    QTest::newRow("unknown member") << settings << QByteArray(R"({"Volume": 3})") << "Volume: unknown member";
    QTest::newRow("timezone 13") << settings << QByteArray(R"({"Timezone": 13})") << "Timezone: 13 is out of range -12..12";
    QTest::newRow("flag as number") << settings << QByteArray(R"({"InnerMuted": 1})") << "InnerMuted: expected true or false";
    // Two bytes from offset 23 also cover byte 24, which a field names, and the error names that
    // byte.
    QTest::newRow("unnamed bytes over a named field")
        << settings << QByteArray(R"({"UnnamedBytes": [{"offset": 23, "hex": "0001"}]})")
        << "UnnamedBytes[0].hex: byte 24 is not an unnamed byte of the settings block";
    // The run starts on the last offset and spills one byte past it, onto 9856.
    QTest::newRow("unnamed bytes beyond the block")
        << settings << QByteArray(R"({"UnnamedBytes": [{"offset": 9855, "hex": "0101"}]})")
        << "UnnamedBytes[0].hex: byte 9856 is not an unnamed byte";
    // A single hex digit cannot make up a byte.
    QTest::newRow("unnamed bytes not hex")
        << settings << QByteArray(R"({"UnnamedBytes": [{"offset": 23, "hex": "5"}]})")
        << "UnnamedBytes[0].hex: expected pairs of hex digits";
    // With no --target given, the firmware named in the JSON is used, and this one is not known.
    QTest::newRow("unknown firmware")
        << QStringList{"build", "settings", "JSON", "OUT"} << QByteArray(R"({"firmware": "FW01.01.2020"})")
        << "firmware: unknown firmware \"FW01.01.2020\"";
    QTest::newRow("bad NTP address") << settings << QByteArray(R"({"Ntp1": "1.2.3"})") << "Ntp1: Неверный адрес NTP сервера 1";
    // In a music list of tab-separated, CRLF-ended lines, this name would add a third entry "3
    // stop.mp3" if it were written as it is.
    QTest::newRow("music name with CR LF and an injected entry")
        << music << QByteArray(R"([{"media": 1, "name": "a.mp3\r\n3\tstop.mp3"}])")
        << "[0].name: Имя музыки содержит управляющий символ";
    QTest::newRow("music name with NUL")
        << music << QByteArray(R"([{"media": 1, "name": "a\u0000b.mp3"}])") << "[0].name: Имя музыки содержит управляющий символ";
    QTest::newRow("day music with NUL")
        << day << QByteArray(row).replace("%1", R"({"time": "08:00", "music": "a\u0000.mp3"})")
        << "zones[0].rows[0].start.music: Имя музыки содержит управляющий символ";
    QTest::newRow("day music with a newline")
        << day << QByteArray(row).replace("%1", R"({"time": "08:00", "music": "a\nb.mp3"})")
        << "zones[0].rows[0].start.music: Имя музыки содержит управляющий символ";
    // A name with a path separator could point outside the music folder.
    QTest::newRow("day music outside the music folder")
        << day << QByteArray(row).replace("%1", R"({"time": "08:00", "music": "../../gong.mp3"})")
        << "zones[0].rows[0].start.music: Имя музыки содержит разделитель пути";
    // Music names are stored in code page 866, and these characters have no code there.
    QTest::newRow("music name outside code page 866")
        << music << QByteArray(R"([{"media": 1, "name": "日本.mp3"}])")
        << "[0].name: Имя музыки не представимо в кодовой странице 866";
}

void TestKv3CardDumpBuild::refusedInputWritesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString json = dir.filePath("input.json");
    const QString out = dir.filePath("OUT.BIN");
    // When the input is empty the JSON file is left out, for the "missing JSON" row.
    if (!input.isEmpty())
        WriteText(json, input);
    // The output exists beforehand, so the test can check that a refused build leaves it exactly
    // as it was.
    WriteText(out, "previous contents");
    // The regex is anchored at both ends, so only arguments that are exactly JSON or OUT are
    // replaced, and option values are left alone.
    arguments.replaceInStrings(QRegularExpression("^JSON$"), json);
    arguments.replaceInStrings(QRegularExpression("^OUT$"), out);

    const TRun run = RunKv3Card(arguments);
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Err.startsWith(json + ": ") && run.Err.contains(reason), qPrintable(run.Err));
    // Each refusal is reported on exactly one line of standard error.
    QCOMPARE(run.Err.count('\n'), 1);
    QCOMPARE(ReadAll(out), QByteArray("previous contents"));
    // Hidden files are counted too, so a leftover temporary file would raise the count above the
    // output plus the JSON input.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), input.isEmpty() ? 1 : 2);
}

// A day without zones is an empty day, stamped and valid.
void TestKv3CardDumpBuild::emptyDayBuilds()
{
    QTemporaryDir dir;
    const QString json = dir.filePath("empty.json");
    const QString out = dir.filePath("DAY0.BIN");
    WriteText(json, R"({"zones": []})");
    const TRun run = RunKv3Card({"build", "day", json, out});
    QCOMPARE(run.Err, QString());
    QCOMPARE(run.ExitCode, 0);
    const QJsonArray zones = DumpObject(out).value("zones").toArray();
    // A day built from an empty zone list still dumps four zones, each with no rows.
    QCOMPARE(zones.size(), 4);
    for (const QJsonValue& zone : zones)
        QVERIFY(zone.toObject().value("rows").toArray().isEmpty());
}

// build writes regular files only: a FIFO, a device or a folder named by OUT,
// directly or through links, is refused and left as it was; a link to a
// regular file is written through and stays a link.
void TestKv3CardDumpBuild::buildWritesOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("out");
    // An empty reason marks the one row where the build must succeed.
    QTest::addColumn<QString>("reason");  // empty: written through
    const QString notRegular = "это не обычный файл (папка, канал или устройство), он не заменяется";
    QTest::newRow("FIFO") << "fifo" << notRegular;
    QTest::newRow("link to a FIFO") << "DAY0.BIN" << notRegular;
    QTest::newRow("link to /dev/null") << "DAY1.BIN" << notRegular;
    QTest::newRow("folder") << "folder" << notRegular;
    QTest::newRow("loop of links") << "DAY2.BIN" << "Too many levels of symbolic links";
    QTest::newRow("link to a regular file") << "DAY3.BIN" << "";
}

void TestKv3CardDumpBuild::buildWritesOnlyRegularFiles()
{
    QFETCH(QString, out);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString json = dir.filePath("day.json");
    WriteText(json, R"({"zones": [{"zone": 1, "rows": [{"start": {"time": "08:00"}}]}]})");
    WriteText(dir.filePath("real.bin"), "previous contents");
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    // The targets are relative, so they resolve inside dir. DAY2.BIN points at itself, which makes
    // the loop row.
    for (const auto& [link, to] : {std::pair{"DAY0.BIN", "fifo"}, {"DAY1.BIN", "/dev/null"}, {"DAY2.BIN", "DAY2.BIN"}, {"DAY3.BIN", "real.bin"}})
        QVERIFY(QFile::link(to, dir.filePath(link)));
    // A snapshot of every entry, links and the FIFO included, to show that the build adds, removes
    // or replaces none of them.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    const TRun run = RunKv3Card({"build", "day", json, dir.filePath(out)});
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
    // The FIFO and /dev/null must not have been replaced by regular files.
    QVERIFY(!QFileInfo(dir.filePath("fifo")).isFile() && !QFileInfo("/dev/null").isFile());
    QVERIFY(QFileInfo(dir.filePath("DAY3.BIN")).isSymLink());
    if (reason.isEmpty()) {
        QCOMPARE(run.ExitCode, 0);
        // Writing through the link fills real.bin with a whole plain day file, while DAY3.BIN
        // itself stays a link.
        QCOMPARE(ReadAll(dir.filePath("real.bin")).size(), DayPlainFileSize);
    } else {
        QCOMPARE(run.ExitCode, 1);
        // The reason comes after the output path, which is printed twice: once as the prefix and
        // once inside the message.
        QCOMPARE(run.Err, dir.filePath(out) + ": Не удалось записать файл " + dir.filePath(out) + ": " + reason + "\n");
        QCOMPARE(ReadAll(dir.filePath("real.bin")), QByteArray("previous contents"));
    }
}

// A path whose bytes are not UTF-8 would be read as another name: it is
// refused, and nothing is written anywhere.
void TestKv3CardDumpBuild::pathNotInTheSystemEncodingIsRefused()
{
    QTemporaryDir dir;
    const QString json = dir.filePath("day.json");
    WriteText(json, R"({"zones": []})");
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    // The shell passes kv3card as $0 and the JSON as $1. printf makes the fourth argument a 0xFF
    // byte followed by .BIN, and that byte sequence is not valid UTF-8.
    shell.start("sh", {"-c", "exec \"$0\" build day \"$1\" \"$(printf '\\377.BIN')\"", KV3CARD_PATH, json});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardError()),
             "kv3card: argument 4 is not valid in the system's encoding (UTF-8): a file of that name cannot be named exactly\n");
    // Only the input remains afterwards, so no file was created under any name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"day.json"});
}

void TestKv3CardDumpBuild::dumpRefusesBadFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QByteArray brokenDay = AsBytes(BuildDayFile(RichDayImage()));
    // Flips the lowest bit of one payload byte of a plain day file. The reason then reported names
    // the file's size.
    brokenDay[200] = brokenDay[200] ^ 1;
    QTest::newRow("missing file") << "DAY0.BIN" << QByteArray() << "no such file";
    QTest::newRow("unknown kind") << "notes.bin" << QByteArray("hello") << "unknown kind of file";
    QTest::newRow("day CRC") << "DAY2.BIN" << brokenDay << "DAYx.BIN has unsupported size 110044";
    QTest::newRow("settings size") << "STNG.BIN" << QByteArray(100, 0) << "STNG.BIN has unsupported size 100";
    const QString notRegular = "это не обычный файл (папка, канал или устройство)";
    // The sentinels "<folder>", "<fifo>" and "<loop>" tell the test to create a folder, a FIFO or
    // a self-pointing link in place of the file.
    QTest::newRow("folder") << "DAY0.BIN" << QByteArray("<folder>") << notRegular;
    QTest::newRow("FIFO") << "MUSIC.TXT" << QByteArray("<fifo>") << notRegular;
    QTest::newRow("loop of links") << "DAY1.BIN" << QByteArray("<loop>") << "Too many levels of symbolic links";
}

void TestKv3CardDumpBuild::dumpRefusesBadFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    if (content == "<folder>")
        QVERIFY(QDir(dir.path()).mkdir(name));
    else if (content == "<fifo>")
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    else if (content == "<loop>")
        QVERIFY(QFile::link(name, file));
    else if (!content.isEmpty())
        WriteText(file, content);
    const TRun run = RunKv3Card({"dump", file});
    // Every refusal exits with 1 and prints nothing on standard output.
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(run.Out, QString());
    QVERIFY2(run.Err.startsWith(file + ": ") && run.Err.contains(reason) && run.Err.count('\n') == 1,
             qPrintable(run.Err));
}

QTEST_GUILESS_MAIN(TestKv3CardDumpBuild)
#include "tst_kv3card_dump_build.moc"
