// zk3x-bench panel-start: from starting ZK32CP to its first complete paint,
// with the server already running (this process holds a connection, so the
// server stays between the runs). The panel draws headless and is asked for
// a picture of its sheet, which it writes once it has painted and nothing
// waits; the time is taken when the picture is there, so it includes the
// picture's encoding (a few milliseconds), and the panel then ends.
#include "SornaZ12Cpl/DispatchServiceClient.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/window/window.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zk3x::bench {
namespace {

std::filesystem::path ProgramDir() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : self.parent_path();
}

// Milliseconds from the start to the picture, or a negative number when the
// panel wrote none within 10 s.
double OneStart(const std::filesystem::path& panel, const std::filesystem::path& picture) {
    std::filesystem::remove(picture);
    ::setenv("ZK3X_SNAPSHOT", picture.c_str(), 1);
    const std::string program = panel.string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const std::uint64_t start = NowNs();
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    double ms = -1;
    std::error_code error;
    while (NowNs() - start < 10'000'000'000ull) {
        if (std::filesystem::file_size(picture, error) > 0 && !error) {
            ms = static_cast<double>(NowNs() - start) / 1e6;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, ms < 0 ? SIGKILL : 0);
    ::waitpid(pid, nullptr, 0);
    return ms;
}

} // namespace

std::vector<double> MeasurePanelStarts(int runs) {
    const auto panel = ProgramDir() / "ZK32CP";
    const auto picture = std::filesystem::temp_directory_path() /
                         ("zk3x-bench-panel-" + std::to_string(::getpid()) + ".png");
    std::vector<double> ms;
    OneStart(panel, picture); // the first start fills the file cache
    for (int i = 0; i < runs; ++i) {
        const double one = OneStart(panel, picture);
        if (one < 0) {
            ms.clear();
            break;
        }
        ms.push_back(one);
    }
    std::filesystem::remove(picture);
    ::unsetenv("ZK3X_SNAPSHOT");
    return ms;
}

long PanelResidentKb() {
    const std::string program = (ProgramDir() / "ZK32CP").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return 0;
    // Its sheet has painted once its window is listed and it is idle; the
    // largest figure of a short while after that is taken.
    long kb = 0;
    const std::uint64_t start = NowNs();
    bool shown = false;
    while (NowNs() - start < 10'000'000'000ull) {
        if (HWND sheet = ::FindWindowW(nullptr, L"ZK32 CONTROL PANEL")) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(sheet, &owner);
            shown = static_cast<pid_t>(owner) == pid;
        }
        if (shown)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; shown && i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kb = std::max(kb, ResidentKb(static_cast<int>(pid)));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return kb;
}

int RunPanelStart(int runs) {
    if (runs < 1)
        runs = 1;
    ::setenv("ZK3X_UI", "headless", 1);
    const auto panel = ProgramDir() / "ZK32CP";
    if (!std::filesystem::exists(panel)) {
        std::fprintf(stderr, "zk3x-bench panel-start: %s is not built\n", panel.c_str());
        return 1;
    }
    DispatchServiceClient service;
    if (!service.Connect() || service.GetNumDevices() < 1) {
        std::fputs("zk3x-bench panel-start: no server with a unit\n", stderr);
        return 1;
    }
    const std::vector<double> ms = MeasurePanelStarts(runs);
    if (ms.empty()) {
        std::fputs("zk3x-bench panel-start: the panel painted nothing\n", stderr);
        return 1;
    }
    std::printf("panel-start: %d starts of ZK32CP with the server running, headless\n", runs);
    std::printf("panel-start: p50 %.1f ms p90 %.1f ms max %.1f ms\n", Percentile(ms, 50),
                Percentile(ms, 90), Percentile(ms, 100));
    std::printf("panel_start_ms=%.1f\n", Percentile(ms, 50));
    return 0;
}

} // namespace zk3x::bench
