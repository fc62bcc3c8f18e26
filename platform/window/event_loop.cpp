/*
 * Builds the public wait functions on the per-thread queue: a timeout becomes one absolute
 * deadline, and a single loop alternates between serving sent messages and polling until the
 * descriptor is ready or that deadline passes.
 */
#include "platform/window/event_loop.h"

#include "platform/window/thread_queue.h"

#include <utility>

namespace zk3x::window {

EventLoop& EventLoop::Current() {
    return *detail::CurrentQueue();
}

EventLoop* EventLoop::ForThread(DWORD threadId) {
    // The queue lives as long as its thread, which is what a caller needs
    // for a loop it is about to use.
    return detail::QueueOfThread(threadId).get();
}

int WaitForFdServingSends(int fd, short events, DWORD timeoutMs) {
    std::optional<detail::TimePoint> deadline;
    if (timeoutMs != INFINITE)
        deadline = detail::Now() + detail::Milliseconds(timeoutMs);
    return detail::WaitServingSends(fd, events, deadline);
}

FdWaitEntry::FdWaitEntry(int fd, short events) : queue_(detail::CurrentQueue()), fd_(fd) {
    queue_->AddWaitEntry(fd, events);
}

FdWaitEntry::~FdWaitEntry() {
    if (queue_)
        queue_->RemoveWaitEntry(fd_);
}

// The moved-from entry is left with a null queue_, so its destructor removes nothing.
FdWaitEntry::FdWaitEntry(FdWaitEntry&& other) noexcept
    : queue_(std::move(other.queue_)), fd_(std::exchange(other.fd_, -1)) {}

FdWaitEntry& FdWaitEntry::operator=(FdWaitEntry&& other) noexcept {
    if (this != &other) {
        // Must come before fd_ is overwritten, or the old descriptor could no longer be removed.
        if (queue_)
            queue_->RemoveWaitEntry(fd_);
        queue_ = std::move(other.queue_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int ServePendingSends() {
    return detail::CurrentQueue()->ServeSends();
}

namespace detail {

int WaitServingSends(int fd, short events, std::optional<TimePoint> deadline) {
    auto queue = CurrentQueue();
    for (;;) {
        queue->ServeSends();
        const int ready = queue->PollOnce(deadline, false, fd, events);
        if (ready != 0)
            return ready;
        // A zero from PollOnce alone doesn't end the wait; the clock decides. With timeoutMs 0,
        // sends are served and fd polled once before 0 is returned.
        if (deadline && Now() >= *deadline)
            return 0;
    }
}

} // namespace detail
} // namespace zk3x::window
