// The server end of one class: listens on the class's socket, makes one
// automation object per connecting client, runs their calls and sends
// notifications to the windows they registered.
//
// Everything but NotifyAll and ObjectCount belongs to the thread that serves
// (the server's main thread). The socket can be bound early in start-up; no
// client is answered before StartServing, so a client that connects early
// simply waits. The message loop watches WaitFd() and calls ServeOnce() when
// it is readable (or the server attaches itself to the window core's loop).
#pragma once

#include "platform/automation/automation_object.h"
#include "platform/automation/notification_queues.h"
#include "platform/automation/unique_fd.h"
#include "platform/automation/unix_socket.h"
#include "platform/automation/wire_protocol.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <sys/types.h>
#include <vector>

namespace zk3x::window {
class EventLoop;
}

namespace zk3x::automation {

// Sends WM_COPYDATA through the window core; a client that has not handled
// it within the time-out is skipped (and its queue dropped, see
// NotificationQueues).
inline constexpr UINT kNotificationTimeoutMs = 10000;
NotificationSender WindowNotificationSender(UINT timeoutMs = kNotificationTimeoutMs);

// One call as the server ran it, for a server that keeps a trace of what its
// clients asked: the client's process, the member, the arguments as they
// arrived (outputs as written), and the status with the result.
struct CallRecord {
    pid_t client = 0;
    DISPID dispid = 0;
    InvokeKind kind = InvokeKind::Method;
    std::span<const Variant> args;
    std::uint32_t status = 0; // status::kOk, or the failure the caller sees
    Variant result;
};
using CallObserver = std::function<void(const CallRecord&)>;

class LocalServer {
public:
    LocalServer(const CLSID& clsid, ObjectFactory factory);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Binds the class's socket (taking over one a dead server left behind).
    // AlreadyServed: another live server owns it.
    ListenOutcome Listen();
    const std::filesystem::path& SocketPath() const { return socketPath_; }

    // From now on connections are accepted and calls run.
    void StartServing();
    bool Serving() const { return serving_; }

    // Readable whenever ServeOnce has something to do (until attached).
    int WaitFd() const { return epoll_.Get(); }
    // Handles whatever is ready; never blocks.
    void ServeOnce();
    // From now on the window core's message loop watches the server's
    // descriptors itself and serves each as it becomes ready (WaitFd then
    // stays quiet). Once only.
    void AttachTo(zk3x::window::EventLoop& loop);

    // Number of live objects; any thread.
    std::size_t ObjectCount() const;
    // Called on the serving thread after the last object went away and no
    // other client is connecting.
    void OnLastObjectReleased(std::function<void()> callback) {
        lastReleased_ = std::move(callback);
    }

    // Queues the notification for the window of every object that has one;
    // each window is told in the order of the notifications, on a thread of
    // its own, so a client that hangs delays only itself. Any thread; never
    // waits for a client.
    void NotifyAll(DWORD kind, DWORD device, DWORD value) const;
    void SetNotificationSender(NotificationSender sender);
    // Waits, at most `bound`, until every window that answers has been told
    // everything notified so far (the server's last words at its end).
    bool DrainNotifications(std::chrono::milliseconds bound) const;

    // Told of every call after it ran, on the serving thread; none by default.
    void SetCallObserver(CallObserver observer) { observer_ = std::move(observer); }

    // Drops every connection and object, stops listening and removes the
    // socket. The destructor does it too.
    void Shutdown();

    // Limits against a flood of connections: more than this many from one
    // process, or in all, are closed at once; a connection that has made no
    // object within the creation time-out is closed.
    static constexpr std::size_t kMaxConnectionsPerProcess = 64;
    static constexpr std::size_t kMaxConnections = 512;
    static constexpr std::chrono::milliseconds kCreationTimeout{5000};
    void SetCreationTimeout(std::chrono::milliseconds timeout) { creationTimeout_ = timeout; }

private:
    struct Connection {
        UniqueFd fd;
        pid_t pid = 0;
        std::chrono::steady_clock::time_point accepted;
        wire::FrameReader reader;
        std::vector<std::uint8_t> out;
        std::unique_ptr<AutomationObject> object;
        bool closeAfterFlush = false;
        bool wantsWrite = false;
    };

    void Accept();
    // At the descriptor limit: takes one waiting connection off the backlog
    // with the spare descriptor and closes it, so the listener doesn't stay
    // readable and spin.
    void ShedOne();
    // Closes connections that made no object in time; keeps the sweep timer
    // running while any such connection is left.
    void SweepIdle();
    void ArmSweep();
    // Watches `fd` in our wait set (`op`: EPOLL_CTL_ADD or _MOD) and, when
    // attached, in the loop's.
    void Watch(int fd, std::uint32_t events, int op);
    void Unwatch(int fd);
    // One descriptor's readiness, from the loop.
    void ServeReady(int fd, std::uint32_t events);
    void Dispatch(int fd, std::uint32_t events);
    // After the ready descriptors of a turn: ends the server when it is idle.
    void EndTurn();
    void ServeConnection(int fd, std::uint32_t events);
    // False when the connection must be dropped.
    bool HandleFrames(Connection& c);
    bool HandleMessage(Connection& c, wire::Message& message);
    bool Flush(Connection& c);
    void UpdateInterest(int fd, Connection& c);
    void Drop(int fd);
    // Sends the reply's frame (its first `size` bytes) at once when nothing
    // waits before it; queues what the socket doesn't take. False when the
    // connection must be dropped.
    bool Queue(Connection& c, const wire::FrameBuffer& frame, std::size_t size);

    const CLSID clsid_;
    ObjectFactory factory_;
    std::filesystem::path socketPath_;
    UniqueFd listener_;
    unsigned long boundInode_ = 0; // the socket file we made, so we only remove our own
    UniqueFd epoll_;
    bool serving_ = false;
    bool inside_ = false; // ServeOnce is running (guards against re-entry)
    bool checkIdle_ = false;
    bool everHadObject_ = false;
    std::map<int, Connection> connections_;
    // The message being handled, decoded in place: a call reuses the last
    // call's room.
    wire::Message incoming_;
    std::map<pid_t, std::size_t> perProcess_;
    UniqueFd spare_; // held so that one descriptor is free at the limit
    UniqueFd sweep_; // timerfd for SweepIdle
    bool sweepArmed_ = false;
    bool atLimitLogged_ = false;
    std::chrono::milliseconds creationTimeout_ = kCreationTimeout;
    std::function<void()> lastReleased_;
    zk3x::window::EventLoop* attached_ = nullptr;

    // Live objects in creation order; NotifyAll walks it from other threads.
    mutable std::mutex objectsLock_;
    std::vector<const AutomationObject*> objects_;
    mutable NotificationQueues notifications_;
    CallObserver observer_;
};

} // namespace zk3x::automation
