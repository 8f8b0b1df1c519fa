// Whole-file reading and the safe whole-file replace used for every file the
// editor writes to a memory card.

#include "BinaryPrimitives.h"

#include "platform/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kv3Binary {
namespace {

QString OsReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class TFileDescriptor
{
public:
    explicit TFileDescriptor(int fd = -1) : FFd(fd) {}
    ~TFileDescriptor() { Close(); }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return FFd; }
    // Returns 0 or the errno of a failed close (which can report a lost write).
    int Close()
    {
        if (FFd < 0)
            return 0;
        const int rc = ::close(FFd);
        FFd = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int FFd;
};

// Reads exactly size bytes from offset; returns 0 or an errno (EIO when the
// file is shorter than expected).
int ReadExactly(int fd, std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int WriteAll(int fd, const TBytes& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Creates a new, uniquely named file beside the target. Its name is hidden
// on Linux and is removed again on every failure path.
int CreateTempBeside(const QString& fileName, QString& tempName)
{
    const QFileInfo info(fileName);
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempName = info.absolutePath() + QStringLiteral("/.") + info.fileName()
            + QStringLiteral(".kv3-")
            + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(tempName);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// A link keeps pointing where it did: the file it names is replaced, not
// the link. A link to nothing is replaced like any missing file.
QString ReplacedFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return fileName;
}

// A replaced file keeps its permissions rather than taking the defaults of a
// new one. FAT has no permissions to copy (EPERM); that is no fault.
void KeepPermissions(int tempFd, const QString& replacedFile)
{
    struct stat status {};
    if (::stat(QFile::encodeName(replacedFile).constData(), &status) == 0)
        (void)::fchmod(tempFd, status.st_mode & 07777);
}

[[noreturn]] void ThrowWriteError(const QString& fileName, const QString& reason)
{
    throw Exception(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, reason));
}

} // namespace

TBytes ReadFileBytes(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    TFileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        throw Exception(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, OsReason(errno)));
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        throw Exception(QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName, OsReason(errno)));
    if (status.st_size > INT32_MAX)
        throw EKv3FormatError(QStringLiteral("File is too large: %1").arg(fileName));
    TBytes bytes(static_cast<std::size_t>(status.st_size));
    if (const int error = ReadExactly(file.Get(), bytes.data(), bytes.size()))
        throw Exception(QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName, OsReason(error)));
    return bytes;
}

// A card can be pulled or fill up in the middle of a write. The content goes
// to a new file beside the target first, is synced and read back from the
// medium (after dropping the cached pages, so the check reaches the card),
// and only then renamed over the target in one step. On any failure the
// previous file stays as it was and the temporary file is removed.
void WriteFileBytes(const QString& fileName, const TBytes& bytes)
{
    const QString replaced = ReplacedFile(fileName);
    QString tempName;
    TFileDescriptor temp(CreateTempBeside(replaced, tempName));
    if (temp.Get() < 0)
        ThrowWriteError(fileName, OsReason(errno));
    KeepPermissions(temp.Get(), replaced);

    const auto fail = [&](const QString& reason) {
        temp.Close();
        ::unlink(QFile::encodeName(tempName).constData());
        ThrowWriteError(fileName, reason);
    };

    if (const int error = WriteAll(temp.Get(), bytes))
        fail(OsReason(error));
    if (::fsync(temp.Get()) != 0)
        fail(OsReason(errno));
    // Only advice: where the kernel keeps the pages, the check reads the cache.
    ::posix_fadvise(temp.Get(), 0, 0, POSIX_FADV_DONTNEED);
    TBytes readBack(bytes.size());
    if (const int error = ReadExactly(temp.Get(), readBack.data(), readBack.size()))
        fail(OsReason(error));
    if (readBack != bytes)
        fail(QStringLiteral("записанные данные не совпадают с прочитанными"));
    if (const int error = temp.Close())
        fail(OsReason(error));

    if (const int error = ReplaceFile(tempName, replaced, TReplaceMode::Overwrite))
        fail(OsReason(error));
    if (const int error = SyncFolderOf(replaced))
        ThrowWriteError(fileName, OsReason(error));
}

} // namespace Kv3Binary
