// What the tests that drive our programs from outside share: private folders
// for a run, the built programs started with their own environment and
// output files, the pictures they write, and their windows on the real
// display found and clicked through xdotool, as a person would.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace zk3x::testing::desktop {

namespace fs = std::filesystem;

// The built programs: $ZK3X_BIN_DIR, else bin/ beside the tests/ folder of
// this test binary, so that a binary run by hand finds the programs of its
// own build.
fs::path BinDir();
inline fs::path Program(const std::string& name) {
    return BinDir() / name;
}

// The whole file, or "" when there is none: a program that wrote nothing may
// not have created it.
std::string ReadFile(const fs::path& path);

// A folder of its own under /tmp, removed with everything in it at the end,
// holding XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_STATE_HOME for the
// programs of the run, so that they meet each other and nobody else.
class Scratch {
public:
    // `tag` names the folder, to tell whose leftovers they are.
    explicit Scratch(const std::string& tag);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& Root() const { return root_; }
    // NAME=VALUE for every program started later; an empty value removes it.
    // The programs get this process's environment without its XDG_* and
    // ZK3X_* settings (ZK3X_BIN_DIR kept), which would lead them elsewhere.
    void Set(const std::string& name, const std::string& value);
    const std::vector<std::string>& Environment() const { return env_; }
    // The same XDG folders for this process, for tests that look at the
    // programs' windows or call their server from in here.
    void ApplyToThisProcess() const;

private:
    fs::path root_;
    std::vector<std::string> env_;
};

struct StartOptions {
    fs::path workingDir; // empty: this process's
    fs::path output;     // standard output to this file; empty: this process's
    fs::path errors;     // standard errors likewise; the same file as `output`
                         // keeps both in one, in the order written
    // NAME=VALUE over the scratch's for this start only; empty removes it.
    std::vector<std::pair<std::string, std::string>> environment;
};

// A started program; killed at the end if it still runs, so that a failed
// test leaves nothing behind on the display or in the scratch.
class Process {
public:
    Process() = default;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    bool Start(const Scratch& scratch, const fs::path& program,
               const std::vector<std::string>& args = {}, const StartOptions& options = {});
    // The exit status (128 + signal when a signal ended it), or nullopt while
    // it still runs after `limit`.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    bool Running() { return pid_ > 0 && !Wait(std::chrono::milliseconds(0)); }
    // Ends it at once, as a crash would, and collects it.
    void Kill();
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Started in `folder` (empty: this process's) with standard output and
// errors together in `output`.
StartOptions InFolder(const fs::path& folder, const fs::path& output);

// Runs a program to its end: its status, or -1 when it did not start or end
// within `limit`. Its standard output goes to `out`, its errors to `errors`;
// passing the same string for both keeps them in the order written.
int Run(const Scratch& scratch, const fs::path& program, const std::vector<std::string>& args,
        std::string* out = nullptr, std::string* errors = nullptr,
        std::chrono::milliseconds limit = std::chrono::seconds(20));

// ZK3xService of the build, started as a user starts it, its output and
// errors in `output`. Start returns once it serves both the automation calls
// and the simulator's control socket (zk3xctl devices and sim units answer),
// false when it ended or never got there. Stop asks it to end (zk3xctl
// terminate) and kills it when it has not within 10 s; so does the end.
class ServerProcess {
public:
    ServerProcess(const Scratch& scratch, fs::path output);
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Start();
    void Stop();
    std::optional<int> Wait(std::chrono::milliseconds limit) { return process_.Wait(limit); }
    // Ends it at once, as a crash would: no client is told.
    void Kill() { process_.Kill(); }
    bool Running() { return process_.Running(); }
    const fs::path& Output() const { return output_; }

private:
    const Scratch& scratch_;
    fs::path output_;
    Process process_;
};

// The lines of a tool's output, without empty ones and the "ok" zk3xctl
// ends a change with.
std::vector<std::string> OutputLines(const std::string& text);

// A picture a program wrote (its ZK3X_SNAPSHOT), as 0xRRGGBB pixels: the
// tests compare colours, never alpha.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
bool ReadPng(const fs::path& path, Picture* out);

// What a shell command writes to its standard output, for the tools that
// report on the display (xdotool).
std::string CommandOutput(const std::string& command);

// Whether a real display can be driven: one can be opened and xdotool is
// there. When not, `why` says which, for the skip message.
bool CanDriveTheDisplay(std::string* why);

// xdotool with these arguments, its chatter kept out of the test's output.
bool Xdotool(const std::string& arguments);

// The id of the first visible window whose title matches `pattern` (a
// regular expression, as xdotool takes it), waited for: a started program
// takes a while to map it. Empty when none came within `limit`.
std::string WindowByTitle(const std::string& pattern,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));

// A left click at (x, y) of that window, in its own coordinates (for a
// captioned window of ours, the client area's: its native window shows only
// that).
bool ClickIn(const std::string& window, int x, int y);

} // namespace zk3x::testing::desktop
