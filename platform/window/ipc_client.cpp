#include "platform/window/ipc_client.h"

#include "platform/base/win_errors.h"
#include "platform/window/thread_queue.h"
#include "platform/window/window.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zk3x::window::detail {
namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::atomic<std::uint32_t> nextRequestId{1};

// Connects to the peer's socket and makes sure the process that answers is
// the peer, running as this user.
int Connect(const ProcessIdentity& peer) {
    const auto path = SocketPath(peer.pid);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.native().size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.uid != ::geteuid() || credentials.pid != peer.pid ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool CarriesPointers(UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETMINMAXINFO:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_COPYDATA:
    case WM_NOTIFY:
    case WM_HELP:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_NCCALCSIZE:
        return true;
    case WM_SETTINGCHANGE:
    case 0x0219:   // WM_DEVICECHANGE: the broadcast record
    case WM_TIMER: // a TIMERPROC address
        return lParam != 0;
    default:
        return false;
    }
}

RemoteOutcome RemoteRequest(const ProcessIdentity& peer, wire::Kind kind,
                            const wire::Message& message, std::optional<TimePoint> deadline) {
    const UniqueFd fd(Connect(peer));
    if (fd.get() < 0)
        return {ERROR_INVALID_WINDOW_HANDLE, 0};

    wire::Frame request;
    request.kind = kind;
    request.id = nextRequestId++;
    request.message = message;
    const auto bytes = wire::Encode(request);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ready = WaitServingSends(fd.get(), POLLOUT, deadline);
            if (ready == 0)
                return {ERROR_TIMEOUT, 0};
            if (ready < 0 || (ready & (POLLERR | POLLHUP)))
                return {ERROR_INVALID_WINDOW_HANDLE, 0};
            continue;
        }
        return {ERROR_INVALID_WINDOW_HANDLE, 0};
    }

    wire::FrameReader reader;
    std::byte buffer[4096];
    for (;;) {
        const int ready = WaitServingSends(fd.get(), POLLIN, deadline);
        if (ready == 0)
            return {ERROR_TIMEOUT, 0};
        if (ready < 0)
            return {ERROR_INVALID_WINDOW_HANDLE, 0};
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0) // the peer ended, or dropped the request
            return {ERROR_INVALID_WINDOW_HANDLE, 0};
        reader.Append(std::span<const std::byte>(buffer, static_cast<std::size_t>(n)));
        wire::Frame reply;
        const auto status = reader.Next(&reply);
        if (status == wire::FrameReader::Status::NeedMore)
            continue;
        if (status == wire::FrameReader::Status::Malformed || reply.kind != wire::Kind::Reply ||
            reply.id != request.id)
            return {ERROR_INVALID_WINDOW_HANDLE, 0};
        return {reply.reply.error, static_cast<LRESULT>(reply.reply.result)};
    }
}

} // namespace zk3x::window::detail
