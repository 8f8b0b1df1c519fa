#include "ChildProcess.h"

#include "SystemError.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Closes a descriptor on every path out of Start; the child has its own
// copies by then.
struct TFd
{
    int Fd = -1;
    ~TFd() { if (Fd >= 0) ::close(Fd); }
};

// Argument and environment arrays built before fork(): the child may only
// make async-signal-safe calls, so it must not allocate.
struct TCStrings
{
    std::vector<QByteArray> Storage;
    std::vector<char*> Pointers;

    explicit TCStrings(const QStringList& items)
    {
        Storage.reserve(items.size());
        for (const QString& item : items)
            Storage.push_back(QFile::encodeName(item));
        for (QByteArray& item : Storage)
            Pointers.push_back(item.data());
        Pointers.push_back(nullptr);
    }
};

[[noreturn]] void FailInChild(int reportFd)
{
    const int error = errno;
    [[maybe_unused]] ssize_t written = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

} // namespace

TChildProcess::~TChildProcess()
{
    Kill();
}

void TChildProcess::Start(const TChildProcessSetup& setup)
{
    TFd output{::open(QFile::encodeName(setup.OutputFile).constData(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (output.Fd < 0)
        throw SystemError(errno, QStringLiteral("Не удалось создать файл %1").arg(setup.OutputFile));

    TFd input{::open(QFile::encodeName(setup.InputFile).constData(), O_RDONLY | O_CLOEXEC)};
    if (input.Fd < 0)
        throw SystemError(errno, QStringLiteral("Не удалось открыть %1").arg(setup.InputFile));

    // The child reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec), so the parent then reads end-of-file.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw SystemError(errno, QStringLiteral("Не удалось запустить %1").arg(setup.Program));
    TFd reportRead{report[0]};
    TFd reportWrite{report[1]};

    QStringList argv = setup.Arguments;
    argv.prepend(setup.Program);
    TCStrings args(argv);
    TCStrings env(setup.Environment);
    const QByteArray program = QFile::encodeName(setup.Program);
    const QByteArray folder = QFile::encodeName(setup.WorkingDirectory);

    const std::vector<int>& handedOver = setup.Descriptors;
    std::vector<int> movedUp(handedOver.size(), -1); // made here: the child must not allocate

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw SystemError(errno, QStringLiteral("Не удалось запустить %1").arg(setup.Program));
    if (pid == 0) {
        // The tool dies with its owner: a killed editor must not leave ffmpeg
        // running and finishing files nobody will rename or delete. If the
        // owner died before this line, the signal never comes: look.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
        if (::dup2(input.Fd, STDIN_FILENO) < 0 || ::dup2(output.Fd, STDOUT_FILENO) < 0
            || ::dup2(output.Fd, STDERR_FILENO) < 0)
            FailInChild(reportWrite.Fd);
        // Descriptors the editor opened without close-on-exec must not leak
        // into the tool; older kernels without close_range simply keep them.
        ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
        // The descriptors handed over become 3, 4, ...: they and the report
        // pipe are first moved above those numbers, so that none is
        // overwritten before it is moved; dup2 leaves the new numbers open
        // across exec.
        const int handed = int(handedOver.size());
        int reportFd = reportWrite.Fd;
        if (handed > 0 && (reportFd = ::fcntl(reportWrite.Fd, F_DUPFD_CLOEXEC, 3 + handed)) < 0)
            FailInChild(reportWrite.Fd);
        for (int i = 0; i < handed; ++i)
            if ((movedUp[size_t(i)] = ::fcntl(handedOver[size_t(i)], F_DUPFD_CLOEXEC, 3 + handed)) < 0)
                FailInChild(reportFd);
        for (int i = 0; i < handed; ++i)
            if (::dup2(movedUp[size_t(i)], 3 + i) < 0)
                FailInChild(reportFd);
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            FailInChild(reportFd);
        if (setup.NiceIncrement != 0)
            ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + setup.NiceIncrement);
        ::execve(program.constData(), args.Pointers.data(), env.Pointers.data());
        FailInChild(reportFd);
    }

    ::close(reportWrite.Fd);
    reportWrite.Fd = -1;
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(reportRead.Fd, &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got == sizeof childError) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw SystemError(childError, QStringLiteral("Не удалось запустить %1").arg(setup.Program));
    }
    FPid = pid;
}

bool TChildProcess::TryFinish(uint32_t& exitCode)
{
    if (FPid <= 0)
        return false;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(FPid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0)
        return false;
    FPid = 0;
    if (done < 0)
        exitCode = 128; // reaped elsewhere: its status is lost, report a failure
    else if (WIFEXITED(status))
        exitCode = uint32_t(WEXITSTATUS(status));
    else
        exitCode = 128 + uint32_t(WTERMSIG(status));
    return true;
}

void TChildProcess::Kill()
{
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGKILL);
    while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
    }
    FPid = 0;
}
