/*
 * Tests WriteFileBytes and ReadFileBytes on the local file system and on a mounted FAT image. The
 * cases cover replacing a file completely, writing through symbolic links, refusing anything that
 * is not a regular file, refusing oversized reads, and keeping the previous file when a write
 * fails. init gives each test function and row a fresh temporary folder through FDir. Entries
 * lists everything in it, hidden entries included, so a leftover temporary file shows up.
 * WriteFileBytes returns a result whose FailureText is empty on success, while ReadFileBytes
 * throws.
 */
#include "TestSupport.h"
#include "FatImage.h"

#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kv3Binary;

namespace {

// Byte i is seed + 7i + (i >> 9) cut to 8 bits, so two patterns of one size differ at every byte
// when their seeds differ.
TBytes Pattern(std::size_t size, std::uint8_t seed)
{
    TBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 9));
    return bytes;
}

QStringList Entries(const QString& folder)
{
    // The listing includes hidden and system entries and is sorted by name, so the comparisons
    // below catch stray files in a fixed order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes write() fail with EFBIG once a file would grow beyond limit bytes,
// the way a full card fails a write part-way.
class TFileSizeLimit
{
public:
    // Lowering the soft RLIMIT_FSIZE makes writes past limit fail. SIGXFSZ is ignored because its
    // default action ends the process; with it ignored, the write fails with EFBIG instead. The
    // destructor restores both the limit and the old handler.
    explicit TFileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        FSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit reduced = FSaved;
        reduced.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &reduced);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FSavedHandler);
    }

private:
    rlimit FSaved{};
    void (*FSavedHandler)(int) = nullptr;
};

} // namespace

class TestFileBytes : public QObject
{
    Q_OBJECT

private:
    QString Path(const QString& name) const { return FDir->filePath(name); }
    std::unique_ptr<QTemporaryDir> FDir;

private slots:
    // QtTest calls init before every test function and every data row. Assigning a new
    // QTemporaryDir destroys the previous one, which removes its folder.
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
    }

    void writeAndReadBack_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("day file") << 110044;
    }

    // Writing replaces a longer previous file completely and leaves nothing
    // else in the folder.
    void writeAndReadBack()
    {
        QFETCH(int, size);
        const QString target = Path(QStringLiteral("DAY0.BIN"));
        // The earlier 200000-byte file is longer than every new size, so a write that did not
        // truncate would leave a tail and fail the size check.
        WriteFileBytes(target, Pattern(200000, 0xAA));
        const TBytes bytes = Pattern(std::size_t(size), 3);
        WriteFileBytes(target, bytes);
        QCOMPARE(QFileInfo(target).size(), qint64(size));
        QCOMPARE(ReadFileBytes(target), bytes);
        QCOMPARE(Entries(FDir->path()), QStringList{QStringLiteral("DAY0.BIN")});
    }

    // Replacing a file through a link rewrites the file the link names and
    // keeps the link; the replaced file keeps its permissions.
    void writeThroughLinkKeepsLinkAndPermissions()
    {
        const QString real = Path(QStringLiteral("real.bin"));
        const QString link = Path(QStringLiteral("DAY0.BIN"));
        WriteFileBytes(real, Pattern(10, 1));
        // The 0600 mode is checked again after the write, so a replacement created with other
        // permissions would show.
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0600) == 0);
        QVERIFY(QFile::link(real, link));

        const TBytes bytes = Pattern(300, 2);
        WriteFileBytes(link, bytes);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadFileBytes(real), bytes);
        struct stat status {};
        QVERIFY(::stat(QFile::encodeName(real).constData(), &status) == 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        QCOMPARE(Entries(FDir->path()), (QStringList{link.section('/', -1), real.section('/', -1)}));
    }

    // Only regular files are replaced: whatever else the target names,
    // directly or through links, is refused and left as it was; a link to
    // a regular file is written through.
    void writesOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");  // empty: written
        const QString notRegular = QStringLiteral("это не обычный файл (папка, канал или устройство), он не заменяется");
        QTest::newRow("FIFO") << "fifo" << notRegular;
        QTest::newRow("link to a FIFO") << "to-fifo" << notRegular;
        QTest::newRow("link to /dev/null") << "to-null" << notRegular;
        QTest::newRow("folder") << "folder" << notRegular;
        QTest::newRow("loop of links") << "loop" << "Too many levels of symbolic links";
        QTest::newRow("link to a regular file") << "to-real" << "";
    }
    void writesOnlyRegularFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QVERIFY(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600) == 0);
        QVERIFY(QDir(FDir->path()).mkdir("folder"));
        WriteFileBytes(Path("real"), Pattern(5, 1));
        // to-fifo and to-null point at non-regular files, loop names itself so resolving it fails
        // with ELOOP, and to-real points at the regular file real.
        for (const auto& [link, to] : {std::pair{"to-fifo", "fifo"}, {"to-null", "/dev/null"}, {"loop", "loop"}, {"to-real", "real"}})
            QVERIFY(::symlink(to, QFile::encodeName(Path(link)).constData()) == 0);
        const QStringList before = Entries(FDir->path());

        // The same fixtures are built for every row. The listing must be unchanged afterwards,
        // whether the write was refused or went through the link.
        const QString error = WriteFileBytes(Path(name), Pattern(100, 2)).FailureText();
        QCOMPARE(Entries(FDir->path()), before);
        QVERIFY(QFileInfo(Path("fifo")).exists() && !QFileInfo(Path("fifo")).isFile());
        QVERIFY(QFileInfo(QStringLiteral("/dev/null")).exists() && !QFileInfo(QStringLiteral("/dev/null")).isFile());
        if (reason.isEmpty()) {
            QCOMPARE(error, QString());
            QVERIFY(QFileInfo(Path(name)).isSymLink());
            QCOMPARE(ReadFileBytes(Path("real")), Pattern(100, 2));
        } else {
            // A refusal names the path as given and the reason. For the loop, the reason is the
            // system's text for ELOOP.
            QCOMPARE(error, QStringLiteral("Не удалось записать файл %1: %2").arg(Path(name), reason));
            QCOMPARE(ReadFileBytes(Path("real")), Pattern(5, 1));
        }
    }

    // A FIFO is refused without waiting for a writer, and a file larger than
    // its kind allows before anything is allocated for it.
    void readRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("FIFO") << "fifo" << "Не удалось прочитать файл %1: это не обычный файл (папка, канал или устройство)";
        QTest::newRow("folder") << "folder" << "Не удалось прочитать файл %1: это не обычный файл (папка, канал или устройство)";
        QTest::newRow("1 GiB for a day file") << "sparse" << "File is too large: %1";
    }
    void readRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString target = Path(QStringLiteral("DAY0.BIN"));
        if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0600) == 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("DAY0.BIN")));
        } else {
            QFile file(target);
            // resize to 1 << 30 makes a 1 GiB file without writing its data.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 30));
        }
        // ErrorOf<Exception> matches the exact type only. The size refusal is an EKv3FormatError,
        // so it is rethrown as a plain Exception with the same message to be compared alongside
        // the other refusals.
        QCOMPARE(ErrorOf<Exception>([&] {
                     try {
                         ReadFileBytes(target, DayImageSize);
                     } catch (const EKv3FormatError& e) {
                         throw Exception(e.Message());  // the size refusal is a format error
                     }
                 }),
                 message.arg(target));
    }

    // A FIFO is refused by its type before it is opened: a writer waiting
    // on it is never woken.
    void readNeverOpensWhatIsNotAFile()
    {
        const QString fifo = Path(QStringLiteral("STNG.BIN"));
        const QString opened = Path(QStringLiteral("writer woke"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QProcess writer;
        // The shell opens the FIFO for writing on descriptor 3, which blocks until a reader opens
        // it, and only then creates the marker file. The marker appearing would show that
        // ReadFileBytes opened the FIFO.
        writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3>\"$1\"; touch \"$2\""),
                                            QStringLiteral("sh"), fifo, opened});
        QVERIFY(writer.waitForStarted());
        QTest::qWait(100);  // the writer is waiting for a reader now
        QVERIFY(!ErrorOf<Exception>([&] { ReadFileBytes(fifo, SettingsImageSize); }).isEmpty());
        // waitForFinished timing out after 300 ms shows the writer is still blocked.
        QVERIFY(!writer.waitForFinished(300));
        QVERIFY(!QFileInfo::exists(opened));
        // Let the writer go.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(writer.waitForFinished(5000));
        ::close(reader);
        QVERIFY(QFileInfo::exists(opened));
    }

    void readMissingFileNamesFileAndReason()
    {
        const QString target = Path(QStringLiteral("MUSIC.TXT"));
        const QString error = ErrorOf<Exception>([&] { ReadFileBytes(target); });
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось открыть файл ") + target + QStringLiteral(": ")), qPrintable(error));
        // The prefix is 24 characters plus ": ", so at least 5 more characters must follow the
        // path, and those hold the system's reason.
        QVERIFY2(error.size() > target.size() + 30, qPrintable(error));  // the system's reason follows
    }

    void readRefusesFilesOver2GiB()
    {
        const QString target = Path(QStringLiteral("DAY0.BIN"));
        {
            QFile file(target);
            // 1 << 31 is 2147483648 bytes, one more than the largest 32-bit signed value.
            // ReadFileBytes without a size argument refuses it as a format error.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 31));  // sparse
        }
        QCOMPARE(FormatErrorOf([&] { ReadFileBytes(target); }), QStringLiteral("File is too large: ") + target);
    }

    void failedWriteKeepsPrevious_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("write fails part-way") << QStringLiteral("part-way");
        QTest::newRow("target is a folder") << QStringLiteral("folder");
        QTest::newRow("folder missing") << QStringLiteral("missing");
    }

    // There are three ways for the write to fail: a 4096-byte size limit against 65536 bytes, a
    // target that is a folder, and a target inside a folder that does not exist. In each case the
    // error names the target, STNG.BIN keeps its old 1000 bytes, and neither the folder nor
    // KV_SCHED gains an entry.
    void failedWriteKeepsPrevious()
    {
        QFETCH(QString, failure);
        const QString previousFile = Path(QStringLiteral("STNG.BIN"));
        const TBytes previous = Pattern(1000, 1);
        WriteFileBytes(previousFile, previous);
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("KV_SCHED")));
        const QStringList before = Entries(FDir->path());

        QString target = previousFile;
        if (failure == QLatin1String("folder"))
            target = Path(QStringLiteral("KV_SCHED"));
        else if (failure == QLatin1String("missing"))
            target = Path(QStringLiteral("KV_SETNG/STNG.BIN"));

        QString error;
        {
            // The optional holds the limit only in the part-way row. It lifts the limit at the end
            // of the block, before the checks read and list files.
            std::optional<TFileSizeLimit> limit;
            if (failure == QLatin1String("part-way"))
                limit.emplace(4096);
            error = WriteFileBytes(target, Pattern(65536, 9)).FailureText();
        }
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось записать файл ") + target + QStringLiteral(": ")), qPrintable(error));
        QCOMPARE(ReadFileBytes(previousFile), previous);
        QCOMPARE(Entries(FDir->path()), before);
        QVERIFY(Entries(Path(QStringLiteral("KV_SCHED"))).isEmpty());
    }

    // The same on a real FAT file system, the medium of the controller's
    // cards: replacing works, a full card fails the write without damaging
    // the previous file, and the volume stays consistent.
    void fatImage()
    {
        TFatImage fat(FDir->path());
        // MakeAndMount returns an empty text on success and otherwise the reason, which skips the
        // test.
        if (const QString unavailable = fat.MakeAndMount(); !unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        qInfo("FAT image mounted with %s", qPrintable(fat.Driver()));
        const QString mountPoint = fat.MountPoint();

        const QString folder = mountPoint + QStringLiteral("/KV_SCHED");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/DAY0.BIN");
        // The first write creates DAY0.BIN and the second replaces it, the same case as the local
        // tests but on FAT.
        WriteFileBytes(target, Pattern(110044, 5));
        const TBytes current = Pattern(110044, 6);
        WriteFileBytes(target, current);
        QCOMPARE(ReadFileBytes(target), current);

        // The 2 MiB write is expected to fail on this volume, and the previous contents must
        // survive it.
        const QString error = WriteFileBytes(target, Pattern(2 * 1024 * 1024, 7)).FailureText();
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось записать файл ") + target + QStringLiteral(": ")), qPrintable(error));
        QCOMPARE(ReadFileBytes(target), current);
        // The FUSE driver may list a removed or renamed entry for a moment.
        QTRY_COMPARE_WITH_TIMEOUT(Entries(folder), QStringList{QStringLiteral("DAY0.BIN")}, 2000);

        // FAT through FUSE refuses no-replace renames; the fallback claims
        // the name first, so an existing file is still never replaced.
        const QString fresh = folder + QStringLiteral("/FRESH.BIN");
        WriteFileBytes(fresh, Pattern(110044, 8));
        // ReplaceFile returns an errno value: EEXIST when KeepExisting meets an existing target,
        // and 0 when the name was free.
        QCOMPARE(ReplaceFile(fresh, target, TReplaceMode::KeepExisting), EEXIST);
        QCOMPARE(ReadFileBytes(target), current);
        QCOMPARE(ReplaceFile(fresh, folder + QStringLiteral("/DAY1.BIN"), TReplaceMode::KeepExisting), 0);
        QCOMPARE(ReadFileBytes(folder + QStringLiteral("/DAY1.BIN")), Pattern(110044, 8));
        QTRY_COMPARE_WITH_TIMEOUT(Entries(folder), (QStringList{QStringLiteral("DAY0.BIN"), QStringLiteral("DAY1.BIN")}),
                                  2000);

        // After unmounting, Check examines the volume, and its Output is shown on failure.
        // Remounting then shows that the target still holds the same bytes.
        QVERIFY(fat.Unmount());
        const TFatImage::TRunResult checked = fat.Check();
        QVERIFY2(checked.Ok, qPrintable(checked.Output));
        QVERIFY(fat.Mount().Ok);
        QCOMPARE(ReadFileBytes(target), current);
    }
};

QTEST_GUILESS_MAIN(TestFileBytes)
#include "tst_file_bytes.moc"
