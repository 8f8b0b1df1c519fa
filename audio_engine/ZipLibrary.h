#pragma once

// libzip, opened when the bundled tools are first unpacked rather than at
// start-up (see platform/SharedLibrary.h). Its functions are called through
// ZipApi() under their own names.

#include <QString>
#include <zip.h>

#define KV3_ZIP_FUNCTIONS(X)                                                                                      \
    X(zip_discard)                                                                                                \
    X(zip_error_fini)                                                                                             \
    X(zip_error_init)                                                                                             \
    X(zip_error_init_with_code)                                                                                   \
    X(zip_error_strerror)                                                                                         \
    X(zip_fclose)                                                                                                 \
    X(zip_file_get_error)                                                                                         \
    X(zip_fopen_index)                                                                                            \
    X(zip_fread)                                                                                                  \
    X(zip_get_error)                                                                                              \
    X(zip_get_num_entries)                                                                                        \
    X(zip_open_from_source)                                                                                       \
    X(zip_source_buffer_create)                                                                                   \
    X(zip_source_free)                                                                                            \
    X(zip_stat_index)

struct TZipApi
{
#define KV3_ZIP_POINTER(name) decltype(&::name) name = nullptr;
    KV3_ZIP_FUNCTIONS(KV3_ZIP_POINTER)
#undef KV3_ZIP_POINTER
};

// Loads libzip on the first call; null when it cannot be loaded, and then
// ZipLoadError() tells why.
const TZipApi* ZipApi();
QString ZipLoadError();

// The functions, once ZipApi() has succeeded: every use begins with opening
// the archive, which checks that.
inline const TZipApi& Zip()
{
    return *ZipApi();
}
