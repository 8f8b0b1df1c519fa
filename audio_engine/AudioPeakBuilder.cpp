#include "AudioPeakBuilder.h"

namespace {

// One step of the fold: about as much work as scanning 1 MiB of PCM.
constexpr int64_t WorkPerStep = 262144;

// The cut blocks are read in windows of 256 KiB, which stay in the cache...
constexpr int64_t WindowFrames = 65536;
// ...when an array has at least this many elements per window; the ends of
// longer elements are read by themselves. Copying a window costs about as
// much as sixteen small reads.
constexpr int64_t DenseElementsPerWindow = 8;

// Raises each of count blocks of blockSamples samples in out to the largest
// magnitude of its samples in frames.
void BlockMagnitudes(const char* frames, int64_t count, int64_t blockSamples, quint16* out)
{
    for (int64_t k = 0; k < count; ++k, frames += blockSamples * 2)
        out[k] = std::max(out[k], quint16(LargestMagnitude(frames, blockSamples)));
}

} // namespace

TAudioPeakBuilder::TAudioPeakBuilder(int64_t mostBlocks) : FMostBlocks(std::max<int64_t>(2, mostBlocks + mostBlocks % 2))
{
    // Address space only: pages are used as blocks fill them.
    FBlocks.reserve(size_t(FMostBlocks));
}

void TAudioPeakBuilder::Add(int64_t first, const char* frames, int64_t count)
{
    if (count <= 0)
        return;
    const int64_t end = first + count;
    while (((end - 1) >> FBlockShift) >= FMostBlocks)
        MergeBlocks();
    const size_t blocksToEnd = size_t(((end - 1) >> FBlockShift) + 1);
    if (FBlocks.size() < blocksToEnd)
        FBlocks.resize(blocksToEnd, 0);
    FFrames += count;
    while (count > 0) {
        const int64_t blockFrames = BlockFrames();
        const int64_t block = first >> FBlockShift;
        int64_t taken;
        if (first == block << FBlockShift && count >= blockFrames) {
            // Whole blocks, as many as there are.
            const int64_t blocks = count >> FBlockShift;
            BlockMagnitudes(frames, blocks, blockFrames * 2, FBlocks.data() + block);
            taken = blocks << FBlockShift;
        } else {
            // Part of one block: its other frames come before or after, or
            // from the neighbouring stretch.
            taken = std::min(count, (block + 1) * blockFrames - first);
            FBlocks[size_t(block)] = std::max(FBlocks[size_t(block)], quint16(LargestMagnitude(frames, taken * 2)));
        }
        frames += taken * PcmBytesPerFrame;
        first += taken;
        count -= taken;
    }
}

void TAudioPeakBuilder::MergeBlocks()
{
    const size_t merged = (FBlocks.size() + 1) / 2;
    for (size_t j = 0; j < merged; ++j)
        FBlocks[j] = 2 * j + 1 < FBlocks.size() ? std::max(FBlocks[2 * j], FBlocks[2 * j + 1]) : FBlocks[2 * j];
    FBlocks.resize(merged);
    ++FBlockShift;
}

void TAudioPeakBuilder::Start(int64_t overviewCount, int64_t detailCount)
{
    FOverview = TAudioPeaks(qsizetype(overviewCount), 0.0f);
    FDetail = TAudioPeaks(qsizetype(detailCount), 0.0f);
    FArray = 0;
    FElement = 0;
    FWindow.resize(WindowFrames * PcmBytesPerFrame);
    FWindowFrames = 0;
}

int TAudioPeakBuilder::FramesMagnitude(const TFrameReader& read, int64_t from, int64_t to, bool dense,
                                       int64_t& work)
{
    if (from >= to)
        return 0;
    if (from < FWindowFirst || to > FWindowFirst + FWindowFrames) {
        const int64_t frames = dense ? std::min(WindowFrames, FFrames - from) : to - from;
        read(from, frames, FWindow.data());
        FWindowFirst = from;
        FWindowFrames = frames;
        work += frames;
    }
    return LargestMagnitude(FWindow.constData() + (from - FWindowFirst) * PcmBytesPerFrame, (to - from) * 2);
}

int TAudioPeakBuilder::ElementMagnitude(const TFrameReader& read, int64_t from, int64_t to, bool dense,
                                        int64_t& work)
{
    const int64_t firstBlock = (from + BlockFrames() - 1) >> FBlockShift;
    const int64_t endBlock = to >> FBlockShift;
    if (firstBlock >= endBlock) // no whole block inside: the frames themselves
        return FramesMagnitude(read, from, to, dense, work);
    int largest = 0;
    for (int64_t k = firstBlock; k < endBlock; ++k)
        largest = std::max(largest, int(FBlocks[size_t(k)]));
    work += endBlock - firstBlock;
    // The cut blocks at both ends, read from the file.
    largest = std::max(largest, FramesMagnitude(read, from, firstBlock << FBlockShift, dense, work));
    return std::max(largest, FramesMagnitude(read, endBlock << FBlockShift, to, dense, work));
}

bool TAudioPeakBuilder::Fold(const TFrameReader& read, const QElapsedTimer& clock, qint64 budgetMs)
{
    TAudioPeaks* arrays[] = {&FOverview, &FDetail};
    while (FArray < 2) {
        TAudioPeaks& peaks = *arrays[FArray];
        const int64_t n = peaks.size();
        const bool dense = FFrames / n * DenseElementsPerWindow <= WindowFrames;
        // Element e begins at the first frame f with f * n div total = e,
        // e * total / n rounded up: kept as quotient and remainder, so that
        // the next element's beginning needs no division.
        const int64_t step = FFrames / n, stepRemainder = FFrames % n;
        int64_t quotient = FElement * FFrames / n, remainder = FElement * FFrames % n;
        int64_t from = quotient + (remainder > 0);
        int64_t work = 0;
        for (; FElement < n && work < WorkPerStep; ++FElement) {
            quotient += step;
            remainder += stepRemainder;
            if (remainder >= n) {
                ++quotient;
                remainder -= n;
            }
            const int64_t to = quotient + (remainder > 0);
            if (from < to)
                peaks[FElement] = PeakLevel(ElementMagnitude(read, from, to, dense, work));
            from = to;
        }
        if (FElement == n) {
            ++FArray;
            FElement = 0;
        }
        if (clock.elapsed() >= budgetMs)
            break;
    }
    return FArray == 2;
}
