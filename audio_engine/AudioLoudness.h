#pragma once

// Loudness as EBU R 128 defines it, measured and applied by the bundled
// ffmpeg's own filters (ebur128 measures, loudnorm applies a target), never
// by level arithmetic of ours: what the editor shows is what ffmpeg says.

#include <QString>
#include <QStringList>

// One measurement, as ebur128's summary gives it (to a tenth).
struct TLoudness
{
    double Integrated = 0; // LUFS
    double Threshold = 0;  // LUFS, the relative gate of the integrated loudness
    double Range = 0;      // LU
    double TruePeak = 0;   // dBTP; -inf for digital silence
};

// What evening out brings a file to.
struct TLoudnessTarget
{
    double Integrated = -16; // LUFS
    double TruePeak = -1;    // dBTP, at most
};

// The range a target may be set in: loudnorm's own.
inline constexpr double QuietestLoudnessTarget = -70;
inline constexpr double LoudestLoudnessTarget = -5;
// How far from the target a file may be before it is marked, in LU.
inline constexpr double LoudnessTolerance = 3;

// Arguments after the fixed ones of every run that leave the meter's summary
// in the log: ebur128 reports at ffmpeg's info level, which the fixed
// arguments keep out, so the level is raised and every line of the log
// marked with its level, and errors can still be told from the rest.
QStringList LoudnessLogArguments();

// The meter at the end of a filter chain: ebur128 with true peaks, its
// ten lines a second kept out of the log.
QString LoudnessMeterFilter();

// Reads the summary ebur128 writes into such a log when its input ends.
// False when the log holds none (ffmpeg failed, or the file had no audio).
bool ParseLoudnessSummary(const QString& log, TLoudness& loudness);

// The error lines of such a log, without their level marks, for the user.
QString LoudnessLogErrors(const QString& log);

// loudnorm bringing audio measured as measured to target by one linear gain
// (its second pass), followed by the resampler back to the engine's rate:
// loudnorm works at 192 kHz whenever it cannot keep to a linear gain.
// Raises EAudioError for audio too quiet to be brought anywhere (silence).
QString LoudnessNormFilter(const TLoudness& measured, const TLoudnessTarget& target);

// Loudness in the Russian form the editor shows: "−14,2 LUFS".
QString LoudnessText(double lufs);
// A true peak in the same form: "−1,3 dBTP", "−∞ dBTP" for silence.
QString TruePeakText(double dbtp);
// A difference of loudness: "4,2 LU".
QString LoudnessDifferenceText(double lu);
// A change of level in the same form: "+3,4 дБ", "−1,0 дБ".
QString GainText(double db);
