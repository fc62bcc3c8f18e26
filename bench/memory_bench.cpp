// Resident memory of the programs: the server idle and after a long run of
// Level writes (its logs must stay bounded), and the ASIO panel and the kit
// gallery once they have painted.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/automation/dispatch_driver.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Measures each program from outside: it is started as a child process and its resident size is
// read from /proc. The server comes up first and is driven over automation, then stays up while
// the two panel programs are started, sampled and stopped one after the other. Children are given
// this process's environ, so the headless setting has to be in place before the first one starts.
extern char** environ;

namespace zk3x::bench {
namespace {

namespace sfw = SornaFWServiceInterface;

// Finds the VmRSS line and skips its six-character label; strtol then passes the blanks and stops
// at the unit, so "VmRSS:   5120 kB" gives 5120. The result is -1 when the process is gone or has
// no such line, as when it has exited but not been waited for.
long ResidentKbOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

std::filesystem::path BinDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The folder becomes the child's working directory only; this process stays where it is. Returns
// -1 when the spawn fails, otherwise a pid the caller must wait for.
pid_t Start(const std::filesystem::path& program, const std::filesystem::path& folder) {
    std::string path = program.native();
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void Stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// A panel's memory once it has started and painted: the largest figure of
// its first seconds.
long PanelKb(const std::filesystem::path& program, const std::filesystem::path& folder) {
    const pid_t pid = Start(program, folder);
    if (pid < 0)
        return -1;
    long most = -1;
    // Thirty samples 100 ms apart cover about three seconds. Starting from -1, any real reading
    // wins, and a failed later one cannot lower it.
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        most = std::max(most, ResidentKbOf(pid));
    }
    Stop(pid);
    return most;
}

} // namespace

int RunMemory(int writes) {
    ::setenv("ZK3X_UI", "headless", 1);
    const auto bin = BinDir();
    const pid_t server = Start(bin / "ZK3xService", bin);
    if (server < 0) {
        std::printf("the server could not be started\n");
        return 1;
    }
    automation::DispatchDriver driver;
    // Retries while the server is still starting: up to 100 attempts with 50 ms between them,
    // about five seconds plus the attempts themselves.
    for (int i = 0; i < 100 && !driver.IsDispatched(); ++i) {
        if (!driver.CreateDispatch(sfw::kProgId))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!driver.IsDispatched()) {
        std::printf("the server could not be reached\n");
        Stop(server);
        return 1;
    }
    // Idle: started, one object, the unit's first reads done.
    for (int i = 0; i < 100; ++i)
        driver.SetProperty(sfw::Dispid::Level, 1u, static_cast<std::uint32_t>(i % 8),
                           std::int32_t{-(i % 60)});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long idle = ResidentKbOf(server);
    // The same pattern as the idle writes, so only their number differs: i = 67 writes -7 to
    // channel 3.
    for (int i = 0; i < writes; ++i)
        driver.SetProperty(sfw::Dispid::Level, 1u, static_cast<std::uint32_t>(i % 8),
                           std::int32_t{-(i % 60)});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long after = ResidentKbOf(server);
    std::printf("server: %ld KiB idle, %ld KiB after %d Level writes\n", idle, after, writes);
    // The panels inherit this standard output, so flushing keeps the server's line ahead of
    // anything they print.
    std::fflush(stdout);

    const auto share = bin.parent_path() / "share" / "zk3x";
    const long asio = PanelKb(bin / "ZK3XAsio", share);
    const long gallery = PanelKb(bin / "skin-kit-gallery", share);
    std::printf("ASIO panel: %ld KiB, kit gallery: %ld KiB (headless)\n", asio, gallery);

    // No signal is sent here: the wait below ends only once the server has acted on Terminate and
    // exited.
    driver.Call(sfw::Dispid::Terminate);
    driver.ReleaseDispatch();
    ::waitpid(server, nullptr, 0);

    std::printf("server_idle_kb=%ld\nserver_after_kb=%ld\n", idle, after);
    std::printf("gallery_rss_kb=%ld\n", gallery);
    // The goals: growth under 1 MB, the ASIO panel under 10 MB.
    std::printf("server_growth_kb=%ld\nasio_rss_kb=%ld\n", after - idle, asio);
    return 0;
}

} // namespace zk3x::bench
