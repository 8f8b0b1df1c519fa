#pragma once

#include "AudioLoudness.h"
#include "AudioProcess.h"
#include "BundledAudioTools.h"
#include "PrivateAudioTool.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

// Measures the loudness of a list of audio files, one ffmpeg child per
// file and several side by side: ebur128 runs on one thread, so a card's
// files are measured in a fraction of the time on a machine with several
// processors. The owner adds files and polls from a timer; nothing here
// blocks. The work folder and the tool are made at the first measurement.
class TLoudnessScan
{
public:
    struct TResult
    {
        QString File;
        bool Measured = false;
        TLoudness Loudness;
        QString Error; // why it could not be measured
    };

    // toolPayload: the archive the ffmpeg tool is unpacked from.
    explicit TLoudnessScan(QString toolPayload = TBundledAudioTools::EmbeddedPayload);
    // Runs the tool of another service, in its work folder.
    explicit TLoudnessScan(std::shared_ptr<TPrivateAudioTool> tool);
    TLoudnessScan(const TLoudnessScan&) = delete;
    TLoudnessScan& operator=(const TLoudnessScan&) = delete;
    // Kills what still runs; the work folder and the tool go with it unless
    // another service shares them.
    ~TLoudnessScan();

    // How many children run at once: by default the processors.
    void SetMostRunning(int children);
    // Queues files for measuring, in order.
    void Add(const QStringList& files);
    // Starts what may start and returns the files finished since the last
    // call, measured or not; never raises.
    std::vector<TResult> Poll();
    // True when nothing is queued or running.
    bool Idle() const;
    // Kills every child and forgets the queue.
    void Cancel();

private:
    struct TRunning
    {
        QString File;
        QString Log;
        std::unique_ptr<TAudioProcess> Process;
    };

    // Starts one child for the next queued file; a file that cannot be
    // started is finished at once, into results.
    void StartNext(std::vector<TResult>& results);
    TResult Finish(const TRunning& run, uint32_t exitCode) const;

    std::shared_ptr<TPrivateAudioTool> FTool;
    std::deque<QString> FQueue;
    std::vector<TRunning> FRunning;
    int FMostRunning;
    int FNextLog = 0;
};
