// The Unix domain sockets the local server listens on and clients connect
// to: one socket per class, under the user's private runtime folder.
#pragma once

#include "platform/automation/unique_fd.h"
#include "platform/base/win_types.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <sys/types.h>

namespace zk3x::automation {

// RuntimeDir()/"{CLSID}.sock".
std::filesystem::path ServerSocketPath(const CLSID& clsid);

// A connected, blocking, close-on-exec stream socket; invalid with errno set
// (ECONNREFUSED for a socket file without a server, ENOENT for none).
UniqueFd ConnectUnix(const std::filesystem::path& path);

enum class ListenOutcome { Listening, AlreadyServed, Failed };

// Binds and listens (non-blocking, close-on-exec, mode 0600). A socket file
// that a server left behind when it died is taken over; one that a live
// server answers on gives AlreadyServed.
ListenOutcome ListenUnix(const std::filesystem::path& path, UniqueFd& listener);

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
};
std::optional<PeerCredentials> PeerOf(int fd);

// Writes everything, waiting while the socket is full; false when the peer is gone.
bool SendAll(int fd, std::span<const std::uint8_t> bytes);

} // namespace zk3x::automation
