/*
 * A single static library object, built on the first call of either function, resolves the
 * functions KV3_PULSE_FUNCTIONS lists; both functions read its state.
 */
#include "PulseLibrary.h"

#include "SharedLibrary.h"

namespace {

const TLateLibrary<TPulseApi>& LoadedPulse()
{
    static const TLateLibrary<TPulseApi> pulse(KV3_LIBPULSE_SONAME, [](void* library, TPulseApi& api, QString& failure) {
        // clang-format off
        return true
#define KV3_PULSE_RESOLVE(name) && ResolveFunction(library, #name, api.name, failure)
            KV3_PULSE_FUNCTIONS(KV3_PULSE_RESOLVE);
#undef KV3_PULSE_RESOLVE
        // clang-format on
    });
    return pulse;
}

} // namespace

const TPulseApi* PulseApi()
{
    return LoadedPulse().Api();
}

QString PulseLoadError()
{
    return LoadedPulse().Error();
}
