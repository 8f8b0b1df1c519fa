#pragma once

#include "AudioTypes.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// The magnitude of one sample, 0 ... 32768, computed without a branch.
inline quint16 SampleMagnitude(qint16 sample)
{
    const quint16 sign = quint16(sample >> 15);
    return quint16((quint16(sample) ^ sign) - sign);
}

// The largest absolute value of count 16-bit little-endian samples, 0 ...
// 32768. Kept in sixteen lanes, which the compiler turns into a few vector
// instructions per 32 bytes.
inline int LargestMagnitude(const char* samples, int64_t count)
{
    constexpr int Lanes = 16;
    quint16 largest = 0;
    int64_t k = 0;
    if (count >= Lanes) {
        quint16 lane[Lanes] = {};
        for (; k + Lanes <= count; k += Lanes)
            for (int j = 0; j < Lanes; ++j)
                lane[j] = std::max(lane[j], SampleMagnitude(qFromLittleEndian<qint16>(samples + (k + j) * 2)));
        for (int width = Lanes / 2; width > 0; width /= 2)
            for (int j = 0; j < width; ++j)
                lane[j] = std::max(lane[j], lane[j + width]);
        largest = lane[0];
    }
    for (; k < count; ++k)
        largest = std::max(largest, SampleMagnitude(qFromLittleEndian<qint16>(samples + k * 2)));
    return largest;
}

// The peak level of a largest magnitude: 0 ... 1, -32768 gives exactly 1.
inline float PeakLevel(int magnitude)
{
    return float(magnitude) / 32768.0f;
}

// Folds decoded PCM into the overview and detail peaks while the decoders
// are still writing it, each its own stretch of the file. Element e of an
// array of n covers the frames f with f * n div total = e, so no element's
// frames are known before the total is. Until then each frame only raises
// the maximum of its short block; once the total is known, an element takes
// the maxima of the blocks that lie inside it and reads the frames of the
// blocks its two ends cut from the finished file. The arrays come out value
// for value as a scan of the finished file gives them. The blocks are
// capped: when the frames reach past the cap, neighbours merge and every
// block becomes twice as long.
class TAudioPeakBuilder
{
public:
    // Reads count frames from frame first of the finished file into to;
    // raises when it cannot.
    using TFrameReader = std::function<void(int64_t first, int64_t count, char* to)>;

    // 2^21 blocks (4 MiB) keep 8-frame blocks up to 6:20, while the detail
    // elements are 64 frames long; beyond that an element's two cut blocks
    // are at most a quarter of its frames.
    static constexpr int64_t DefaultMostBlocks = 2097152;

    // mostBlocks: the cap, an even number.
    explicit TAudioPeakBuilder(int64_t mostBlocks = DefaultMostBlocks);

    // count whole frames of the file from frame first on; every frame of
    // the file once, in any order.
    void Add(int64_t first, const char* frames, int64_t count);
    // Frames added so far; all of the file's when the arrays are started.
    int64_t Frames() const { return FFrames; }
    int64_t BlockFrames() const { return int64_t(1) << FBlockShift; }

    // All frames are in: the arrays get their lengths, all zero.
    void Start(int64_t overviewCount, int64_t detailCount);
    // Fills the arrays, reading cut blocks through read, in steps of about
    // 1 MiB of work until clock has run budgetMs (at least one step); true
    // when both arrays are complete.
    bool Fold(const TFrameReader& read, const QElapsedTimer& clock, qint64 budgetMs);

    TAudioPeaks& Overview() { return FOverview; }
    TAudioPeaks& Detail() { return FDetail; }

private:
    void MergeBlocks();
    // The largest magnitude over frames [from, to); adds the frames read and
    // blocks looked at to work.
    int ElementMagnitude(const TFrameReader& read, int64_t from, int64_t to, bool dense, int64_t& work);
    int FramesMagnitude(const TFrameReader& read, int64_t from, int64_t to, bool dense, int64_t& work);

    int64_t FMostBlocks;
    int FBlockShift = 3; // blocks of 8 frames: 32 bytes, two vector registers
    int64_t FFrames = 0;
    std::vector<quint16> FBlocks;
    TAudioPeaks FOverview;
    TAudioPeaks FDetail;
    // The fold's place: the array (0 overview, 1 detail, 2 done) and element.
    int FArray = 0;
    int64_t FElement = 0;
    // Frames of the finished file read for the cut blocks.
    QByteArray FWindow;
    int64_t FWindowFirst = 0;
    int64_t FWindowFrames = 0;
};
