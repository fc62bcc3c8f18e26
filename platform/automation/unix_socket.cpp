#include "platform/automation/unix_socket.h"

#include "platform/automation/guid_string.h"
#include "platform/base/user_dirs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace zk3x::automation {
namespace {

bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The terminating zero must fit as well, so a path exactly as long as sun_path is refused
    // instead of being cut to another name.
    if (text.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

std::filesystem::path ServerSocketPath(const CLSID& clsid) {
    return zk3x::base::RuntimeDir() / (GuidToString(clsid) + ".sock");
}

UniqueFd ConnectUnix(const std::filesystem::path& path) {
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return {};
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return {};
    int rc;
    do {
        rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        fd.Reset();
        errno = error;
        return fd;
    }
    // Nothing is sent to a socket another user bound, whatever the folder
    // let happen: the server checks its clients the same way.
    const auto peer = PeerOf(fd.Get());
    if (!peer || peer->uid != ::geteuid()) {
        fd.Reset();
        errno = EPERM;
    }
    return fd;
}

ListenOutcome ListenUnix(const std::filesystem::path& path, UniqueFd& listener) {
    sockaddr_un address;
    if (!MakeAddress(path, address))
        return ListenOutcome::Failed;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.Valid())
        return ListenOutcome::Failed;
    // Two servers starting at once must not both take over a dead socket
    // (the second would unlink the first one's fresh socket): the check and
    // the bind run under a lock on a file beside the socket.
    UniqueFd lock(::open((path.native() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Valid()) {
        while (::flock(lock.Get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // Only this user may reach the socket, whatever the folder allows.
    const mode_t old = ::umask(0177);
    int rc = ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc != 0 && errno == EADDRINUSE) {
        // A live server sees this probe as a connection that closes without sending anything.
        UniqueFd probe = ConnectUnix(path);
        if (probe.Valid()) {
            ::umask(old);
            return ListenOutcome::AlreadyServed;
        }
        if (errno == ECONNREFUSED || errno == ENOENT) {
            // Left behind by a server that died: nobody accepts on it.
            ::unlink(path.c_str());
            rc = ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
    }
    ::umask(old);
    // EADDRINUSE can still stand here if another process took the path between the unlink and the
    // second bind.
    if (rc != 0)
        return errno == EADDRINUSE ? ListenOutcome::AlreadyServed : ListenOutcome::Failed;
    // Until listen succeeds, a connect is refused just as on a dead socket. The lock lasts until
    // the function returns, so a second server waiting for it does not mistake this socket for a
    // leftover.
    if (::listen(fd.Get(), SOMAXCONN) != 0) {
        ::unlink(path.c_str());
        return ListenOutcome::Failed;
    }
    listener = std::move(fd);
    return ListenOutcome::Listening;
}

std::optional<PeerCredentials> PeerOf(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return std::nullopt;
    return PeerCredentials{cred.pid, cred.uid};
}

bool SendAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE, which by default
        // ends the process. send may take only part of the bytes, hence the offset.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            // Waits without a timeout. A hang-up also wakes poll, and the next send then reports
            // the error.
            if (::poll(&p, 1, -1) < 0 && errno != EINTR)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace zk3x::automation
