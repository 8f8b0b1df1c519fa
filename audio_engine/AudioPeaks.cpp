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

} // namespace

bool TAudioDocument::ScanChunk()
{
    char buffer[ReadPieceBytes];
    const int64_t overviewCount = FNewPeaks.size();
    const int64_t detailCount = FNewDetailPeaks.size();
    float* overview = FNewPeaks.data();
    float* detail = FNewDetailPeaks.data();
    for (int piece = 0; piece < PiecesPerChunk; ++piece) {
        const qint64 got = FScan->read(buffer, ReadPieceBytes);
        if (got < 0)
            throw Exception(QStringLiteral("Не удалось прочитать %1: %2").arg(FPending, FScan->errorString()));
        if (got == 0)
            break;
        // Reads of whole 32 KiB pieces always end on a frame boundary.
        for (qint64 at = 0; at + PcmBytesPerFrame <= got; at += PcmBytesPerFrame) {
            const float level = FrameLevel(buffer + at);
            const int64_t o = std::min(overviewCount - 1, FScanFrames * overviewCount / FTotalFrames);
            if (level > overview[o])
                overview[o] = level;
            const int64_t d = std::min(detailCount - 1, FScanFrames * detailCount / FTotalFrames);
            if (level > detail[d])
                detail[d] = level;
            ++FScanFrames;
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
