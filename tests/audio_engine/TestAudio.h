#pragma once

// Helpers of the audio engine tests: generated signals, real ffmpeg runs to
// make and inspect files, and polling a document to the end of its work.
#include "audio_engine/AudioDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace TestAudio {

// Interleaved stereo 16-bit frames; sample(i) gives the left and right
// values of frame i.
QByteArray MakePcm(qint64 frames, const std::function<std::pair<qint16, qint16>(qint64)>& sample);

// A 44100 Hz stereo 16-bit WAV file holding pcm.
void WriteWav(const QString& path, const QByteArray& pcm);

// Runs the system's ffmpeg with arguments; fails the test when it fails.
void RunFfmpeg(const QStringList& arguments);

// Decodes any audio file with the system's ffmpeg to the engine's PCM.
QByteArray DecodeToPcm(const QString& path);

// The integrated loudness (LUFS) and true peak (dBTP) the system's ffmpeg
// reports for a file in the summary of its ebur128 filter, run bare.
struct TFfmpegLoudness
{
    double Integrated = 0;
    double TruePeak = 0;
};
TFfmpegLoudness FfmpegLoudness(const QString& path);

// A 1 kHz tone on both channels whose amplitude steps between amplitude and
// half of it every four seconds: its loudness range is not zero, as in music.
QByteArray SteppedTone(qint64 frames, double amplitude);

// The codec name of the first audio stream, as ffprobe reports it.
QString AudioCodec(const QString& path);

// Largest absolute sample of both channels over frames [from, to).
int PeakOf(const QByteArray& pcm, qint64 from, qint64 to);

// The peaks by their definition, from the whole PCM: element e of count
// holds the largest magnitude of the frames f with f * count div frames = e,
// divided by 32768.
TAudioPeaks ReferencePeaks(const QByteArray& pcm, qint64 count);

// The detail array's length for a track of frames frames.
qint64 DetailCount(qint64 frames);

// Polls until the running operation completes (true) or timeoutMs passes
// (false). Errors propagate as the document raises them.
bool PollUntilDone(TAudioDocument& document, int timeoutMs = 30000);

// The message of the general exception the action raises, or "<no error>".
QString MessageOf(const std::function<void()>& action);

// An executable shell script at path that stands in for ffmpeg.
void WriteStandInTool(const QString& path, const QByteArray& script);

// Writes at path a stand-in tool that writes the file source to its output
// ("pipe:3", the descriptor a load hands over) in bursts of burstBytes with
// a pause of pause seconds after each, the way a slow decoder writes it. With failAfter >= 0 it stops
// after that many bursts, says "decoder failed" and exits with code 1.
void WriteBurstTool(const QString& path, const QString& source, qint64 burstBytes, const QString& pause,
                    int failAfter = -1);

// Writes at path a stand-in tool that prints each of its arguments on a line
// of its log and fails with exit code 1, so that the document's error message
// shows the exact arguments it was started with.
void WriteArgumentEchoTool(const QString& path);

// The arguments such a tool reported in the document's error message, or
// the whole message as one element when it is not such a report.
QStringList EchoedArguments(const QString& message);

// The names in folder, "." and ".." excluded, hidden files included.
QStringList Entries(const QString& folder);

// The processes whose parent is this test, ended ones not yet waited for
// included.
QList<qint64> ChildProcesses();

// Text files named as audio that would make ffmpeg read target, an audio
// file elsewhere, if it chose the demuxer by the content: an HLS playlist
// and an ffconcat script. Returns the paths written, playlist.mp3 and
// concat.mp3 in folder.
QStringList WriteDemuxerTraps(const QString& folder, const QString& target);

} // namespace TestAudio
