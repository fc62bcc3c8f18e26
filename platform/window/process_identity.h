// Which process of the user is behind a window: its pid and the time it
// started, so that a record left by a dead process is not taken for a new
// process that got the same pid. Also the private folder where the processes
// of the user meet (sockets, handle blocks, the list of top-level windows).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace zk3x::window::detail {

struct ProcessIdentity {
    pid_t pid = 0;
    std::uint64_t startTime = 0; // clock ticks since boot, from /proc
    bool operator==(const ProcessIdentity&) const = default;
};

ProcessIdentity SelfIdentity();
// True when the process with this pid runs and started at that time.
bool IsRunning(const ProcessIdentity& identity);
// The process a thread id belongs to, when that thread runs.
std::optional<pid_t> ProcessOfThread(std::uint32_t threadId);

// "pid startTime"
std::string Format(const ProcessIdentity& identity);
std::optional<ProcessIdentity> ParseIdentity(const std::string& text);

// RuntimeDir()/windows, made if needed; empty when it is not a folder of ours
// with mode 0700 (then nothing is shared between processes).
std::filesystem::path MeetingFolder();
// The socket of a process in the meeting folder.
std::filesystem::path SocketPath(pid_t pid);

// Writes `content` to `path` through a temporary file and a rename, so that
// readers see the old or the new content, never a part.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content);
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path);

} // namespace zk3x::window::detail
