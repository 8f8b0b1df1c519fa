#include "AudioCommandLoop.h"

#include "CardCommand.h"
#include "audio_engine/AudioDocument.h"

#include <QEventLoop>
#include <QTimer>
#include <exception>

namespace Kv3Card {

namespace {

// kv3card has no window to keep responsive, so it need not poll as seldom
// as the editor: every few milliseconds while ffmpeg runs, so that the end
// of the decode is seen at once and the scan keeps pace with it, and with
// no wait at all once only the rest of the scan is left. Waiting between
// the polls of a decode leaves the processor to ffmpeg; every poll keeps to
// the document's time budget, so a termination signal is still handled
// within milliseconds.
constexpr int DecodePollMs = 5;

} // namespace

void PollInEventLoop(const std::function<bool(int& nextMs)>& step)
{
    QEventLoop loop;
    QTimer timer;
    std::exception_ptr failure;
    bool done = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        try {
            int nextMs = DecodePollMs;
            done = step(nextMs);
            if (done)
                loop.quit();
            else
                timer.setInterval(nextMs);
        } catch (...) {
            failure = std::current_exception();
            loop.quit();
        }
    });
    timer.start(DecodePollMs);
    loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    // A termination signal quit the loop: the caller's clean-up runs.
    if (!done)
        throw Exception("interrupted by a signal");
}

void RunAudioOperation(TAudioDocument& document)
{
    PollInEventLoop([&document](int& nextMs) {
        if (document.Poll())
            return true;
        nextMs = document.Scanning() ? 0 : DecodePollMs;
        return false;
    });
}

void LoadAudio(TAudioDocument& document, const QString& audioFile)
{
    document.OpenFile(audioFile);
    RunAudioOperation(document);
}

} // namespace Kv3Card
