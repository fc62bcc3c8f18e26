// The simulator's end of its control socket (protocol in sim_control.h).
#include "platform/devices/sim/simulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace zk3x::devices::sim {
namespace {

constexpr std::size_t kMaxRequest = 4096;
constexpr int kPeerTimeoutMs = 2000;
// Connections served at once; more are told so and closed.
constexpr std::size_t kMaxPeers = 32;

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

} // namespace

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
    // Not blocking: the serving loop takes every waiting peer and goes on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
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
    if (::listen(fd, 64) != 0 || ::pipe2(wakeFd_, O_CLOEXEC) != 0) {
        ::close(fd);
        ::unlink(address.sun_path);
        return;
    }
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

// Every peer is served on its own, none blocking another: requests and
// replies go through buffers of their own and non-blocking reads and
// writes. A peer that says nothing, or doesn't take its reply, within the
// time-out is closed; so is one whose reply would grow past its bound.
void Simulator::ServeControlSocket() {
    struct Peer {
        int fd = -1;
        std::string in, out;
        std::size_t sent = 0;
        bool answered = false;
        std::chrono::steady_clock::time_point lastProgress;
    };
    std::vector<Peer> peers;
    auto close = [](Peer& p) {
        ::close(p.fd);
        p.fd = -1;
    };
    for (;;) {
        std::vector<pollfd> fds = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        for (const Peer& p : peers)
            fds.push_back({p.fd, static_cast<short>(p.answered ? POLLOUT : POLLIN), 0});
        if (::poll(fds.data(), fds.size(), peers.empty() ? -1 : 200) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            break;
        const auto now = std::chrono::steady_clock::now();
        std::vector<std::string> resets;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            Peer& p = peers[i];
            const short events = fds[i + 2].revents;
            if (!p.answered && (events & (POLLIN | POLLHUP))) {
                char buffer[512];
                const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) {
                    p.in.append(buffer, static_cast<std::size_t>(n));
                    p.lastProgress = now;
                }
                const bool ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
                const auto end = p.in.find('\n');
                if (end != std::string::npos || ended || p.in.size() >= kMaxRequest) {
                    std::string request = p.in.substr(0, std::min(end, kMaxRequest));
                    if (!request.empty() && request.back() == '\r')
                        request.pop_back();
                    // "reset" may move the socket; it is answered first and
                    // carried out after this round.
                    if (request == "reset" || request.starts_with("reset ")) {
                        p.out = "ok\n";
                        resets.push_back(request);
                    } else {
                        for (const auto& line : Execute(request))
                            p.out += line + "\n";
                    }
                    p.answered = true;
                    p.lastProgress = now;
                }
            } else if (p.answered && (events & (POLLOUT | POLLHUP | POLLERR))) {
                const ssize_t n = ::send(p.fd, p.out.data() + p.sent, p.out.size() - p.sent,
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    p.sent += static_cast<std::size_t>(n);
                    p.lastProgress = now;
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    close(p);
                    continue;
                }
                if (p.sent == p.out.size()) {
                    close(p);
                    continue;
                }
            }
            if (p.fd >= 0 && now - p.lastProgress > std::chrono::milliseconds(kPeerTimeoutMs))
                close(p);
        }
        std::erase_if(peers, [](const Peer& p) { return p.fd < 0; });
        if (fds[0].revents & POLLIN) {
            for (;;) {
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0)
                    break;
                ucred credentials{};
                socklen_t length = sizeof credentials;
                if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
                    credentials.uid != ::geteuid()) {
                    WriteAll(fd, "err permission denied\n");
                    ::close(fd);
                    continue;
                }
                if (peers.size() >= kMaxPeers) {
                    WriteAll(fd, "err busy: too many connections\n");
                    ::close(fd);
                    continue;
                }
                peers.push_back({fd, {}, {}, 0, false, now});
            }
        }
        for (const auto& request : resets)
            Post([this, request] { Execute(request); });
    }
    for (Peer& p : peers)
        close(p);
}

} // namespace zk3x::devices::sim
