/*
 * Starts libpulse's thread, makes contexts on it, waits under its lock for the server and tears
 * both down. The pa_ calls go through Pa(), which StartPulseLoop makes usable by checking
 * PulseApi() first.
 */
#include "PulseLoop.h"
#include "PulseLibrary.h"


#include <QElapsedTimer>
#include <QThread>

namespace {

// How long a server may take to answer before we give up on it.
constexpr int AnswerTimeoutMs = 5000;

} // namespace

TPulseLock::TPulseLock(pa_threaded_mainloop* loop) : FLoop(loop)
{
    if (FLoop)
        Pa().pa_threaded_mainloop_lock(FLoop);
}

TPulseLock::~TPulseLock()
{
    if (FLoop)
        Pa().pa_threaded_mainloop_unlock(FLoop);
}

pa_threaded_mainloop* StartPulseLoop()
{
    if (!PulseApi())
        return nullptr;
    pa_threaded_mainloop* loop = Pa().pa_threaded_mainloop_new();
    // A thread that fails to start is freed at once, so a non-null result is always running.
    if (loop && Pa().pa_threaded_mainloop_start(loop) < 0) {
        Pa().pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
    return loop;
}

pa_context* NewPulseContext(pa_threaded_mainloop* loop)
{
    return Pa().pa_context_new(Pa().pa_threaded_mainloop_get_api(loop), "KV3 schedule editor");
}

bool WaitForPulse(pa_threaded_mainloop* loop, const std::function<bool()>& ready)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > AnswerTimeoutMs)
            return false;
        // Sleeps 100 µs between checks with the lock released, because the callbacks that move the
        // state on run on libpulse's thread under that lock.
        Pa().pa_threaded_mainloop_unlock(loop);
        QThread::usleep(100);
        Pa().pa_threaded_mainloop_lock(loop);
    }
    return true;
}

void ClosePulseConnection(pa_threaded_mainloop*& loop, pa_context*& context)
{
    if (!loop)
        return;
    {
        // The lock is released before stop, which waits for libpulse's thread and must not be
        // called while holding it.
        TPulseLock lock(loop);
        if (context) {
            Pa().pa_context_disconnect(context);
            Pa().pa_context_unref(context);
            context = nullptr;
        }
    }
    Pa().pa_threaded_mainloop_stop(loop);
    Pa().pa_threaded_mainloop_free(loop);
    loop = nullptr;
}
