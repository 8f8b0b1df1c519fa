#include "FailingFolderSync.h"

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

bool FailFolderSync = false;

} // namespace

TFailingFolderSync::TFailingFolderSync()
{
    FailFolderSync = true;
}

TFailingFolderSync::~TFailingFolderSync()
{
    FailFolderSync = false;
}

extern "C" int fsync(int fd)
{
    using TFsync = int (*)(int);
    static const auto realFsync = reinterpret_cast<TFsync>(dlsym(RTLD_NEXT, "fsync"));
    struct stat status {};
    if (FailFolderSync && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    return realFsync(fd);
}
