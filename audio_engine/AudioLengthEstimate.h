#pragma once

#include <QString>
#include <cstdint>

// How many frames of the engine's PCM a decode of an audio file will give,
// read from its headers before decoding, in well under a millisecond: from
// the data chunk of a WAV file, from the frame count of an MP3 file's Xing,
// Info or VBRI header, and otherwise from its size and first bit rate. An
// estimate only: a load splits the work and shows its progress by it, and
// never trusts it for the result. -1 when the file is neither or its headers
// make no sense.
int64_t EstimatePcmFrames(const QString& path);

// Whether the file is a WAV file whose data is the engine's PCM already
// (16-bit stereo at 44.1 kHz, plainly declared): then the bytes of its data
// chunk from offset are, to the last whole frame, what ffmpeg's decode of it
// gives, and the load copies them instead.
bool FindEnginePcm(const QString& path, qint64& offset, qint64& bytes);

// The file is an MP3 or WAV file whose headers make sense: what the card
// check asks of every music file a schedule plays, without decoding it.
inline bool HasAudioHeaders(const QString& path)
{
    return EstimatePcmFrames(path) >= 0;
}
