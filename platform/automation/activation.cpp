#include "platform/automation/activation.h"

#include "platform/automation/automation_log.h"
#include "platform/automation/dispatch_types.h"
#include "platform/automation/unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zk3x::automation {
namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

ActivationLimits& Limits() {
    static ActivationLimits limits;
    return limits;
}

std::vector<pid_t>& Started() {
    static std::vector<pid_t> pids;
    return pids;
}

// True while the process runs; reaps it when it has ended.
bool StillRunning(pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0)
        return true;
    std::lock_guard guard(Lock());
    std::erase(Started(), pid);
    return false;
}

} // namespace

ActivationLimits CurrentActivationLimits() {
    std::lock_guard guard(Lock());
    return Limits();
}

void SetActivationLimits(const ActivationLimits& limits) {
    std::lock_guard guard(Lock());
    Limits() = limits;
}

int SpawnDetached(const std::vector<std::string>& args) {
    if (args.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Everything the child needs is made before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        errno = error;
        return -1;
    }
    if (pid == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // Close every inherited descriptor but the exec report (which closes
        // itself on a successful exec). It is above 2: the standard streams
        // were open when the pipe was made, or are now.
        const int keep = report[1];
        if (keep > 3)
            ::close_range(3, static_cast<unsigned>(keep - 1), 0);
        ::close_range(static_cast<unsigned>(keep + 1), ~0u, 0);
        ::execv(argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] auto ignored = ::write(keep, &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof error)) {
        ::waitpid(pid, nullptr, 0);
        errno = error;
        return -1;
    }
    {
        std::lock_guard guard(Lock());
        Started().push_back(pid);
    }
    return pid;
}

void ReapStartedServers() {
    std::vector<pid_t> pids;
    {
        std::lock_guard guard(Lock());
        pids = Started();
    }
    for (pid_t pid : pids)
        StillRunning(pid);
}

UniqueFd ConnectOrStart(const CLSID& clsid, std::span<const std::vector<std::string>> commands,
                        std::chrono::steady_clock::time_point deadline, std::uint32_t& status) {
    using Clock = std::chrono::steady_clock;
    ReapStartedServers();
    const auto path = ServerSocketPath(clsid);
    if (UniqueFd fd = ConnectUnix(path); fd.Valid()) {
        status = status::kOk;
        return fd;
    }
    pid_t pid = -1;
    for (const auto& command : commands) {
        pid = SpawnDetached(command);
        if (pid > 0)
            break;
        Log("cannot start " + (command.empty() ? std::string("(nothing)") : command[0]) + ": " +
            std::strerror(errno));
    }
    if (pid <= 0) {
        status = commands.empty() ? status::kClassNotRegistered : status::kServerExecFailure;
        return {};
    }
    const auto limits = CurrentActivationLimits();
    auto giveUp = deadline;
    bool exited = false;
    for (;;) {
        if (UniqueFd fd = ConnectUnix(path); fd.Valid()) {
            status = status::kOk;
            return fd;
        }
        const auto now = Clock::now();
        if (!exited && !StillRunning(pid)) {
            exited = true;
            giveUp = std::min(deadline, now + limits.graceAfterExit);
        }
        if (now >= giveUp)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Log(exited ? "the started server ended without serving"
               : "the started server did not come up in time");
    status = status::kServerExecFailure;
    return {};
}

} // namespace zk3x::automation
