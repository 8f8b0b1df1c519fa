// The waveform peaks of TAudioDocument: reading the decoded PCM into the
// peak builder, and resampling any time range to the width the view asks
// for.
#include "AudioDocument.h"

#include "platform/Exception.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

// ViewPeaks reads the file in pieces of this size...
constexpr int ViewPieceBytes = 32768;
// ...and a load in pieces of this size, four to a step.
constexpr int ReadPieceBytes = 262144;
constexpr int PiecesPerChunk = 4;

// Ranges up to this size are computed from the PCM file itself (exact when
// zoomed in); longer ones from the detail peaks, without file access.
constexpr int64_t LargestFileRangeBytes = 16777216;

} // namespace

bool TAudioDocument::ScanChunk()
{
    // One step: at most 1 MiB of PCM from the segments' stretches in turn,
    // never past what their children have written, in pieces that stay in
    // the cache. False when there was nothing to read.
    if (FScanBuffer.isEmpty())
        FScanBuffer.resize(ReadPieceBytes);
    int pieces = 0;
    for (int i = 0; i < FDecode->Segments() && pieces < PiecesPerChunk; ++i) {
        int64_t& scanned = FRegionScanned[size_t(i)];
        for (; pieces < PiecesPerChunk && scanned < FDecode->RegionFrames(i); ++pieces) {
            const int64_t count =
                std::min<int64_t>(ReadPieceBytes / PcmBytesPerFrame, FDecode->RegionFrames(i) - scanned);
            const int64_t first = FDecode->RegionFirst(i) + scanned;
            ReadFrames(first, count, FScanBuffer.data());
            FBuilder->Add(first, FScanBuffer.constData(), count);
            scanned += count;
        }
    }
    return pieces > 0;
}

void TAudioDocument::ReadFrames(int64_t first, int64_t count, char* to)
{
    const qint64 want = count * PcmBytesPerFrame;
    qint64 got;
    do // one system call: the ends of long elements are read one by one
        got = ::pread(FScan->handle(), to, size_t(want), off_t(first * PcmBytesPerFrame));
    while (got < 0 && errno == EINTR);
    if (got < 0)
        throw SystemError(errno, QStringLiteral("Не удалось прочитать %1").arg(FPending));
    if (got < want) // the size said these frames were there: never spin on a file that ends early
        throw Exception(QStringLiteral("Не удалось прочитать %1: файл короче ожидаемого").arg(FPending));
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
        char buffer[ViewPieceBytes];
        int64_t i = 0;
        while (i < frames) {
            const qint64 want = std::min<int64_t>(ViewPieceBytes, (frames - i) * PcmBytesPerFrame);
            const qint64 got = pcm.read(buffer, want);
            if (got < 0)
                throw Exception(QStringLiteral("Не удалось прочитать %1: %2").arg(FPCM, pcm.errorString()));
            if (got == 0)
                break;
            for (qint64 at = 0; at + PcmBytesPerFrame <= got; at += PcmBytesPerFrame, ++i) {
                const float level = PeakLevel(LargestMagnitude(buffer + at, 2));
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
