#include "PulseWaveOut.h"

#include "PulseLoop.h"
#include "PulseLibrary.h"


#include <algorithm>

namespace {

// Latency asked of the server: the sink then holds little more than this,
// far less than the 200 ms the player keeps queued, so the queue never runs
// dry between two polls although a buffer only counts as done once heard.
constexpr std::uint32_t TargetLatencyBytes = 2205 * WaveFrameBytes / 2;

} // namespace

TPulseWaveOut::~TPulseWaveOut()
{
    Shutdown();
}

std::uint32_t TPulseWaveOut::Fail(std::uint32_t code, const char* reason)
{
    FFailCode = code;
    FFailReason = reason ? QString::fromUtf8(reason) : QString();
    return code;
}

QString TPulseWaveOut::ErrorText(std::uint32_t code) const
{
    const QString text = WaveResultText(code);
    if (code == FFailCode && !FFailReason.isEmpty())
        return text + QStringLiteral(" (") + FFailReason + QStringLiteral(")");
    return text;
}

std::uint32_t TPulseWaveOut::Open()
{
    if (FLoop)
        return wrAlreadyOpen;
    FLoop = StartPulseLoop();
    if (!FLoop)
        return PulseApi() ? Fail(wrError, "pa_threaded_mainloop_start")
                          : Fail(wrNoDevice, PulseLoadError().toUtf8().constData());
    std::uint32_t result = wrNoError;
    {
        TPulseLock lock(FLoop);
        FContext = NewPulseContext(FLoop);
        if (!FContext)
            result = Fail(wrNoMemory, nullptr);
        else if (Pa().pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            result = Fail(wrNoDevice, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
        else if (!WaitForPulse(FLoop, [this] { return !PA_CONTEXT_IS_GOOD(Pa().pa_context_get_state(FContext))
                                            || Pa().pa_context_get_state(FContext) == PA_CONTEXT_READY; }))
            result = Fail(wrTimeout, nullptr);
        else if (Pa().pa_context_get_state(FContext) != PA_CONTEXT_READY)
            result = Fail(wrNoDevice, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
        else
            FPaused = false;
    }
    if (result != wrNoError)
        Shutdown();
    return result;
}

std::uint32_t TPulseWaveOut::CheckConnection()
{
    if (!FLoop)
        return wrNotOpen;
    if (Pa().pa_context_get_state(FContext) != PA_CONTEXT_READY)
        return Fail(wrDeviceLost, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
    if (FStream && Pa().pa_stream_get_state(FStream) != PA_STREAM_READY)
        return Fail(wrDeviceLost, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
    return wrNoError;
}

// A fresh stream starts its clock at zero with nothing queued; Reset throws
// the old one away, which silences it at once.
std::uint32_t TPulseWaveOut::CreateStream()
{
    const pa_sample_spec sampleFormat = {PA_SAMPLE_S16LE, WaveSampleRate, 2};
    FStream = Pa().pa_stream_new(FContext, "Прослушивание фрагмента", &sampleFormat, nullptr);
    if (!FStream)
        return Fail(wrBadFormat, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
    pa_buffer_attr attr;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = TargetLatencyBytes;
    // Start as soon as one frame is there: after a stall the next write plays
    // at once, and a range shorter than the server's default prebuffer plays.
    attr.prebuf = WaveFrameBytes;
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY
                                         | (FPaused ? PA_STREAM_START_CORKED : 0));
    if (Pa().pa_stream_connect_playback(FStream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        const std::uint32_t code = Fail(wrBadFormat, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
        DropStream();
        return code;
    }
    if (!WaitForPulse(FLoop, [this] { return !PA_STREAM_IS_GOOD(Pa().pa_stream_get_state(FStream))
                                   || Pa().pa_stream_get_state(FStream) == PA_STREAM_READY; })) {
        DropStream();
        return Fail(wrTimeout, nullptr);
    }
    if (Pa().pa_stream_get_state(FStream) != PA_STREAM_READY) {
        const std::uint32_t code = Fail(wrBadFormat, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
        DropStream();
        return code;
    }
    FWrittenBytes = 0;
    FHeardFrames = 0;
    FStopped = false;
    return wrNoError;
}

void TPulseWaveOut::DropStream()
{
    if (!FStream)
        return;
    Pa().pa_stream_disconnect(FStream);
    Pa().pa_stream_unref(FStream);
    FStream = nullptr;
}

// The frame being heard, from a timing report fetched for this call: what
// the sink has taken from the stream (read index) less what still waits in
// the sink (its latency), moved on by the report's age. While the sink takes
// data the clock cannot pass what we wrote. Once it has stopped taking (not
// started yet, or run dry) what it took still comes out in real time, counted
// from the first report that saw it stop: later reports of a dry stream give
// the sink's latency over silence, which says nothing about our frames.
// libpulse's own interpolation is not used: on a sink that starts late it
// runs on from the uncork while nothing is heard yet, and a report left
// over from before a stall of the caller would run far ahead.
std::uint32_t TPulseWaveOut::Refresh()
{
    if (!FStream)
        return wrNoError;
    pa_operation* op = Pa().pa_stream_update_timing_info(FStream, nullptr, nullptr);
    if (!op)
        return Fail(wrDeviceLost, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
    const bool answered = WaitForPulse(FLoop, [op] { return Pa().pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    const bool done = Pa().pa_operation_get_state(op) == PA_OPERATION_DONE;
    Pa().pa_operation_unref(op);
    if (!answered)
        return Fail(wrTimeout, nullptr);
    if (!done)
        return Fail(wrDeviceLost, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
    const pa_timing_info* info = Pa().pa_stream_get_timing_info(FStream);
    if (!info)
        return Fail(wrDeviceLost, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
    const auto toFrames = [](std::int64_t usec) { return usec * WaveSampleRate / 1000000; };
    const std::int64_t written = FWrittenBytes / WaveFrameBytes;
    const std::int64_t taken = std::max<std::int64_t>(info->read_index, 0) / WaveFrameBytes;
    const std::int64_t waiting = toFrames(std::int64_t(info->sink_usec));
    std::int64_t heard;
    if (info->playing) {
        FStopped = false;
        heard = std::min(taken - waiting + toFrames(std::int64_t(Pa().pa_timeval_age(&info->timestamp))), written);
    } else {
        if (!FStopped || FStopTaken != taken) {
            FStopped = true;
            FStopTaken = taken;
            FStopHeard = taken - waiting;
            FStopTime = info->timestamp;
        }
        const std::int64_t since = FPaused ? 0 : toFrames(std::int64_t(Pa().pa_timeval_age(&FStopTime)));
        heard = std::min(FStopHeard + since, taken);
    }
    FHeardFrames = std::clamp(heard, FHeardFrames, written);
    while (!FQueue.empty() && FQueue.front().End <= FHeardFrames * WaveFrameBytes) {
        TWaveHeader* header = FQueue.front().Header;
        header->Flags = (header->Flags & ~whdrInQueue) | whdrDone;
        FQueue.pop_front();
    }
    return wrNoError;
}

std::uint32_t TPulseWaveOut::PrepareHeader(TWaveHeader& header)
{
    if (!FLoop)
        return wrNotOpen;
    header.Flags |= whdrPrepared;
    return wrNoError;
}

std::uint32_t TPulseWaveOut::UnprepareHeader(TWaveHeader& header)
{
    if (!FLoop)
        return wrNotOpen;
    TPulseLock lock(FLoop);
    if (header.Flags & whdrInQueue)
        if (const std::uint32_t code = Refresh())
            return code;
    if (header.Flags & whdrInQueue)
        return wrStillPlaying;
    header.Flags &= ~whdrPrepared;
    return wrNoError;
}

std::uint32_t TPulseWaveOut::Write(TWaveHeader& header)
{
    if (!FLoop)
        return wrNotOpen;
    if (!(header.Flags & whdrPrepared))
        return wrUnprepared;
    if (header.Flags & whdrInQueue)
        return wrStillPlaying;
    TPulseLock lock(FLoop);
    if (const std::uint32_t code = CheckConnection())
        return code;
    if (!FStream)
        if (const std::uint32_t code = CreateStream())
            return code;
    // libpulse copies the data, so the header's memory is not touched later.
    if (Pa().pa_stream_write(FStream, header.Data, header.Length, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return Fail(wrDeviceLost, Pa().pa_strerror(Pa().pa_context_errno(FContext)));
    FWrittenBytes += header.Length;
    header.Flags = (header.Flags & ~whdrDone) | whdrInQueue;
    FQueue.push_back({&header, FWrittenBytes});
    return wrNoError;
}

std::uint32_t TPulseWaveOut::Reset()
{
    if (!FLoop)
        return wrNotOpen;
    TPulseLock lock(FLoop);
    DropStream();
    for (TQueued& queued : FQueue)
        queued.Header->Flags = (queued.Header->Flags & ~whdrInQueue) | whdrDone;
    FQueue.clear();
    FWrittenBytes = 0;
    FHeardFrames = 0;
    return CheckConnection();
}

std::uint32_t TPulseWaveOut::Pause()
{
    if (!FLoop)
        return wrNotOpen;
    TPulseLock lock(FLoop);
    if (const std::uint32_t code = CheckConnection())
        return code;
    FPaused = true;
    if (FStream)
        if (pa_operation* op = Pa().pa_stream_cork(FStream, 1, nullptr, nullptr))
            Pa().pa_operation_unref(op);
    return wrNoError;
}

std::uint32_t TPulseWaveOut::Restart()
{
    if (!FLoop)
        return wrNotOpen;
    TPulseLock lock(FLoop);
    if (const std::uint32_t code = CheckConnection())
        return code;
    FPaused = false;
    if (FStream)
        if (pa_operation* op = Pa().pa_stream_cork(FStream, 0, nullptr, nullptr))
            Pa().pa_operation_unref(op);
    return wrNoError;
}

std::uint32_t TPulseWaveOut::GetPosition(TWaveTime& time)
{
    if (!FLoop)
        return wrNotOpen;
    TPulseLock lock(FLoop);
    if (const std::uint32_t code = CheckConnection())
        return code;
    if (const std::uint32_t code = Refresh())
        return code;
    time.Format = wtSamples;
    time.Value = std::uint32_t(FHeardFrames);
    return wrNoError;
}

std::uint32_t TPulseWaveOut::Close()
{
    if (!FLoop)
        return wrNotOpen;
    {
        TPulseLock lock(FLoop);
        if (!FQueue.empty() && CheckConnection() == wrNoError)
            Refresh();
        if (!FQueue.empty())
            return wrStillPlaying;
    }
    Shutdown();
    return wrNoError;
}

void TPulseWaveOut::Shutdown()
{
    if (!FLoop)
        return;
    {
        TPulseLock lock(FLoop);
        DropStream();
    }
    ClosePulseConnection(FLoop, FContext);
    for (TQueued& queued : FQueue)
        queued.Header->Flags = (queued.Header->Flags & ~whdrInQueue) | whdrDone;
    FQueue.clear();
}
