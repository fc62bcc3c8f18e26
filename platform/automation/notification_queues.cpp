/*
 * Sends notifications to windows from one thread per window. Post queues an item and wakes the
 * threads; Run takes it off, calls the sender with the lock released and turns the outcome into
 * the client's flags. One mutex guards the queues and flags, and one condition variable signals
 * their changes, so a waiter has to recheck its own condition after waking. A forgotten client
 * moves from clients_ to retired_ and stays alive there until its thread is joined.
 */
#include "platform/automation/notification_queues.h"

#include "platform/automation/automation_log.h"
#include "platform/base/clock.h"

#include <string>

namespace zk3x::automation {
namespace {

std::string Describe(DWORD kind, DWORD window) {
    return "notification " + std::to_string(kind) + " to window " + std::to_string(window);
}

} // namespace

NotificationQueues::~NotificationQueues() {
    std::unique_lock lock(lock_);
    for (auto& [window, client] : clients_) {
        // Run tests stop before it looks at the queue, so notifications still waiting are dropped,
        // not sent.
        client->stop = true;
        retired_.push_back(std::move(client));
    }
    clients_.clear();
    changed_.notify_all();
    // Joining with the lock held would deadlock: a thread needs it to leave its wait or to record
    // the outcome of a send.
    lock.unlock();
    for (auto& client : retired_)
        if (client->thread.joinable())
            client->thread.join();
}

void NotificationQueues::SetSender(NotificationSender sender) {
    std::lock_guard guard(lock_);
    sender_ = std::move(sender);
}

void NotificationQueues::Post(DWORD window, DWORD kind, const Payload& payload) {
    std::lock_guard guard(lock_);
    if (!sender_)
        return;
    auto& slot = clients_[window];
    if (!slot) {
        slot = std::make_unique<Client>();
        Client& client = *slot;
        // The client lives on the heap, so this reference survives the move into retired_. The new
        // thread first has to get the lock held here.
        client.thread = std::thread([this, window, &client] { Run(window, client); });
    }
    if (slot->gone)
        return;
    slot->queue.emplace_back(kind, payload);
    changed_.notify_all();
}

void NotificationQueues::Forget(DWORD window) {
    std::lock_guard guard(lock_);
    const auto found = clients_.find(window);
    if (found == clients_.end())
        return;
    found->second->stop = true;
    found->second->queue.clear();
    retired_.push_back(std::move(found->second));
    clients_.erase(found);
    changed_.notify_all();
    // Threads of clients forgotten earlier that have ended are joined now,
    // so churning clients don't pile up threads.
    std::erase_if(retired_, [](std::unique_ptr<Client>& client) {
        if (client->sending || !client->thread.joinable())
            return false;
        // The flag is set under the lock, so a thread seen as finished has already released it for
        // good and the join can't deadlock.
        if (!client->finished)
            return false;
        client->thread.join();
        return true;
    });
}

bool NotificationQueues::Idle() const {
    // A hung window doesn't count even while its next notification is being tried, so Drain
    // doesn't wait for that send.
    for (const auto& [window, client] : clients_)
        if (!client->hung && !client->gone && (client->sending || !client->queue.empty()))
            return false;
    return true;
}

bool NotificationQueues::Drain(std::chrono::milliseconds bound) {
    base::Clock& clock = base::CurrentClock();
    const auto deadline = clock.Now() + bound;
    std::unique_lock lock(lock_);
    while (!Idle()) {
        if (clock.Now() >= deadline)
            return false;
        clock.WaitUntil(lock, changed_, deadline);
    }
    return true;
}

void NotificationQueues::Run(DWORD window, Client& client) {
    std::unique_lock lock(lock_);
    for (;;) {
        while (!client.stop && client.queue.empty())
            changed_.wait(lock);
        if (client.stop)
            break;
        const auto [kind, payload] = client.queue.front();
        client.queue.pop_front();
        client.sending = true;
        // The copy lets SetSender replace the sender while this send runs unlocked.
        NotificationSender sender = sender_;
        lock.unlock();
        const SendOutcome outcome =
            sender ? sender(window, kind, std::span<const std::uint8_t, 8>(payload))
                   : SendOutcome::Delivered;
        lock.lock();
        client.sending = false;
        switch (outcome) {
        case SendOutcome::Delivered:
            client.hung = false;
            break;
        case SendOutcome::NoAnswer:
            // With A in progress and B and C queued, no answer to A logs 2 dropped. Later failures
            // stay silent until a delivery clears the flag.
            if (!client.hung)
                Log(LogTopic::Notifications,
                    Describe(kind, window) + ": no answer, " + std::to_string(client.queue.size()) +
                        " queued notifications dropped; the window is tried again with the next");
            client.hung = true;
            client.queue.clear();
            break;
        case SendOutcome::Gone:
            Log(LogTopic::Notifications,
                Describe(kind, window) + ": the window no longer exists; it gets no more");
            client.gone = true;
            client.queue.clear();
            break;
        }
        changed_.notify_all();
        if (client.gone)
            break;
    }
    client.finished = true;
    changed_.notify_all();
}

} // namespace zk3x::automation
