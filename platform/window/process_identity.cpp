/*
 * Tells the user's processes apart through /proc and gives them a private folder for their
 * sockets. A process is known by its pid and start time: StartTimeOf supplies the time both when
 * an identity is made and when IsRunning checks one, and Format and ParseIdentity carry the pair
 * through text. An empty result or a start time of 0 stands for failure, and SocketPath passes on
 * MeetingFolder's refusal as an empty path.
 */
#include "platform/window/process_identity.h"

#include "platform/base/user_dirs.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zk3x::window::detail {
namespace {

// Returns 0 when the time can't be read, which IsRunning takes as not running.
std::uint64_t StartTimeOf(pid_t pid) {
    auto stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return 0;
    // The command name in parentheses may hold blanks: count from its end.
    const auto close = stat->rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    // After the name: state is field 3; starttime is field 22.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field))
            return 0;
    }
    try {
        return std::stoull(field);
    } catch (...) {
        return 0;
    }
}

} // namespace

ProcessIdentity SelfIdentity() {
    // The start time of a process is fixed, so one read serves all later calls in it.
    static const ProcessIdentity self{::getpid(), StartTimeOf(::getpid())};
    // After a fork the child is another process.
    if (self.pid != ::getpid())
        return {::getpid(), StartTimeOf(::getpid())};
    return self;
}

bool IsRunning(const ProcessIdentity& identity) {
    if (identity.pid <= 0)
        return false;
    const auto start = StartTimeOf(identity.pid);
    // Without the test for 0, an identity holding 0 would match a pid that has no /proc entry.
    return start != 0 && start == identity.startTime;
}

std::optional<pid_t> ProcessOfThread(std::uint32_t threadId) {
    // Linux resolves /proc/<id> for any thread id, and the Tgid line there names the owning
    // process.
    auto status = ReadSmallFile("/proc/" + std::to_string(threadId) + "/status");
    if (!status)
        return std::nullopt;
    std::istringstream lines(*status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Tgid:", 0) == 0) {
            try {
                return static_cast<pid_t>(std::stol(line.substr(5)));
            } catch (...) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

std::string Format(const ProcessIdentity& identity) {
    return std::to_string(identity.pid) + " " + std::to_string(identity.startTime);
}

// "12 345" gives pid 12 and start time 345. The upper bound keeps the cast to pid_t from changing
// the value.
std::optional<ProcessIdentity> ParseIdentity(const std::string& text) {
    std::istringstream in(text);
    long long pid = 0;
    unsigned long long start = 0;
    if (!(in >> pid >> start) || pid <= 0 || pid > 0x7FFFFFFF)
        return std::nullopt;
    return ProcessIdentity{static_cast<pid_t>(pid), start};
}

std::filesystem::path MeetingFolder() {
    // The result of mkdir is ignored because the folder usually exists already; the checks below
    // decide. Mode 0750, for instance, leaves 0050 after the mask and is refused.
    std::filesystem::path folder = zk3x::base::RuntimeDir() / "windows";
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    // Another user's folder (or a link planted in our place) would let them
    // read our windows and pose as our peers.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 0077) != 0)
        return {};
    return folder;
}

std::filesystem::path SocketPath(pid_t pid) {
    auto folder = MeetingFolder();
    if (folder.empty())
        return {};
    return folder / (std::to_string(pid) + ".sock");
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content) {
    auto temporary = path;
    // Process and thread id keep concurrent writers apart, and staying in the target's folder lets
    // rename replace it in one step.
    temporary += ".tmp" + std::to_string(::getpid()) + "." + std::to_string(::gettid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (written != content.size() || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
        // Reading stops once past 1 MiB, and what was read so far is returned, not an error.
        if (content.size() > (1u << 20))
            break; // no record of ours is this long
    }
    ::close(fd);
    return content;
}

} // namespace zk3x::window::detail
