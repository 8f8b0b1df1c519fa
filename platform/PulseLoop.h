#pragma once

// What the platform's PulseAudio clients share: libpulse's own thread with
// its lock, and the connection to the server made and closed on it.

#include <functional>

struct pa_threaded_mainloop;
struct pa_context;

// Holds libpulse's thread lock for a scope; a null loop is not locked.
class TPulseLock
{
public:
    explicit TPulseLock(pa_threaded_mainloop* loop);
    ~TPulseLock();
    TPulseLock(const TPulseLock&) = delete;
    TPulseLock& operator=(const TPulseLock&) = delete;

private:
    pa_threaded_mainloop* FLoop;
};

// A new libpulse thread, already running, or null (also when libpulse
// itself cannot be loaded).
pa_threaded_mainloop* StartPulseLoop();

// A new context on loop under the name the desktop's mixer shows for the
// program, or null; the caller holds the lock.
pa_context* NewPulseContext(pa_threaded_mainloop* loop);

// Waits, with the lock held, until ready() holds; false when the server has
// not answered within five seconds. libpulse's thread needs the lock to make
// progress, so it is released while sleeping.
bool WaitForPulse(pa_threaded_mainloop* loop, const std::function<bool()>& ready);

// Disconnects and frees context, if any, then stops and frees loop; both
// are null afterwards. The caller does not hold the lock.
void ClosePulseConnection(pa_threaded_mainloop*& loop, pa_context*& context);
