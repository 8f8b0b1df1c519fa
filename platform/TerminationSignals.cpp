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
// wakes the event loop through a pipe (the self-pipe trick).
volatile std::sig_atomic_t ReceivedSignal = 0;
int WakePipe[2] = {-1, -1};
bool Installed = false;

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
    if (Installed)
        return;
    if (::pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // without the pipe the signals keep their default action
    Installed = true;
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
    if (!Installed)
        return;
    FNotifier = new QSocketNotifier(WakePipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::Quit);
}

// The handlers stay: a signal in the program's last moments, after its
// work, only gets noted, so the program still ends with its own exit code
// instead of being killed half-way through its clean-up. The pipe stays
// too, so that the handler never writes to a closed or reused descriptor.
TTerminationSignals::~TTerminationSignals()
{
    delete FNotifier;
}

void TTerminationSignals::Quit()
{
    char bytes[16];
    while (::read(WakePipe[0], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::exit(128 + ReceivedSignal);
}
