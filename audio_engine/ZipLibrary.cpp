/*
 * Loads libzip once, on the first call of either function below, and resolves every function named
 * in KV3_ZIP_FUNCTIONS.
 */
#include "ZipLibrary.h"

#include "platform/SharedLibrary.h"

namespace {

const TLateLibrary<TZipApi>& LoadedZip()
{
    // The && chain stops at the first function that fails to resolve.
    static const TLateLibrary<TZipApi> zip(KV3_LIBZIP_SONAME, [](void* library, TZipApi& api, QString& failure) {
        // clang-format off
        return true
#define KV3_ZIP_RESOLVE(name) && ResolveFunction(library, #name, api.name, failure)
            KV3_ZIP_FUNCTIONS(KV3_ZIP_RESOLVE);
#undef KV3_ZIP_RESOLVE
        // clang-format on
    });
    return zip;
}

} // namespace

const TZipApi* ZipApi()
{
    return LoadedZip().Api();
}

QString ZipLoadError()
{
    return LoadedZip().Error();
}
