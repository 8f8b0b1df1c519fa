/*
 * Replaces the C library's fsync: while the flag is set, fsync on a folder fails with EIO; every
 * other call goes to the next fsync found through dlsym.
 */
#include "FailingFolderSync.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// Read once at load, so a preloaded copy fails folder syncs for the whole run.
bool FailFolderSync = std::getenv("KV3_TEST_FAIL_FOLDER_SYNC") != nullptr;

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
