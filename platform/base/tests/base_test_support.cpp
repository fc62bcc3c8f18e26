/*
 * Gives tests throwaway user directories and a helper process to talk to over pipes, one line at a
 * time. The directories are set through environment variables, which a helper inherits when it
 * starts, so TemporaryUserDirs has to exist before a HelperProcess that should share them.
 */
#include "platform/base/tests/base_test_support.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace zk3x::base::testing {

namespace {
const char* const kVariables[] = {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"};
}

TemporaryUserDirs::TemporaryUserDirs() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zk3x-base-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (const char* variable : kVariables) {
        const char* old = std::getenv(variable);
        // An unset variable is saved as nullopt, not as an empty string, so the destructor can
        // unset it again.
        saved_.emplace_back(variable, old ? std::optional<std::string>(old) : std::nullopt);
        const auto dir = root_ / variable;
        std::filesystem::create_directories(dir);
        ::setenv(variable, dir.c_str(), 1);
    }
}

TemporaryUserDirs::~TemporaryUserDirs() {
    for (const auto& [variable, value] : saved_) {
        if (value)
            ::setenv(variable.c_str(), value->c_str(), 1);
        else
            ::unsetenv(variable.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

HelperProcess::HelperProcess(const std::vector<std::string>& arguments) {
    const auto program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "base_test_helper";
    int in[2];
    int out[2];
    // Close-on-exec keeps the parent's pipe ends out of the helper, which would otherwise hold its
    // own input open and never see its end. The copies dup2 makes don't carry the flag and survive
    // execv.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argvStrings{program.string()};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    // The pointers refer to the strings in argvStrings, so that vector must not change from here
    // on.
    std::vector<char*> argv;
    for (auto& argument : argvStrings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
}

HelperProcess::~HelperProcess() {
    Kill();
    if (toChild_ >= 0)
        ::close(toChild_);
    if (fromChild_ >= 0)
        ::close(fromChild_);
}

bool HelperProcess::Send(const std::string& line) {
    const std::string text = line + "\n";
    return ::write(toChild_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::optional<std::string> HelperProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered text is checked before the clock, so a line already received is returned even
        // with a zero timeout.
        const auto newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{fromChild_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline check decides
        // whether to give up.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = ::read(fromChild_, buffer, sizeof buffer);
        if (got <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

// Waits until the process is gone, so its handles are released on return. The guard allows
// repeated calls and keeps -1, which would signal every process permitted, away from kill.
void HelperProcess::Kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

} // namespace zk3x::base::testing
