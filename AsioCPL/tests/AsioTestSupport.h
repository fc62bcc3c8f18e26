// What the panel's tests share: private folders for a run, the programs of
// the build (server, zk3xctl, the panel) started as a user starts them, and
// the simulator's request log.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace asio_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr const char* kUnit = "zk32:0001A2B3C4D5E6F7";

// The programs: $ZK3X_BIN_DIR, else bin/ beside this test's tests/ folder.
inline fs::path BinDir() {
    if (const char* bin = std::getenv("ZK3X_BIN_DIR"); bin != nullptr && *bin != '\0')
        return bin;
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Folders of their own for settings, sockets and the simulated hardware; the
// environment every program of the run gets, which this process takes too.
class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/zk3x-asio-test-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        root_ = pattern;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("XDG_", 0) == 0 || entry.rfind("ZK3X_", 0) == 0)
                continue;
            env_.push_back(entry);
        }
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
            const fs::path dir = root_ / name;
            fs::create_directories(dir);
            fs::permissions(dir, fs::perms::owner_all);
            ::setenv(name, dir.c_str(), 1);
            env_.push_back(std::string(name) + "=" + dir.string());
        }
        env_.push_back(std::string("ZK3X_SIM_UNITS=") + kUnit);
        if (const char* bin = std::getenv("ZK3X_BIN_DIR"))
            env_.push_back(std::string("ZK3X_BIN_DIR=") + bin);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& Root() const { return root_; }
    // NAME=VALUE for the programs started later; an empty value removes it.
    void Set(const std::string& name, const std::string& value) {
        std::erase_if(env_, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
        if (!value.empty())
            env_.push_back(name + "=" + value);
    }
    const std::vector<std::string>& Environment() const { return env_; }

private:
    fs::path root_;
    std::vector<std::string> env_;
};

// A started program; killed at the end if it is still running.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Standard output and errors go to `output` when given.
    bool Start(const Scratch& scratch, const fs::path& program,
               const std::vector<std::string>& args, const fs::path& workingDir = {},
               const fs::path& output = {}) {
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = scratch.Environment();
        std::vector<char*> av, ev;
        for (auto& a : argv)
            av.push_back(a.data());
        av.push_back(nullptr);
        for (auto& e : env)
            ev.push_back(e.data());
        ev.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!workingDir.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
        const int rc = posix_spawn(&pid_, av[0], &actions, nullptr, av.data(), ev.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            pid_ = -1;
        return rc == 0;
    }

    // The exit status (128 + signal when killed by one), or nullopt while it
    // still runs after `limit`.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!status_ && pid_ > 0) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (r < 0 || std::chrono::steady_clock::now() > end)
                break;
            else
                std::this_thread::sleep_for(5ms);
        }
        return status_;
    }
    bool Running() { return pid_ > 0 && !Wait(0ms); }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a program to its end: its status, with what it wrote in `out`.
inline int RunTool(const Scratch& scratch, const std::string& program,
                   const std::vector<std::string>& args, std::string* out = nullptr) {
    static int serial = 0;
    const fs::path capture = scratch.Root() / ("tool-" + std::to_string(++serial) + ".txt");
    Process p;
    if (!p.Start(scratch, BinDir() / program, args, {}, capture))
        return -1;
    const auto status = p.Wait(20s);
    if (out != nullptr)
        *out = ReadFile(capture);
    return status.value_or(-1);
}

// ZK3xService on the simulated unit, started as a user starts it, so that it
// registers itself and stays until it is told to end.
class Server {
public:
    explicit Server(Scratch& scratch) : scratch_(scratch) {}
    ~Server() { Stop(); }

    bool Start() {
        if (!process_.Start(scratch_, BinDir() / "ZK3xService", {}, {},
                            scratch_.Root() / "server-output.txt"))
            return false;
        for (int i = 0; i < 400; ++i) {
            if (!process_.Running())
                return false;
            // Serving both the automation calls and the simulator's
            // control socket.
            if (RunTool(scratch_, "zk3xctl", {"devices"}) == 0 &&
                RunTool(scratch_, "zk3xctl", {"sim", "units"}) == 0)
                return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }
    // Ends it at once, as a crash would.
    void Kill() {
        if (process_.Running())
            ::kill(process_.Pid(), SIGKILL);
        process_.Wait(5s);
    }
    void Stop() {
        if (!process_.Running())
            return;
        RunTool(scratch_, "zk3xctl", {"terminate"});
        if (!process_.Wait(10s))
            ::kill(process_.Pid(), SIGKILL);
        process_.Wait(5s);
    }

private:
    Scratch& scratch_;
    Process process_;
};

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "ok")
            lines.push_back(line);
    return lines;
}

// The driver requests that set the ASIO buffer, from the simulator's log.
inline std::vector<std::string> BufferSets(const Scratch& scratch) {
    std::string out;
    RunTool(scratch, "zk3xctl", {"sim", "requests"}, &out);
    std::vector<std::string> sets;
    for (const std::string& line : Lines(out))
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
