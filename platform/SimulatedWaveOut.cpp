/*
 * Simulates a wave-out device whose clock moves only through Advance. Write appends a header's
 * bytes to the unplayed buffer and records in FQueue the frame total at which that header ends.
 * Advance moves bytes from the unplayed buffer to Heard and marks done each header whose end has
 * been reached. Reset drops both the queue and the unplayed bytes. Every call first checks the
 * failure injected for its kind, so a code set by FailCall wins over every other check and changes
 * no state.
 */
#include "SimulatedWaveOut.h"

#include <algorithm>

TSimulatedWaveOut::TSimulatedWaveOut(std::uint32_t counterOffset)
    : FOffset(counterOffset)
{
}

std::uint32_t TSimulatedWaveOut::Open()
{
    if (Failure(wcOpen))
        return Failure(wcOpen);
    if (FOpen)
        return wrAlreadyOpen;
    FOpen = true;
    FPaused = false;
    // Open starts the counters afresh, but Heard, the prepared count and the reset count carry
    // over.
    FWritten = 0;
    FPlayed = 0;
    FUnplayed.clear();
    return wrNoError;
}

std::uint32_t TSimulatedWaveOut::PrepareHeader(TWaveHeader& header)
{
    if (Failure(wcPrepareHeader))
        return Failure(wcPrepareHeader);
    if (!FOpen)
        return wrNotOpen;
    // Counting only on the change of the flag keeps PreparedCount right when the same header is
    // prepared twice.
    if (!(header.Flags & whdrPrepared))
        ++FPrepared;
    header.Flags |= whdrPrepared;
    return wrNoError;
}

std::uint32_t TSimulatedWaveOut::UnprepareHeader(TWaveHeader& header)
{
    if (Failure(wcUnprepareHeader))
        return Failure(wcUnprepareHeader);
    if (!FOpen)
        return wrNotOpen;
    if (header.Flags & whdrInQueue)
        return wrStillPlaying;
    if (header.Flags & whdrPrepared)
        --FPrepared;
    header.Flags &= ~whdrPrepared;
    return wrNoError;
}

std::uint32_t TSimulatedWaveOut::Write(TWaveHeader& header)
{
    if (Failure(wcWrite))
        return Failure(wcWrite);
    if (!FOpen)
        return wrNotOpen;
    if (!(header.Flags & whdrPrepared))
        return wrUnprepared;
    if (header.Flags & whdrInQueue)
        return wrStillPlaying;
    // A header written again after it finished loses its old done flag.
    header.Flags = (header.Flags & ~whdrDone) | whdrInQueue;
    FUnplayed.append(header.Data, header.Length);
    FWritten += header.Length / WaveFrameBytes;
    // End is the running total after this header. For example, a first header of 4000 bytes ends
    // at frame 1000.
    FQueue.push_back({&header, FWritten});
    return wrNoError;
}

std::uint32_t TSimulatedWaveOut::Reset()
{
    if (Failure(wcReset))
        return Failure(wcReset);
    if (!FOpen)
        return wrNotOpen;
    // Queued headers are handed back marked done and no longer queued, which lets UnprepareHeader
    // accept them afterwards.
    for (TQueued& queued : FQueue)
        queued.Header->Flags = (queued.Header->Flags & ~whdrInQueue) | whdrDone;
    FQueue.clear();
    FUnplayed.clear();
    FWritten = 0;
    FPlayed = 0;
    ++FResets;
    return wrNoError;
}

std::uint32_t TSimulatedWaveOut::Pause()
{
    if (Failure(wcPause))
        return Failure(wcPause);
    if (!FOpen)
        return wrNotOpen;
    FPaused = true;
    return wrNoError;
}

std::uint32_t TSimulatedWaveOut::Restart()
{
    if (Failure(wcRestart))
        return Failure(wcRestart);
    if (!FOpen)
        return wrNotOpen;
    FPaused = false;
    return wrNoError;
}

std::uint32_t TSimulatedWaveOut::GetPosition(TWaveTime& time)
{
    if (Failure(wcGetPosition))
        return Failure(wcGetPosition);
    if (!FOpen)
        return wrNotOpen;
    // A forced format overrides the caller's. wtSamples and unknown formats report frames
    // unchanged.
    const std::uint32_t format = FTimeFormat ? FTimeFormat : time.Format;
    std::int64_t units = FPlayed;
    // For example, 88200 frames played give 2000 in wtMs or 352800 in wtBytes.
    if (format == wtMs)
        units = FPlayed * 1000 / WaveSampleRate;
    else if (format == wtBytes)
        units = FPlayed * WaveFrameBytes;
    time.Format = format;
    // The sum is cut to 32 bits, so an offset near 2^32 makes the value wrap after a few frames,
    // as a real counter does after long play.
    time.Value = std::uint32_t(FOffset + std::uint64_t(units));
    return wrNoError;
}

std::uint32_t TSimulatedWaveOut::Close()
{
    if (Failure(wcClose))
        return Failure(wcClose);
    if (!FOpen)
        return wrNotOpen;
    // Headers still queued keep the device open, so a test must play them out or reset first.
    if (!FQueue.empty())
        return wrStillPlaying;
    FOpen = false;
    return wrNoError;
}

void TSimulatedWaveOut::Advance(std::int64_t frames)
{
    if (!FOpen || FPaused || frames <= 0)
        return;
    // Play never goes past what was written, so step is 0 once the queue is dry and the loop below
    // then finds nothing new.
    const std::int64_t step = std::min(frames, FWritten - FPlayed);
    FHeard.append(FUnplayed.constData(), step * WaveFrameBytes);
    FUnplayed.remove(0, step * WaveFrameBytes);
    FPlayed += step;
    // Headers end in write order, so only the front needs checking, and one Advance can finish
    // several of them.
    while (!FQueue.empty() && FQueue.front().End <= FPlayed) {
        TWaveHeader* header = FQueue.front().Header;
        header->Flags = (header->Flags & ~whdrInQueue) | whdrDone;
        FQueue.pop_front();
    }
}

void TSimulatedWaveOut::FailCall(TWaveCall call, std::uint32_t code)
{
    FFailures[call] = code;
}
