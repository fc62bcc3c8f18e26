// What the panel's tests share on top of the desktop helpers: the run's
// folders with one simulated unit, the server and zk3xctl of the build
// started as a user starts them, the panel's windows, and the simulator's
// request log.
#pragma once

#include "platform/window/window.h"
#include "tests/support/desktop_test.h"

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace asio_test {

namespace desktop = zk3x::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::BinDir;
using desktop::InFolder;
using desktop::Process;
using desktop::ReadFile;

inline constexpr const char* kUnit = "zk32:0001A2B3C4D5E6F7";

// The run's folders with the simulated unit, taken by this process too: the
// tests look at the programs' windows and call the server from in here.
class Scratch : public desktop::Scratch {
public:
    Scratch() : desktop::Scratch("asio-test") {
        Set("ZK3X_SIM_UNITS", kUnit);
        ApplyToThisProcess();
    }
};

// Runs a program of the build to its end: its status, with what it wrote in `out`.
inline int RunTool(const Scratch& scratch, const std::string& program,
                   const std::vector<std::string>& args, std::string* out = nullptr) {
    return desktop::Run(scratch, BinDir() / program, args, out, out);
}

// The panel's window of that title as the window registry shows it to every
// process of the user, waited for.
inline HWND FindWindowOf(pid_t of, const wchar_t* title, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        if (HWND hwnd = ::FindWindowW(nullptr, title)) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            if (static_cast<pid_t>(pid) == of)
                return hwnd;
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return nullptr;
}

// ZK3xService on the simulated unit, started as a user starts it, so that it
// registers itself and stays until it is told to end; its output is in
// server-output.txt of the scratch.
class Server : public desktop::ServerProcess {
public:
    explicit Server(Scratch& scratch)
        : desktop::ServerProcess(scratch, scratch.Root() / "server-output.txt") {}
};

using desktop::OutputLines;

// The driver requests that set the ASIO buffer, from the simulator's log.
inline std::vector<std::string> BufferSets(const Scratch& scratch) {
    std::string out;
    RunTool(scratch, "zk3xctl", {"sim", "requests"}, &out);
    std::vector<std::string> sets;
    for (const std::string& line : OutputLines(out))
        if (line.find("SET_BUFFER") != std::string::npos)
            sets.push_back(line);
    return sets;
}

// "step duration samples" as zk3xctl reports GetASIOBufferSettings, status
// first.
inline std::string BufferSettings(const Scratch& scratch) {
    std::string out;
    RunTool(scratch, "zk3xctl", {"call", "GetASIOBufferSettings"}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace asio_test
