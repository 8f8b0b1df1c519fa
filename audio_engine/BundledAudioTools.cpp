#include "BundledAudioTools.h"
#include "platform/Paths.h"

#include "AudioToolFiles.h"
#include "ZipLibrary.h"
#include "platform/Exception.h"
#include "platform/SystemError.h"
#include "platform/WorkFolders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <sys/file.h>

namespace {

// File names are compared ignoring the case of A-Z only.
bool SameNameAsciiNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return *a == *b;
}

QString ZipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(Zip().zip_error_strerror(error));
}

// Written in pieces of this size: few system calls, and the piece stays in
// the cache until the kernel has copied it.
constexpr size_t WriteChunkBytes = 262144;

QString ZipErrorText(int code)
{
    zip_error_t error;
    Zip().zip_error_init_with_code(&error, code);
    const QString text = ZipErrorText(&error);
    Zip().zip_error_fini(&error);
    return text;
}

// Scratch memory for one whole file of the archive. Fresh memory costs a
// fault per 4 KiB page, on a virtual machine a good part of the inflating
// time; huge pages make that a handful. Grows, never shrinks.
class TUnpackBuffer
{
public:
    TUnpackBuffer() = default;
    TUnpackBuffer(const TUnpackBuffer&) = delete;
    TUnpackBuffer& operator=(const TUnpackBuffer&) = delete;
    ~TUnpackBuffer() { Release(); }

    // At least `bytes` of writable memory; throws with the system's reason.
    uchar* Reserve(size_t bytes)
    {
        constexpr size_t HugePage = size_t(2) << 20;
        if (bytes <= FSize)
            return FData;
        Release();
        const size_t size = (bytes + HugePage - 1) / HugePage * HugePage;
        void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            throw Exception(QString::fromLocal8Bit(std::strerror(errno)));
        ::madvise(data, size, MADV_HUGEPAGE); // only a hint: small pages work too
        FData = static_cast<uchar*>(data);
        FSize = size;
        return FData;
    }

private:
    void Release()
    {
        if (FData)
            ::munmap(FData, FSize);
        FData = nullptr;
        FSize = 0;
    }

    uchar* FData = nullptr;
    size_t FSize = 0;
};

struct TDecompressorFree
{
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// The payload mapped into memory; every unpacking thread opens its own
// archive on it, since one libzip archive must not be read by two threads.
class TPayload
{
public:
    explicit TPayload(const QString& payload) : FFile(payload)
    {
        if (!FFile.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot open %1: %2").arg(payload, FFile.errorString()));
        FSize = FFile.size();
        FData = FFile.map(0, FSize);
        if (!FData)
            throw Exception(QStringLiteral("Cannot read %1: %2").arg(payload, FFile.errorString()));
    }

    zip_t* OpenArchive() const
    {
        if (!ZipApi())
            throw Exception(QStringLiteral("Cannot read the archive %1: %2").arg(FFile.fileName(), ZipLoadError()));
        zip_error_t error;
        Zip().zip_error_init(&error);
        zip_t* archive = nullptr;
        zip_source_t* source = Zip().zip_source_buffer_create(FData, zip_uint64_t(FSize), 0, &error);
        if (source)
            archive = Zip().zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!archive) {
            if (source)
                Zip().zip_source_free(source);
            const QString text = ZipErrorText(&error);
            Zip().zip_error_fini(&error);
            throw Exception(QStringLiteral("Cannot read the archive %1: %2").arg(FFile.fileName(), text));
        }
        Zip().zip_error_fini(&error);
        return archive;
    }

private:
    QFile FFile;
    const uchar* FData = nullptr;
    qint64 FSize = 0;
};

// Owns one open archive.
class TArchive
{
public:
    explicit TArchive(const TPayload& payload) : FArchive(payload.OpenArchive()) {}
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;
    ~TArchive() { Zip().zip_discard(FArchive); }

    zip_t* Get() const { return FArchive; }

private:
    zip_t* FArchive;
};

// One file to unpack, as the archive's directory describes it.
struct TToolEntry
{
    zip_uint64_t Index = 0;
    zip_uint64_t Size = 0;
    zip_uint64_t CompressedSize = 0;
    zip_uint16_t Method = ZIP_CM_DEFLATE;
    zip_uint32_t Crc = 0;
    const char* Name = nullptr; // the table's spelling
    QString Target;
    bool Executable = false;
    QString Error; // why unpacking it failed; empty when it did not
};

// What one unpacking thread keeps from file to file.
struct TUnpacker
{
    explicit TUnpacker(const TPayload& payload)
        : Archive(payload), Decompressor(libdeflate_alloc_decompressor())
    {
        if (!Decompressor)
            throw Exception(QString::fromLocal8Bit(std::strerror(ENOMEM)));
    }

    TArchive Archive;
    std::unique_ptr<libdeflate_decompressor, TDecompressorFree> Decompressor;
    TUnpackBuffer Packed;
    TUnpackBuffer Unpacked;
};

// The file's bytes as stored in the archive, read whole.
const uchar* ReadStored(TUnpacker& unpacker, const TToolEntry& tool)
{
    uchar* data = unpacker.Packed.Reserve(tool.CompressedSize);
    zip_file_t* entry = Zip().zip_fopen_index(unpacker.Archive.Get(), tool.Index, ZIP_FL_COMPRESSED);
    if (!entry)
        throw Exception(ZipErrorText(Zip().zip_get_error(unpacker.Archive.Get())));
    zip_uint64_t done = 0;
    zip_int64_t got = 1;
    while (done < tool.CompressedSize && (got = Zip().zip_fread(entry, data + done, tool.CompressedSize - done)) > 0)
        done += zip_uint64_t(got);
    const QString error = got < 0 ? ZipErrorText(Zip().zip_file_get_error(entry)) : QString();
    Zip().zip_fclose(entry);
    if (!error.isEmpty())
        throw Exception(error);
    if (done != tool.CompressedSize)
        throw Exception(ZipErrorText(ZIP_ER_INCONS));
    return data;
}

// The file's contents, inflated in one go (much faster than inflating a
// stream) and checked against the archive's checksum.
const uchar* Unpack(TUnpacker& unpacker, const TToolEntry& tool)
{
    if (tool.Method != ZIP_CM_DEFLATE && tool.Method != ZIP_CM_STORE)
        throw Exception(ZipErrorText(ZIP_ER_COMPNOTSUPP));
    const uchar* stored = ReadStored(unpacker, tool);
    const uchar* data = stored;
    if (tool.Method == ZIP_CM_DEFLATE) {
        uchar* unpacked = unpacker.Unpacked.Reserve(tool.Size);
        // No actual size asked for: anything but exactly Size bytes fails.
        if (libdeflate_deflate_decompress(unpacker.Decompressor.get(), stored, tool.CompressedSize, unpacked,
                                          tool.Size, nullptr)
            != LIBDEFLATE_SUCCESS)
            throw Exception(ZipErrorText(ZIP_ER_COMPRESSED_DATA));
        data = unpacked;
    } else if (tool.CompressedSize != tool.Size) {
        throw Exception(ZipErrorText(ZIP_ER_INCONS));
    }
    if (libdeflate_crc32(0, data, tool.Size) != tool.Crc)
        throw Exception(ZipErrorText(ZIP_ER_CRC));
    return data;
}

void ExtractEntry(TUnpacker& unpacker, const TToolEntry& tool)
{
    const QString& target = tool.Target;
    const uchar* data = nullptr;
    try {
        data = Unpack(unpacker, tool);
    } catch (const Exception& error) {
        throw Exception(QStringLiteral("Cannot unpack %1: %2").arg(target, error.Message()));
    }
    QFile out(target);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    // A short write has no error of its own; writing on until a write fails
    // gives the system's reason (a full disk) instead of "Unknown error".
    for (zip_uint64_t done = 0; written && done < tool.Size;) {
        const qint64 n = out.write(reinterpret_cast<const char*>(data + done),
                                   qint64(std::min<zip_uint64_t>(tool.Size - done, WriteChunkBytes)));
        written = n > 0;
        done += zip_uint64_t(std::max<qint64>(n, 0));
    }
    if (!written || !out.flush())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    out.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (tool.Executable)
        permissions |= QFile::ExeOwner;
    if (!out.setPermissions(permissions))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
}

// Unpacks the tools, largest first, on as many threads as there are
// processors: inflating is most of the first open's wait, and the two
// largest libraries alone are most of the archive. Each failure is kept
// with its file.
void ExtractAll(const TPayload& payload, std::vector<TToolEntry>& tools)
{
    std::vector<TToolEntry*> order;
    for (TToolEntry& tool : tools)
        order.push_back(&tool);
    std::sort(order.begin(), order.end(), [](const TToolEntry* a, const TToolEntry* b) { return a->Size > b->Size; });
    std::atomic<size_t> next{0};
    auto work = [&] {
        std::unique_ptr<TUnpacker> unpacker;
        for (size_t k; (k = next++) < order.size();) {
            try {
                if (!unpacker)
                    unpacker = std::make_unique<TUnpacker>(payload);
                ExtractEntry(*unpacker, *order[k]);
            } catch (const Exception& error) {
                order[k]->Error = error.Message();
            } catch (const std::exception& error) {
                order[k]->Error = QString::fromLocal8Bit(error.what());
            }
        }
    };
    const size_t helpers = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), order.size()) - 1;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
}

// The archive's files in the table's order, the program first, each to be
// written into folder under the table's spelling: the file system is case
// sensitive, and the program is started and deleted by that name.
std::vector<TToolEntry> ReadDirectory(const TPayload& payload, const QString& folder)
{
    std::vector<TToolEntry> tools;
    const TArchive archive(payload);
    const zip_int64_t count = Zip().zip_get_num_entries(archive.Get(), 0);
    if (count != zip_int64_t(ToolFileNames.size()))
        throw Exception(QStringLiteral("Invalid bundled audio tools"));
    for (const char* name : ToolFileNames) {
        zip_int64_t found = -1;
        zip_stat_t stat;
        for (zip_int64_t i = 0; i < count && found < 0; ++i) {
            if (Zip().zip_stat_index(archive.Get(), zip_uint64_t(i), 0, &stat) == 0
                && (stat.valid & ZIP_STAT_NAME) && SameNameAsciiNoCase(stat.name, name))
                found = i;
        }
        if (found < 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size == 0)
            throw Exception(QStringLiteral("Missing bundled audio tool: ") + QString::fromLatin1(name));
        constexpr zip_uint64_t Described = ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        if ((stat.valid & Described) != Described)
            throw Exception(QStringLiteral("Invalid bundled audio tools"));
        tools.push_back({zip_uint64_t(found), stat.size, stat.comp_size, stat.comp_method, stat.crc, name,
                         JoinPath(folder, QString::fromLatin1(name)), tools.empty(), QString()});
    }
    return tools;
}

// Unpacks every tool into its target; raises the first failure in table
// order.
void ExtractInto(const TPayload& payload, std::vector<TToolEntry>& tools)
{
    ExtractAll(payload, tools);
    for (const TToolEntry& tool : tools)
        if (!tool.Error.isEmpty())
            throw Exception(tool.Error);
}

// What names one archive's tools in the cache: the SHA-256 of every file's
// name, size and checksum, the same values its unpacked files are checked
// against. Another build of the tools gets another folder.
QString DirectoryKey(const std::vector<TToolEntry>& tools)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const TToolEntry& tool : tools) {
        hash.addData(QByteArrayView(tool.Name, qsizetype(std::strlen(tool.Name) + 1)));
        const quint64 size = qToLittleEndian(quint64(tool.Size));
        const quint32 crc = qToLittleEndian(quint32(tool.Crc));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&crc), sizeof crc));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Whether the file name in the folder open as folderFd is exactly the tool:
// a regular file of this user that no one else may change, of the
// archive's size and checksum, executable when it is the program.
bool SameAsArchived(int folderFd, const TToolEntry& tool)
{
    const int fd = ::openat(folderFd, tool.Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    bool same = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
                && (status.st_mode & 022) == 0 && zip_uint64_t(status.st_size) == tool.Size
                && (!tool.Executable || (status.st_mode & S_IXUSR));
    if (same) {
        void* data = ::mmap(nullptr, size_t(tool.Size), PROT_READ, MAP_PRIVATE, fd, 0);
        same = data != MAP_FAILED && libdeflate_crc32(0, data, size_t(tool.Size)) == tool.Crc;
        if (data != MAP_FAILED)
            ::munmap(data, size_t(tool.Size));
    }
    ::close(fd);
    return same;
}

// Whether the folder open as folderFd holds the tools exactly as the archive
// does, and nothing else: ffmpeg loads its libraries from that folder first,
// so one more library there would be run too.
bool HoldsExactly(int folderFd, const std::vector<TToolEntry>& tools)
{
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return false;
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return false;
    }
    size_t named = 0;
    bool foreign = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const bool tool = std::any_of(tools.begin(), tools.end(),
                                      [&](const TToolEntry& t) { return std::strcmp(t.Name, entry->d_name) == 0; });
        foreign = foreign || !tool;
        named += tool;
    }
    ::closedir(listing);
    if (foreign || named != tools.size())
        return false;
    std::atomic<size_t> next{0};
    std::atomic<bool> same{true};
    auto work = [&] {
        for (size_t k; same && (k = next++) < tools.size();)
            if (!SameAsArchived(folderFd, tools[k]))
                same = false;
    };
    std::thread helper(work);
    work();
    helper.join();
    return same;
}

// The cache's folders of unpacked tools, complete or being made.
const QRegularExpression& CachedToolsName()
{
    static const QRegularExpression name(QStringLiteral(
        "^(ffmpeg-[0-9a-f]{64}|\\.ffmpeg-[0-9a-f]{64}-\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\})$"));
    return name;
}

// Gives the descriptor back to the system when a cached folder is not kept.
struct TFolderLock
{
    int Fd = -1;
    TFolderLock() = default;
    explicit TFolderLock(int fd) : Fd(fd) {}
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;
    ~TFolderLock()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Release()
    {
        const int fd = Fd;
        Fd = -1;
        return fd;
    }
};

} // namespace

QString NewRegistryGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString TBundledAudioTools::InstalledFolder()
{
    // The program's own folder is known once the application object exists.
    if (!QCoreApplication::instance())
        return QString();
    return QDir::cleanPath(JoinPath(QCoreApplication::applicationDirPath(), QStringLiteral(KV3_INSTALLED_TOOLS)));
}

QString TBundledAudioTools::UserCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/kv3");
}

TBundledAudioTools::TBundledAudioTools(QString payload, QString installed, QString cache)
    : FPayload(std::move(payload)), FInstalled(std::move(installed)), FCache(std::move(cache))
{
}

TBundledAudioTools::~TBundledAudioTools()
{
    Cleanup();
}

QString TBundledAudioTools::Prepare(const QString& parentFolder)
{
    if (!FTool.isEmpty())
        return FTool;
    // The package's copy runs where it lies: nothing to unpack or delete.
    if (!FInstalled.isEmpty()) {
        const QString installed = JoinPath(FInstalled, QString::fromLatin1(ToolFileNames[0]));
        const QFileInfo info(installed);
        if (info.isFile() && info.isExecutable()) {
            FTool = installed;
            return FTool;
        }
    }

    // The cache only spares the unpacking: when it cannot be used (a full
    // or read-only home, its folder altered while another program uses
    // it), the tools are unpacked into the work folder as without it.
    if (!FCache.isEmpty()) {
        try {
            FTool = PrepareCached();
            return FTool;
        } catch (const Exception&) {
        }
    }

    FFolder = JoinPath(parentFolder, QStringLiteral("ffmpeg-") + NewRegistryGuid());
    // Private to this user: the child runs code from here.
    if (::mkdir(QFile::encodeName(FFolder).constData(), 0700) != 0) {
        const int error = errno;
        const QString failed = FFolder;
        FFolder.clear();
        throw SystemError(error, QStringLiteral("Не удалось создать папку %1").arg(failed));
    }
    try {
        const TPayload payload(FPayload);
        std::vector<TToolEntry> tools = ReadDirectory(payload, FFolder);
        ExtractInto(payload, tools);
    } catch (...) {
        Cleanup();
        throw;
    }
    FTool = JoinPath(FFolder, QString::fromLatin1(ToolFileNames[0]));
    return FTool;
}

QString TBundledAudioTools::PrepareCached()
{
    const TPayload payload(FPayload);
    const std::vector<TToolEntry> archived = ReadDirectory(payload, QString());
    const QString key = DirectoryKey(archived);
    const QString folder = JoinPath(FCache, QStringLiteral("ffmpeg-") + key);
    const QString program = JoinPath(folder, QString::fromLatin1(ToolFileNames[0]));
    if (!QDir().mkpath(FCache))
        throw Exception(QStringLiteral("Cannot make %1").arg(FCache));
    // A few turns at most: another program may make, replace or clean up
    // the folder between two looks.
    for (int turn = 0; turn < 4; ++turn) {
        TFolderLock held(OpenSharedFolder(folder));
        if (held.Fd >= 0) {
            if (HoldsExactly(held.Fd, archived)) {
                FCacheLock = held.Release();
                // What older archives left, now that this one's folder is held.
                RemoveAbandonedFolders(FCache, CachedToolsName());
                return program;
            }
            // Altered: never run. Replaced when no other program holds it.
            if (::flock(held.Fd, LOCK_EX | LOCK_NB) != 0 || !QDir(folder).removeRecursively())
                throw Exception(QStringLiteral("Altered tools in use: %1").arg(folder));
            continue;
        }
        if (errno == EAGAIN)
            continue;
        // Open to others: never run, removed when it is this user's and no
        // program holds it.
        if (errno == EPERM) {
            RemoveAbandonedFolders(FCache, CachedToolsName());
            continue;
        }
        if (errno != ENOENT)
            throw SystemError(errno, QStringLiteral("Не удалось открыть папку %1").arg(folder));
        // Made under a hidden name, locked, and named only once complete, so
        // a folder of that name is never half unpacked.
        const QString making = JoinPath(FCache, QStringLiteral(".ffmpeg-%1-%2").arg(key, NewRegistryGuid()));
        TFolderLock made(CreateLockedFolder(making));
        if (made.Fd < 0) {
            if (errno == EAGAIN)
                continue;
            throw SystemError(errno, QStringLiteral("Не удалось создать папку %1").arg(making));
        }
        std::vector<TToolEntry> tools = ReadDirectory(payload, making);
        try {
            ExtractInto(payload, tools);
        } catch (...) {
            QDir(making).removeRecursively();
            throw;
        }
        if (::rename(QFile::encodeName(making).constData(), QFile::encodeName(folder).constData()) == 0) {
            ::flock(made.Fd, LOCK_SH); // others may use it from now on
            FCacheLock = made.Release();
            RemoveAbandonedFolders(FCache, CachedToolsName());
            return program;
        }
        // Another program named its own first: that one is checked and used.
        QDir(making).removeRecursively();
    }
    throw Exception(QStringLiteral("Cannot prepare %1").arg(folder));
}

void TBundledAudioTools::Cleanup()
{
    // The cache's folder stays for the next program; only the lock goes.
    if (FCacheLock >= 0)
        ::close(FCacheLock);
    FCacheLock = -1;
    if (FFolder.isEmpty())
        return;
    for (const char* name : ToolFileNames)
        QFile::remove(JoinPath(FFolder, QString::fromLatin1(name)));
    QDir().rmdir(FFolder); // stays if anything foreign is left in it
    FFolder.clear();
    FTool.clear();
}

QString CrLfLines(const QByteArray& utf8)
{
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (lines.last().isEmpty()) // a final line break ends the last line, it starts none
        lines.removeLast();
    QString result;
    for (const QString& line : lines)
        result += line + QStringLiteral("\r\n");
    return result;
}

QString LoadResourceText(const QString& resName)
{
    QFile file(QStringLiteral(":/") + resName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Resource %1 not found").arg(resName));
    return CrLfLines(file.readAll());
}

QString AudioToolsLicenseText()
{
    return LoadResourceText(QStringLiteral("FFMPEG_NOTICE")) + QStringLiteral("\r\n")
           + LoadResourceText(QStringLiteral("FFMPEG_LICENSE")) + QStringLiteral("\r\n")
           + LoadResourceText(QStringLiteral("FFMPEG_GPL"));
}
