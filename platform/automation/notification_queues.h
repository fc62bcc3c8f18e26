// Notifications on their way to the clients' windows: one queue and one
// sending thread per window, so that a client that is slow or hangs in its
// handler holds up only itself. Each window gets its notifications in the
// order they were posted; windows don't wait for each other.
//
// A send that gets no answer within the sender's time-out marks the window
// hung: what was queued for it is dropped (logged once), and the next
// notification is tried again, so a client that answers again gets them
// again. A window that no longer exists is logged once and gets nothing more.
//
// Posting never blocks. Any thread may post; Drain and the destructor belong
// to the thread that owns the queues.
#pragma once

#include "platform/base/win_types.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace zk3x::automation {

enum class SendOutcome {
    Delivered,
    NoAnswer, // the window's thread did not answer within the time-out
    Gone,     // no such window (any more)
};

// Delivers one notification to a client window: kind, 8-byte payload
// {device, value}.
using NotificationSender =
    std::function<SendOutcome(DWORD window, DWORD kind, std::span<const std::uint8_t, 8> payload)>;

class NotificationQueues {
public:
    using Payload = std::array<std::uint8_t, 8>;

    NotificationQueues() = default;
    // Stops every sending thread; a send in progress ends first (at the
    // latest after the sender's time-out).
    ~NotificationQueues();
    NotificationQueues(const NotificationQueues&) = delete;
    NotificationQueues& operator=(const NotificationQueues&) = delete;

    void SetSender(NotificationSender sender);
    void Post(DWORD window, DWORD kind, const Payload& payload);
    // Waits until every window that is not hung has been handed what was
    // posted before, at most `bound` on the platform clock. False when the
    // time ran out first.
    bool Drain(std::chrono::milliseconds bound);
    // The window's queue goes (its client went); a send in progress ends.
    void Forget(DWORD window);

private:
    struct Client {
        std::deque<std::pair<DWORD, Payload>> queue;
        bool sending = false;
        bool hung = false;
        bool gone = false;
        bool stop = false;
        bool finished = false; // the thread has left its loop
        std::thread thread;
    };

    void Run(DWORD window, Client& client);
    bool Idle() const; // with lock_ held

    mutable std::mutex lock_;
    std::condition_variable changed_;
    NotificationSender sender_;                        // guarded by lock_
    std::map<DWORD, std::unique_ptr<Client>> clients_; // guarded by lock_
    std::vector<std::unique_ptr<Client>> retired_;     // forgotten, joined by the destructor
};

} // namespace zk3x::automation
