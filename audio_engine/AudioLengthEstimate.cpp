#include "AudioLengthEstimate.h"

#include "AudioTypes.h"

#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough to find the first MPEG frame behind junk or a short tag.
constexpr qint64 HeadBytes = 65536;
// A WAV file whose data chunk is not among its first chunks, or an MP3 file
// behind more tags than this, is not looked into further.
constexpr int MostWavChunks = 64;
constexpr int MostId3Tags = 16;
// Beyond 100 hours a header is wrong: the editor takes no such track.
constexpr int64_t LongestLengthFrames = int64_t(100) * 3600 * PcmSampleRate;

// Opens path for reading when it is a regular file. O_NONBLOCK, since a
// FIFO put in the file's place after its type was checked would otherwise
// hold the open until a writer comes, which may be never; the type is then
// checked of what was opened.
bool OpenRegularFile(QFile& file, const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

QByteArray ReadAt(QFile& file, qint64 offset, qint64 count)
{
    if (offset < 0 || !file.seek(offset))
        return {};
    return file.read(count);
}

quint32 Big32(const QByteArray& bytes, qint64 at)
{
    return at + 4 <= bytes.size() ? qFromBigEndian<quint32>(bytes.constData() + at) : 0;
}

int64_t ToPcmFrames(int64_t frames, int64_t sampleRate)
{
    return frames * PcmSampleRate / sampleRate;
}

// What the chunks of a WAV file before its first data chunk say about it.
struct TWavLayout
{
    int Format = 0;
    int Channels = 0;
    int64_t SampleRate = 0;
    int64_t BlockAlign = 0;
    int Bits = 0;
    // The length of the fmt chunk.
    qint64 FormatBytes = 0;
    qint64 DataOffset = 0;
    // As the chunk declares it; 0 or all ones in streamed files.
    qint64 DeclaredBytes = 0;
    // What the data runs to: the declared length, or the end of the file
    // when that is missing or beyond it.
    qint64 DataBytes = 0;
};

bool ReadWavLayout(QFile& file, TWavLayout& layout)
{
    const qint64 size = file.size();
    qint64 at = 12;
    for (int chunk = 0; chunk < MostWavChunks && at + 8 <= size; ++chunk) {
        const QByteArray header = ReadAt(file, at, 8);
        if (header.size() != 8)
            return false;
        const qint64 length = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.startsWith("fmt ") && layout.BlockAlign == 0) { // the first one counts, as for ffmpeg
            // A 14-byte chunk (the oldest form) has no bit count: 8 bits.
            if (length < 14)
                return false;
            const QByteArray format = ReadAt(file, at + 8, qMin<qint64>(length, 16));
            if (format.size() != qMin<qint64>(length, 16))
                return false;
            layout.FormatBytes = length;
            layout.Format = qFromLittleEndian<quint16>(format.constData());
            layout.Channels = qFromLittleEndian<quint16>(format.constData() + 2);
            layout.SampleRate = qFromLittleEndian<quint32>(format.constData() + 4);
            layout.BlockAlign = qFromLittleEndian<quint16>(format.constData() + 12);
            layout.Bits = length >= 16 ? qFromLittleEndian<quint16>(format.constData() + 14) : 8;
            if (layout.BlockAlign == 0)
                return false;
        } else if (header.startsWith("data")) {
            if (layout.SampleRate <= 0 || layout.BlockAlign <= 0)
                return false;
            const qint64 rest = size - at - 8;
            layout.DataOffset = at + 8;
            layout.DeclaredBytes = length;
            layout.DataBytes = length == 0 || length > rest ? rest : length;
            return true;
        }
        at += 8 + length + (length & 1);
    }
    return false;
}

// Whether another data chunk follows the one at layout (which ffmpeg would
// play instead), or chunks beyond MostWavChunks leave that open.
bool MayHoldMoreData(QFile& file, const TWavLayout& layout)
{
    const qint64 size = file.size();
    qint64 at = layout.DataOffset + layout.DataBytes + (layout.DataBytes & 1);
    for (int chunk = 0; chunk < MostWavChunks; ++chunk) {
        if (at + 8 > size)
            return false;
        const QByteArray header = ReadAt(file, at, 8);
        if (header.size() != 8 || header.startsWith("data"))
            return true;
        at += 8 + qint64(qFromLittleEndian<quint32>(header.constData() + 4));
        at += at & 1;
    }
    return true;
}

int64_t WavFrames(QFile& file)
{
    TWavLayout layout;
    if (!ReadWavLayout(file, layout))
        return -1;
    return ToPcmFrames(layout.DataBytes / layout.BlockAlign, layout.SampleRate);
}

bool IsWav(QFile& file)
{
    const QByteArray riff = ReadAt(file, 0, 12);
    return riff.size() == 12 && riff.startsWith("RIFF") && riff.mid(8, 4) == "WAVE";
}

// One MPEG audio frame header, as far as the estimate needs it.
struct TMpegFrame
{
    int64_t SampleRate = 0;
    int64_t BitRate = 0; // bits per second
    int64_t Samples = 0; // per frame
    int64_t Bytes = 0;
    int SideInfo = 0;    // bytes between the header and a Xing tag
};

bool ParseMpegHeader(quint32 h, TMpegFrame& frame)
{
    if ((h >> 21) != 0x7FF)
        return false;
    const int version = (h >> 19) & 3; // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    const int layer = (h >> 17) & 3;   // 1 III, 2 II, 3 I
    const int rateIndex = (h >> 12) & 15;
    const int frequency = (h >> 10) & 3;
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || frequency == 3)
        return false;
    static const int rates[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1 layer I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1 layer II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1 layer III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2 and 2.5 layer I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2 and 2.5 layers II, III
    };
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : layer == 3 ? 3 : 4;
    static const int frequencies[3] = {44100, 48000, 32000};
    frame.SampleRate = frequencies[frequency] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    frame.BitRate = int64_t(rates[table][rateIndex - 1]) * 1000;
    frame.Samples = layer == 3 ? 384 : layer == 2 || mpeg1 ? 1152 : 576;
    const int64_t padding = (h >> 9) & 1;
    frame.Bytes = layer == 3 ? (12 * frame.BitRate / frame.SampleRate + padding) * 4
                             : frame.Samples / 8 * frame.BitRate / frame.SampleRate + padding;
    const bool mono = ((h >> 6) & 3) == 3;
    frame.SideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return true;
}

int64_t Mp3Frames(QFile& file)
{
    const qint64 size = file.size();
    // ID3v2 tags before the audio, each possibly holding a large picture.
    qint64 start = 0;
    for (int tags = 0; tags < MostId3Tags; ++tags) {
        const QByteArray tag = ReadAt(file, start, 10);
        if (tag.size() < 10 || !tag.startsWith("ID3"))
            break;
        const qint64 body = (qint64(tag[6] & 0x7F) << 21) | ((tag[7] & 0x7F) << 14) | ((tag[8] & 0x7F) << 7)
                            | (tag[9] & 0x7F);
        start += 10 + body + (tag[5] & 0x10 ? 10 : 0);
    }
    const QByteArray head = ReadAt(file, start, HeadBytes);
    for (qint64 at = 0; at + 4 <= head.size(); ++at) {
        TMpegFrame frame, next;
        // A frame counts only when another one follows it where it ends:
        // a stray sync word in junk or a picture is not a frame.
        if (!ParseMpegHeader(Big32(head, at), frame))
            continue;
        const qint64 nextAt = at + frame.Bytes;
        if (nextAt + 4 <= head.size()
            && (!ParseMpegHeader(Big32(head, nextAt), next) || next.SampleRate != frame.SampleRate))
            continue;
        const QByteArray tags = head.mid(at, 64);
        const qint64 xing = 4 + frame.SideInfo;
        if ((tags.mid(xing, 4) == "Xing" || tags.mid(xing, 4) == "Info") && (Big32(tags, xing + 4) & 1))
            return ToPcmFrames(int64_t(Big32(tags, xing + 8)) * frame.Samples, frame.SampleRate);
        if (tags.mid(36, 4) == "VBRI")
            return ToPcmFrames(int64_t(Big32(tags, 36 + 14)) * frame.Samples, frame.SampleRate);
        const bool id3v1 = ReadAt(file, size - 128, 3) == "TAG";
        const qint64 audioBytes = size - start - at - (id3v1 ? 128 : 0);
        return audioBytes * 8 * PcmSampleRate / frame.BitRate;
    }
    return -1;
}

} // namespace

int64_t EstimatePcmFrames(const QString& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return -1;
    const int64_t frames = IsWav(file) ? WavFrames(file) : Mp3Frames(file);
    return frames >= 0 && frames <= LongestLengthFrames ? frames : -1;
}

bool FindEnginePcm(const QString& path, qint64& offset, qint64& bytes)
{
    QFile file;
    TWavLayout layout;
    if (!OpenRegularFile(file, path) || !IsWav(file) || !ReadWavLayout(file, layout))
        return false;
    // Plain PCM only, declared in one of its usual fmt chunks, in exactly
    // one data chunk: the extensible format and its channel masks, a fmt of
    // another length (a 14-byte one means 8 bits), a second data chunk
    // (ffmpeg plays the last) and a data chunk whose length is missing or
    // runs past the end of the file are left to ffmpeg.
    constexpr int PlainPcm = 1;
    const bool usualFormatChunk = layout.FormatBytes == 16 || layout.FormatBytes == 18 || layout.FormatBytes == 40;
    if (layout.Format != PlainPcm || !usualFormatChunk || layout.Channels != 2 || layout.SampleRate != PcmSampleRate
        || layout.Bits != 16 || layout.BlockAlign != PcmBytesPerFrame || layout.DeclaredBytes == 0
        || layout.DeclaredBytes != layout.DataBytes || MayHoldMoreData(file, layout))
        return false;
    offset = layout.DataOffset;
    bytes = layout.DataBytes / PcmBytesPerFrame * PcmBytesPerFrame;
    return true;
}
