#pragma once

#include <QVector>
#include <cstdint>

// Raw PCM as the engine handles it everywhere: headerless signed 16-bit
// little-endian, two interleaved channels (left first), 44100 frames/s.
inline constexpr int PcmSampleRate = 44100;
inline constexpr int PcmBytesPerFrame = 4;

// Every millisecond time becomes a frame position through this one rule, so
// that what playback plays and what a render writes start on the same frame.
constexpr int64_t MsToFrames(int64_t ms)
{
    return ms * PcmSampleRate / 1000;
}

constexpr int64_t FramesToMs(int64_t frames)
{
    return frames * 1000 / PcmSampleRate;
}

// Peak levels 0 ... 1: the largest absolute sample of both channels over the
// frames an element covers, divided by 32768.
using TAudioPeaks = QVector<float>;

enum TAudioOperation { aoNone, aoLoad, aoPreview, aoSave };
