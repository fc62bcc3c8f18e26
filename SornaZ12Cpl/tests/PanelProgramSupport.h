// What the tests that start ZK32CP as a program share: the run's folders
// with one simulated unit, the server of the build started as a user starts
// it, the panel started in a folder of the run, its windows as the window
// registry shows them to every process of the user, and the panel's
// registry values as zk3xreg exports them.
#pragma once

#include "platform/ui/dialogs/dialog_manager.h"
#include "platform/window/window.h"
#include "tests/support/desktop_test.h"

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace panel_program {

namespace desktop = zk3x::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::BinDir;
using desktop::InFolder;
using desktop::Process;
using desktop::ReadFile;

inline constexpr const wchar_t* kTitle = L"ZK32 CONTROL PANEL";
inline constexpr const char* kSettingsKey = "HKCU\\Software\\KORVEL Corporation\\ZK32CP\\Settings";

// The programs a test needs; the name of the first one missing, or "".
inline std::string MissingProgram(std::initializer_list<const char*> programs) {
    for (const char* program : programs)
        if (!fs::exists(BinDir() / program))
            return program;
    return {};
}

class Scratch : public desktop::Scratch {
public:
    explicit Scratch(const char* tag) : desktop::Scratch(tag) {
        Set("ZK3X_SIM_UNITS", "zk32:0001A2B3C4D5E6F7");
        ApplyToThisProcess();
    }
    fs::path Output(const std::string& name) const { return Root() / (name + ".txt"); }
};

inline int RunTool(const Scratch& scratch, const std::string& program,
                   const std::vector<std::string>& args, std::string* out = nullptr) {
    return desktop::Run(scratch, BinDir() / program, args, out, out);
}

// The top-level window of that title that belongs to `of`, waited for. (A
// title names one window: the panels see to that.)
inline HWND WindowOf(pid_t of, const wchar_t* title, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (HWND hwnd = ::FindWindowW(nullptr, title)) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            if (static_cast<pid_t>(pid) == of)
                return hwnd;
        }
        if (std::chrono::steady_clock::now() >= end)
            return nullptr;
        std::this_thread::sleep_for(20ms);
    }
}

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// ZK3xService on the simulated unit, started as a user starts it; it stays
// until told to end. Its output is in the scratch's "server" output.
class Server : public desktop::ServerProcess {
public:
    explicit Server(Scratch& scratch) : desktop::ServerProcess(scratch, scratch.Output("server")) {}
};

// "name=value" of every value under the panel's Settings key, as zk3xreg
// exports them, in its order; empty when the key doesn't exist.
inline std::vector<std::string> StoredSettings(const Scratch& scratch) {
    std::string out;
    if (RunTool(scratch, "zk3xreg", {"export", kSettingsKey}, &out) != 0)
        return {};
    std::vector<std::string> values;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '"')
            values.push_back(line);
    return values;
}

} // namespace panel_program
