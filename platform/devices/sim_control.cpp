/*
 * Sends one request line to the simulator's Unix socket and splits the answer into data lines and
 * a status. The peer's user is checked before anything is sent. Closing the sending side marks the
 * end of the request, and the reply is read until the other side closes. Each failure ends up as
 * text in the reply's error.
 */
#include "platform/devices/sim_control.h"

#include "platform/base/user_dirs.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zk3x::devices {

SimControlReply SimControlRequest(const std::string& line) {
    SimControlReply reply;
    if (line.find('\n') != std::string::npos) {
        reply.error = "a request is one line";
        return reply;
    }
    const std::string path = (base::RuntimeDir() / "simulator.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, which the copy below includes.
    if (path.size() >= sizeof address.sun_path) {
        reply.error = "socket path too long: " + path;
        return reply;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is read here, before close() can change it.
        reply.error = "no simulator at " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return reply;
    }
    // Only a simulator of this user is told anything.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        reply.error = "the socket " + path + " belongs to another user";
        ::close(fd);
        return reply;
    }
    const std::string request = line + "\n";
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // process.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The ten seconds apply to each wait, not to the whole reply. After a timeout the text
        // received so far is still evaluated.
        if (::poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t start = 0;
    std::vector<std::string> lines;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty()) {
        reply.error = "no reply";
        return reply;
    }
    // The last line is the status: "a\nb\nok\n" gives the lines a and b and success.
    const std::string status = lines.back();
    lines.pop_back();
    reply.lines = std::move(lines);
    if (status == "ok") {
        reply.ok = true;
    } else if (status.starts_with("err")) {
        // Skips "err" and one separator, so "err no unit" gives "no unit"; a bare "err" gives
        // "error".
        reply.error = status.size() > 4 ? status.substr(4) : "error";
    } else {
        reply.lines.push_back(status);
        reply.error = "reply without a status line";
    }
    return reply;
}

} // namespace zk3x::devices
