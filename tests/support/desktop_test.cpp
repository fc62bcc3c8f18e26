#include "tests/support/desktop_test.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <png.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zk3x::testing::desktop {

namespace {

using namespace std::chrono_literals;

void SetIn(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    // Matching up to the equals sign keeps longer names apart: setting PATH leaves PATH_X alone.
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    if (!value.empty())
        env.push_back(name + "=" + value);
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    // A quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

constexpr const char* kXdgFolders[] = {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"};

} // namespace

fs::path BinDir() {
    if (const char* bin = std::getenv("ZK3X_BIN_DIR"); bin != nullptr && *bin != '\0')
        return bin;
    std::error_code ignored;
    // A binary at /build/tests/foo gives /build/bin. If the link can't be read, its path is empty
    // and the result is the relative path bin.
    return fs::read_symlink("/proc/self/exe", ignored).parent_path().parent_path() / "bin";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Scratch::Scratch(const std::string& tag) {
    std::string pattern = "/tmp/zk3x-" + tag + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so `pattern` holds the real folder
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    root_ = pattern;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_", 0) == 0 || entry.rfind("ZK3X_", 0) == 0)
            continue;
        env_.push_back(entry);
    }
    for (const char* name : kXdgFolders) {
        const fs::path dir = root_ / name;
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all);
        env_.push_back(std::string(name) + "=" + dir.string());
    }
    if (const char* bin = std::getenv("ZK3X_BIN_DIR"))
        env_.push_back(std::string("ZK3X_BIN_DIR=") + bin);
}

Scratch::~Scratch() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void Scratch::Set(const std::string& name, const std::string& value) {
    SetIn(env_, name, value);
}

void Scratch::ApplyToThisProcess() const {
    for (const char* name : kXdgFolders)
        ::setenv(name, (root_ / name).c_str(), 1);
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::exchange(other.status_, std::nullopt)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The child held so far would otherwise run on with nobody to end it; the check above
        // keeps a self-move from killing its own child.
        Kill();
        pid_ = std::exchange(other.pid_, -1);
        status_ = std::exchange(other.status_, std::nullopt);
    }
    return *this;
}

Process::~Process() {
    Kill();
}

bool Process::Start(const Scratch& scratch, const fs::path& program,
                    const std::vector<std::string>& args, const StartOptions& options) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = scratch.Environment();
    for (const auto& [name, value] : options.environment)
        SetIn(env, name, value);
    std::vector<char*> av, ev;
    for (auto& a : argv)
        av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& e : env)
        ev.push_back(e.data());
    ev.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
    constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC;
    if (!options.output.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.output.c_str(), kCreate,
                                         0600);
    // Opening the file twice would give two write positions that overwrite each other; a
    // duplicated descriptor shares one. Actions run in the order added, so standard output is
    // already redirected here.
    if (!options.errors.empty() && options.errors == options.output)
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    else if (!options.errors.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.errors.c_str(), kCreate,
                                         0600);
    status_.reset();
    const int rc = posix_spawn(&pid_, av[0], &actions, nullptr, av.data(), ev.data());
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn leaves the pid unspecified, and Kill must not signal it.
    if (rc != 0)
        pid_ = -1;
    return rc == 0;
}

std::optional<int> Process::Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The child is looked at before the clock, so a limit of 0 still gets one look, which Running
    // relies on. The status is kept because a child can be collected only once. An end by SIGKILL
    // gives 128 + 9 = 137.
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

void Process::Kill() {
    // Once the child is collected, its pid may belong to another process, so it isn't signalled
    // again.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        Wait(5s);
    }
}

StartOptions InFolder(const fs::path& folder, const fs::path& output) {
    StartOptions options;
    options.workingDir = folder;
    options.output = output;
    options.errors = output;
    return options;
}

int Run(const Scratch& scratch, const fs::path& program, const std::vector<std::string>& args,
        std::string* out, std::string* errors, std::chrono::milliseconds limit) {
    static std::atomic<int> serial = 0;
    const std::string name = "run-" + std::to_string(++serial);
    StartOptions options;
    options.output = scratch.Root() / (name + ".out");
    // Two null pointers are equal as well, so both streams then share one file.
    options.errors = errors == out ? options.output : scratch.Root() / (name + ".err");
    Process p;
    if (!p.Start(scratch, program, args, options))
        return -1;
    // After a timeout the output so far is still read, and the destructor of `p` kills the program
    // on return.
    const auto status = p.Wait(limit);
    if (out != nullptr)
        *out = ReadFile(options.output);
    if (errors != nullptr && errors != out)
        *errors = ReadFile(options.errors);
    return status.value_or(-1);
}

bool ReadPng(const fs::path& path, Picture* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    // On a little-endian machine the bytes B, G, R, A read as 0xAARRGGBB: 30 20 10 FF is
    // 0xFF102030, and the mask leaves 0x102030.
    for (auto& p : pixels)
        p &= 0x00FFFFFFu;
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->pixels = std::move(pixels);
    return true;
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// `why` is written only when the answer is false. xdotool is looked for before it is run, so that
// its absence isn't reported as a missing display.
bool CanDriveTheDisplay(std::string* why) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        *why = "no display can be opened";
    else if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        *why = "xdotool is not installed";
    // xdotool opens the display as any client does.
    else if (!Xdotool("getdisplaygeometry"))
        *why = "no display can be opened";
    else
        return true;
    return false;
}

bool Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

std::string WindowByTitle(const std::string& pattern, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string id;
    // With a limit of 0 the loop isn't entered, and the result is empty without a search.
    while (id.empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        id = CommandOutput("xdotool search --onlyvisible --name " + Quoted(pattern) +
                           " 2>/dev/null | head -n 1");
        // The id goes into later command lines, where a newline would end the command early.
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
    }
    return id;
}

bool ClickIn(const std::string& window, int x, int y) {
    // One xdotool call does both steps, so the click comes after the move.
    return Xdotool("mousemove --window " + window + " " + std::to_string(x) + " " +
                   std::to_string(y) + " click 1");
}

std::vector<std::string> OutputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "ok")
            lines.push_back(line);
    return lines;
}

ServerProcess::ServerProcess(const Scratch& scratch, fs::path output)
    : scratch_(scratch), output_(std::move(output)) {}

bool ServerProcess::Start() {
    if (!process_.Start(scratch_, Program("ZK3xService"), {}, InFolder({}, output_)))
        return false;
    for (int i = 0; i < 400; ++i) {
        if (!process_.Running())
            return false;
        std::string out;
        if (Run(scratch_, Program("zk3xctl"), {"devices"}, &out, &out) == 0 &&
            Run(scratch_, Program("zk3xctl"), {"sim", "units"}, &out, &out) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

void ServerProcess::Stop() {
    if (!process_.Running())
        return;
    std::string out;
    Run(scratch_, Program("zk3xctl"), {"terminate"}, &out, &out);
    if (!process_.Wait(std::chrono::seconds(10)))
        process_.Kill();
}

} // namespace zk3x::testing::desktop
