#include "platform/automation/activation.h"

#include "platform/automation/automation_log.h"
#include "platform/automation/dispatch_types.h"
#include "platform/automation/unix_socket.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zk3x::automation {
namespace {

// These outlive static destruction: a reaper thread may still finish while
// the process exits.
std::mutex& Lock() {
    static auto& lock = *new std::mutex;
    return lock;
}

ActivationLimits& Limits() {
    static ActivationLimits limits;
    return limits;
}

// A server this process started: a thread of its own waits for exactly that
// pid, so it is collected the moment it ends (no zombie for the rest of the
// client's life) and a SIGCHLD handler or wait of the client for its own
// children is not disturbed.
struct StartedServer {
    explicit StartedServer(pid_t p) : pid(p) {}
    const pid_t pid;
    std::atomic<bool> ended{false};
    std::atomic<bool> watched{false}; // by a reaper thread; else ReapStartedServers polls
};

std::vector<std::shared_ptr<StartedServer>>& Started() {
    static auto& started = *new std::vector<std::shared_ptr<StartedServer>>;
    return started;
}

void Forget(const std::shared_ptr<StartedServer>& server) {
    server->ended = true;
    std::lock_guard guard(Lock());
    std::erase(Started(), server);
}

void WatchUntilItEnds(const std::shared_ptr<StartedServer>& server) {
    try {
        std::thread([server] {
            int status = 0;
            // ECHILD: someone else collected it (the client's own wait for
            // any child); it has ended all the same.
            while (::waitpid(server->pid, &status, 0) < 0 && errno == EINTR) {
            }
            Forget(server);
        }).detach();
        server->watched = true;
    } catch (const std::system_error&) {
        // No thread to spare: the next activation or release collects it.
    }
}

// True while the process runs; reaps it when it has ended.
bool StillRunning(const std::shared_ptr<StartedServer>& server) {
    if (server->ended)
        return false;
    if (server->watched)
        return true;
    int status = 0;
    const pid_t r = ::waitpid(server->pid, &status, WNOHANG);
    if (r == 0)
        return true;
    Forget(server);
    return false;
}

std::shared_ptr<StartedServer> Spawn(const std::vector<std::string>& args);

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
    const auto server = Spawn(args);
    return server ? server->pid : -1;
}

namespace {

std::shared_ptr<StartedServer> Spawn(const std::vector<std::string>& args) {
    if (args.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // Everything the child needs is made before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return nullptr;
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        errno = error;
        return nullptr;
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
        return nullptr;
    }
    auto server = std::make_shared<StartedServer>(pid);
    {
        std::lock_guard guard(Lock());
        Started().push_back(server);
    }
    WatchUntilItEnds(server);
    return server;
}

} // namespace

void ReapStartedServers() {
    std::vector<std::shared_ptr<StartedServer>> servers;
    {
        std::lock_guard guard(Lock());
        servers = Started();
    }
    for (const auto& server : servers)
        StillRunning(server);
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
    std::shared_ptr<StartedServer> started;
    for (const auto& command : commands) {
        started = Spawn(command);
        if (started)
            break;
        Log("cannot start " + (command.empty() ? std::string("(nothing)") : command[0]) + ": " +
            std::strerror(errno));
    }
    if (!started) {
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
        if (!exited && !StillRunning(started)) {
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
