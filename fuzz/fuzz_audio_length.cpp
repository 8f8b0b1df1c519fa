// The length a load expects of an audio file, read from its headers before
// ffmpeg decodes it: any bytes as a WAV or MP3 file give an estimate within
// the longest track the editor takes, or none, and never read out of
// bounds; the data a load would copy from a WAV file lies inside the file
// in whole frames. The reader takes a file, so each input goes through one.

#include "FuzzCheck.h"

#include "audio_engine/AudioLengthEstimate.h"
#include "audio_engine/AudioTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir folder(QFileInfo("/dev/shm").isWritable() ? "/dev/shm/kv3-fuzz-XXXXXX"
                                                                           : QDir::tempPath() + "/kv3-fuzz-XXXXXX");
    static const QString input = folder.filePath("track.mp3");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const int64_t frames = EstimatePcmFrames(input);
    FuzzCheck(frames >= -1 && frames <= int64_t(100) * 3600 * PcmSampleRate,
              "an estimate is none or within 100 hours");
    qint64 offset = 0, bytes = 0;
    if (FindEnginePcm(input, offset, bytes))
        FuzzCheck(offset >= 20 && bytes >= 0 && bytes % PcmBytesPerFrame == 0 && offset + bytes <= qint64(size),
                  "the data copied lies inside the file, in whole frames");
    return 0;
}
