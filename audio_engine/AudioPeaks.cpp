// The waveform peaks of TAudioDocument: folding the decoded PCM into the
// overview and detail arrays while it is read once, and resampling any time
// range to the width the view asks for.
#include "AudioDocument.h"

#include "platform/Exception.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

constexpr int ReadPieceBytes = 32768;
constexpr int PiecesPerChunk = 32; // one ScanChunk: at most 1 MiB of PCM

// Ranges up to this size are computed from the PCM file itself (exact when
// zoomed in); longer ones from the detail peaks, without file access.
constexpr int64_t LargestFileRangeBytes = 16777216;

// The louder channel of one frame, 0 ... 1; -32768 gives exactly 1.
inline float FrameLevel(const char* frame)
{
    const int left = qFromLittleEndian<qint16>(frame);
    const int right = qFromLittleEndian<qint16>(frame + 2);
    return float(std::max(std::abs(left), std::abs(right))) / 32768.0f;
}

// The largest absolute value of count 16-bit little-endian samples.
int LargestMagnitude(const char* samples, int64_t count)
{
    int largest = 0;
    for (int64_t k = 0; k < count; ++k)
        largest = std::max(largest, std::abs(int(qFromLittleEndian<qint16>(samples + k * 2))));
    return largest;
}

} // namespace

bool TAudioDocument::ScanChunk()
{
    char buffer[ReadPieceBytes];
    const int64_t overviewCount = FNewPeaks.size();
    const int64_t detailCount = FNewDetailPeaks.size();
    float* overview = FNewPeaks.data();
    float* detail = FNewDetailPeaks.data();
    // Element e of an array of n covers the frames f with f * n div total = e.
    // Rather than dividing for every frame, find the element once and then
    // only compare with the frame where the next element begins:
    // ceil((e + 1) * total / n).
    auto elementOf = [this](int64_t n) { return std::min(n - 1, FScanFrames * n / FTotalFrames); };
    auto nextStart = [this](int64_t e, int64_t n) { return ((e + 1) * FTotalFrames + n - 1) / n; };
    int64_t o = elementOf(overviewCount), oNext = nextStart(o, overviewCount);
    int64_t d = elementOf(detailCount), dNext = nextStart(d, detailCount);
    for (int piece = 0; piece < PiecesPerChunk; ++piece) {
        const qint64 got = FScan->read(buffer, ReadPieceBytes);
        if (got < 0)
            throw Exception(QStringLiteral("Не удалось прочитать %1: %2").arg(FPending, FScan->errorString()));
        if (got == 0)
            break;
        // Reads of whole 32 KiB pieces always end on a frame boundary. The
        // frames are taken in runs that stay inside one overview and one
        // detail element, so the inner loop is a plain maximum.
        const int64_t frames = got / PcmBytesPerFrame;
        for (int64_t i = 0; i < frames;) {
            if (FScanFrames >= oNext) {
                o = elementOf(overviewCount);
                oNext = nextStart(o, overviewCount);
            }
            if (FScanFrames >= dNext) {
                d = elementOf(detailCount);
                dNext = nextStart(d, detailCount);
            }
            const int64_t run = std::min(frames - i, std::min(oNext, dNext) - FScanFrames);
            const float level = float(LargestMagnitude(buffer + i * PcmBytesPerFrame, run * 2)) / 32768.0f;
            if (level > overview[o])
                overview[o] = level;
            if (level > detail[d])
                detail[d] = level;
            FScanFrames += run;
            i += run;
        }
    }
    if (FScanFrames >= FTotalFrames)
        return false;
    if (FScan->atEnd()) // shrank under us: never spin on a file that ends early
        throw Exception(QStringLiteral("Не удалось прочитать %1: файл короче ожидаемого").arg(FPending));
    return true;
}

TAudioPeaks TAudioDocument::ViewPeaks(int64_t startMs, int64_t lengthMs, int32_t count) const
{
    TAudioPeaks result;
    if (FPCM.isEmpty() || count <= 0 || lengthMs <= 0)
        return result;
    startMs = std::clamp<int64_t>(startMs, 0, FDuration);
    lengthMs = std::min(lengthMs, FDuration - startMs);
    const int64_t first = MsToFrames(startMs);
    const int64_t frames = std::min(MsToFrames(lengthMs), FFrames - first);
    if (frames <= 0)
        return result;
    result.fill(0.0f, count);

    if (frames * PcmBytesPerFrame <= LargestFileRangeBytes) {
        QFile pcm(FPCM);
        if (!pcm.open(QIODevice::ReadOnly) || !pcm.seek(first * PcmBytesPerFrame))
            throw Exception(QStringLiteral("Не удалось прочитать %1: %2").arg(FPCM, pcm.errorString()));
        char buffer[ReadPieceBytes];
        int64_t i = 0;
        while (i < frames) {
            const qint64 want = std::min<int64_t>(ReadPieceBytes, (frames - i) * PcmBytesPerFrame);
            const qint64 got = pcm.read(buffer, want);
            if (got < 0)
                throw Exception(QStringLiteral("Не удалось прочитать %1: %2").arg(FPCM, pcm.errorString()));
            if (got == 0)
                break;
            for (qint64 at = 0; at + PcmBytesPerFrame <= got; at += PcmBytesPerFrame, ++i) {
                const float level = FrameLevel(buffer + at);
                // When there are more columns than frames, one frame lights
                // every column it spans, so no column stays empty.
                const int64_t a = std::min<int64_t>(count - 1, i * count / frames);
                const int64_t b = std::min<int64_t>(count - 1, ((i + 1) * count - 1) / frames);
                for (int64_t c = a; c <= b; ++c)
                    result[c] = std::max(result[c], level);
            }
        }
        return result;
    }

    const int64_t n = FDetailPeaks.size();
    for (int64_t c = 0; c < count; ++c) {
        const int64_t lo = (frames * c / count + first) * n / FFrames;
        const int64_t hi = std::min(n - 1, (frames * (c + 1) / count + first) * n / FFrames);
        for (int64_t k = lo; k <= hi; ++k)
            result[c] = std::max(result[c], FDetailPeaks[k]);
    }
    return result;
}
