#pragma once

#include "AudioLoudness.h"
#include "AudioProcess.h"
#include "LoudnessScan.h"
#include "PrivateAudioTool.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

// Brings whole audio files to a loudness target, one after another, each
// rendered anew in its own format (MP3 at 192 kbit/s, 16-bit WAV): the file
// is measured by ebur128 first and then rendered by loudnorm's second pass
// on those values, as the audio editor evens out a fragment. The render
// goes into the work folder, never beside the file: what becomes of the
// file is the caller's business. The owner polls from a timer; nothing here
// blocks but Cancel, which waits for the killed child.
class TLoudnessLevelling
{
public:
    struct TResult
    {
        QString File;
        bool Levelled = false;
        // The change of level the render applies (target minus measured).
        double Gain = 0;
        // The rendered file, until the next Poll or Cancel removes it.
        QString Rendered;
        QString Error; // why the file could not be evened out
    };

    explicit TLoudnessLevelling(const TLoudnessTarget& target,
                                QString toolPayload = TBundledAudioTools::EmbeddedPayload);
    TLoudnessLevelling(const TLoudnessLevelling&) = delete;
    TLoudnessLevelling& operator=(const TLoudnessLevelling&) = delete;
    ~TLoudnessLevelling();

    // Queues files, in order.
    void Add(const QStringList& files);
    // Advances the work; returns the file finished since the last call,
    // evened out or not. Never raises.
    std::optional<TResult> Poll();
    // Nothing queued, measured or rendered.
    bool Idle() const { return FQueue.empty() && FCurrent.isEmpty(); }
    // The file being worked on, or empty.
    const QString& Current() const { return FCurrent; }
    // Kills the running child, removes its output and forgets the queue.
    void Cancel();

private:
    std::optional<TResult> TakeMeasurement(const std::vector<TLoudnessScan::TResult>& measured);
    void StartRender(const TLoudness& measured);
    TResult FinishRender(uint32_t exitCode);
    TResult Failed(const QString& error);
    void RemoveWorkFiles();

    TLoudnessTarget FTarget;
    std::shared_ptr<TPrivateAudioTool> FTool;
    TLoudnessScan FScan;
    TAudioProcess FRender;
    std::deque<QString> FQueue;
    QString FCurrent;
    bool FRendering = false;
    double FGain = 0;
    QString FOutput;
    QString FLog;
    // The render handed out by the last Poll.
    QString FHanded;
    int FNextFile = 0;
};
