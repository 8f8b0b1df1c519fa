#pragma once

// The smallest real music files a card can hold: a WAV file of silence and
// an MP3 file of silent frames (MPEG-1 layer III, 128 kbit/s, 44100 Hz; a
// frame whose side information is all zero decodes to silence). Both pass
// the audio engine's header checks and decode with ffmpeg.

#include <QByteArray>
#include <QtEndian>

namespace SilentAudio {

inline QByteArray Mp3(int frames = 8)
{
    // 144 * 128000 / 44100 bytes, no padding.
    constexpr int FrameBytes = 417;
    QByteArray frame(FrameBytes, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x44);
    return frame.repeated(frames);
}

inline QByteArray Wav(int pcmFrames = 4410)
{
    const quint32 dataBytes = quint32(pcmFrames) * 4;
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&wav](quint16 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav.append("RIFF");
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);       // PCM
    u16(2);       // stereo
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    wav.append("data");
    u32(dataBytes);
    wav.append(QByteArray(int(dataBytes), '\0'));
    return wav;
}

} // namespace SilentAudio
