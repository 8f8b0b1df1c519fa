#pragma once

// The wave-out layer on a PulseAudio server (PipeWire desktops serve the same
// protocol). The position is the stream's playback clock — the frame leaving
// the sink now, with the server's buffers and the sink's latency taken off —
// not the count of frames handed over. libpulse's own thread runs the
// connection; every call here takes its lock, so callers see an ordinary
// single-threaded object.

#include "WaveOut.h"

#include <sys/time.h>

#include <cstdint>
#include <deque>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

class TPulseWaveOut : public TWaveOut
{
public:
    TPulseWaveOut() = default;
    ~TPulseWaveOut() override;
    TPulseWaveOut(const TPulseWaveOut&) = delete;
    TPulseWaveOut& operator=(const TPulseWaveOut&) = delete;

    std::uint32_t Open() override;
    std::uint32_t PrepareHeader(TWaveHeader& header) override;
    std::uint32_t UnprepareHeader(TWaveHeader& header) override;
    std::uint32_t Write(TWaveHeader& header) override;
    std::uint32_t Reset() override;
    std::uint32_t Pause() override;
    std::uint32_t Restart() override;
    std::uint32_t GetPosition(TWaveTime& time) override;
    std::uint32_t Close() override;

    // The code's text, followed by the server's own reason when the last
    // failure with this code came with one.
    QString ErrorText(std::uint32_t code) const override;

private:
    struct TQueued {
        TWaveHeader* Header;
        std::int64_t End;   // byte after its last one, counted since the last reset
    };

    std::uint32_t Fail(std::uint32_t code, const char* reason);
    std::uint32_t CheckConnection();
    std::uint32_t CreateStream();
    void DropStream();
    std::uint32_t Refresh();
    void Shutdown();

    pa_threaded_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    pa_stream* FStream = nullptr;   // null after a reset until the next write
    bool FPaused = false;
    std::int64_t FWrittenBytes = 0;
    std::int64_t FHeardFrames = 0;
    // The first report that found the sink no longer taking data.
    bool FStopped = false;
    std::int64_t FStopTaken = 0;
    std::int64_t FStopHeard = 0;
    timeval FStopTime{};
    std::deque<TQueued> FQueue;
    std::uint32_t FFailCode = wrNoError;
    QString FFailReason;
};
