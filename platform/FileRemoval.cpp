#include "FileRemoval.h"

#include <QFile>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

bool RemoveFileInBackground(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // While this descriptor is open the file outlives its name; the blocks
    // are freed by the last close. Never blocks on a FIFO, never follows a
    // link (the link itself is what goes).
    const int file = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool removed = ::unlink(name.constData()) == 0;
    if (file < 0)
        return removed;
    try {
        std::thread([file] { ::close(file); }).detach();
    } catch (const std::system_error&) {
        ::close(file); // no thread to spare: free it here
    }
    return removed;
}
