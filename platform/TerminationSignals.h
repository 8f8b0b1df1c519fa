#pragma once

#include <QObject>

class QSocketNotifier;

// TERM, INT, HUP and PIPE end the program through its normal clean-up
// instead of at once, so that temporary files and work folders are deleted
// by their owners' destructors.
//
// InstallTerminationHandlers, called before main (EarlyTerminationHandlers.h),
// makes the handler note such a signal from then on. While a TTerminationSignals object lives,
// a noted signal (also one noted before it was made) quits every running
// event loop once the loop runs (QCoreApplication::exit with 128 + the
// signal number): the stack unwinds and the program ends as if its work
// were done. After the object is gone, a signal is only noted: the program
// is ending anyway, with its own exit code. A signal the parent left ignored
// (nohup) stays ignored.

// Idempotent; needs no QCoreApplication.
void InstallTerminationHandlers();

// The first of these signals received, or 0.
int ReceivedTerminationSignal();

// Only one object may exist at a time; it installs the handlers itself if
// main has not.
class TTerminationSignals : public QObject
{
public:
    TTerminationSignals();

    int Received() const { return ReceivedTerminationSignal(); }

private:
    void Quit();

    QSocketNotifier* FNotifier = nullptr;
};
