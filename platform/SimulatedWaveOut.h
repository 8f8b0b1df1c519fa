#pragma once

// A wave-out device without sound: it plays only when the test advances its
// clock, records every frame it has "played", and can be told to fail a call
// or to answer positions in another format. Its position counter can start
// at an offset so that the wrap of the 32-bit counter comes within reach.

#include "WaveOut.h"

#include <QByteArray>
#include <cstdint>
#include <deque>

enum TWaveCall {
    wcOpen, wcPrepareHeader, wcUnprepareHeader, wcWrite, wcReset, wcPause, wcRestart, wcGetPosition, wcClose,
    wcCount
};

class TSimulatedWaveOut : public TWaveOut
{
public:
    explicit TSimulatedWaveOut(std::uint32_t counterOffset = 0);

    std::uint32_t Open() override;
    std::uint32_t PrepareHeader(TWaveHeader& header) override;
    std::uint32_t UnprepareHeader(TWaveHeader& header) override;
    std::uint32_t Write(TWaveHeader& header) override;
    std::uint32_t Reset() override;
    std::uint32_t Pause() override;
    std::uint32_t Restart() override;
    std::uint32_t GetPosition(TWaveTime& time) override;
    std::uint32_t Close() override;

    // Plays up to `frames` of the queued audio (less when the queue runs
    // dry); nothing while closed or paused. Finished headers are marked done.
    void Advance(std::int64_t frames);
    // Every later call of that kind returns `code` (wrNoError to heal it).
    void FailCall(TWaveCall call, std::uint32_t code);
    // Answer positions in this format (0: in the format asked for); any
    // value is passed through, so unusable formats can be simulated too.
    void SetTimeFormat(std::uint32_t format) { FTimeFormat = format; }

    bool IsOpen() const { return FOpen; }
    bool IsPaused() const { return FPaused; }
    int ResetCount() const { return FResets; }
    int QueuedCount() const { return int(FQueue.size()); }
    int PreparedCount() const { return FPrepared; }
    // Frames written and played since the last reset.
    std::int64_t Written() const { return FWritten; }
    std::int64_t Played() const { return FPlayed; }
    // Everything played since the device was created, in order.
    const QByteArray& Heard() const { return FHeard; }

private:
    struct TQueued {
        TWaveHeader* Header;
        std::int64_t End;   // frame after its last one, counted since the last reset
    };

    std::uint32_t Failure(TWaveCall call) const { return FFailures[call]; }

    std::uint32_t FOffset;
    std::uint32_t FTimeFormat = 0;
    std::uint32_t FFailures[wcCount] = {};
    bool FOpen = false;
    bool FPaused = false;
    int FResets = 0;
    int FPrepared = 0;
    std::int64_t FWritten = 0;
    std::int64_t FPlayed = 0;
    QByteArray FUnplayed;    // written since the last reset, not yet played
    QByteArray FHeard;
    std::deque<TQueued> FQueue;
};
