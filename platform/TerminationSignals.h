#pragma once

#include <QObject>

class QSocketNotifier;

// TERM, INT, HUP and PIPE end the program through its normal clean-up
// instead of at once, so that temporary files and work folders are deleted
// by their owners' destructors. While an object of this class lives, such a
// signal is noted by its handler and, once the event loop runs, every running
// event loop is quit (QCoreApplication::exit with 128 + the signal number):
// the stack unwinds and the program ends as if its work were done. Only one
// object may exist at a time.
class TTerminationSignals : public QObject
{
public:
    TTerminationSignals();
    ~TTerminationSignals() override;

    // The first of these signals received, or 0.
    int Received() const;

private:
    void Quit();

    QSocketNotifier* FNotifier = nullptr;
};
