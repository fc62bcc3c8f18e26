// The simulator's end of its control socket (protocol in sim_control.h).
#include "platform/devices/sim/simulator.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zk3x::devices::sim {
namespace {

constexpr std::size_t kMaxRequest = 4096;
// Limits each single wait for input. Peers are served one at a time, so a silent one would
// otherwise hold up the rest.
constexpr int kPeerTimeoutMs = 2000;

// Refuses an empty path and one that leaves no room in sun_path for the terminating zero, rather
// than binding to a shortened name.
bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Someone answers at the path: another live simulator owns it.
bool SomeoneListens(const sockaddr_un& address) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file whose owner has gone still exists, but connecting to it is refused; that tells
    // a leftover from a live listener.
    const bool live =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return live;
}

// One send may take only part of the text, so the loop goes on from what was accepted.
// MSG_NOSIGNAL turns a peer that hung up into an error return instead of a SIGPIPE that would end
// the process; the rest of the reply is then dropped.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// One request line, or "" when the peer sent none in time.
std::string ReadRequest(int fd) {
    std::string line;
    char buffer[512];
    // Stops at a newline, at the size limit, on a timeout or at the end of the stream; in the last
    // two cases the part that did arrive counts as the request.
    while (line.size() < kMaxRequest && line.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPeerTimeoutMs) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    if (auto end = line.find('\n'); end != std::string::npos)
        line.resize(end);
    // The limit is tested before each read, so the last one can overshoot: 4095 bytes held plus
    // 512 read makes 4607, cut back to 4096 here.
    if (line.size() > kMaxRequest)
        line.resize(kMaxRequest);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

// Does nothing when no path is set or the socket is already open. socketLock_ is held throughout,
// while lock_ is taken inside it just long enough to copy the path.
void Simulator::OpenControlSocket() {
    std::lock_guard guard(socketLock_);
    const auto path = [this] {
        std::lock_guard state(lock_);
        return options_.controlSocket;
    }();
    if (path.empty() || listenFd_ >= 0)
        return;
    sockaddr_un address;
    if (!FillAddress(path, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Only an address in use with nobody answering leads on to removing the file and binding
        // again; a live owner keeps its socket.
        if (errno != EADDRINUSE || SomeoneListens(address)) {
            ::close(fd);
            return;
        }
        ::unlink(address.sun_path); // left behind by a simulator that is gone
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return;
        }
    }
    ::chmod(address.sun_path, 0600);
    // Peers can't connect before listen, so the file mode is set ahead of it. The pipe must exist
    // before the thread starts, because the thread polls it from the first pass.
    if (::listen(fd, 8) != 0 || ::pipe2(wakeFd_, O_CLOEXEC) != 0) {
        ::close(fd);
        ::unlink(address.sun_path);
        return;
    }
    // Set before the thread is started, since ServeControlSocket reads it without taking
    // socketLock_.
    listenFd_ = fd;
    socketPath_ = path;
    socketThread_ = std::thread([this] { ServeControlSocket(); });
}

// Wakes the serving thread through the pipe, waits for it, and only then closes the descriptors it
// polls; closing them earlier could let their numbers be reused under it. The wait happens with
// socketLock_ held, so work done on the serving thread must not wait for that lock.
void Simulator::CloseControlSocket() {
    std::lock_guard guard(socketLock_);
    if (listenFd_ < 0)
        return;
    const char wake = 1;
    (void)!::write(wakeFd_[1], &wake, 1);
    if (socketThread_.joinable()) {
        // A thread can't join itself, so a close that comes from the serving thread detaches it.
        if (socketThread_.get_id() == std::this_thread::get_id())
            socketThread_.detach();
        else
            socketThread_.join();
    }
    ::close(listenFd_);
    ::close(wakeFd_[0]);
    ::close(wakeFd_[1]);
    listenFd_ = -1;
    wakeFd_[0] = wakeFd_[1] = -1;
    ::unlink(socketPath_.c_str());
    socketPath_.clear();
}

void Simulator::ServeControlSocket() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the listener, so a close wins over connections that are still waiting.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int peer = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            continue;
        // The kernel supplies the peer's user id, and it must equal this process's effective one;
        // even root is turned away when the simulator runs as another user.
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
            credentials.uid != ::geteuid()) {
            WriteAll(peer, "err permission denied\n");
            ::close(peer);
            continue;
        }
        const std::string request = ReadRequest(peer);
        std::string reply;
        // "reset" may move the socket; it is answered first and carried out
        // after the connection is closed.
        const bool reset = request == "reset" || request.starts_with("reset ");
        if (reset) {
            reply = "ok\n";
        } else {
            for (const auto& line : Execute(request))
                reply += line + "\n";
        }
        WriteAll(peer, reply);
        ::close(peer);
        // The lambda holds its own copy of the request, because the local string ends with this
        // pass. Whatever lines Execute returns are dropped, as the peer already has its "ok".
        if (reset)
            Post([this, request] { Execute(request); });
    }
}

} // namespace zk3x::devices::sim
