#pragma once

// Generated PCM for playback tests: headerless 16-bit stereo frames whose
// values the test chooses per frame, so what the device received can be
// traced back to source frames and to the gain they were played with.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <functional>
#include <utility>

struct TFrame {
    std::int16_t Left = 0;
    std::int16_t Right = 0;
};

using TFrameFunction = std::function<TFrame(std::int64_t)>;

inline QByteArray MakePcm(std::int64_t frames, const TFrameFunction& frame)
{
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    for (std::int64_t i = 0; i < frames; ++i) {
        const TFrame f = frame(i);
        qToLittleEndian<qint16>(f.Left, pcm.data() + i * 4);
        qToLittleEndian<qint16>(f.Right, pcm.data() + i * 4 + 2);
    }
    return pcm;
}

inline void WritePcm(const QString& fileName, const QByteArray& pcm)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(pcm) != pcm.size())
        qFatal("cannot write %s", qPrintable(fileName));
}

inline TFrame FrameAt(const QByteArray& pcm, std::int64_t index)
{
    return {qFromLittleEndian<qint16>(pcm.constData() + index * 4),
            qFromLittleEndian<qint16>(pcm.constData() + index * 4 + 2)};
}

inline std::int64_t FrameCount(const QByteArray& pcm)
{
    return pcm.size() / 4;
}

// Right channel = frame index modulo 30000: names the source frame of any
// unfaded output frame; left channel a constant level.
inline TFrame IndexedFrame(std::int64_t i)
{
    return {12000, std::int16_t(i % 30000)};
}
