#include "AudioDecode.h"

#include "AudioTimeText.h"
#include "platform/FileType.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No segment is shorter than this: a child costs its start and a second of
// pre-roll, which a shorter stretch would not earn back.
constexpr int64_t ShortestSegmentSeconds = 30;

// The second copy of a segment's decoded PCM, the overlap with the segment
// before, passes only the first two seconds after its seek through the
// filters (the pre-roll, the overlap, and ample room for the resampler to
// see past the overlap's end): the rest of the segment is not converted
// twice.
constexpr int64_t OverlapFilterFrames = 2 * PcmSampleRate;

// The output of every child: the engine's PCM. A descriptor counts as a
// stream, which ffmpeg would write after every packet, a system call per
// 4.6 KB: written when its buffer is full instead, a decode takes a sixth
// less time.
const QStringList PcmOutput{QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-ac"),
                            QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                            QStringLiteral("-flush_packets"), QStringLiteral("0"),
                            QStringLiteral("-f"), QStringLiteral("s16le")};

// ffmpeg's times are microseconds; every time given here is a multiple of
// 10 ms and cuts exactly at its frame.
QString Seconds(int64_t frames)
{
    return FormatSeconds(FramesToMs(frames));
}

void CloseDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

TAudioDecode::TAudioDecode(const QString& tool, const QString& source, const QString& pcmFile,
                           const QString& logFile, const std::vector<int64_t>& starts)
    : FSegments(starts.size()), FProven(starts.size(), false)
{
    const QFileInfo log(logFile);
    for (size_t i = 0; i < starts.size(); ++i) {
        TSegment& segment = FSegments[i];
        segment.Join = starts[i];
        segment.First = i == 0 ? 0 : starts[i] + OverlapFrames;
        segment.End = i + 1 < starts.size() ? starts[i + 1] + OverlapFrames : -1;
        segment.Log = i == 0 ? logFile
                             : log.path() + QStringLiteral("/%1-%2.%3").arg(log.completeBaseName()).arg(i + 1).arg(log.suffix());
    }
    try {
        CreateOutput(pcmFile);
        for (int i = 0; i < Segments(); ++i)
            Start(tool, source, QFile::encodeName(pcmFile), i);
    } catch (...) {
        Stop();
        throw;
    }
}

TAudioDecode::TAudioDecode(const QString& source, qint64 offset, qint64 bytes, const QString& pcmFile)
    : FSegments(1), FProven(1, false), FCopySource(source)
{
    try {
        CreateOutput(pcmFile);
        // Not held by a FIFO swapped in since the header was read.
        FCopyFrom = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (FCopyFrom < 0)
            throw SystemError(errno, QStringLiteral("Не удалось открыть %1").arg(source));
        struct stat status {};
        if (::fstat(FCopyFrom, &status) != 0 || !S_ISREG(status.st_mode))
            throw Exception(QStringLiteral("Не удалось открыть %1: ").arg(source) + FileErrorText(NotRegularFileError));
        FCopier = std::thread([this, offset, bytes] { Copy(offset, bytes); });
    } catch (...) {
        Stop();
        throw;
    }
}

void TAudioDecode::CreateOutput(const QString& pcmFile)
{
    const QByteArray path = QFile::encodeName(pcmFile);
    // Never over a file that is there, as ffmpeg's "-n" would refuse.
    FSegments[0].Output = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (FSegments[0].Output < 0)
        throw SystemError(errno, QStringLiteral("Не удалось создать файл %1").arg(pcmFile));
    FReader = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (FReader < 0)
        throw SystemError(errno, QStringLiteral("Не удалось открыть %1").arg(pcmFile));
}

void TAudioDecode::Copy(qint64 offset, qint64 bytes)
{
    // In pieces that stay in the cache; a stop is seen after each one.
    std::vector<char> buffer(1 << 20);
    const int output = FSegments[0].Output;
    qint64 copied = 0;
    while (copied < bytes && !FCopyStopped) {
        const size_t want = size_t(std::min<qint64>(qint64(buffer.size()), bytes - copied));
        const ssize_t got = ::pread(FCopyFrom, buffer.data(), want, off_t(offset + copied));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            FCopyError = errno;
            FCopyReadFailed = true;
            break;
        }
        if (got == 0) // the file became shorter: what is there is the track
            break;
        // Whole frames only reach the file, as a decode writes them.
        const size_t whole = size_t(got) / PcmBytesPerFrame * PcmBytesPerFrame;
        for (size_t done = 0; done < whole;) {
            const ssize_t put = ::write(output, buffer.data() + done, whole - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                FCopyError = errno;
                break;
            }
            done += size_t(put);
        }
        if (FCopyError != 0 || whole == 0)
            break;
        copied += qint64(whole);
        FCopied = copied;
    }
    FCopyDone = true;
}

TAudioDecode::TState TAudioDecode::PollCopy()
{
    // Done first: the count it saw then is the final one.
    const bool done = FCopyDone;
    FSegments[0].Written = FCopied;
    if (!done)
        return dsRunning;
    FCopier.join();
    if (FCopyError != 0)
        throw SystemError(FCopyError, FCopyReadFailed ? QStringLiteral("Не удалось прочитать %1").arg(FCopySource)
                                                      : QStringLiteral("Не удалось записать звуковую дорожку во временную папку"));
    return dsDecoded;
}

TAudioDecode::~TAudioDecode()
{
    Stop();
    for (size_t i = 1; i < FSegments.size(); ++i)
        QFile::remove(FSegments[i].Log);
}

void TAudioDecode::Start(const QString& tool, const QString& source, const QByteArray& pcmFile, int index)
{
    TSegment& segment = FSegments[size_t(index)];
    if (index > 0) {
        // A description of its own: its offset is where this child writes.
        segment.Output = ::open(pcmFile.constData(), O_WRONLY | O_CLOEXEC);
        if (segment.Output < 0 || ::lseek(segment.Output, segment.First * PcmBytesPerFrame, SEEK_SET) < 0)
            throw SystemError(errno, QStringLiteral("Не удалось открыть %1").arg(QFile::decodeName(pcmFile)));
    }
    QStringList arguments{QStringLiteral("-protocol_whitelist"), QStringLiteral("file,pipe")};
    if (index > 0)
        arguments << QStringLiteral("-ss") << Seconds(segment.Join - PrerollFrames);
    arguments += AudioFileInput(source);
    std::vector<int> descriptors{segment.Output};
    int overlapEnd = -1;
    if (index > 0) {
        // The overlap is 17 KiB, far less than a pipe holds: the child never
        // waits for it to be read.
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw SystemError(errno, QStringLiteral("Не удалось запустить %1").arg(tool));
        segment.Overlap = ends[0];
        overlapEnd = ends[1];
        ::fcntl(segment.Overlap, F_SETFL, O_NONBLOCK);
        descriptors.push_back(overlapEnd);
        arguments += FirstAudioStream;
        arguments << QStringLiteral("-af") << QStringLiteral("atrim=end=") + Seconds(OverlapFilterFrames)
                  << QStringLiteral("-ss") << Seconds(PrerollFrames) << QStringLiteral("-t")
                  << Seconds(OverlapFrames);
        arguments += PcmOutput;
        arguments << QStringLiteral("pipe:4");
    }
    arguments += FirstAudioStream;
    if (index > 0)
        arguments << QStringLiteral("-ss") << Seconds(PrerollFrames + OverlapFrames);
    if (segment.End >= 0)
        arguments << QStringLiteral("-t") << Seconds(segment.End - segment.First);
    arguments += PcmOutput;
    arguments << QStringLiteral("pipe:3");
    segment.Process = std::make_unique<TAudioProcess>();
    try {
        segment.Process->Start(tool, arguments, segment.Log, TAudioProcess::TPriority::Background, descriptors);
    } catch (...) {
        CloseDescriptor(overlapEnd);
        throw;
    }
    // Only the child holds the pipe's writing end now: its end is the
    // overlap's end.
    CloseDescriptor(overlapEnd);
    segment.Running = true;
}

TAudioDecode::TState TAudioDecode::Poll()
{
    if (FState == dsRunning)
        FState = FCopyFrom >= 0 ? PollCopy() : PollSegments();
    return FState;
}

TAudioDecode::TState TAudioDecode::PollSegments()
{
    for (size_t i = 0; i < FSegments.size(); ++i) {
        TSegment& segment = FSegments[i];
        uint32_t exitCode = 0;
        if (segment.Running && segment.Process->Poll(exitCode)) {
            segment.Running = false;
            if (exitCode != 0) {
                // A later segment may fail where a decode from the start
                // would not (a seek into damaged data): only the first
                // segment's failure is the file's.
                Stop();
                if (i > 0)
                    return dsUnproven;
                FExitCode = exitCode;
                return dsFailed;
            }
        }
        ReadOverlap(segment);
        const off_t at = ::lseek(segment.Output, 0, SEEK_CUR);
        if (at >= 0)
            segment.Written = int64_t(at) - segment.First * PcmBytesPerFrame;
    }
    bool running = false;
    for (size_t i = 0; i < FSegments.size(); ++i) {
        running = running || FSegments[i].Running;
        if (i > 0 && !FProven[i] && !FSegments[i - 1].Running && !FSegments[i].Running) {
            if (!JoinProven(int(i))) {
                Stop();
                return dsUnproven;
            }
            FProven[i] = true;
        }
    }
    return running ? dsRunning : dsDecoded;
}

void TAudioDecode::ReadOverlap(TSegment& segment)
{
    if (segment.Overlap < 0)
        return;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(segment.Overlap, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) // drained for now, or the child has ended
            return;
        // More than the overlap proves nothing; it is read all the same, so
        // that the child never waits on a full pipe.
        if (segment.OverlapPcm.size() <= OverlapFrames * PcmBytesPerFrame)
            segment.OverlapPcm.append(buffer, got);
    }
}

bool TAudioDecode::JoinProven(int index)
{
    const TSegment& before = FSegments[size_t(index - 1)];
    const TSegment& after = FSegments[size_t(index)];
    // The segment before must have filled its stretch exactly: a file that
    // ends early, or a seek that went astray, leaves it short.
    if (before.Written != (before.End - before.First) * PcmBytesPerFrame)
        return false;
    QByteArray decodedBefore(OverlapFrames * PcmBytesPerFrame, Qt::Uninitialized);
    if (::pread(FReader, decodedBefore.data(), size_t(decodedBefore.size()), off_t(after.Join * PcmBytesPerFrame))
        != decodedBefore.size())
        return false;
    return OverlapProvesJoin(decodedBefore, after.OverlapPcm);
}

int64_t TAudioDecode::DecodedFrames() const
{
    int64_t frames = 0;
    for (int i = 0; i < Segments(); ++i)
        frames += RegionFrames(i);
    return frames;
}

void TAudioDecode::Stop()
{
    if (FCopier.joinable()) {
        FCopyStopped = true;
        FCopier.join();
    }
    CloseDescriptor(FCopyFrom);
    for (TSegment& segment : FSegments) {
        segment.Process.reset(); // kills it and waits until it is gone
        segment.Running = false;
        CloseDescriptor(segment.Output);
        CloseDescriptor(segment.Overlap);
    }
    CloseDescriptor(FReader);
}

std::vector<int64_t> PlanSegments(int64_t estimatedFrames, int mostSegments)
{
    const int64_t seconds = estimatedFrames / PcmSampleRate;
    const int64_t count = std::clamp<int64_t>(seconds / ShortestSegmentSeconds, 1, std::max(mostSegments, 1));
    std::vector<int64_t> starts;
    for (int64_t k = 0; k < count; ++k)
        starts.push_back(seconds * k / count * PcmSampleRate);
    return starts;
}

bool OverlapProvesJoin(const QByteArray& before, const QByteArray& after)
{
    if (before.isEmpty() || before != after || before.size() % PcmBytesPerFrame != 0)
        return false;
    const qsizetype frames = before.size() / PcmBytesPerFrame;
    const char* pcm = before.constData();
    for (qsizetype shift = 1; shift <= frames / 2; ++shift)
        if (std::memcmp(pcm, pcm + shift * PcmBytesPerFrame, size_t((frames - shift) * PcmBytesPerFrame)) == 0)
            return false;
    return true;
}
