/*
 * Lists in one place every libpulse function the program calls, and builds from that list a table
 * of pointers, one per function, each typed exactly as the function is declared in the libpulse
 * headers included here. PulseLibrary.cpp expands the same list to look each name up in the loaded
 * library, so the table and the lookup cannot drift apart. Callers reach the table through
 * PulseApi(), which may be null, or through Pa(), which assumes it is not.
 */
#pragma once

// libpulse, opened at the first sound rather than at start-up (see
// SharedLibrary.h). Its functions are called through PulseApi() under their
// own names.

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <QString>

// Adding a call means adding its name here. It must be declared in one of the headers above,
// because the pointer's type is taken from that declaration, and the library must export it, or
// resolving it fails.
#define KV3_PULSE_FUNCTIONS(X)                                                                                    \
    X(pa_context_connect)                                                                                         \
    X(pa_context_disconnect)                                                                                      \
    X(pa_context_errno)                                                                                           \
    X(pa_context_get_state)                                                                                       \
    X(pa_context_new)                                                                                             \
    X(pa_context_unref)                                                                                           \
    X(pa_operation_get_state)                                                                                     \
    X(pa_operation_unref)                                                                                         \
    X(pa_stream_begin_write)                                                                                      \
    X(pa_stream_cancel_write)                                                                                     \
    X(pa_stream_connect_playback)                                                                                 \
    X(pa_stream_cork)                                                                                             \
    X(pa_stream_disconnect)                                                                                       \
    X(pa_stream_get_state)                                                                                        \
    X(pa_stream_get_timing_info)                                                                                  \
    X(pa_stream_new)                                                                                              \
    X(pa_stream_set_write_callback)                                                                               \
    X(pa_stream_unref)                                                                                            \
    X(pa_stream_update_timing_info)                                                                               \
    X(pa_stream_writable_size)                                                                                    \
    X(pa_stream_write)                                                                                            \
    X(pa_strerror)                                                                                                \
    X(pa_threaded_mainloop_free)                                                                                  \
    X(pa_threaded_mainloop_get_api)                                                                               \
    X(pa_threaded_mainloop_lock)                                                                                  \
    X(pa_threaded_mainloop_new)                                                                                   \
    X(pa_threaded_mainloop_start)                                                                                 \
    X(pa_threaded_mainloop_stop)                                                                                  \
    X(pa_threaded_mainloop_unlock)                                                                                \
    X(pa_timeval_age)

// Every pointer starts null until the loader fills it.
struct TPulseApi
{
// X(pa_strerror) becomes a field pa_strerror of type decltype(&::pa_strerror), so
// Pa().pa_strerror(code) reads like a direct call into the library.
#define KV3_PULSE_POINTER(name) decltype(&::name) name = nullptr;
    KV3_PULSE_FUNCTIONS(KV3_PULSE_POINTER)
#undef KV3_PULSE_POINTER
};

// Loads libpulse on the first call; null when it cannot be loaded, and then
// PulseLoadError() tells why.
const TPulseApi* PulseApi();
// Gives the words for why PulseApi() returned null. The wave output's Open passes them on as the
// reason a device is missing.
QString PulseLoadError();

// The functions, once PulseApi() has succeeded: every connection begins with
// StartPulseLoop, which checks that.
inline const TPulseApi& Pa()
{
    // There is no null check here, so the reference is valid only after PulseApi() has returned
    // non-null, which StartPulseLoop tests before a connection uses Pa().
    return *PulseApi();
}
