#pragma once

// Plays a range of the audio document's PCM file through a wave-out device,
// with linear fades applied on the fly, optionally looping, and tells which
// source frame is being heard. No thread and no callback: the editor polls
// it every 50 ms and Poll refills the four 50 ms buffers the device has
// finished. Range, fades and loop can change while playing; queued audio is
// thrown away only when it no longer fits the new settings.

#include "platform/WaveOut.h"

#include <QFile>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// Which source frames lie where in the output stream.
struct TPlaybackSegment {
    std::int64_t Source = 0;   // first frame in the PCM file
    std::int64_t Output = 0;   // its index in the output since the last (re)start
    std::int64_t Count = 0;
};

constexpr int PlaybackBufferFrames = 2205;   // 50 ms
constexpr int PlaybackBufferCount = 4;

struct TPlaybackBuffer {
    TWaveHeader Header;
    alignas(4) std::array<char, PlaybackBufferFrames * WaveFrameBytes> Samples{};
    // What the last fill wrote here: one segment, or two and more when the
    // looped range wraps inside the buffer.
    std::vector<TPlaybackSegment> Segments;
    bool Queued = false;   // written, and no fill has yet seen it done
};

class TAudioPlayback
{
public:
    // Plays through `device`, which must outlive the player.
    explicit TAudioPlayback(TWaveOut& device);
    ~TAudioPlayback();
    TAudioPlayback(const TAudioPlayback&) = delete;
    TAudioPlayback& operator=(const TAudioPlayback&) = delete;

    void Play(const QString& pcmFile, std::int64_t startMs, std::int64_t endMs, std::int32_t fadeInMs,
              std::int32_t fadeOutMs, bool loop);
    void UpdateRange(std::int64_t startMs, std::int64_t endMs, std::int32_t fadeInMs, std::int32_t fadeOutMs,
                     bool loop);
    bool Poll();
    void Stop();

    bool Playing() const { return FPlaying; }
    // The source time being heard, rounded up so that a position of
    // MsToFrames(t) reads back as t. Asks the device while playing.
    std::int64_t PositionMs();
    std::int64_t LengthMs() const;

private:
    void CheckWaveResult(std::uint32_t code) const;
    void CheckRange(std::int64_t startMs, std::int64_t endMs) const;
    void SetRange(std::int64_t startMs, std::int64_t endMs, std::int32_t fadeInMs, std::int32_t fadeOutMs,
                  bool loop);
    TWaveTime ReadCounter();
    std::int64_t UpdatePosition();
    void FillBuffers();
    void ReadFrames(std::int64_t first, std::int64_t count, char* target);
    void ApplyFades(std::int64_t first, std::int64_t count, char* samples) const;
    void RestartAt(std::int64_t frame);

    TWaveOut& FDevice;
    TWaveOut* FHandle = nullptr;   // the device while open
    QFile FStream;
    std::array<TPlaybackBuffer, PlaybackBufferCount> FBuffers;
    std::int64_t FStart = 0;
    std::int64_t FEnd = 0;
    std::int64_t FNext = 0;
    std::int64_t FFadeIn = 0;
    std::int64_t FFadeOut = 0;
    std::int64_t FSubmitted = 0;
    std::int64_t FPlayed = 0;
    std::int64_t FPosition = 0;
    std::int64_t FDeviceUnits = 0;
    std::uint32_t FCounter = 0;
    std::uint32_t FCounterType = 0;
    bool FLoop = false;
    bool FPlaying = false;
};
