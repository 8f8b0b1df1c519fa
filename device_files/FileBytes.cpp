// Whole-file reading and the safe whole-file replace used for every file the
// editor writes to a memory card.

#include "BinaryPrimitives.h"

#include "platform/FileReplace.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kv3Binary {
namespace {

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

// A replaced file keeps its permissions rather than taking the defaults of a
// new one. FAT has no permissions to copy (EPERM); that is no fault.
void KeepPermissions(int tempFd, const QString& replacedFile)
{
    struct stat status {};
    if (::stat(QFile::encodeName(replacedFile).constData(), &status) == 0)
        (void)::fchmod(tempFd, status.st_mode & 07777);
}

} // namespace

TBytes ReadFileBytes(const QString& fileName, std::int64_t largest)
{
    const QByteArray path = QFile::encodeName(fileName);
    const auto refuseNotRegular = [&fileName] {
        throw Exception(QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName, FileErrorText(NotRegularFileError)));
    };
    // The type is checked before the file is opened: opening some devices
    // has effects of its own, and opening a FIFO wakes its writer.
    if (RegularFileStatus(fileName) == NotRegularFileError)
        refuseNotRegular();
    // Without O_NONBLOCK, a FIFO put there meanwhile would wait for a writer
    // for ever.
    TFileDescriptor file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        throw Exception(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, FileErrorText(errno)));
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        throw Exception(QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName, FileErrorText(errno)));
    if (!S_ISREG(status.st_mode))
        refuseNotRegular();
    // Checked before anything is allocated: a huge sparse file costs nothing
    // to make and would cost its whole size in memory.
    if (status.st_size > std::min<std::int64_t>(largest, INT32_MAX))
        throw EKv3FormatError(QStringLiteral("File is too large: %1").arg(fileName));
    TBytes bytes(static_cast<std::size_t>(status.st_size));
    if (const int error = ReadExactly(file.Get(), bytes.data(), bytes.size()))
        throw Exception(QStringLiteral("Не удалось прочитать файл %1: %2").arg(fileName, FileErrorText(error)));
    return bytes;
}

// A card can be pulled or fill up in the middle of a write. The content goes
// to a new file beside the target first, is synced and read back from the
// medium (after dropping the cached pages, so the check reaches the card),
// and only then renamed over the target in one step. On any failure the
// previous file stays as it was and the temporary file is removed.
TReplaceOutcome WriteFileBytes(const QString& fileName, const TBytes& bytes)
{
    QString replaced;
    if (const int error = ResolveSaveTarget(fileName, replaced))
        return TReplaceOutcome::FailedWith(fileName, error);
    TReplaceTemp temp;
    if (const int error = temp.Create(replaced))
        return TReplaceOutcome::FailedWith(fileName, error);
    KeepPermissions(temp.Fd(), replaced);

    if (const int error = WriteAll(temp.Fd(), bytes))
        return TReplaceOutcome::FailedWith(fileName, error);
    if (::fsync(temp.Fd()) != 0)
        return TReplaceOutcome::FailedWith(fileName, errno);
    // Only advice: where the kernel keeps the pages, the check reads the cache.
    ::posix_fadvise(temp.Fd(), 0, 0, POSIX_FADV_DONTNEED);
    TBytes readBack(bytes.size());
    if (const int error = ReadExactly(temp.Fd(), readBack.data(), readBack.size()))
        return TReplaceOutcome::FailedWith(fileName, error);
    if (readBack != bytes)
        return TReplaceOutcome::FailedWith(fileName, QStringLiteral("записанные данные не совпадают с прочитанными"));
    if (const int error = temp.Close())
        return TReplaceOutcome::FailedWith(fileName, error);

    if (const int error = ReplaceFile(temp.Path(), replaced, TReplaceMode::Overwrite))
        return TReplaceOutcome::FailedWith(fileName, error);
    temp.Renamed();
    // The new file is in place whatever happens now; only its durability
    // on the medium is in doubt.
    if (const int error = SyncFolderOf(replaced))
        return TReplaceOutcome::NotConfirmed(fileName, error);
    return TReplaceOutcome::Done(fileName);
}

} // namespace Kv3Binary
