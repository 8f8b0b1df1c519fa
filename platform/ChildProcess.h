#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <sys/types.h>
#include <vector>

// Everything a child process is started with. Arguments go to the program as
// a list; no shell ever sees them.
struct TChildProcessSetup
{
    QString Program;
    QStringList Arguments;
    QString WorkingDirectory;
    QStringList Environment;     // complete, as KEY=VALUE
    QString InputFile;           // opened for reading as standard input
    QString OutputFile;          // created empty; standard output and error
    int NiceIncrement = 0;       // added to the child's scheduling niceness
    // Open descriptors the child gets as 3, 4, ... in this order, sharing
    // their file offsets with the caller's: the caller sees how far the
    // child has written into a file through its own copy.
    std::vector<int> Descriptors;
};

// One child process, started and then watched without blocking: the owner
// polls it from a timer and may kill it. Nothing here needs an event loop.
class TChildProcess
{
public:
    TChildProcess() = default;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess();

    // Starts the child. Throws Exception with the system's error when the
    // output file, the input file or the process cannot be made; the output
    // file then stays as created.
    void Start(const TChildProcessSetup& setup);

    // True once, when the child has ended; exitCode is its exit status, or
    // 128 + the signal number when a signal ended it.
    bool TryFinish(uint32_t& exitCode);

    // Kills the child, if any, and waits until it is gone, so that its
    // files are closed when this returns.
    void Kill();

    bool Owned() const { return FPid > 0; }

private:
    pid_t FPid = 0;
};
