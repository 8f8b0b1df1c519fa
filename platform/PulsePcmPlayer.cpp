/*
 * Streams raw PCM from a pipe to a PulseAudio server. Connect brings up a libpulse thread and a
 * ready context. Play makes a playback stream and registers a write callback and a pipe watch,
 * both of which call Feed on libpulse's thread. Feed copies whole frames from the pipe into the
 * server's buffer and carries a split frame over to the next read.
 */
#include "PulsePcmPlayer.h"

#include "PulseLoop.h"
#include "PulseLibrary.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

// Four bytes per frame, two channels of 16-bit samples, so QueuedBytes is 44100 × 4 / 5 = 35280, a
// fifth of a second.
constexpr unsigned FrameBytes = 4;
constexpr pa_sample_spec PcmFormat = {PA_SAMPLE_S16LE, 44100, 2};

// The server keeps about this much queued: enough that a busy machine does
// not starve the sound, little enough that it starts and stops promptly.
constexpr std::uint32_t QueuedBytes = 44100 * FrameBytes / 5;

} // namespace

TPulsePcmPlayer::~TPulsePcmPlayer()
{
    Disconnect();
}

TPulseAnswer TPulsePcmPlayer::Connect()
{
    // A READY context is reused; any other state falls through to a fresh connection.
    if (FContext) {
        TPulseLock lock(FLoop);
        if (Pa().pa_context_get_state(FContext) == PA_CONTEXT_READY)
            return TPulseAnswer::Done;
    }
    Disconnect();
    FLoop = StartPulseLoop();
    if (!FLoop)
        return TPulseAnswer::Refused;
    TPulseAnswer answer = TPulseAnswer::Refused;
    {
        TPulseLock lock(FLoop);
        FContext = NewPulseContext(FLoop);
        if (FContext && Pa().pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            // Waits until the context is READY or has left the good states; only READY counts as
            // Done.
            if (!WaitForPulse(FLoop, [this] { return !PA_CONTEXT_IS_GOOD(Pa().pa_context_get_state(FContext))
                                                     || Pa().pa_context_get_state(FContext) == PA_CONTEXT_READY; }))
                answer = TPulseAnswer::NoAnswer;
            else if (Pa().pa_context_get_state(FContext) == PA_CONTEXT_READY)
                answer = TPulseAnswer::Done;
        }
    }
    if (answer != TPulseAnswer::Done)
        Disconnect();
    return answer;
}

TPulseAnswer TPulsePcmPlayer::Play(int pcm)
{
    // One stream at a time: the previous stream and its pipe watch go first.
    Stop();
    if (!FContext)
        return TPulseAnswer::Refused;
    TPulseLock lock(FLoop);
    FStream = Pa().pa_stream_new(FContext, "Прослушивание", &PcmFormat, nullptr);
    if (!FStream)
        return TPulseAnswer::Refused;
    pa_buffer_attr attr;
    // -1 leaves a field to the server; with ADJUST_LATENCY the target length sets the overall
    // latency.
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = QueuedBytes;
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    TPulseAnswer answer = TPulseAnswer::Refused;
    if (Pa().pa_stream_connect_playback(FStream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) >= 0) {
        if (!WaitForPulse(FLoop, [this] { return !PA_STREAM_IS_GOOD(Pa().pa_stream_get_state(FStream))
                                                 || Pa().pa_stream_get_state(FStream) == PA_STREAM_READY; }))
            answer = TPulseAnswer::NoAnswer;
        else if (Pa().pa_stream_get_state(FStream) == PA_STREAM_READY)
            answer = TPulseAnswer::Done;
    }
    // On failure or timeout the stream is freed, so FStream is null whenever Play does not return
    // Done.
    if (answer != TPulseAnswer::Done) {
        Pa().pa_stream_disconnect(FStream);
        Pa().pa_stream_unref(FStream);
        FStream = nullptr;
        return answer;
    }
    FPcm = pcm;
    // Both the server asking for more and the pipe having more feed it.
    Pa().pa_stream_set_write_callback(
        FStream, [](pa_stream*, size_t, void* self) { static_cast<TPulsePcmPlayer*>(self)->Feed(); }, this);
    pa_mainloop_api* api = Pa().pa_threaded_mainloop_get_api(FLoop);
    FInput = api->io_new(
        api, pcm, PA_IO_EVENT_INPUT,
        [](pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
            static_cast<TPulsePcmPlayer*>(self)->Feed();
        },
        this);
    // Feeds once now so that data already in the pipe goes out without waiting for an event.
    Feed();
    return TPulseAnswer::Done;
}

// Runs on libpulse's thread, or with its lock held: moves what the pipe has
// into the space the server offers. The pipe is watched only while there is
// space, so a full queue does not spin the thread.
void TPulsePcmPlayer::Feed()
{
    if (!FStream || !FInput)
        return;
    pa_mainloop_api* api = Pa().pa_threaded_mainloop_get_api(FLoop);
    size_t size = Pa().pa_stream_writable_size(FStream);
    // (size_t)-1 means error. With less than a frame of room the pipe watch is switched off until
    // the write callback calls Feed again.
    if (size == size_t(-1) || size < FrameBytes) {
        api->io_enable(FInput, PA_IO_EVENT_NULL);
        return;
    }
    void* data = nullptr;
    if (Pa().pa_stream_begin_write(FStream, &data, &size) < 0 || !data || size < FrameBytes)
        return;
    auto* bytes = static_cast<unsigned char*>(data);
    std::memcpy(bytes, FCarry, FCarried);
    const ssize_t got = ::read(FPcm, bytes + FCarried, size - FCarried);
    if (got <= 0) {
        Pa().pa_stream_cancel_write(FStream);
        // Zero means the writer closed the pipe; EAGAIN or EINTR only mean nothing has arrived
        // yet, so the watch stays on.
        const bool ended = got == 0 || (errno != EAGAIN && errno != EINTR);
        // At the end the stream simply runs dry and stays silent.
        api->io_enable(FInput, ended ? PA_IO_EVENT_NULL : PA_IO_EVENT_INPUT);
        return;
    }
    const size_t total = FCarried + size_t(got);
    // Only whole frames are written. Carrying 2 bytes and reading 4095 gives 4097, so 4096 go out
    // and 1 byte is carried.
    const size_t whole = total - total % FrameBytes;
    FCarried = unsigned(total - whole);
    std::memcpy(FCarry, bytes + whole, FCarried);
    if (whole > 0)
        Pa().pa_stream_write(FStream, bytes, whole, nullptr, 0, PA_SEEK_RELATIVE);
    else
        Pa().pa_stream_cancel_write(FStream);
    api->io_enable(FInput, PA_IO_EVENT_INPUT);
}

void TPulsePcmPlayer::Stop()
{
    if (!FLoop)
        return;
    TPulseLock lock(FLoop);
    // The watch and the callback go before the stream, so neither can call Feed on a freed stream.
    if (FInput) {
        Pa().pa_threaded_mainloop_get_api(FLoop)->io_free(FInput);
        FInput = nullptr;
    }
    if (FStream) {
        Pa().pa_stream_set_write_callback(FStream, nullptr, nullptr);
        Pa().pa_stream_disconnect(FStream);
        Pa().pa_stream_unref(FStream);
        FStream = nullptr;
    }
    FPcm = -1;
    // The carry belongs to the old pipe and must not be put before the next pipe's data.
    FCarried = 0;
}

void TPulsePcmPlayer::Disconnect()
{
    Stop();
    ClosePulseConnection(FLoop, FContext);
}
