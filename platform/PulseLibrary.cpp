#include "PulseLibrary.h"

#include "SharedLibrary.h"

namespace {

struct TLoadedPulse
{
    TPulseApi Api;
    QString Error;
    bool Loaded = false;
};

const TLoadedPulse& LoadedPulse()
{
    static const TLoadedPulse loaded = [] {
        TLoadedPulse result;
        void* library = OpenSharedLibrary(KV3_LIBPULSE_SONAME, result.Error);
        // clang-format off
        result.Loaded = library != nullptr
#define KV3_PULSE_RESOLVE(name) && ResolveFunction(library, #name, result.Api.name, result.Error)
            KV3_PULSE_FUNCTIONS(KV3_PULSE_RESOLVE);
#undef KV3_PULSE_RESOLVE
        // clang-format on
        return result;
    }();
    return loaded;
}

} // namespace

const TPulseApi* PulseApi()
{
    const TLoadedPulse& pulse = LoadedPulse();
    return pulse.Loaded ? &pulse.Api : nullptr;
}

QString PulseLoadError()
{
    return LoadedPulse().Error;
}
