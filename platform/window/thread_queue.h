// The message queue of one thread: incoming sends, posted messages, the quit
// flag, timers and watched descriptors, and the poll that waits for them.
// Other threads (and the socket server, for other processes) push into it and
// ring its eventfd; only the owning thread takes messages out.
#pragma once

#include "platform/window/event_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/timer.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_clock.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/types.h>
#include <vector>

namespace zk3x::window::detail {

// A message sent from another thread or process, waiting for its receiver.
struct SentMessage {
    std::uint32_t hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool unicode = false;
    // WM_COPYDATA travels as a copy, so the block stays valid for the
    // receiver even when the sender gave up waiting.
    bool ownsCopyData = false;
    COPYDATASTRUCT copyData{};
    std::vector<std::byte> data;

    // Called once, on the receiving thread (or the thread that found the
    // receiver gone), with the result and 0 or an ERROR_* code.
    std::function<void(LRESULT result, DWORD error)> onDone;

    std::atomic<bool> started{false};
    std::atomic<bool> abandoned{false}; // the sender stopped waiting
    std::atomic<bool> claimed{false};   // Complete has begun (once only)
    std::atomic<bool> completed{false}; // result and error are set
    LRESULT result = 0;
    DWORD error = 0;

    void Complete(LRESULT value, DWORD errorCode);
    // Makes the copy that lParam then points at.
    void CopyData(const COPYDATASTRUCT& source);
};

// A connection from another process that carries sends to this thread's
// windows. The thread reads it itself while it waits, so such a send skips
// the hand-over from the socket server thread, which reads it otherwise.
class PeerStream {
public:
    virtual ~PeerStream() = default;
    virtual int Fd() const = 0;
    virtual bool Ended() const = 0;
    // Being read by another thread right now, which hands on what it reads:
    // not worth a wake-up.
    virtual bool Busy() const = 0;
    // Reads and hands on what has arrived, unless another thread is at it.
    virtual void TryRead() = 0;
};

// Which messages a GetMessage / PeekMessage call takes, with the filter
// window's descendants resolved up front.
class PreparedFilter {
public:
    explicit PreparedFilter(const MessageFilter& filter);
    bool Takes(HWND hwnd, UINT message) const;
    const MessageFilter& Filter() const { return filter_; }

private:
    MessageFilter filter_;
    std::set<std::uint32_t> windows_;
};

class ThreadQueue final : public EventLoop, public std::enable_shared_from_this<ThreadQueue> {
public:
    explicit ThreadQueue(DWORD threadId);
    ~ThreadQueue() override;

    DWORD ThreadId() const { return threadId_; }
    bool Valid() const { return wakeFd_ >= 0; }

    // Any thread. False when the thread has ended.
    bool PushSent(std::shared_ptr<SentMessage> message);
    bool PushPosted(const MSG& message);
    bool Accepting() const;
    void SetQuit(int exitCode);
    // Not waiting for messages and no look at the queue for five seconds.
    bool IsHung() const;

    // Any thread. The queue keeps the stream until it has ended.
    void AddPeerStream(std::shared_ptr<PeerStream> stream);

    void WatchFd(int fd, short events, FdCallback callback) override;
    void Unwatch(int fd) override;
    void Wake() override;

    UINT_PTR SetTimer(std::uint32_t hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    bool KillTimer(std::uint32_t hwnd, UINT_PTR id);
    void KillTimersOf(std::uint32_t hwnd);
    bool HasTimer(std::uint32_t hwnd, UINT_PTR id, TIMERPROC proc) const;

    // The owning thread only.
    int ServeSends();
    bool Retrieve(const MessageFilter& filter, bool remove, bool wait, MSG* message);
    // One poll over the wake-up descriptor, `extraFd` (when >= 0) and, with
    // `serveWatches`, the watched descriptors. Returns extraFd's revents, or
    // -1 when poll failed.
    int PollOnce(std::optional<TimePoint> deadline, bool serveWatches, int extraFd,
                 short extraEvents);
    bool HasPosted() const;
    bool HasSent() const;
    SentMessage* CurrentIncoming() const;
    LONG lastMessageTime = 0;

    // At the thread's end: fails the sends still waiting and forgets the
    // thread's windows.
    void Shutdown();

private:
    struct Watch {
        short events = 0;
        FdCallback callback;
        std::uint64_t generation = 0;
    };
    struct Timer {
        std::uint32_t hwnd = 0;
        UINT_PTR id = 0;
        Milliseconds period{};
        TimePoint due{};
        TIMERPROC proc = nullptr;
    };

    void Handle(SentMessage& message);
    void Touch();
    // The poll of a child made by fork, which shares the parent's wait sets.
    int PollByPoll(std::optional<TimePoint> deadline, bool serveWatches, int extraFd,
                   short extraEvents);

    void MakeSetsLocked();

public:
    // Keeps `fd` in the sends set while registered (FdWaitEntry); any thread.
    void AddWaitEntry(int fd, short events);
    void RemoveWaitEntry(int fd);

private:
    struct WaitEntry {
        short events = 0;
        bool armed = false; // in the set; taken out while nobody waits and it reports
    };

    const DWORD threadId_;
    const pid_t process_; // a child made by fork must not read the parent's streams
    int wakeFd_ = -1;
    // Two wait sets kept up to date instead of a poll list built per wait:
    // the sends set (wake-up descriptor, peer streams, the descriptors single
    // waits asked for) and the full set (the sends set plus the watches).
    // A wait that serves only sends waits on the first, the message loop on
    // the second.
    int sendsSet_ = -1;
    int fullSet_ = -1;
    std::map<int, WaitEntry> waitEntries_; // under lock_

    mutable std::mutex lock_;
    std::deque<std::shared_ptr<SentMessage>> sent_;
    std::deque<MSG> posted_;
    bool quit_ = false;
    int quitCode_ = 0;
    bool dead_ = false;
    std::map<int, Watch> watches_;
    std::vector<std::shared_ptr<PeerStream>> streams_;
    std::uint64_t watchGeneration_ = 0;
    std::vector<Timer> timers_;
    UINT_PTR nextThreadTimer_ = 0x7FF0;

    std::vector<SentMessage*> incoming_; // owning thread only
    std::atomic<bool> waiting_{false};
    std::atomic<std::int64_t> lastTouch_{0}; // clock ticks of the last look at the queue
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of a thread of this process, if it has one.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);

} // namespace zk3x::window::detail

namespace zk3x::window::detail {

// The wait of WaitForFdServingSends, with a deadline on the platform clock.
int WaitServingSends(int fd, short events, std::optional<TimePoint> deadline);

} // namespace zk3x::window::detail
