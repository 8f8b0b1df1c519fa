#include "ZipLibrary.h"

#include "platform/SharedLibrary.h"

namespace {

struct TLoadedZip
{
    TZipApi Api;
    QString Error;
    bool Loaded = false;
};

const TLoadedZip& LoadedZip()
{
    static const TLoadedZip loaded = [] {
        TLoadedZip result;
        void* library = OpenSharedLibrary(KV3_LIBZIP_SONAME, result.Error);
        // clang-format off
        result.Loaded = library != nullptr
#define KV3_ZIP_RESOLVE(name) && ResolveFunction(library, #name, result.Api.name, result.Error)
            KV3_ZIP_FUNCTIONS(KV3_ZIP_RESOLVE);
#undef KV3_ZIP_RESOLVE
        // clang-format on
        return result;
    }();
    return loaded;
}

} // namespace

const TZipApi* ZipApi()
{
    const TLoadedZip& zip = LoadedZip();
    return zip.Loaded ? &zip.Api : nullptr;
}

QString ZipLoadError()
{
    return LoadedZip().Error;
}
