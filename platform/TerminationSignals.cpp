#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};

// A handler may only make async-signal-safe calls: it notes the signal and
// wakes the event loop through a pipe (the self-pipe trick). The pipe is
// made once, with the handlers, and stays open for as long as the program
// runs, so that a handler never writes to a closed or reused descriptor.
volatile std::sig_atomic_t ReceivedSignal = 0;
int WakePipe[2] = {-1, -1};

bool Installed()
{
    return WakePipe[1] >= 0;
}

void NoteSignal(int signal)
{
    if (ReceivedSignal == 0)
        ReceivedSignal = signal;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(WakePipe[1], &byte, 1);
    errno = saved;
}

// Runs action for each handled signal the program does not ignore.
template <typename TAction>
void ForEachHandledSignal(TAction action)
{
    for (int signal : HandledSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            action(signal);
    }
}

} // namespace

void InstallTerminationHandlers()
{
    if (Installed())
        return;
    if (::pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // without the pipe the signals keep their default action
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ForEachHandledSignal([&action](int signal) { ::sigaction(signal, &action, nullptr); });
}

int ReceivedTerminationSignal()
{
    return ReceivedSignal;
}

TTerminationSignals::TTerminationSignals()
{
    InstallTerminationHandlers();
    if (!Installed())
        return;
    FNotifier = new QSocketNotifier(WakePipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::Quit);
}

void TTerminationSignals::Quit()
{
    char bytes[16];
    while (::read(WakePipe[0], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::exit(128 + ReceivedSignal);
}
