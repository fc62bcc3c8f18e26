#include "platform/window/ipc_client.h"

#include "platform/base/win_errors.h"
#include "platform/window/cross_process_rules.h"
#include "platform/window/thread_queue.h"
#include "platform/window/window.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace zk3x::window::detail {
namespace {

std::atomic<std::uint32_t> nextRequestId{1};

// Connects to the peer's socket and makes sure the process that answers is
// the peer, running as this user.
int Connect(pid_t pid) {
    const auto path = SocketPath(pid);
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
        credentials.uid != ::geteuid() || credentials.pid != pid ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One connection of this thread to one peer process, kept for the requests
// that follow: connecting and the peer's accept cost more than the request.
// Only its thread uses it, but a request may begin on it while an earlier
// one of the same thread waits (a send served during the wait sends again),
// so replies are told apart by id.
struct Link {
    Link(int descriptor, pid_t peer) : fd(descriptor), pid(peer) {}
    ~Link() { ::close(fd); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    const int fd;
    const pid_t pid;
    bool broken = false;  // ended, or its byte stream can't be trusted
    bool writing = false; // a frame is part-way out: nobody else may write
    wire::FrameReader reader;
    std::vector<std::uint32_t> waiting; // ids of requests still waiting, innermost last
    std::vector<std::pair<std::uint32_t, wire::Reply>> arrived; // replies not yet taken

    bool IsWaiting(std::uint32_t id) const {
        return std::find(waiting.begin(), waiting.end(), id) != waiting.end();
    }
    bool HasArrived(std::uint32_t id) const {
        return std::any_of(arrived.begin(), arrived.end(),
                           [id](const auto& entry) { return entry.first == id; });
    }
    std::optional<wire::Reply> Take(std::uint32_t id) {
        for (auto it = arrived.begin(); it != arrived.end(); ++it) {
            if (it->first == id) {
                const auto reply = it->second;
                arrived.erase(it);
                return reply;
            }
        }
        return std::nullopt;
    }
};

// The links of the calling thread, by peer pid.
class Links {
public:
    std::shared_ptr<Link> Find(pid_t pid) {
        Check();
        auto it = links_.find(pid);
        return it == links_.end() ? nullptr : it->second;
    }

    // A new connection; kept for later requests when `keep`.
    std::shared_ptr<Link> Open(pid_t pid, bool keep) {
        Check();
        const int fd = Connect(pid);
        if (fd < 0)
            return nullptr;
        auto link = std::make_shared<Link>(fd, pid);
        if (keep) {
            Sweep();
            links_[pid] = link;
        }
        return link;
    }

    void Drop(const std::shared_ptr<Link>& link) {
        link->broken = true;
        auto it = links_.find(link->pid);
        if (it != links_.end() && it->second == link)
            links_.erase(it);
    }

private:
    // A child made by fork shares the parent's connections: it must not
    // talk on them.
    void Check() {
        if (process_ != ::getpid()) {
            process_ = ::getpid();
            for (auto& [pid, link] : links_)
                link->broken = true;
            links_.clear();
        }
    }

    // Peers come and go (clients of a server): forget the links whose peer
    // has ended, so that their descriptors don't pile up. A link in use is
    // held by its request too and stays valid for it.
    void Sweep() {
        if (links_.empty())
            return;
        std::vector<pollfd> fds;
        std::vector<pid_t> pids;
        for (const auto& [pid, link] : links_) {
            fds.push_back({link->fd, POLLRDHUP, 0});
            pids.push_back(pid);
        }
        if (::poll(fds.data(), fds.size(), 0) <= 0)
            return;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) {
                auto it = links_.find(pids[i]);
                it->second->broken = true;
                links_.erase(it);
            }
        }
    }

    pid_t process_ = ::getpid();
    std::unordered_map<pid_t, std::shared_ptr<Link>> links_;
};

thread_local Links links;

enum class WriteStatus { Done, PeerGone, Failed, TimedOut };

// Writes a whole frame, serving the sends to this thread while the socket is
// full. `*written` tells how much went out.
WriteStatus Write(Link& link, const std::vector<std::byte>& bytes,
                  std::optional<TimePoint> deadline, std::size_t* written) {
    *written = 0;
    link.writing = true;
    struct Clear {
        Link& link;
        ~Clear() { link.writing = false; }
    } clear{link};
    while (*written < bytes.size()) {
        const ssize_t n = ::send(link.fd, bytes.data() + *written, bytes.size() - *written,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            *written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ready = WaitServingSends(link.fd, POLLOUT, deadline);
            if (ready == 0)
                return WriteStatus::TimedOut;
            if (ready < 0 || (ready & (POLLERR | POLLHUP)))
                return WriteStatus::PeerGone;
            continue;
        }
        return errno == EPIPE || errno == ECONNRESET ? WriteStatus::PeerGone : WriteStatus::Failed;
    }
    return WriteStatus::Done;
}

// Reads what the peer sent and files the replies of the requests waiting on
// the link; replies nobody waits for (to a request that timed out) go. False
// when the link has ended or its peer sent what no peer of ours sends.
bool Pump(Link& link) {
    std::byte buffer[4096];
    bool ended = false;
    for (;;) {
        const ssize_t n = ::recv(link.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            ended = true; // what came before the end still counts
            break;
        }
        link.reader.Append(std::span<const std::byte>(buffer, static_cast<std::size_t>(n)));
        if (static_cast<std::size_t>(n) < sizeof buffer)
            break;
    }
    for (;;) {
        wire::Frame frame;
        const auto status = link.reader.Next(&frame);
        if (status == wire::FrameReader::Status::NeedMore)
            return !ended;
        if (status == wire::FrameReader::Status::Malformed || frame.kind != wire::Kind::Reply)
            return false;
        if (link.IsWaiting(frame.id))
            link.arrived.emplace_back(frame.id, frame.reply);
    }
}

// Tells the peer that nobody waits for `id` any more. Best effort: when the
// socket is full the late reply is simply thrown away on arrival.
void SendCancel(Links& owner, const std::shared_ptr<Link>& link, std::uint32_t id) {
    if (link->broken || link->writing)
        return;
    wire::Frame cancel;
    cancel.kind = wire::Kind::Cancel;
    cancel.id = id;
    const auto bytes = wire::Encode(cancel);
    ssize_t n;
    do {
        n = ::send(link->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0 && static_cast<std::size_t>(n) < bytes.size())
        owner.Drop(link); // half a frame: the stream is spoilt
}

RemoteOutcome AwaitReply(const std::shared_ptr<Link>& link, std::uint32_t id,
                         std::optional<TimePoint> deadline) {
    link->waiting.push_back(id);
    struct Unwait {
        Link& link;
        std::uint32_t id;
        ~Unwait() { std::erase(link.waiting, id); }
    } unwait{*link, id};
    auto queue = CurrentQueue();
    for (;;) {
        // A request made while serving a send may have read our reply.
        if (auto reply = link->Take(id))
            return {reply->error, static_cast<LRESULT>(reply->result)};
        if (link->broken) // the peer ended, or dropped the request
            return {ERROR_INVALID_WINDOW_HANDLE, 0};
        queue->ServeSends();
        if (link->HasArrived(id) || link->broken)
            continue;
        const int ready = queue->PollOnce(deadline, false, link->fd, POLLIN);
        if (ready < 0) {
            links.Drop(link);
            return {ERROR_INVALID_WINDOW_HANDLE, 0};
        }
        if (ready != 0 && !Pump(*link)) {
            links.Drop(link);
            if (auto reply = link->Take(id)) // it came just before the end
                return {reply->error, static_cast<LRESULT>(reply->result)};
            return {ERROR_INVALID_WINDOW_HANDLE, 0};
        }
        if (ready == 0 && deadline && Now() >= *deadline) {
            if (auto reply = link->Take(id))
                return {reply->error, static_cast<LRESULT>(reply->result)};
            SendCancel(links, link, id);
            return {ERROR_TIMEOUT, 0};
        }
    }
}

} // namespace

bool CarriesPointers(UINT message, WPARAM wParam, LPARAM lParam) {
    return CrossProcessRule(message, wParam, lParam) != CrossProcess::Numbers;
}

RemoteOutcome RemoteRequest(const ProcessIdentity& peer, wire::Kind kind,
                            const wire::Message& message, std::optional<TimePoint> deadline) {
    wire::Frame request;
    request.kind = kind;
    request.id = nextRequestId++;
    if (request.id == 0)
        request.id = nextRequestId++;
    request.message = message;
    const auto bytes = wire::Encode(request);

    auto link = links.Find(peer.pid);
    const bool reused = link != nullptr && !link->writing;
    if (link != nullptr && link->writing)
        link = links.Open(peer.pid, false); // for this request only
    else if (link == nullptr)
        link = links.Open(peer.pid, true);
    if (link == nullptr)
        return {ERROR_INVALID_WINDOW_HANDLE, 0};

    std::size_t written = 0;
    auto status = Write(*link, bytes, deadline, &written);
    if (status == WriteStatus::PeerGone && reused && written == 0) {
        // The kept connection outlived its peer's end (or the peer has
        // restarted under the same pid): nothing was sent, so try afresh.
        links.Drop(link);
        link = links.Open(peer.pid, true);
        if (link == nullptr)
            return {ERROR_INVALID_WINDOW_HANDLE, 0};
        status = Write(*link, bytes, deadline, &written);
    }
    if (status != WriteStatus::Done) {
        if (written != 0 || status != WriteStatus::TimedOut)
            links.Drop(link);
        return {status == WriteStatus::TimedOut ? DWORD{ERROR_TIMEOUT}
                                                : DWORD{ERROR_INVALID_WINDOW_HANDLE},
                0};
    }
    return AwaitReply(link, request.id, deadline);
}

} // namespace zk3x::window::detail
