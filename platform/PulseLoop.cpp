#include "PulseLoop.h"

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <QElapsedTimer>
#include <QThread>

namespace {

// How long a server may take to answer before we give up on it.
constexpr int AnswerTimeoutMs = 5000;

} // namespace

TPulseLock::TPulseLock(pa_threaded_mainloop* loop) : FLoop(loop)
{
    if (FLoop)
        pa_threaded_mainloop_lock(FLoop);
}

TPulseLock::~TPulseLock()
{
    if (FLoop)
        pa_threaded_mainloop_unlock(FLoop);
}

pa_threaded_mainloop* StartPulseLoop()
{
    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    if (loop && pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
    }
    return loop;
}

pa_context* NewPulseContext(pa_threaded_mainloop* loop)
{
    return pa_context_new(pa_threaded_mainloop_get_api(loop), "KV3 schedule editor");
}

bool WaitForPulse(pa_threaded_mainloop* loop, const std::function<bool()>& ready)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > AnswerTimeoutMs)
            return false;
        pa_threaded_mainloop_unlock(loop);
        QThread::usleep(100);
        pa_threaded_mainloop_lock(loop);
    }
    return true;
}

void ClosePulseConnection(pa_threaded_mainloop*& loop, pa_context*& context)
{
    if (!loop)
        return;
    {
        TPulseLock lock(loop);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
    }
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
}
