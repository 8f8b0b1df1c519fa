#include "AudioPlayback.h"

#include "AudioError.h"
#include "AudioTypes.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>

TAudioPlayback::TAudioPlayback(TWaveOut& device)
    : FDevice(device)
{
}

TAudioPlayback::~TAudioPlayback()
{
    Stop();
}

void TAudioPlayback::CheckWaveResult(std::uint32_t code) const
{
    if (code != wrNoError)
        throw EAudioError(QStringLiteral("Воспроизведение: ") + FDevice.ErrorText(code));
}

void TAudioPlayback::CheckRange(std::int64_t startMs, std::int64_t endMs) const
{
    // Times beyond what MsToFrames can compute lie beyond any file anyway.
    const std::int64_t largestMs = std::numeric_limits<std::int64_t>::max() / PcmSampleRate;
    if (startMs < 0 || endMs <= startMs || endMs > largestMs
        || MsToFrames(endMs) > FStream.size() / PcmBytesPerFrame)
        throw EAudioError(QStringLiteral("Недопустимые границы фрагмента"));
}

void TAudioPlayback::SetRange(std::int64_t startMs, std::int64_t endMs, std::int32_t fadeInMs,
                              std::int32_t fadeOutMs, bool loop)
{
    FStart = MsToFrames(startMs);
    FEnd = MsToFrames(endMs);
    FFadeIn = MsToFrames(std::max(0, fadeInMs));
    FFadeOut = MsToFrames(std::max(0, fadeOutMs));
    FLoop = loop;
}

void TAudioPlayback::Play(const QString& pcmFile, std::int64_t startMs, std::int64_t endMs,
                          std::int32_t fadeInMs, std::int32_t fadeOutMs, bool loop)
{
    Stop();
    try {
        FStream.setFileName(pcmFile);
        if (!FStream.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Не удалось открыть %1: %2").arg(pcmFile, FStream.errorString()));
        CheckRange(startMs, endMs);
        SetRange(startMs, endMs, fadeInMs, fadeOutMs, loop);
        CheckWaveResult(FDevice.Open());
        FHandle = &FDevice;
        for (TPlaybackBuffer& buffer : FBuffers) {
            buffer.Header.Data = buffer.Samples.data();
            buffer.Header.Length = buffer.Samples.size();
            CheckWaveResult(FHandle->PrepareHeader(buffer.Header));
        }
        FPlaying = true;
        RestartAt(FStart);
    } catch (...) {
        Stop();
        throw;
    }
}

// Throws away everything queued and starts the output at a source frame.
void TAudioPlayback::RestartAt(std::int64_t frame)
{
    CheckWaveResult(FHandle->Reset());
    // Paused, the buffers written next start together.
    CheckWaveResult(FHandle->Pause());
    FSubmitted = 0;
    FPlayed = 0;
    FDeviceUnits = 0;
    // Counting starts from what the device says right after the reset rather
    // than from zero, so a device whose counter does not return to zero
    // cannot make the player believe that counter's value was played.
    const TWaveTime time = ReadCounter();
    FCounter = time.Value;
    FCounterType = time.Format;
    FNext = frame;
    FPosition = frame;
    for (TPlaybackBuffer& buffer : FBuffers) {
        buffer.Queued = false;
        buffer.Segments.clear();
    }
    FillBuffers();
    CheckWaveResult(FHandle->Restart());
}

TWaveTime TAudioPlayback::ReadCounter()
{
    TWaveTime time;
    time.Format = wtSamples;
    CheckWaveResult(FHandle->GetPosition(time));
    if (time.Format != wtMs && time.Format != wtSamples && time.Format != wtBytes)
        throw EAudioError(QStringLiteral("Не удалось определить позицию воспроизведения"));
    return time;
}

void TAudioPlayback::ReadFrames(std::int64_t first, std::int64_t count, char* target)
{
    const std::int64_t bytes = count * PcmBytesPerFrame;
    const std::int64_t got = FStream.seek(first * PcmBytesPerFrame) ? FStream.read(target, bytes) : -1;
    if (got == bytes)
        return;
    // A file cut short while playing reads short without any error to tell.
    const QString reason = got >= 0 ? QStringLiteral("файл короче ожидаемого") : FStream.errorString();
    throw Exception(QStringLiteral("Не удалось прочитать %1: %2").arg(FStream.fileName(), reason));
}

// The gain depends only on the source frame, so every loop pass is faded
// alike: the range's first frame is silent under a fade-in, FStart + FFadeIn
// plays at full level, and the last frame at 1/FFadeOut of its level.
void TAudioPlayback::ApplyFades(std::int64_t first, std::int64_t count, char* samples) const
{
    if (FFadeIn <= 0 && FFadeOut <= 0)
        return;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t p = first + i;
        double gain = 1;
        if (FFadeIn > 0)
            gain = std::min(1.0, double(p - FStart) / double(FFadeIn));
        if (FFadeOut > 0)
            gain = std::min(gain, double(FEnd - p) / double(FFadeOut));
        gain = std::clamp(gain, 0.0, 1.0);
        if (gain == 1.0)
            continue;
        char* frame = samples + i * PcmBytesPerFrame;
        for (int channel = 0; channel < 2; ++channel) {
            char* at = frame + channel * 2;
            // nearbyint rounds halves to even in the default rounding mode.
            const double value = std::nearbyint(gain * qFromLittleEndian<qint16>(at));
            qToLittleEndian<qint16>(qint16(value), at);
        }
    }
}

void TAudioPlayback::FillBuffers()
{
    for (TPlaybackBuffer& buffer : FBuffers) {
        if (buffer.Queued && (buffer.Header.Flags & whdrDone))
            buffer.Queued = false;
        if (buffer.Queued)
            continue;
        std::int64_t filled = 0;
        buffer.Segments.clear();
        while (filled < PlaybackBufferFrames) {
            if (FNext >= FEnd) {
                if (!FLoop)
                    break;
                FNext = FStart;
            }
            const std::int64_t n = std::min(PlaybackBufferFrames - filled, FEnd - FNext);
            if (n <= 0)
                break;
            char* target = buffer.Samples.data() + filled * PcmBytesPerFrame;
            ReadFrames(FNext, n, target);
            buffer.Segments.push_back({FNext, FSubmitted + filled, n});
            ApplyFades(FNext, n, target);
            FNext += n;
            filled += n;
        }
        if (filled > 0) {
            buffer.Header.Length = std::uint32_t(filled * PcmBytesPerFrame);
            CheckWaveResult(FHandle->Write(buffer.Header));
            buffer.Queued = true;
            FSubmitted += filled;
        }
    }
}

std::int64_t TAudioPlayback::UpdatePosition()
{
    if (!FHandle)
        return FPosition;
    const TWaveTime time = ReadCounter();
    // Modulo 2^32, so the count stays right when the device's 32-bit counter
    // wraps (after about 6.8 hours in bytes or 27 hours in samples).
    const std::uint32_t delta = time.Value - FCounter;
    if (FCounterType != 0 && FCounterType != time.Format)
        throw EAudioError(QStringLiteral("Изменился формат позиции воспроизведения"));
    FCounterType = time.Format;
    FDeviceUnits += delta;
    if (FCounterType == wtMs)
        FPlayed = FDeviceUnits * PcmSampleRate / 1000;
    else if (FCounterType == wtSamples)
        FPlayed = FDeviceUnits;
    else
        FPlayed = FDeviceUnits / PcmBytesPerFrame;
    FCounter = time.Value;
    // Segments of buffers that are done but not yet refilled still count.
    for (const TPlaybackBuffer& buffer : FBuffers)
        for (const TPlaybackSegment& segment : buffer.Segments)
            if (segment.Output <= FPlayed && FPlayed < segment.Output + segment.Count) {
                FPosition = segment.Source + (FPlayed - segment.Output);
                return FPosition;
            }
    if (FPlayed >= FSubmitted && !FLoop)
        FPosition = FEnd;
    return FPosition;
}

std::int64_t TAudioPlayback::PositionMs()
{
    return (UpdatePosition() * 1000 + PcmSampleRate - 1) / PcmSampleRate;
}

std::int64_t TAudioPlayback::LengthMs() const
{
    return ((FEnd - FStart) * 1000 + PcmSampleRate - 1) / PcmSampleRate;
}

bool TAudioPlayback::Poll()
{
    if (FPlaying) {
        UpdatePosition();
        FillBuffers();
        // A counter in milliseconds stops short of a written total that is no
        // whole number of milliseconds; the buffers all being back tells then.
        const bool allReturned = std::none_of(FBuffers.begin(), FBuffers.end(),
                                              [](const TPlaybackBuffer& buffer) { return buffer.Queued; });
        if (!FLoop && (FPlayed >= FSubmitted || allReturned)) {
            FPosition = FEnd;
            Stop();
        }
    }
    return FPlaying;
}

void TAudioPlayback::UpdateRange(std::int64_t startMs, std::int64_t endMs, std::int32_t fadeInMs,
                                 std::int32_t fadeOutMs, bool loop)
{
    if (!FPlaying)
        return;
    CheckRange(startMs, endMs);
    std::int64_t pos = UpdatePosition();
    const std::int64_t oldStart = FStart;
    const std::int64_t oldEnd = FEnd;
    const bool oldLoop = FLoop;
    SetRange(startMs, endMs, fadeInMs, fadeOutMs, loop);
    bool restart = false;
    if (pos >= FEnd) {
        if (!FLoop) {
            FPosition = FEnd;
            Stop();
            return;
        }
        pos = FStart;
        restart = true;
    } else
        restart = pos < FStart;
    pos = std::max(pos, FStart);
    const bool rangeChanged = FStart != oldStart || FEnd != oldEnd;
    const bool loopSwitchedOff = oldLoop && !FLoop;
    for (const TPlaybackBuffer& buffer : FBuffers)
        for (const TPlaybackSegment& segment : buffer.Segments) {
            if (segment.Output + segment.Count <= FPlayed)
                continue;
            const std::int64_t played = std::max<std::int64_t>(0, FPlayed - segment.Output);
            // Queued audio lies outside the new range.
            if (segment.Source + played < FStart || segment.Source + segment.Count > FEnd)
                restart = true;
            // A queued jump back to the old loop start has not begun to play.
            if ((rangeChanged || loopSwitchedOff) && segment.Source == oldStart && segment.Output > FPlayed)
                restart = true;
        }
    // Otherwise queued audio (at most 200 ms) keeps the fades it was written
    // with, and new data takes the new settings.
    if (restart)
        RestartAt(pos);
    else
        FillBuffers();
}

void TAudioPlayback::Stop()
{
    FPlaying = false;
    // Results are ignored: stopping must always leave everything closed.
    if (FHandle) {
        FHandle->Reset();
        for (TPlaybackBuffer& buffer : FBuffers)
            if (buffer.Header.Flags & whdrPrepared)
                FHandle->UnprepareHeader(buffer.Header);
        FHandle->Close();
        FHandle = nullptr;
    }
    for (TPlaybackBuffer& buffer : FBuffers) {
        buffer.Queued = false;
        buffer.Segments.clear();
        buffer.Header = TWaveHeader();
    }
    FStream.close();
}
