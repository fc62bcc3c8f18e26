#include "platform/automation/local_server.h"

#include "platform/automation/automation_log.h"
#include "platform/automation/dispatch_error.h"
#include "platform/automation/guid_string.h"
#include "platform/window/event_loop.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace zk3x::automation {
namespace {

// A client that stops reading its replies is dropped rather than buffered
// without end.
constexpr std::size_t kMaxQueuedOutput = 256 * 1024;
constexpr std::size_t kReadChunk = 16 * 1024;

} // namespace

LocalServer::LocalServer(const CLSID& clsid, ObjectFactory factory)
    : clsid_(clsid), factory_(std::move(factory)), socketPath_(ServerSocketPath(clsid)),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)), sender_(WindowNotificationSender()) {}

LocalServer::~LocalServer() {
    Shutdown();
}

ListenOutcome LocalServer::Listen() {
    if (listener_.Valid())
        return ListenOutcome::Listening;
    const auto outcome = ListenUnix(socketPath_, listener_);
    if (outcome == ListenOutcome::Failed)
        Log("cannot listen on " + socketPath_.native() + ": " + std::strerror(errno));
    if (outcome == ListenOutcome::Listening) {
        struct stat st {};
        boundInode_ = ::stat(socketPath_.c_str(), &st) == 0 ? st.st_ino : 0;
        if (serving_)
            StartServing();
    }
    return outcome;
}

void LocalServer::StartServing() {
    serving_ = true;
    if (!listener_.Valid())
        return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listener_.Get();
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, listener_.Get(), &ev);
}

void LocalServer::ServeOnce() {
    if (inside_ || !serving_)
        return;
    inside_ = true;
    epoll_event events[32];
    const int n = ::epoll_wait(epoll_.Get(), events, 32, 0);
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listener_.Get())
            Accept();
        else
            ServeConnection(fd, events[i].events);
    }
    if (checkIdle_) {
        // The server may end once its last object is gone, but not while a
        // client is on its way in (connected, creation not yet read).
        checkIdle_ = false;
        Accept();
        if (connections_.empty() && everHadObject_ && ObjectCount() == 0 && lastReleased_)
            lastReleased_();
    }
    inside_ = false;
}

void LocalServer::AttachTo(zk3x::window::EventLoop& loop) {
    loop.WatchFd(WaitFd(), POLLIN, [this](int, short) { ServeOnce(); });
    attached_ = &loop;
}

void LocalServer::Accept() {
    for (;;) {
        const int raw = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (raw < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: no more; anything else: try again on the next readiness
        }
        UniqueFd fd(raw);
        const auto peer = PeerOf(fd.Get());
        if (!peer || peer->uid != ::geteuid()) {
            Log(peer ? "refused a connection from uid " + std::to_string(peer->uid) + " (pid " +
                           std::to_string(peer->pid) + ")"
                     : std::string("refused a connection without peer credentials"));
            continue;
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = raw;
        if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, raw, &ev) != 0)
            continue;
        Connection c;
        c.fd = std::move(fd);
        c.peer = peer->pid;
        connections_.emplace(raw, std::move(c));
    }
}

void LocalServer::ServeConnection(int fd, std::uint32_t events) {
    auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    Connection& c = it->second;
    if ((events & EPOLLOUT) && !Flush(c))
        return Drop(fd);
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
        if (!c.out.empty()) {
            // Waiting for the client to take its replies; the hang-up (if
            // that is what it is) shows again once writing fails.
            if (events & (EPOLLHUP | EPOLLERR))
                return Drop(fd);
        } else {
            std::uint8_t buffer[kReadChunk];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return Drop(fd);
            if (n > 0)
                c.reader.Append({buffer, static_cast<std::size_t>(n)});
        }
    }
    if (!HandleFrames(c))
        return Drop(fd);
    if (!Flush(c))
        return Drop(fd);
    if (c.closeAfterFlush && c.out.empty())
        return Drop(fd);
    UpdateInterest(fd, c);
}

bool LocalServer::HandleFrames(Connection& c) {
    // One reply at a time in flight: while the client hasn't taken the last
    // one, its further requests wait in the reader.
    while (c.out.empty() && !c.closeAfterFlush) {
        auto body = c.reader.Next();
        if (c.reader.Broken()) {
            Log("dropped a client: message length out of range");
            return false;
        }
        if (!body)
            return true;
        auto message = wire::Decode(*body);
        if (!message) {
            Log("dropped a client: malformed message");
            return false;
        }
        if (!HandleMessage(c, std::move(*message)))
            return false;
        if (!Flush(c))
            return false;
    }
    return true;
}

bool LocalServer::HandleMessage(Connection& c, wire::Message&& message) {
    if (auto* create = std::get_if<wire::Create>(&message)) {
        if (c.object) {
            Log("dropped a client: second creation on one connection");
            return false;
        }
        wire::Created reply;
        if (create->magic != wire::kMagic || create->version != wire::kVersion) {
            Log("refused a client of protocol version " + std::to_string(create->version));
            reply.status = status::kVersionMismatch;
            c.closeAfterFlush = true;
        } else if (!(create->clsid == clsid_)) {
            reply.status = status::kClassNotRegistered;
            c.closeAfterFlush = true;
        } else {
            try {
                c.object = factory_ ? factory_() : nullptr;
            } catch (const std::exception& e) {
                Log(std::string("object creation failed: ") + e.what());
            }
            if (!c.object) {
                reply.status = status::kFail;
                c.closeAfterFlush = true;
            } else {
                std::lock_guard guard(objectsLock_);
                objects_.push_back(c.object.get());
                everHadObject_ = true;
            }
        }
        Queue(c, reply);
        return true;
    }
    if (auto* invoke = std::get_if<wire::Invoke>(&message)) {
        if (!c.object) {
            Log("dropped a client: call before creation");
            return false;
        }
        wire::Result reply;
        reply.callId = invoke->callId;
        try {
            reply.value = c.object->Invoke(invoke->dispid, invoke->kind, invoke->args);
            if (reply.value.Type() == VarType::ByRefUI4)
                reply.value = Variant::FromUI4(reply.value.Bits());
        } catch (const DispatchError& e) {
            reply.status = e.Code() != 0 ? e.Code() : status::kException;
            reply.source = e.Source();
            reply.description = e.Description();
        } catch (const std::exception& e) {
            reply.status = status::kException;
            reply.description = e.what();
        } catch (...) {
            reply.status = status::kException;
        }
        for (const auto& arg : invoke->args)
            if (arg.Type() == VarType::ByRefUI4)
                reply.outputs.push_back(arg);
        if (observer_) {
            CallRecord record;
            record.client = c.peer;
            record.dispid = invoke->dispid;
            record.kind = invoke->kind;
            record.args = invoke->args;
            record.status = reply.status;
            record.result = reply.value;
            observer_(record);
        }
        Queue(c, reply);
        return true;
    }
    if (std::holds_alternative<wire::Release>(message))
        return false;
    Log("dropped a client: unexpected message");
    return false;
}

void LocalServer::Queue(Connection& c, const wire::Message& message) {
    auto frame = wire::Encode(message);
    c.out.insert(c.out.end(), frame.begin(), frame.end());
}

bool LocalServer::Flush(Connection& c) {
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd.Get(), c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(c.out.begin(), c.out.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return c.out.size() <= kMaxQueuedOutput;
        return false;
    }
    return true;
}

void LocalServer::UpdateInterest(int fd, Connection& c) {
    const bool wantsWrite = !c.out.empty();
    if (wantsWrite == c.wantsWrite)
        return;
    c.wantsWrite = wantsWrite;
    epoll_event ev{};
    ev.events = wantsWrite ? EPOLLOUT : (EPOLLIN | EPOLLRDHUP);
    ev.data.fd = fd;
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_MOD, fd, &ev);
}

void LocalServer::Drop(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, fd, nullptr);
    std::unique_ptr<AutomationObject> object = std::move(it->second.object);
    connections_.erase(it);
    checkIdle_ = true;
    if (!object)
        return;
    {
        std::lock_guard guard(objectsLock_);
        std::erase(objects_, object.get());
    }
    object.reset();
}

std::size_t LocalServer::ObjectCount() const {
    std::lock_guard guard(objectsLock_);
    return objects_.size();
}

void LocalServer::SetNotificationSender(NotificationSender sender) {
    std::lock_guard guard(objectsLock_);
    sender_ = std::move(sender);
}

void LocalServer::NotifyAll(DWORD kind, DWORD device, DWORD value) const {
    // The walk takes the windows under the lock and sends outside it: a
    // client that takes its time must not hold up the main thread's
    // creations and releases.
    std::vector<DWORD> windows;
    NotificationSender sender;
    {
        std::lock_guard guard(objectsLock_);
        for (const auto* object : objects_)
            if (DWORD w = object->NotifyWindow(); w != 0)
                windows.push_back(w);
        sender = sender_;
    }
    if (!sender)
        return;
    std::uint8_t payload[8];
    for (int i = 0; i < 4; ++i) {
        payload[i] = static_cast<std::uint8_t>(device >> (8 * i));
        payload[4 + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    for (DWORD w : windows)
        sender(w, kind, std::span<const std::uint8_t, 8>(payload));
}

void LocalServer::Shutdown() {
    if (attached_ != nullptr) {
        attached_->Unwatch(WaitFd());
        attached_ = nullptr;
    }
    // Replies already made (the answer to a call that ended the server)
    // still go out if the client takes them.
    for (auto& [fd, c] : connections_)
        Flush(c);
    std::vector<std::unique_ptr<AutomationObject>> objects;
    {
        std::lock_guard guard(objectsLock_);
        objects_.clear();
    }
    for (auto& [fd, c] : connections_)
        objects.push_back(std::move(c.object));
    connections_.clear();
    objects.clear();
    if (listener_.Valid()) {
        // Remove the socket file only while it is still ours.
        struct stat there {};
        if (::stat(socketPath_.c_str(), &there) == 0 && there.st_ino == boundInode_)
            ::unlink(socketPath_.c_str());
        listener_.Reset();
    }
    serving_ = false;
}

} // namespace zk3x::automation
