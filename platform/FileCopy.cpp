/*
 * Copies a regular file over a target through a locked hidden temporary beside the target that its
 * links resolve to. CopyFileReplacing opens and checks the source, and CopyOpened resolves the
 * target, creates the temporary, streams the bytes with CopyContent, flushes and closes it, and
 * renames it into place. A later folder sync decides between a done and an unconfirmed outcome;
 * any earlier error leaves the target as it was.
 */
#include "FileCopy.h"

#include "FileReplace.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies everything readable from in to out; 0 or the errno.
int CopyContent(int in, int out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        // A short write resumes where it stopped: if 40000 of 65536 bytes go out, the next write
        // starts at buffer + 40000 with 25536 left.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            done += put;
        }
    }
}

int CopyOpened(int in, const QString& target, TReplaceTemp& temp, QString& replaced)
{
    if (const int error = ResolveSaveTarget(target, replaced))
        return error;
    if (const int error = temp.Create(replaced))
        return error;
    if (const int error = CopyContent(in, temp.Fd()))
        return error;
    // The data reaches the medium before the rename, so the target's name never points at a file
    // still only in the cache.
    if (::fsync(temp.Fd()) != 0)
        return errno;
    if (const int error = temp.Close())
        return error;
    if (const int error = ReplaceFile(temp.Path(), replaced, TReplaceMode::Overwrite))
        return error;
    // The temporary's name is now the target's, so Renamed drops the path and a later Discard
    // cannot unlink the finished copy.
    temp.Renamed();
    return 0;
}

} // namespace

TReplaceOutcome CopyFileReplacing(const QString& source, const QString& target)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return TReplaceOutcome::FailedWith(target, errno);
    int error = 0;
    int syncError = 0;
    struct stat status {};
    if (::fstat(in, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = NotRegularFileError;
    else {
        TReplaceTemp temp;   // removed again unless it was renamed into place
        QString replaced;
        error = CopyOpened(in, target, temp, replaced);
        // The folder synced is the resolved target's, since that is where the rename happened, not
        // necessarily the folder of a link.
        if (error == 0)
            syncError = SyncFolderOf(replaced);
    }
    ::close(in);
    if (error != 0)
        return TReplaceOutcome::FailedWith(target, error);
    // A failed folder sync does not undo the rename; the copy is in place but reported as not
    // confirmed.
    return syncError != 0 ? TReplaceOutcome::NotConfirmed(target, syncError) : TReplaceOutcome::Done(target);
}
