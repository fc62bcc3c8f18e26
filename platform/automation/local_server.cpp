#include "platform/automation/local_server.h"

#include "platform/automation/automation_log.h"
#include "platform/automation/dispatch_error.h"
#include "platform/automation/guid_string.h"
#include "platform/window/event_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <type_traits>
#include <unistd.h>

namespace zk3x::automation {
namespace {

// A client that stops reading its replies is dropped rather than buffered
// without end.
constexpr std::size_t kMaxQueuedOutput = 256 * 1024;

} // namespace

LocalServer::LocalServer(const CLSID& clsid, ObjectFactory factory)
    : clsid_(clsid), factory_(std::move(factory)), socketPath_(ServerSocketPath(clsid)),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)), spare_(::open("/dev/null", O_RDONLY | O_CLOEXEC)),
      sweep_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (sweep_.Valid()) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = sweep_.Get();
        ::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, sweep_.Get(), &ev);
    }
    notifications_.SetSender(WindowNotificationSender());
}

LocalServer::~LocalServer() {
    Shutdown();
}

// Calling it again while already listening changes nothing and reports Listening.
ListenOutcome LocalServer::Listen() {
    if (listener_.Valid())
        return ListenOutcome::Listening;
    const auto outcome = ListenUnix(socketPath_, listener_);
    if (outcome == ListenOutcome::Failed)
        Log("cannot listen on " + socketPath_.native() + ": " + std::strerror(errno));
    if (outcome == ListenOutcome::Listening) {
        // The inode is what lets Shutdown tell this socket file from one that another server has
        // since put at the same path.
        struct stat st {};
        boundInode_ = ::stat(socketPath_.c_str(), &st) == 0 ? st.st_ino : 0;
        // StartServing came first and had no listener to watch, so the registration is made up for
        // here.
        if (serving_)
            StartServing();
    }
    return outcome;
}

void LocalServer::StartServing() {
    serving_ = true;
    if (!listener_.Valid())
        return;
    Watch(listener_.Get(), EPOLLIN, EPOLL_CTL_ADD);
}

void LocalServer::Watch(int fd, std::uint32_t events, int op) {
    // Attached, the loop's own wait watches every descriptor: one wait per
    // turn instead of a wait on our wait set inside the loop's, and our set
    // stays empty, so that readiness wakes one set only.
    if (attached_ != nullptr) {
        attached_->WatchFd(fd, static_cast<short>(events), [this](int ready, short revents) {
            ServeReady(ready, static_cast<std::uint16_t>(revents));
        });
        return;
    }
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = fd;
    ::epoll_ctl(epoll_.Get(), op, fd, &ev);
}

void LocalServer::Unwatch(int fd) {
    if (attached_ != nullptr)
        attached_->Unwatch(fd);
    else
        ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, fd, nullptr);
}

void LocalServer::ServeOnce() {
    if (inside_ || !serving_)
        return;
    inside_ = true;
    epoll_event events[32];
    const int n = ::epoll_wait(epoll_.Get(), events, 32, 0);
    for (int i = 0; i < n; ++i)
        Dispatch(events[i].data.fd, events[i].events);
    EndTurn();
    inside_ = false;
}

void LocalServer::ServeReady(int fd, std::uint32_t events) {
    if (inside_ || !serving_)
        return;
    inside_ = true;
    Dispatch(fd, events);
    EndTurn();
    inside_ = false;
}

void LocalServer::Dispatch(int fd, std::uint32_t events) {
    if (fd == listener_.Get())
        Accept();
    else if (fd == sweep_.Get())
        SweepIdle();
    else
        ServeConnection(fd, events);
}

void LocalServer::EndTurn() {
    if (checkIdle_) {
        // The server may end once its last object is gone, but not while a
        // client is on its way in (connected, creation not yet read).
        checkIdle_ = false;
        Accept();
        if (connections_.empty() && everHadObject_ && ObjectCount() == 0 && lastReleased_)
            lastReleased_();
    }
}

void LocalServer::AttachTo(zk3x::window::EventLoop& loop) {
    if (attached_ != nullptr)
        return;
    // Everything moves from our set to the loop's.
    auto move = [this, &loop](int fd, std::uint32_t events) {
        ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, fd, nullptr);
        attached_ = &loop;
        Watch(fd, events, EPOLL_CTL_ADD);
        attached_ = nullptr;
    };
    if (sweep_.Valid())
        move(sweep_.Get(), EPOLLIN);
    if (serving_ && listener_.Valid())
        move(listener_.Get(), EPOLLIN);
    for (auto& [fd, c] : connections_)
        move(fd, c.wantsWrite ? EPOLLOUT : (EPOLLIN | EPOLLRDHUP));
    attached_ = &loop;
}

void LocalServer::Accept() {
    for (;;) {
        const int raw = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (raw < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE)
                ShedOne();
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
        if (connections_.size() >= kMaxConnections ||
            perProcess_[peer->pid] >= kMaxConnectionsPerProcess) {
            if (!atLimitLogged_)
                Log("refused a connection of pid " + std::to_string(peer->pid) +
                    ": too many connections (" + std::to_string(connections_.size()) +
                    " in all); further refusals are not logged until the count falls");
            atLimitLogged_ = true;
            if (perProcess_[peer->pid] == 0)
                perProcess_.erase(peer->pid);
            continue;
        }
        Watch(raw, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD);
        Connection c;
        c.fd = std::move(fd);
        c.pid = peer->pid;
        c.accepted = std::chrono::steady_clock::now();
        ++perProcess_[peer->pid];
        connections_.emplace(raw, std::move(c));
        ArmSweep();
    }
}

void LocalServer::ShedOne() {
    if (!atLimitLogged_)
        Log("the descriptor limit is reached: waiting connections are closed until some go");
    atLimitLogged_ = true;
    if (!spare_.Valid())
        return;
    spare_.Reset();
    const int raw = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (raw >= 0)
        ::close(raw);
    spare_ = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

void LocalServer::ArmSweep() {
    if (sweepArmed_ || !sweep_.Valid())
        return;
    // A quarter of the time-out, so a silent connection goes within 1.25 of it.
    const auto period =
        std::max<std::chrono::milliseconds>(creationTimeout_ / 4, std::chrono::milliseconds(10));
    itimerspec spec{};
    spec.it_value.tv_sec = period.count() / 1000;
    spec.it_value.tv_nsec = (period.count() % 1000) * 1000000;
    spec.it_interval = spec.it_value;
    ::timerfd_settime(sweep_.Get(), 0, &spec, nullptr);
    sweepArmed_ = true;
}

void LocalServer::SweepIdle() {
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t n = ::read(sweep_.Get(), &expirations, sizeof expirations);
    const auto now = std::chrono::steady_clock::now();
    std::vector<int> silent;
    bool waiting = false;
    for (const auto& [fd, c] : connections_) {
        if (c.object)
            continue;
        if (now - c.accepted >= creationTimeout_)
            silent.push_back(fd);
        else
            waiting = true;
    }
    for (int fd : silent)
        Drop(fd);
    if (!silent.empty())
        Log("closed " + std::to_string(silent.size()) + " connections that made no object in time");
    if (!waiting) {
        itimerspec off{};
        ::timerfd_settime(sweep_.Get(), 0, &off, nullptr);
        sweepArmed_ = false;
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
            // Straight into the reader; while it holds frames not yet taken
            // and no room, they are taken first.
            const auto room = c.reader.Space();
            if (!room.empty()) {
                const ssize_t n = ::recv(fd, room.data(), room.size(), 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                    return Drop(fd);
                if (n > 0)
                    c.reader.Commit(static_cast<std::size_t>(n));
            }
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
        if (!wire::DecodeInto(*body, incoming_)) {
            Log("dropped a client: malformed message");
            return false;
        }
        if (!HandleMessage(c, incoming_))
            return false;
        if (!Flush(c))
            return false;
    }
    return true;
}

bool LocalServer::HandleMessage(Connection& c, wire::Message& message) {
    wire::FrameBuffer frame;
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
        return Queue(c, frame, wire::EncodeTo(reply, frame));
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
            record.client = c.pid;
            record.dispid = invoke->dispid;
            record.kind = invoke->kind;
            record.args = invoke->args;
            record.status = reply.status;
            record.result = reply.value;
            observer_(record);
        }
        return Queue(c, frame, wire::EncodeTo(reply, frame));
    }
    if (std::holds_alternative<wire::Release>(message))
        return false;
    Log("dropped a client: unexpected message");
    return false;
}

bool LocalServer::Queue(Connection& c, const wire::FrameBuffer& frame, std::size_t size) {
    std::size_t sent = 0;
    // The usual case: nothing waits before it, and the socket takes the
    // whole reply at once, so it is never copied.
    while (c.out.empty() && sent < size) {
        const ssize_t n = ::send(c.fd.Get(), frame.data() + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        else
            return false;
    }
    c.out.insert(c.out.end(), frame.begin() + static_cast<std::ptrdiff_t>(sent),
                 frame.begin() + static_cast<std::ptrdiff_t>(size));
    return c.out.size() <= kMaxQueuedOutput;
}

// True means the connection may stay, not that everything was sent: up to kMaxQueuedOutput bytes
// may remain. If 600 of 1000 bytes are taken, the other 400 stay at the front for the next
// attempt. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could
// end the process.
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
    Watch(fd, wantsWrite ? EPOLLOUT : (EPOLLIN | EPOLLRDHUP), EPOLL_CTL_MOD);
}

void LocalServer::Drop(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    Unwatch(fd);
    std::unique_ptr<AutomationObject> object = std::move(it->second.object);
    if (auto peer = perProcess_.find(it->second.pid);
        peer != perProcess_.end() && --peer->second == 0)
        perProcess_.erase(peer);
    connections_.erase(it);
    if (connections_.size() < kMaxConnections / 2)
        atLimitLogged_ = false;
    checkIdle_ = true;
    if (!object)
        return;
    {
        std::lock_guard guard(objectsLock_);
        std::erase(objects_, object.get());
        // The window's queue goes with its last object.
        if (const DWORD window = object->NotifyWindow(); window != 0) {
            bool stillUsed = false;
            for (const auto* other : objects_)
                stillUsed = stillUsed || other->NotifyWindow() == window;
            if (!stillUsed)
                notifications_.Forget(window);
        }
    }
    object.reset();
}

std::size_t LocalServer::ObjectCount() const {
    std::lock_guard guard(objectsLock_);
    return objects_.size();
}

void LocalServer::SetNotificationSender(NotificationSender sender) {
    notifications_.SetSender(std::move(sender));
}

void LocalServer::NotifyAll(DWORD kind, DWORD device, DWORD value) const {
    NotificationQueues::Payload payload;
    for (int i = 0; i < 4; ++i) {
        payload[i] = static_cast<std::uint8_t>(device >> (8 * i));
        payload[4 + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // Posted under the lock, so that two notifications reach every window
    // in the order they were made, whichever threads made them.
    std::lock_guard guard(objectsLock_);
    for (const auto* object : objects_)
        if (DWORD w = object->NotifyWindow(); w != 0)
            notifications_.Post(w, kind, payload);
}

bool LocalServer::DrainNotifications(std::chrono::milliseconds bound) const {
    return notifications_.Drain(bound);
}

void LocalServer::Shutdown() {
    if (attached_ != nullptr) {
        if (sweep_.Valid())
            attached_->Unwatch(sweep_.Get());
        if (listener_.Valid())
            attached_->Unwatch(listener_.Get());
        for (const auto& [fd, c] : connections_)
            attached_->Unwatch(fd);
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
    perProcess_.clear();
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
