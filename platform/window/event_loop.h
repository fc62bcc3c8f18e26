// The wait under every message function of a thread: one poll over the
// thread's wake-up descriptor (rung by posts and sends from other threads and
// processes) and the file descriptors the thread watches. The display
// connection of a windowing backend and the self-pipe of signal_post.h are
// watched this way; their callbacks run on the thread inside GetMessage,
// PeekMessage and WaitMessage, never inside a wait that only serves sends.
#pragma once

#include "platform/base/win_types.h"

#include <functional>
#include <memory>
#include <poll.h>

namespace zk3x::window {

namespace detail {
class ThreadQueue;
}

class EventLoop {
public:
    using FdCallback = std::function<void(int fd, short revents)>;

    // The loop of the calling thread (made on first use, with its queue).
    static EventLoop& Current();
    // The loop of another thread that has a queue, or null.
    static EventLoop* ForThread(DWORD threadId);

    // Watches `fd` for `events` (POLLIN, POLLOUT); replaces an earlier watch
    // of the same fd. May be called from any thread; the loop notices at once.
    virtual void WatchFd(int fd, short events, FdCallback callback) = 0;
    virtual void Unwatch(int fd) = 0;

    // Rings the loop's wake-up descriptor: a blocked GetMessage looks again.
    virtual void Wake() = 0;

    virtual ~EventLoop() = default;

protected:
    EventLoop() = default;
};

// Blocks until `fd` is ready for `events` (then returns the revents, which may
// include POLLHUP or POLLERR), or `timeoutMs` passed (returns 0), while
// handling messages sent to this thread's windows by other threads and
// processes. Posted messages stay queued and watched descriptors are not
// served. Returns -1 with errno set when poll fails. A client that waits for
// the reply to its call uses this, so a callback sent to it meanwhile is
// served.
int WaitForFdServingSends(int fd, short events, DWORD timeoutMs);

// Keeps `fd` in the calling thread's wait set while it lives, so that
// WaitForFdServingSends on it from this thread sets nothing up per wait (a
// client's socket, waited on for every reply). Destroy it before closing
// the descriptor.
class FdWaitEntry {
public:
    FdWaitEntry() = default;
    FdWaitEntry(int fd, short events);
    ~FdWaitEntry();
    FdWaitEntry(FdWaitEntry&& other) noexcept;
    FdWaitEntry& operator=(FdWaitEntry&& other) noexcept;
    FdWaitEntry(const FdWaitEntry&) = delete;
    FdWaitEntry& operator=(const FdWaitEntry&) = delete;

private:
    std::shared_ptr<detail::ThreadQueue> queue_;
    int fd_ = -1;
};

// Handles every message sent to the calling thread that is waiting now;
// returns how many were handled.
int ServePendingSends();

} // namespace zk3x::window
