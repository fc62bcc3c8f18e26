// A bare connection to another process's window socket, for tests that
// write frames as a sender that ignores the rules would: the descriptor, or
// -1 when nobody answers there.
#pragma once

#include "platform/window/process_identity.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zk3x::window::testing {

inline int ConnectToWindowsOf(pid_t pid) {
    const auto path = zk3x::window::detail::SocketPath(pid);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace zk3x::window::testing
