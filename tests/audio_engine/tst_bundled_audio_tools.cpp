// Unpacking the ffmpeg tool archive built into the program, and archives of
// every wrong shape.
#include "audio_engine/AudioProcess.h"
#include "audio_engine/BundledAudioTools.h"
#include "AudioToolFiles.h"
#include "TestAudio.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

using namespace TestAudio;

namespace {

// One archive entry: its name, added to the zip as UTF-8, and its exact bytes.
struct TEntry
{
    QString Name;
    QByteArray Content;
};

// Writes a zip archive with the given entries, deflated unless told.
bool WriteArchive(const QString& path, const QList<TEntry>& entries, zip_int32_t method = ZIP_CM_DEFLATE)
{
    int error = 0;
    // ZIP_TRUNCATE empties any archive already at path, so each call starts from no entries.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    QList<QByteArray> keep; // libzip reads the buffers only when closing
    for (const TEntry& entry : entries) {
        keep.append(entry.Content);
        // With 0 as the last argument libzip does not free the buffer, so the bytes must stay
        // alive in keep until zip_close reads them.
        zip_source_t* source = zip_source_buffer(archive, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // Any failure drops the whole archive with zip_discard and returns false, so no partial
        // archive is written.
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), method, 0) != 0) {
            zip_discard(archive);
            return false;
        }
    }
    // The archive is written only here, and a failure to write it returns false.
    return zip_close(archive) == 0;
}

// One entry per name in ToolFileNames, in table order, each with text naming its own file, so
// every unpacked file can be told apart by its bytes.
QList<TEntry> ToolEntries()
{
    QList<TEntry> entries;
    for (const char* name : ToolFileNames)
        entries.append({QString::fromLatin1(name), QByteArray("content of ") + name});
    return entries;
}

// Tool entries with contents of many sizes, some compressible, some not.
QList<TEntry> VariedToolEntries()
{
    QList<TEntry> entries = ToolEntries();
    quint32 noise = 12345;
    for (int i = 0; i < entries.size(); ++i) {
        QByteArray& content = entries[i].Content;
        // Sizes grow as 1 << (2 * i), giving 1, 4, 16, 64 bytes and so on, except entry 1, which
        // gets 3 MiB; content already longer than its size is left as it is.
        const int size = i == 1 ? 3 << 20 : 1 << (2 * i);
        while (content.size() < size) {
            noise = noise * 1103515245u + 12345u;
            // Odd entries get the top byte of the generator, hardly compressible; even ones get
            // letters from 'a' to 'p', which deflate well.
            content.append(i % 2 ? char(noise >> 24) : char('a' + (noise >> 28)));
        }
    }
    return entries;
}

// Changes the archive's bytes of one entry: its checksum in the central
// directory, or the first byte of its stored data.
enum class TDamage { Checksum, FirstDataByte };

// What the folder of installed tools holds, short of the program.
enum class TInstalled { NotGiven, Missing, Empty, ProgramNotExecutable };

// How a folder of cached tools was changed after it was unpacked.
enum class TAlteration { LibraryByte, LibraryTruncated, LibraryMissing, ForeignLibrary, ProgramNotExecutable,
                         OpenToOthers };

// A file's time set back to a day long past: a file unpacked again has the
// time of its unpacking.
const QDateTime LongAgo = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

bool MarkLongAgo(const QString& path)
{
    QFile file(path);
    // setFileTime works on an open file, so the file is opened for reading first; either failure
    // returns false.
    return file.open(QIODevice::ReadOnly) && file.setFileTime(LongAgo, QFileDevice::FileModificationTime);
}

bool MarkedLongAgo(const QString& path)
{
    // The exact time is compared, so any rewrite of the file makes this false.
    return QFileInfo(path).lastModified() == LongAgo;
}

bool Alter(const QString& folder, TAlteration alteration)
{
    // ToolFileNames[1] is the entry that VariedToolEntries makes 3 MiB long, so offset 1000 lies
    // inside it.
    const QString library = folder + "/" + ToolFileNames[1];
    QFile file(library);
    switch (alteration) {
    case TAlteration::LibraryByte: {
        if (!file.open(QIODevice::ReadWrite))
            return false;
        char byte = 0;
        // Reading the byte moves the position, so it seeks to 1000 again before writing over the
        // same byte.
        if (!file.seek(1000) || !file.getChar(&byte) || !file.seek(1000))
            return false;
        // Flipping the lowest bit changes the content but keeps the size.
        return file.putChar(char(byte ^ 1));
    }
    case TAlteration::LibraryTruncated:
        return file.resize(file.size() - 1);
    case TAlteration::LibraryMissing:
        return file.remove();
    case TAlteration::ForeignLibrary: {
        // A file the archive never had, with a library's name, in the same folder.
        QFile foreign(folder + "/libmp3lame.so.0");
        return foreign.open(QIODevice::WriteOnly) && foreign.write("not the system's") > 0;
    }
    case TAlteration::ProgramNotExecutable:
        return QFile::setPermissions(folder + "/" + ToolFileNames[0], QFile::ReadOwner | QFile::WriteOwner);
    case TAlteration::OpenToOthers:
        // 0755 gives group and others read and search on the folder, which the cached folder
        // otherwise denies them.
        return ::chmod(QFile::encodeName(folder).constData(), 0755) == 0;
    }
    return false;
}

// Edits the archive's bytes for the entry called name, found through its central directory record;
// returns false when no record has that name or the write fails.
bool Damage(const QString& path, const QByteArray& name, TDamage damage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // Reads a little-endian field of width bytes starting at at, as zip headers store them.
    auto number = [&](qsizetype at, int width) {
        quint32 value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | quint8(bytes[at + i]);
        return qsizetype(value);
    };
    // Each match of the central directory signature is a candidate record; its name starts 46
    // bytes in, with the name's length at offset 28.
    for (qsizetype at = 0; (at = bytes.indexOf(QByteArray("PK\x01\x02", 4), at)) >= 0; ++at) {
        if (bytes.mid(at + 46, number(at + 28, 2)) != name)
            continue;
        if (damage == TDamage::Checksum) {
            // Offset 16 of the record is the entry's CRC-32; xoring one byte makes it disagree
            // with the data.
            bytes[at + 16] = char(bytes[at + 16] ^ 0x5a);
        } else {
            // Offset 42 holds where the local header starts; the data follows its 30 fixed bytes,
            // the name and the extra field, whose lengths lie at 26 and 28.
            const qsizetype local = number(at + 42, 4);
            // 0xFF opens a final block of the reserved type: never valid.
            bytes[local + 30 + number(local + 26, 2) + number(local + 28, 2)] = char(0xff);
        }
        // The array keeps its size, so rewriting from the start replaces the file exactly.
        return file.seek(0) && file.write(bytes) == bytes.size();
    }
    return false;
}

} // namespace

// Each case works in its own folders under FDir, a temporary folder removed with the test object.
class TestBundledAudioTools : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    // Shared by every name built below, so no two cases in one run use the same folder or archive.
    int FCount = 0;

    // A fresh, empty parent folder for one case.
    QString NewParent()
    {
        const QString folder = FDir.path() + QStringLiteral("/case%1").arg(++FCount);
        QDir().mkpath(folder);
        return folder;
    }

    QString ArchiveOf(const QList<TEntry>& entries)
    {
        // An empty string when the archive cannot be written.
        const QString path = FDir.path() + QStringLiteral("/archive%1.zip").arg(++FCount);
        return WriteArchive(path, entries) ? path : QString();
    }

    // The real tools laid out as the package installs them: a folder of
    // their own, copied from the archive built into this program.
    QString InstalledCopy()
    {
        const QString installed = NewParent();
        // unpacked lives until the return, so its folder exists while the files are copied and
        // goes with it afterwards, leaving only the copy.
        TBundledAudioTools unpacked(TBundledAudioTools::EmbeddedPayload, QString());
        const QFileInfo tool(unpacked.Prepare(NewParent()));
        for (const char* name : ToolFileNames)
            if (!QFile::copy(tool.dir().filePath(QString::fromLatin1(name)), installed + "/" + name))
                return QString();
        return installed;
    }

    // What the ffmpeg tool maps into its memory while it runs: it copies its
    // own memory map into a file in folder. Empty when it failed.
    static QString MapsOf(const QString& tool, const QString& folder)
    {
        const QString maps = folder + "/maps.txt";
        TAudioProcess process;
        // ffmpeg reads /proc/self/maps as raw data; opened by ffmpeg, that path shows ffmpeg's own
        // mappings, which are copied unchanged into maps.
        process.Start(tool, {"-f", "data", "-i", "/proc/self/maps", "-map", "0", "-c", "copy", "-f", "data", maps},
                      folder + "/run.log");
        uint32_t exitCode = 1;
        QElapsedTimer clock;
        clock.start();
        // Waits at most 20 seconds; if the child has not ended, exitCode stays 1 and the result is
        // empty.
        while (!process.Poll(exitCode) && clock.elapsed() < 20000)
            QThread::msleep(5);
        QFile mapsFile(maps);
        const QString text =
            exitCode == 0 && mapsFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(mapsFile.readAll()) : QString();
        // Both files are removed so the folder is left as it was for the entry checks that follow.
        QFile::remove(maps);
        QFile::remove(folder + "/run.log");
        return text;
    }

private slots:
    void embeddedToolRunsWithItsOwnLibraries()
    {
        const QString parent = NewParent();
        QString tool;
        {
            // A default-constructed object unpacks the real tools into a new folder under parent.
            TBundledAudioTools tools;
            tool = tools.Prepare(parent);
            const QFileInfo info(tool);
            QCOMPARE(info.fileName(), QString::fromLatin1(ToolFileNames[0]));
            QVERIFY(info.isExecutable());
            // The folder is "ffmpeg-" and a brace-enclosed upper-case GUID, directly under parent.
            static const QRegularExpression folderName(
                QStringLiteral("^ffmpeg-\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
            QVERIFY2(folderName.match(info.dir().dirName()).hasMatch(), qPrintable(tool));
            QCOMPARE(info.absolutePath(), QDir(parent).absolutePath() + "/" + info.dir().dirName());
            for (const char* name : ToolFileNames)
                QVERIFY2(QFileInfo(info.dir().filePath(QString::fromLatin1(name))).size() > 0, name);

            // The unpacked ffmpeg maps the unpacked FFmpeg libraries, not the
            // system's.
            const QString text = MapsOf(tool, parent);
            QVERIFY(text.contains(info.absolutePath() + "/libavcodec.so"));
            // No library from the system's multiarch folder is mapped.
            QVERIFY(!text.contains("/x86_64-linux-gnu/libavcodec.so"));
            QVERIFY(!text.contains("/x86_64-linux-gnu/libavformat.so"));
        }
        // Destroying tools deleted the unpacked folder and left parent with no entries.
        QVERIFY(!QFileInfo::exists(tool));
        QCOMPARE(Entries(parent), QStringList());
    }

    // The package's copy runs where it lies: nothing is unpacked (the
    // archive named does not even exist), nothing is deleted, and ffmpeg
    // maps the libraries beside it.
    void installedToolRunsInPlace()
    {
        const QString installed = InstalledCopy();
        QVERIFY(!installed.isEmpty());
        const QString parent = NewParent();
        {
            // The archive path names no file, so any attempt to unpack would fail; Prepare
            // succeeds because the installed folder is used as it is.
            TBundledAudioTools tools(FDir.path() + "/no-such-archive.zip", installed);
            const QString tool = tools.Prepare(parent);
            QCOMPARE(tool, installed + "/" + QString::fromLatin1(ToolFileNames[0]));
            // An empty Folder() means nothing was unpacked and nothing is to be deleted.
            QVERIFY(tools.Folder().isEmpty());
            const QString text = MapsOf(tool, parent);
            QVERIFY(text.contains(installed + "/libavcodec.so"));
            QVERIFY(!text.contains("/x86_64-linux-gnu/libavcodec.so"));
            QCOMPARE(Entries(parent), QStringList());
        }
        // With tools gone, the installed folder still holds every file.
        QCOMPARE(Entries(installed).size(), int(ToolFileNames.size()));
    }

    // Short of the program ready to run in the installed folder, the
    // archive is unpacked as in the program carried on a card.
    void withoutAnInstalledProgramTheArchiveIsUnpacked_data()
    {
        QTest::addColumn<TInstalled>("installed");
        QTest::newRow("no folder given") << TInstalled::NotGiven;
        QTest::newRow("folder missing") << TInstalled::Missing;
        QTest::newRow("folder empty") << TInstalled::Empty;
        QTest::newRow("program not executable") << TInstalled::ProgramNotExecutable;
    }
    void withoutAnInstalledProgramTheArchiveIsUnpacked()
    {
        QFETCH(TInstalled, installed);
        QString folder = FDir.path() + QStringLiteral("/installed%1").arg(++FCount);
        // An empty folder string means no installed folder at all.
        if (installed == TInstalled::NotGiven)
            folder.clear();
        if (installed == TInstalled::Empty || installed == TInstalled::ProgramNotExecutable)
            QVERIFY(QDir().mkpath(folder));
        // The program file exists but lacks the execute bit, so it does not count as ready to run.
        if (installed == TInstalled::ProgramNotExecutable) {
            QFile program(folder + "/" + ToolFileNames[0]);
            QVERIFY(program.open(QIODevice::WriteOnly));
            QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        const QString parent = NewParent();
        TBundledAudioTools tools(ArchiveOf(ToolEntries()), folder);
        const QFileInfo tool(tools.Prepare(parent));
        // Folder() is the folder just unpacked, and it lies directly under parent.
        QCOMPARE(tool.absolutePath(), tools.Folder());
        QCOMPARE(QFileInfo(tools.Folder()).absolutePath(), QDir(parent).absolutePath());
        QVERIFY(tool.isExecutable());
    }

    void secondPrepareDoesNotLookAtTheDisk()
    {
        const QString parent = NewParent();
        TBundledAudioTools tools(ArchiveOf(ToolEntries()));
        const QString tool = tools.Prepare(parent);
        // Removing the program after the first Prepare shows the second does not check the disk:
        // it returns the same path.
        QVERIFY(QFile::remove(tool));
        QCOMPARE(tools.Prepare(parent), tool);
        QVERIFY(!QFileInfo::exists(tool));
        // Parent still holds the single unpacked folder, not a second one.
        QCOMPARE(Entries(parent).size(), 1);
        // The process runner is the one to notice.
        TAudioProcess process;
        // The absent file is reported by Start, with its usual message for a tool not found.
        QCOMPARE(MessageOf([&] { process.Start(tool, {"-version"}, parent + "/x.log"); }),
                 QStringLiteral("Не найден FFmpeg: ") + tool);
    }

    void namesInAnotherCaseAreAccepted()
    {
        QList<TEntry> entries = ToolEntries();
        // Upper-case entry names still match the table.
        for (TEntry& entry : entries)
            entry.Name = entry.Name.toUpper();
        const QString parent = NewParent();
        TBundledAudioTools tools(ArchiveOf(entries));
        const QString tool = tools.Prepare(parent);
        QFile file(tool);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The program file holds the bytes of the table's first entry, so it was matched to the
        // right name.
        QCOMPARE(file.readAll(), QByteArray("content of ") + ToolFileNames[0]);
        QCOMPARE(Entries(tools.Folder()).size(), int(ToolFileNames.size()));
    }

    // Every file comes out byte for byte, deflated or stored, from three
    // bytes to several megabytes.
    void unpackedFilesAreExactCopies_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("deflated") << int(ZIP_CM_DEFLATE);
        QTest::newRow("stored") << int(ZIP_CM_STORE);
    }
    void unpackedFilesAreExactCopies()
    {
        QFETCH(int, method);
        const QList<TEntry> entries = VariedToolEntries();
        const QString archive = FDir.path() + QStringLiteral("/varied%1.zip").arg(++FCount);
        // Stored or deflated as the row says, every entry with the same method.
        QVERIFY(WriteArchive(archive, entries, method));
        TBundledAudioTools tools(archive);
        const QFileInfo tool(tools.Prepare(NewParent()));
        QVERIFY(tool.isExecutable());
        for (const TEntry& entry : entries) {
            QFile file(tool.dir().filePath(entry.Name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == entry.Content, qPrintable(entry.Name));
            // Only the program gets the owner's execute bit; each library gets none.
            QCOMPARE(file.permissions() & QFile::ExeOwner, entry.Name == tool.fileName() ? QFile::ExeOwner : 0);
        }
    }

    // Damaged data or a wrong checksum names the file and leaves nothing.
    void damagedArchives_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<TDamage>("damage");
        QTest::addColumn<QString>("reason");
        // A first deflate byte of 0xff fails as invalid data before any checksum is checked;
        // stored data is copied undecoded, so the same change is caught only by the CRC.
        QTest::newRow("deflated data") << int(ZIP_CM_DEFLATE) << TDamage::FirstDataByte << "Compressed data invalid";
        QTest::newRow("deflated, checksum") << int(ZIP_CM_DEFLATE) << TDamage::Checksum << "CRC error";
        QTest::newRow("stored data") << int(ZIP_CM_STORE) << TDamage::FirstDataByte << "CRC error";
    }
    void damagedArchives()
    {
        QFETCH(int, method);
        QFETCH(TDamage, damage);
        QFETCH(QString, reason);
        const QString archive = FDir.path() + QStringLiteral("/damaged%1.zip").arg(++FCount);
        QVERIFY(WriteArchive(archive, VariedToolEntries(), method));
        // The 3 MiB library entry is the one damaged.
        const char* damaged = ToolFileNames[1];
        QVERIFY(Damage(archive, damaged, damage));
        const QString parent = NewParent();
        TBundledAudioTools tools(archive);
        const QString message = MessageOf([&] { tools.Prepare(parent); });
        // The message is "Cannot unpack", the unpacked folder's path with the entry's name, then
        // libzip's reason after ": ".
        static const QRegularExpression expected(QStringLiteral("^Cannot unpack .*/ffmpeg-\\{[-0-9A-F]{36}\\}/(.*): (.*)$"));
        const QRegularExpressionMatch match = expected.match(message);
        QVERIFY2(match.hasMatch(), qPrintable(message));
        QCOMPARE(match.captured(1), QString::fromLatin1(damaged));
        QCOMPARE(match.captured(2), reason);
        // On failure Folder() is empty and parent has no entries.
        QVERIFY(tools.Folder().isEmpty());
        QCOMPARE(Entries(parent), QStringList());
    }

    void refusedArchives_data()
    {
        QTest::addColumn<QList<TEntry>>("entries");
        QTest::addColumn<QString>("message");

        QList<TEntry> extra = ToolEntries();
        extra.append({QStringLiteral("readme.txt"), "one entry too many"});
        // The archive must hold exactly the table's names: one more or one fewer is refused as a
        // whole.
        QTest::newRow("one entry too many") << extra << "Invalid bundled audio tools";

        QList<TEntry> fewer = ToolEntries();
        fewer.removeLast();
        QTest::newRow("one entry too few") << fewer << "Invalid bundled audio tools";

        QList<TEntry> folders = ToolEntries();
        for (TEntry& entry : folders)
            entry.Name.prepend(QStringLiteral("bin/"));
        // A name under a folder does not match, so the table's first name is reported missing.
        QTest::newRow("folder part") << folders
                                     << "Missing bundled audio tool: " + QString::fromLatin1(ToolFileNames[0]);

        QList<TEntry> emptyLast = ToolEntries();
        emptyLast.last().Content.clear();
        // A zero-byte entry counts as missing.
        QTest::newRow("zero-byte last entry")
            << emptyLast << "Missing bundled audio tool: " + QString::fromLatin1(ToolFileNames.back());

        QList<TEntry> renamed = ToolEntries();
        // A library with another version suffix does not stand for the table's name.
        renamed[1].Name = QStringLiteral("libavcodec.so.60");
        QTest::newRow("other library version")
            << renamed << "Missing bundled audio tool: " + QString::fromLatin1(ToolFileNames[1]);
    }
    void refusedArchives()
    {
        QFETCH(QList<TEntry>, entries);
        QFETCH(QString, message);
        const QString parent = NewParent();
        TBundledAudioTools tools(ArchiveOf(entries));
        QCOMPARE(MessageOf([&] { tools.Prepare(parent); }), message);
        QVERIFY(tools.Folder().isEmpty());
        QCOMPARE(Entries(parent), QStringList()); // files extracted before are gone too
    }

    // Files are unpacked side by side; when several cannot be written, the
    // error names the first of them in table order, with the system's reason,
    // and nothing is left behind.
    void failedWritesReportTheFirstFile()
    {
        QList<TEntry> entries = ToolEntries();
        // Entries 1 and 4 are 2 MiB and 3 MiB, both past the 1 MiB limit set below.
        entries[1].Content = QByteArray(2 << 20, 'a');
        entries[4].Content = QByteArray(3 << 20, 'b');
        const QString archive = ArchiveOf(entries);
        const QString parent = NewParent();
        // Files grow past 1 MiB only with an error, "File too large".
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 1 << 20;
        // SIGXFSZ would end the test process when a write passes the limit; ignored, the write
        // fails with EFBIG instead.
        const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        TBundledAudioTools tools(archive);
        const QString message = MessageOf([&] { tools.Prepare(parent); });
        // Limit and handler are restored at once so later cases write freely.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
        // Entry 1 is named even if entry 4 failed first, because errors are reported in table
        // order.
        static const QRegularExpression expected(QStringLiteral("^Cannot write .*/ffmpeg-\\{[-0-9A-F]{36}\\}/")
                                                 + QRegularExpression::escape(QString::fromLatin1(ToolFileNames[1]))
                                                 + QStringLiteral(": File too large$"));
        QVERIFY2(expected.match(message).hasMatch(), qPrintable(message));
        QVERIFY(tools.Folder().isEmpty());
        QCOMPARE(Entries(parent), QStringList());
    }

    void notAnArchive()
    {
        const QString path = FDir.path() + "/garbage.zip";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Bytes with no zip structure at all.
        file.write("this is not a zip archive at all");
        file.close();
        const QString parent = NewParent();
        TBundledAudioTools tools(path);
        // The message begins with "Cannot read the archive" and nothing is left under parent.
        QVERIFY(MessageOf([&] { tools.Prepare(parent); }).startsWith("Cannot read the archive"));
        QCOMPARE(Entries(parent), QStringList());
    }

    void missingParentFolder()
    {
        TBundledAudioTools tools(ArchiveOf(ToolEntries()));
        // The parent folder does not exist.
        const QString message = MessageOf([&] { tools.Prepare(FDir.path() + "/absent"); });
        // The system's reason, error 2 (ENOENT), appears in the message.
        QVERIFY2(message.contains(QStringLiteral("системная ошибка 2")), qPrintable(message));
        QVERIFY(tools.Folder().isEmpty());
    }

    void preparedAgainAfterFailureInANewFolder()
    {
        const QString parent = NewParent();
        const QString good = ArchiveOf(ToolEntries());
        // The archive is moved away so the first Prepare cannot open it.
        QFile::rename(good, good + ".away");
        TBundledAudioTools tools(good);
        QVERIFY(MessageOf([&] { tools.Prepare(parent); }).startsWith("Cannot open"));
        QFile::rename(good + ".away", good);
        // After a failed Prepare the same object tries again from the start rather than repeating
        // the failure.
        const QString tool = tools.Prepare(parent);
        QVERIFY(QFileInfo(tool).isFile());
        // The failed attempt left nothing: parent holds only the folder of the second.
        QCOMPARE(Entries(parent).size(), 1);
    }

    void foreignFileSurvivesCleanup()
    {
        const QString parent = NewParent();
        QString folder;
        {
            TBundledAudioTools tools(ArchiveOf(ToolEntries()));
            folder = QFileInfo(tools.Prepare(parent)).absolutePath();
            QFile foreign(folder + "/foreign.txt");
            QVERIFY(foreign.open(QIODevice::WriteOnly));
        }
        // Cleanup deletes only the files it unpacked; the folder itself stays, holding the foreign
        // file alone.
        QCOMPARE(Entries(folder), QStringList{"foreign.txt"});
    }

    void neverPreparedCleansNothing()
    {
        const QString parent = NewParent();
        { TBundledAudioTools tools; }
        // Destroyed without a Prepare, the object touches nothing.
        QCOMPARE(Entries(parent), QStringList());
    }

    // Unpacked into the cache, the tools stay there for the next program of
    // the same archive, which checks them and runs them without unpacking;
    // nothing goes into the work folder.
    void cachedToolsAreKeptAndUsedAgain()
    {
        const QString cache = NewParent() + "/cache";
        const QString archive = ArchiveOf(VariedToolEntries());
        const QString parent = NewParent();
        QString tool;
        {
            // The third argument is the cache folder; with it, Prepare unpacks there and Folder()
            // stays empty, since nothing in the work folder is to be deleted.
            TBundledAudioTools tools(archive, QString(), cache);
            tool = tools.Prepare(parent);
            QVERIFY(tools.Folder().isEmpty());
            // An old time on the program makes any later unpacking visible.
            QVERIFY(MarkLongAgo(tool));
        }
        // The cached folder is named by 64 lower-case hex digits, the same for the same archive
        // and different for the changed one below.
        static const QRegularExpression folderName(QStringLiteral("^ffmpeg-[0-9a-f]{64}$"));
        const QFileInfo info(tool);
        QVERIFY2(folderName.match(info.dir().dirName()).hasMatch(), qPrintable(tool));
        QCOMPARE(QFileInfo(info.absolutePath()).absolutePath(), QDir(cache).absolutePath());
        QCOMPARE(Entries(cache), QStringList{info.dir().dirName()});
        // Group and others cannot read the cached folder.
        QCOMPARE(QFileInfo(info.absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        QCOMPARE(Entries(parent), QStringList());
        for (const TEntry& entry : VariedToolEntries()) {
            QFile file(info.dir().filePath(entry.Name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == entry.Content, qPrintable(entry.Name));
        }

        TBundledAudioTools again(archive, QString(), cache);
        QCOMPARE(again.Prepare(parent), tool);
        // The old time remained, so the folder was checked and used, not unpacked again.
        QVERIFY(MarkedLongAgo(tool)); // not unpacked again
        QCOMPARE(Entries(parent), QStringList());

        // Another archive (an update) gets a folder of its own.
        QList<TEntry> updated = VariedToolEntries();
        // One byte more in one entry makes another archive.
        updated[2].Content += "!";
        TBundledAudioTools other(ArchiveOf(updated), QString(), cache);
        const QString otherTool = other.Prepare(parent);
        QVERIFY(QFileInfo(otherTool).absolutePath() != info.absolutePath());
        // Both folders stay: the first is held by again, which is still alive.
        QCOMPARE(Entries(cache).size(), 2); // the first is still in use
    }

    // The real tools from the cache run with their own libraries.
    void cachedEmbeddedToolRuns()
    {
        const QString cache = NewParent();
        const QString parent = NewParent();
        TBundledAudioTools tools(TBundledAudioTools::EmbeddedPayload, QString(), cache);
        const QString tool = tools.Prepare(parent);
        // The cache serves the archive built into the program too.
        QVERIFY(tool.startsWith(cache + "/ffmpeg-"));
        const QString text = MapsOf(tool, parent);
        QVERIFY(text.contains(QFileInfo(tool).absolutePath() + "/libavcodec.so"));
        QVERIFY(!text.contains("/x86_64-linux-gnu/libavcodec.so"));
    }

    // A cached folder that is not exactly what the archive holds is never
    // run: it is unpacked again.
    void alteredCacheIsUnpackedAgain_data()
    {
        QTest::addColumn<TAlteration>("alteration");
        QTest::newRow("a library's byte") << TAlteration::LibraryByte;
        QTest::newRow("a library cut short") << TAlteration::LibraryTruncated;
        QTest::newRow("a library missing") << TAlteration::LibraryMissing;
        QTest::newRow("a foreign library") << TAlteration::ForeignLibrary;
        QTest::newRow("the program not executable") << TAlteration::ProgramNotExecutable;
        QTest::newRow("the folder open to others") << TAlteration::OpenToOthers;
    }
    void alteredCacheIsUnpackedAgain()
    {
        QFETCH(TAlteration, alteration);
        const QString cache = NewParent();
        const QList<TEntry> entries = VariedToolEntries();
        const QString archive = ArchiveOf(entries);
        QString tool;
        {
            TBundledAudioTools tools(archive, QString(), cache);
            tool = tools.Prepare(NewParent());
        }
        // tools was destroyed at the end of its scope, releasing the folder so the next object may
        // replace it.
        const QString folder = QFileInfo(tool).absolutePath();
        QVERIFY(MarkLongAgo(tool));
        QVERIFY(Alter(folder, alteration));

        const QString parent = NewParent();
        TBundledAudioTools tools(archive, QString(), cache);
        // The same path is returned, with the folder refilled.
        QCOMPARE(tools.Prepare(parent), tool);
        // The program's time changed, so it was written anew.
        QVERIFY(!MarkedLongAgo(tool)); // unpacked again
        // Exactly the table's files remain: a foreign file was removed too.
        QCOMPARE(Entries(folder).size(), int(ToolFileNames.size()));
        for (const TEntry& entry : entries) {
            QFile file(folder + "/" + entry.Name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == entry.Content, qPrintable(entry.Name));
        }
        QVERIFY(QFileInfo(tool).isExecutable());
        // The folder's permissions are back to owner-only.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        QCOMPARE(Entries(parent), QStringList());
    }

    // Altered while another program holds it, the cached folder stays
    // theirs, and this one unpacks into its work folder.
    void alteredCacheInUseIsLeftAlone()
    {
        const QString cache = NewParent();
        const QString archive = ArchiveOf(VariedToolEntries());
        // holder keeps the cached folder held for the whole test.
        TBundledAudioTools holder(archive, QString(), cache);
        const QString held = holder.Prepare(NewParent());
        QVERIFY(Alter(QFileInfo(held).absolutePath(), TAlteration::LibraryByte));
        const QString parent = NewParent();
        QString tool;
        {
            TBundledAudioTools tools(archive, QString(), cache);
            tool = tools.Prepare(parent);
            // Not allowed to rewrite a held folder, the second object unpacks under parent
            // instead, and that copy goes with it.
            QCOMPARE(QFileInfo(tool).absolutePath(), tools.Folder());
            QCOMPARE(QFileInfo(tools.Folder()).absolutePath(), QDir(parent).absolutePath());
        }
        QCOMPARE(Entries(parent), QStringList());
        // The held folder was not touched.
        QVERIFY(QFileInfo::exists(held));
    }

    // Folders of other archives and half-made ones go once no program holds
    // them; one that a program holds stays.
    void unusedCacheFoldersAreRemoved()
    {
        const QString cache = NewParent();
        QList<TEntry> older = ToolEntries();
        older[0].Content += " 1.0";
        QList<TEntry> oldest = ToolEntries();
        oldest[0].Content += " 0.9";
        // A dot-prefixed folder with an archive-style name and a GUID, holding one file: an
        // unpacking left unfinished.
        const QString halfMade = cache + "/.ffmpeg-" + QString(64, 'a') + "-{01234567-89AB-CDEF-0123-456789ABCDEF}";
        QVERIFY(QDir().mkpath(halfMade));
        QFile part(halfMade + "/" + ToolFileNames[0]);
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.close();
        QString oldestTool;
        {
            // Prepared and released when this scope ends, so nothing holds the oldest archive's
            // folder.
            TBundledAudioTools tools(ArchiveOf(oldest), QString(), cache);
            oldestTool = tools.Prepare(NewParent());
        }
        // Held by a running program, made by none: a live program's unpacking.
        const QString making = cache + "/.ffmpeg-" + QString(64, 'b') + "-{01234567-89AB-CDEF-0123-456789ABCDEF}";
        QVERIFY(QDir().mkpath(making));
        // An exclusive flock on the folder's descriptor is what marks it as held by a running
        // program.
        const int lock = ::open(QFile::encodeName(making).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX) == 0);
        TBundledAudioTools olderTools(ArchiveOf(older), QString(), cache);
        const QString olderTool = olderTools.Prepare(NewParent());
        TBundledAudioTools current(ArchiveOf(ToolEntries()), QString(), cache);
        // The lock stays taken through both Prepare calls, so the making folder counts as held
        // while they run.
        const QString tool = current.Prepare(NewParent());
        ::close(lock);
        // The half-made folder and the oldest archive's folder are gone; the locked folder and
        // those of live objects stay.
        QVERIFY(!QFileInfo::exists(halfMade));
        QVERIFY(!QFileInfo::exists(QFileInfo(oldestTool).absolutePath()));
        QVERIFY(QFileInfo::exists(making));
        QVERIFY(QFileInfo::exists(olderTool));
        QVERIFY(QFileInfo::exists(tool));
    }

    // A cache that cannot be written leaves the tools to the work folder.
    void unusableCacheUnpacksIntoTheWorkFolder()
    {
        // The cache path lies under a regular file, so it can never be created.
        const QString cacheFile = NewParent() + "/file";
        QFile file(cacheFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString parent = NewParent();
        {
            TBundledAudioTools tools(ArchiveOf(ToolEntries()), QString(), cacheFile + "/cache");
            const QString tool = tools.Prepare(parent);
            // The tools are unpacked under parent instead, then removed with the object.
            QCOMPARE(QFileInfo(tool).absolutePath(), tools.Folder());
            QCOMPARE(Entries(parent).size(), 1);
        }
        QCOMPARE(Entries(parent), QStringList());
    }

    void licenseText()
    {
        const QString text = AudioToolsLicenseText();
        const QString notice = LoadResourceText(QStringLiteral("FFMPEG_NOTICE"));
        const QString lgpl = LoadResourceText(QStringLiteral("FFMPEG_LICENSE"));
        const QString gpl = LoadResourceText(QStringLiteral("FFMPEG_GPL"));
        QVERIFY(text.startsWith(QStringLiteral("FFmpeg in the KV3 schedule editor\r\n")));
        // The text is the notice, the LGPL and the GPL, joined by CRLF, and each part itself ends
        // in CRLF.
        QCOMPARE(text, notice + "\r\n" + lgpl + "\r\n" + gpl);
        QVERIFY(notice.endsWith("\r\n") && lgpl.endsWith("\r\n") && gpl.endsWith("\r\n"));
        QVERIFY(lgpl.contains("GNU LESSER GENERAL PUBLIC LICENSE\r\n                       Version 3, 29 June 2007"));
        QVERIFY(gpl.trimmed().startsWith("GNU GENERAL PUBLIC LICENSE\r\n                       Version 3"));
        QVERIFY(text.indexOf("GNU LESSER") < text.indexOf("GNU GENERAL PUBLIC LICENSE\r\n"));
        // Every line feed has a carriage return before it and every carriage return a line feed
        // after it.
        QCOMPARE(text.count(QRegularExpression("\n")), text.count(QRegularExpression("\r\n")));
        QCOMPARE(text.count(QRegularExpression("\r")), text.count(QRegularExpression("\r\n")));
        // The notice describes this very build and where its source is.
        QVERIFY(notice.contains("--enable-gpl"));
        QVERIFY(notice.contains("GNU General Public License, version 2 or (at your option) any later version"));
        QVERIFY(notice.contains("https://sources.debian.org/src/ffmpeg/"));
        QVERIFY(notice.contains("separate child process"));
        QVERIFY(notice.contains("ffmpeg, libavcodec"));          // the Debian packages of the files
        QVERIFY(notice.contains("Open only audio files that come from\r\nsources you trust."));
        // No "@" is left from the build's placeholders.
        QVERIFY(!notice.contains("@"));                          // every placeholder filled
        // An unknown resource name throws with that name in the message.
        QCOMPARE(MessageOf([] { LoadResourceText(QStringLiteral("NO_SUCH_TEXT")); }),
                 QStringLiteral("Resource NO_SUCH_TEXT not found"));
    }
};

QTEST_GUILESS_MAIN(TestBundledAudioTools)
#include "tst_bundled_audio_tools.moc"
