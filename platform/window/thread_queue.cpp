/*
 * Runs one thread's message queue on epoll, with poll as the fallback. Other threads push sends
 * and posted messages under lock_ and then write to an eventfd, which ends the owner's wait so
 * that it looks at the state again. Retrieve serves sends, tries each message source in turn and
 * calls PollOnce when nothing matched. Window procedures, fd callbacks and completion callbacks
 * run with lock_ released, because they may call back into the queue. Shutdown marks the queue
 * dead under the same lock, after which pushes are refused.
 */
#include "platform/window/thread_queue.h"

#include "platform/base/clock.h"
#include "platform/base/thread.h"
#include "platform/base/win_errors.h"
#include "platform/window/ipc_server.h"
#include "platform/window/window_table.h"

#include <cerrno>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zk3x::window::detail {
namespace {

constexpr auto kHungAfter = std::chrono::seconds(5);

std::int64_t Ticks(TimePoint t) {
    return t.time_since_epoch().count();
}

// Min and max both 0 mean no range at all; otherwise both ends are included.
bool InRange(UINT message, UINT min, UINT max) {
    if (min == 0 && max == 0)
        return true;
    return message >= min && message <= max;
}

DWORD TickCount() {
    return GetTickCount();
}

// The process id, kept rather than asked for at every wait (getpid is a
// system call); a child made by fork learns its own at once.
std::atomic<pid_t> g_pid{0};

void AfterForkInChild() {
    g_pid.store(::getpid(), std::memory_order_relaxed);
}

// The static initializer registers the fork handler and stores the first id exactly once, even
// when several threads arrive together. Later calls cost one relaxed load, which is enough as no
// other data depends on it.
pid_t ThisProcess() {
    static const bool registered = [] {
        ::pthread_atfork(nullptr, nullptr, &AfterForkInChild);
        g_pid.store(::getpid(), std::memory_order_relaxed);
        return true;
    }();
    (void)registered;
    return g_pid.load(std::memory_order_relaxed);
}

// What an entry of a wait set is: the kind in bits 32-35, the descriptor
// below, a watch's generation above.
constexpr std::uint64_t kGenerationMask = (std::uint64_t{1} << 28) - 1;

enum Tag : std::uint64_t {
    kWakeTag = 0,
    kStreamTag = 1,
    kExtraTag = 2,
    kSendsTag = 3,
    kWatchTag = 4
};

// Packs an entry into epoll's 64 bits of user data. A watch (kind 4) on descriptor 5 with
// generation 3 becomes 0x3400000005: 3 << 36, 4 << 32 and 5. The generation is cut to 28 bits, so
// whoever compares it must mask the full counter the same way.
std::uint64_t MakeTag(Tag kind, int fd, std::uint64_t generation = 0) {
    return ((generation & kGenerationMask) << 36) | (static_cast<std::uint64_t>(kind) << 32) |
           static_cast<std::uint32_t>(fd);
}

Tag KindOf(std::uint64_t tag) {
    return static_cast<Tag>((tag >> 32) & 0xF);
}

int FdOf(std::uint64_t tag) {
    return static_cast<int>(static_cast<std::uint32_t>(tag));
}

std::uint64_t GenerationOf(std::uint64_t tag) {
    return tag >> 36;
}

// Tries to modify first and adds only when the descriptor is not in the set, so a repeated
// registration replaces the old events and tag. With a set of -1 the first call fails with EBADF
// and nothing is added.
void AddOrModify(int set, int fd, std::uint32_t events, std::uint64_t tag) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = tag;
    if (::epoll_ctl(set, EPOLL_CTL_MOD, fd, &ev) != 0 && errno == ENOENT)
        ::epoll_ctl(set, EPOLL_CTL_ADD, fd, &ev);
}

} // namespace

// The exchange on claimed lets one caller through, so a second completion changes nothing and
// onDone runs at most once.
void SentMessage::Complete(LRESULT value, DWORD errorCode) {
    bool expected = false;
    if (!claimed.compare_exchange_strong(expected, true))
        return;
    result = value;
    error = errorCode;
    // Stored with release after result and error, so a thread that reads completed with acquire
    // and sees true also sees both values.
    completed.store(true, std::memory_order_release);
    if (onDone)
        onDone(value, errorCode);
}

// lParam ends up pointing into this very object, so the message must stay where it is while the
// receiver uses it. The size comes from the bytes really copied: a null lpData with cbData 8 gives
// cbData 0 and a null pointer.
void SentMessage::CopyData(const COPYDATASTRUCT& source) {
    ownsCopyData = true;
    const auto* bytes = static_cast<const std::byte*>(source.lpData);
    if (bytes != nullptr && source.cbData != 0)
        data.assign(bytes, bytes + source.cbData);
    copyData.dwData = source.dwData;
    copyData.cbData = static_cast<DWORD>(data.size());
    copyData.lpData = data.empty() ? nullptr : data.data();
    lParam = reinterpret_cast<LPARAM>(&copyData);
}

PreparedFilter::PreparedFilter(const MessageFilter& filter) : filter_(filter) {
    const auto handle = HandleValue(filter.hwnd);
    // Neither a null filter nor -1 needs a window list, as Takes decides those by the pointer
    // alone. For any other handle whose value is 0 the list stays empty and Takes matches nothing.
    if (filter.hwnd == nullptr || filter.hwnd == reinterpret_cast<HWND>(-1) || handle == 0)
        return;
    auto& state = State();
    std::lock_guard guard(state.lock);
    windows_.insert(handle);
    // Handles grow with creation, but a child may be re-parented: walk all.
    bool grew = true;
    // Repeats until a pass adds nothing, since a child can be visited before its parent is known.
    // With filter 3, window 9 under 3 and window 5 under 9, visiting 5 first skips it, adds 9, and
    // the second pass adds 5.
    while (grew) {
        grew = false;
        for (const auto& [h, window] : state.windows) {
            if (window->parent != 0 && windows_.count(window->parent) && !windows_.count(h)) {
                windows_.insert(h);
                grew = true;
            }
        }
    }
}

bool PreparedFilter::Takes(HWND hwnd, UINT message) const {
    if (!InRange(message, filter_.min, filter_.max))
        return false;
    if (filter_.hwnd == nullptr)
        return true;
    // A filter of -1 takes messages that belong to the thread and not to a window.
    if (filter_.hwnd == reinterpret_cast<HWND>(-1))
        return hwnd == nullptr;
    return windows_.count(HandleValue(hwnd)) != 0;
}

// Remembers the creating process so that PollOnce can tell a forked child from it. The initial
// Touch starts the hung clock now; with lastTouch_ left at 0 a new queue could look hung at once.
ThreadQueue::ThreadQueue(DWORD threadId) : threadId_(threadId), process_(ThisProcess()) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    Touch();
}

ThreadQueue::~ThreadQueue() {
    if (sendsSet_ >= 0)
        ::close(sendsSet_);
    if (fullSet_ >= 0)
        ::close(fullSet_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// Called with lock_ held. Either both sets are made or neither, so callers need to test just one.
// Everything registered before the sets existed is entered here, because the earlier epoll_ctl
// calls on -1 had no effect.
void ThreadQueue::MakeSetsLocked() {
    // Made at the first wait rather than with the queue, so that a thread
    // near the descriptor limit gets its queue (it then polls, as before).
    const int full = ::epoll_create1(EPOLL_CLOEXEC);
    const int sends = full >= 0 ? ::epoll_create1(EPOLL_CLOEXEC) : -1;
    if (sends < 0) {
        if (full >= 0)
            ::close(full);
        return;
    }
    fullSet_ = full;
    sendsSet_ = sends;
    AddOrModify(sendsSet_, wakeFd_, EPOLLIN, MakeTag(kWakeTag, wakeFd_));
    // An epoll descriptor reads as ready while its own set has ready entries, so a wait on the
    // full set also wakes for everything in the sends set.
    AddOrModify(fullSet_, sendsSet_, EPOLLIN, MakeTag(kSendsTag, sendsSet_));
    for (auto& [fd, entry] : waitEntries_) {
        // Goes through uint16_t because a negative short would be sign-extended and switch on
        // epoll's flags in the high bits, such as EPOLLET.
        AddOrModify(sendsSet_, fd, static_cast<std::uint16_t>(entry.events),
                    MakeTag(kExtraTag, fd));
        entry.armed = true;
    }
    for (const auto& stream : streams_)
        AddOrModify(sendsSet_, stream->Fd(), EPOLLIN | EPOLLET, MakeTag(kStreamTag, stream->Fd()));
    for (const auto& [fd, watch] : watches_)
        AddOrModify(fullSet_, fd, static_cast<std::uint16_t>(watch.events),
                    MakeTag(kWatchTag, fd, watch.generation));
}

// Marks the entry armed even before the sets are made; MakeSetsLocked then puts it in.
void ThreadQueue::AddWaitEntry(int fd, short events) {
    std::lock_guard guard(lock_);
    waitEntries_[fd] = WaitEntry{events, true};
    AddOrModify(sendsSet_, fd, static_cast<std::uint16_t>(events), MakeTag(kExtraTag, fd));
}

void ThreadQueue::RemoveWaitEntry(int fd) {
    std::lock_guard guard(lock_);
    if (auto it = waitEntries_.find(fd); it != waitEntries_.end()) {
        // PollOnce may already have taken the descriptor out of the set; then just the map entry
        // is left to erase.
        if (it->second.armed)
            ::epoll_ctl(sendsSet_, EPOLL_CTL_DEL, fd, nullptr);
        waitEntries_.erase(it);
    }
}

void ThreadQueue::Touch() {
    lastTouch_ = Ticks(Now());
}

// Testing dead_ under the lock that Shutdown holds while it swaps sent_ out means a message is
// either completed by Shutdown or refused here, and never left waiting in a dead queue. On false
// the message has not been completed; that is left to the caller.
bool ThreadQueue::PushSent(std::shared_ptr<SentMessage> message) {
    {
        std::lock_guard guard(lock_);
        if (dead_)
            return false;
        sent_.push_back(std::move(message));
    }
    Wake();
    return true;
}

bool ThreadQueue::PushPosted(const MSG& message) {
    {
        std::lock_guard guard(lock_);
        if (dead_)
            return false;
        posted_.push_back(message);
    }
    Wake();
    return true;
}

bool ThreadQueue::Accepting() const {
    std::lock_guard guard(lock_);
    return !dead_;
}

void ThreadQueue::SetQuit(int exitCode) {
    {
        std::lock_guard guard(lock_);
        quit_ = true;
        quitCode_ = exitCode;
    }
    Wake();
}

// A thread asleep in its wait is idle, not hung, however long it sleeps. Otherwise the last Touch,
// made at each ServeSends and after each poll, must be more than five seconds old.
bool ThreadQueue::IsHung() const {
    if (waiting_)
        return false;
    const TimePoint last{TimePoint::duration(lastTouch_.load())};
    return Now() - last > kHungAfter;
}

void ThreadQueue::AddPeerStream(std::shared_ptr<PeerStream> stream) {
    {
        std::lock_guard guard(lock_);
        // A dead queue has dropped its streams and will not wait again, so it must not take a new
        // one.
        if (dead_)
            return;
        // Edge-triggered: the socket server thread reads the stream too, so
        // while it does, its data must not keep waking this thread.
        AddOrModify(sendsSet_, stream->Fd(), EPOLLIN | EPOLLET, MakeTag(kStreamTag, stream->Fd()));
        streams_.push_back(std::move(stream));
    }
}

void ThreadQueue::WatchFd(int fd, short events, FdCallback callback) {
    // The set changes under a wait under way, so no wake-up is needed.
    std::lock_guard guard(lock_);
    // Each registration gets a new generation, even for the same descriptor. A readiness event
    // collected for the old watch then fails the comparison in PollOnce and does not reach the new
    // callback.
    const auto generation = ++watchGeneration_;
    watches_[fd] = Watch{events, std::move(callback), generation};
    AddOrModify(fullSet_, fd, static_cast<std::uint16_t>(events),
                MakeTag(kWatchTag, fd, generation));
}

void ThreadQueue::Unwatch(int fd) {
    std::lock_guard guard(lock_);
    if (watches_.erase(fd) != 0)
        ::epoll_ctl(fullSet_, EPOLL_CTL_DEL, fd, nullptr);
}

void ThreadQueue::Wake() {
    if (wakeFd_ < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter already wakes the loop; nothing else can go wrong here.
    [[maybe_unused]] auto ignored = ::write(wakeFd_, &one, sizeof one);
}

UINT_PTR ThreadQueue::SetTimer(std::uint32_t hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    // Clamps the period into the allowed range: 0 becomes USER_TIMER_MINIMUM, and anything above
    // USER_TIMER_MAXIMUM becomes that maximum.
    const Milliseconds period(std::max<UINT>(elapseMs, USER_TIMER_MINIMUM) > USER_TIMER_MAXIMUM
                                  ? USER_TIMER_MAXIMUM
                                  : std::max<UINT>(elapseMs, USER_TIMER_MINIMUM));
    UINT_PTR result = id;
    {
        std::lock_guard guard(lock_);
        if (dead_)
            return 0;
        Timer* existing = nullptr;
        // Setting a timer that exists replaces it in place and restarts its period. With both hwnd
        // and id 0 there is nothing to look up, so a new timer is made.
        if (hwnd != 0 || id != 0) {
            for (auto& timer : timers_)
                if (timer.hwnd == hwnd && timer.id == id)
                    existing = &timer;
        }
        // The caller's id is kept only if such a thread timer exists already; otherwise a free one
        // is chosen. The counter starts at 0x7FF0, so the first id is 0x7FF1. After a wrap to 0 it
        // starts there again, since 0 means failure to the caller.
        if (hwnd == 0 && existing == nullptr) {
            // A thread timer gets an id of its own.
            auto taken = [&](UINT_PTR candidate) {
                for (auto& timer : timers_)
                    if (timer.hwnd == 0 && timer.id == candidate)
                        return true;
                return false;
            };
            do {
                result = ++nextThreadTimer_;
                if (result == 0)
                    result = nextThreadTimer_ = 0x7FF1;
            } while (taken(result));
        }
        Timer timer{hwnd, result, period, Now() + period, proc};
        if (existing != nullptr)
            *existing = timer;
        else
            timers_.push_back(timer);
    }
    // The owner may be asleep with a later deadline or none, so it has to wake and compute the
    // next due time again.
    Wake();
    // A window timer may have id 0, and returning that would look like failure, so 1 is returned
    // in its place.
    return hwnd != 0 && result == 0 ? 1 : result;
}

// WM_TIMER is made only when Retrieve finds the timer due, so erasing it here also drops an expiry
// that was not yet retrieved.
bool ThreadQueue::KillTimer(std::uint32_t hwnd, UINT_PTR id) {
    std::lock_guard guard(lock_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            timers_.erase(it);
            return true;
        }
    }
    return false;
}

void ThreadQueue::KillTimersOf(std::uint32_t hwnd) {
    std::lock_guard guard(lock_);
    std::erase_if(timers_, [&](const Timer& timer) { return timer.hwnd == hwnd; });
}

bool ThreadQueue::HasTimer(std::uint32_t hwnd, UINT_PTR id, TIMERPROC proc) const {
    std::lock_guard guard(lock_);
    for (const auto& timer : timers_)
        if (timer.hwnd == hwnd && timer.id == id && timer.proc == proc)
            return true;
    return false;
}

void ThreadQueue::Handle(SentMessage& message) {
    auto window = LocalWindow(ToHwnd(message.hwnd));
    // The window may have been destroyed, or belong to another queue, by the time the send is
    // served. The sender still gets an answer, here an error.
    if (!window || window->queue.get() != this) {
        message.Complete(0, ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    // Works as a stack: the procedure may itself serve sends while it runs, and CurrentIncoming
    // must then give the innermost one. It is popped before the completion. If the message was
    // completed while the procedure ran, the Complete below does nothing.
    incoming_.push_back(&message);
    const LRESULT result =
        CallWindow(window, message.message, message.wParam, message.lParam, message.unicode);
    incoming_.pop_back();
    message.Complete(result, 0);
}

// Takes one message at a time and releases lock_ before running it, so other threads can push and
// a nested ServeSends can go on with the rest. The count includes sends that failed for lack of a
// window, but not abandoned ones.
int ThreadQueue::ServeSends() {
    Touch();
    int served = 0;
    for (;;) {
        std::shared_ptr<SentMessage> message;
        {
            std::lock_guard guard(lock_);
            if (sent_.empty())
                break;
            message = std::move(sent_.front());
            sent_.pop_front();
        }
        // The sender no longer waits, so the window procedure is not run for it.
        if (message->abandoned)
            continue;
        message->started = true;
        Handle(*message);
        ++served;
    }
    return served;
}

bool ThreadQueue::HasPosted() const {
    std::lock_guard guard(lock_);
    return !posted_.empty() || quit_;
}

bool ThreadQueue::HasSent() const {
    std::lock_guard guard(lock_);
    return !sent_.empty();
}

SentMessage* ThreadQueue::CurrentIncoming() const {
    return incoming_.empty() ? nullptr : incoming_.back();
}

// Runs through the sources in a fixed order on every round and starts from the top after each
// wait, so a send or posted message that arrived meanwhile goes ahead of timers. With wait false
// it returns false after one round.
bool ThreadQueue::Retrieve(const MessageFilter& filter, bool remove, bool wait, MSG* out) {
    for (;;) {
        ServeSends();
        // Built before lock_ is taken, as it takes the state's lock, and built again each round
        // because windows may have come, gone or moved while sends were served.
        const PreparedFilter prepared(filter);
        const auto backend = CurrentWindowBackend();
        {
            std::lock_guard guard(lock_);
            for (auto it = posted_.begin(); it != posted_.end(); ++it) {
                // A posted WM_QUIT is taken whatever the filter says. Messages that don't match
                // stay in the queue in their order.
                if (it->message == WM_QUIT || prepared.Takes(it->hwnd, it->message)) {
                    *out = *it;
                    if (remove)
                        posted_.erase(it);
                    lastMessageTime = static_cast<LONG>(out->time);
                    return true;
                }
            }
        }
        if (backend && backend->NextInputMessage(filter, remove, out))
            return true;
        {
            std::lock_guard guard(lock_);
            // The quit flag is looked at only after posted messages and input, so those that match
            // the filter are delivered first. It ignores the filter, and a peek without remove
            // leaves it set.
            if (quit_) {
                *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, TickCount(), {}};
                if (remove)
                    quit_ = false;
                return true;
            }
        }
        if (backend && backend->NextPaintMessage(filter, remove, out))
            return true;
        std::optional<TimePoint> nextDue;
        {
            std::lock_guard guard(lock_);
            const auto now = Now();
            for (auto& timer : timers_) {
                if (!prepared.Takes(ToHwnd(timer.hwnd), WM_TIMER))
                    continue;
                if (timer.due <= now) {
                    *out = MSG{ToHwnd(timer.hwnd), WM_TIMER,
                               timer.id,           reinterpret_cast<LPARAM>(timer.proc),
                               TickCount(),        {}};
                    // However late the timer is, one message covers it.
                    if (remove)
                        timer.due = now + timer.period;
                    lastMessageTime = static_cast<LONG>(out->time);
                    return true;
                }
                // Keeps the earliest due time among the timers the filter lets through, which
                // becomes the deadline of the wait.
                if (!nextDue || timer.due < *nextDue)
                    nextDue = timer.due;
            }
        }
        if (!wait)
            return false;
        // The result is not needed: a wake-up, a deadline or an interrupted wait all lead to
        // another round.
        PollOnce(nextDue, true, -1, 0);
    }
}

int ThreadQueue::PollOnce(std::optional<TimePoint> deadline, bool serveWatches, int extraFd,
                          short extraEvents) {
    // After a fork the child's epoll descriptors still refer to the parent's sets, so a change
    // made here would alter what the parent waits for. The child builds its own poll list.
    if (ThisProcess() != process_)
        return PollByPoll(deadline, serveWatches, extraFd, extraEvents);
    if (sendsSet_ < 0) {
        std::lock_guard guard(lock_);
        if (!dead_)
            MakeSetsLocked();
    }
    // The sets could not be made, or the queue is dead; poll needs no further descriptors.
    if (sendsSet_ < 0)
        return PollByPoll(deadline, serveWatches, extraFd, extraEvents);
    bool inSet = true;
    {
        std::lock_guard guard(lock_);
        if (extraFd >= 0) {
            // Only a descriptor kept in the set is waited for there; any
            // other is polled with the thread's own descriptors, as it may be
            // closed and its number reused before the next wait.
            auto it = waitEntries_.find(extraFd);
            if (it == waitEntries_.end() || it->second.events != extraEvents)
                inSet = false;
            else if (!it->second.armed) {
                AddOrModify(sendsSet_, extraFd, static_cast<std::uint16_t>(extraEvents),
                            MakeTag(kExtraTag, extraFd));
                it->second.armed = true;
            }
        }
        // Ended streams leave the set before they are released, while Fd() can still be asked.
        std::erase_if(streams_, [this](const auto& stream) {
            if (!stream->Ended())
                return false;
            ::epoll_ctl(sendsSet_, EPOLL_CTL_DEL, stream->Fd(), nullptr);
            return true;
        });
    }
    if (!inSet)
        return PollByPoll(deadline, serveWatches, extraFd, extraEvents);

    constexpr int kBatch = 16;
    // Room for two batches: up to 16 events from the first wait and up to 16 more from the sends
    // set.
    epoll_event events[2 * kBatch];
    waiting_ = true;
    int n =
        ::epoll_wait(serveWatches ? fullSet_ : sendsSet_, events, kBatch, PollTimeout(deadline));
    waiting_ = false;
    Touch();
    // A signal counts as a wait in which nothing was ready; any other error goes to the caller as
    // -1.
    if (n < 0)
        return errno == EINTR ? 0 : -1;
    // An event for the sends set says only that something in it is ready. Its entries are fetched
    // without waiting and appended, so the loop below handles both sets alike. The set has a
    // single entry in the full set, hence the break.
    for (int i = 0; i < n; ++i) {
        if (KindOf(events[i].data.u64) == kSendsTag) {
            const int more = ::epoll_wait(sendsSet_, events + n, kBatch, 0);
            if (more > 0)
                n += more;
            break;
        }
    }
    int extra = 0;
    // Watches are collected here and their callbacks run last, after the wake-up counter is read
    // and the streams are served.
    std::pair<std::uint64_t, short> ready[2 * kBatch];
    int readyCount = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint64_t tag = events[i].data.u64;
        const int fd = FdOf(tag);
        const auto revents = static_cast<short>(events[i].events & 0xFFFF);
        switch (KindOf(tag)) {
        case kWakeTag: {
            // One read sets the eventfd back to zero however often it was rung: five calls of Wake
            // give one wake-up with a count of 5. Left unread, it would end each later wait at
            // once.
            std::uint64_t count = 0;
            [[maybe_unused]] auto ignored = ::read(wakeFd_, &count, sizeof count);
            break;
        }
        case kStreamTag: {
            std::shared_ptr<PeerStream> stream;
            {
                // The shared pointer keeps the stream alive after lock_ is released. TryRead must
                // run without the lock, because a send it hands on comes back through PushSent,
                // which takes it.
                std::lock_guard guard(lock_);
                for (const auto& s : streams_)
                    if (s->Fd() == fd)
                        stream = s;
            }
            if (stream && !stream->Busy())
                stream->TryRead(); // a send for us lands in our own queue
            break;
        }
        case kExtraTag:
            if (fd == extraFd) {
                extra |= revents;
            } else {
                // Ready while nobody waits for it (a peer that hung up): out
                // of the set until a wait asks for it again.
                std::lock_guard guard(lock_);
                // The entry is level-triggered, so left in the set it would end every wait
                // immediately for as long as it stays ready.
                if (auto it = waitEntries_.find(fd); it != waitEntries_.end() && it->second.armed) {
                    ::epoll_ctl(sendsSet_, EPOLL_CTL_DEL, fd, nullptr);
                    it->second.armed = false;
                }
            }
            break;
        case kWatchTag:
            ready[readyCount++] = {tag, revents};
            break;
        case kSendsTag:
            break;
        }
    }
    for (int i = 0; i < readyCount; ++i) {
        const int fd = FdOf(ready[i].first);
        FdCallback callback;
        {
            std::lock_guard guard(lock_);
            auto it = watches_.find(fd);
            // An earlier callback of this round may have dropped or replaced it.
            if (it == watches_.end() ||
                (it->second.generation & kGenerationMask) != GenerationOf(ready[i].first))
                continue;
            // Copied, so that the callback can call Unwatch or WatchFd on its own descriptor
            // without destroying the function that is running.
            callback = it->second.callback;
        }
        if (callback)
            callback(fd, ready[i].second);
    }
    return extra;
}

// Builds the list anew for each call, in a fixed layout: the wake-up descriptor, extraFd if given,
// the idle streams, then the watches. With extraFd and two streams, the streams are at 2 and 3 and
// the watches start at 4.
int ThreadQueue::PollByPoll(std::optional<TimePoint> deadline, bool serveWatches, int extraFd,
                            short extraEvents) {
    std::vector<pollfd> fds;
    fds.push_back({wakeFd_, POLLIN, 0});
    if (extraFd >= 0)
        fds.push_back({extraFd, extraEvents, 0});
    // The streams are held for the poll: their descriptors stay open.
    std::vector<std::shared_ptr<PeerStream>> streams;
    {
        std::lock_guard guard(lock_);
        // A forked child leaves the parent's streams alone, since reading them would take bytes
        // meant for the parent.
        if (!streams_.empty() && ThisProcess() == process_) {
            std::erase_if(streams_, [](const auto& stream) { return stream->Ended(); });
            for (const auto& stream : streams_) {
                if (!stream->Busy()) {
                    fds.push_back({stream->Fd(), POLLIN, 0});
                    streams.push_back(stream);
                }
            }
        }
    }
    const std::size_t firstWatch = fds.size();
    // Remembers descriptor and generation in the order of the list, as watches_ may change while
    // lock_ is released during the poll.
    std::vector<std::pair<int, std::uint64_t>> watched;
    if (serveWatches) {
        std::lock_guard guard(lock_);
        for (const auto& [fd, watch] : watches_) {
            fds.push_back({fd, watch.events, 0});
            watched.emplace_back(fd, watch.generation);
        }
    }
    waiting_ = true;
    const int ready = ::poll(fds.data(), fds.size(), PollTimeout(deadline));
    waiting_ = false;
    Touch();
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    if (fds[0].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto ignored = ::read(wakeFd_, &count, sizeof count);
    }
    const int extra = extraFd >= 0 ? fds[1].revents : 0;
    const std::size_t firstStream = extraFd >= 0 ? 2 : 1;
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (fds[firstStream + i].revents != 0)
            streams[i]->TryRead(); // a send for us lands in our own queue
    for (std::size_t i = 0; i < watched.size(); ++i) {
        const short revents = fds[firstWatch + i].revents;
        if (revents == 0)
            continue;
        FdCallback callback;
        {
            std::lock_guard guard(lock_);
            auto it = watches_.find(watched[i].first);
            // An earlier callback of this round may have dropped or replaced it.
            if (it == watches_.end() || it->second.generation != watched[i].second)
                continue;
            callback = it->second.callback;
        }
        if (callback)
            callback(watched[i].first, revents);
    }
    return extra;
}

// Sets dead_ and empties the containers in one locked step, then completes the pending sends
// outside the lock, because onDone is unknown code that may reach this queue again.
void ThreadQueue::Shutdown() {
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard guard(lock_);
        dead_ = true;
        pending.swap(sent_);
        posted_.clear();
        timers_.clear();
        watches_.clear();
        streams_.clear();
    }
    for (auto& message : pending)
        message->Complete(0, ERROR_INVALID_WINDOW_HANDLE);
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        auto it = state.queues.find(threadId_);
        // The entry is erased only if it still refers to this queue; a queue registered later
        // under the same thread id is left in place.
        if (it != state.queues.end() && it->second.lock().get() == this)
            state.queues.erase(it);
    }
    ForgetWindowsOfThread(threadId_);
}

namespace {

// Ends the queue with its thread.
struct QueueHolder {
    // This reference keeps the queue alive for the thread, while the shared state holds one that
    // must be locked before use. Shutdown runs before the member is destroyed, so locking the
    // state's entry still finds the queue there.
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue)
            queue->Shutdown();
    }
};
thread_local QueueHolder holder;

} // namespace

// The queue is registered in the state and stored in the holder before the socket server is
// started, so anything that asks for it from then on finds this one and makes no second.
std::shared_ptr<ThreadQueue> CurrentQueue() {
    if (!holder.queue) {
        auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
        {
            auto& state = State();
            std::lock_guard guard(state.lock);
            state.queues[queue->ThreadId()] = queue;
        }
        holder.queue = queue;
        EnsureSocketServer();
    }
    return holder.queue;
}

// Returns null both for a thread that never made a queue and for one whose queue is already
// destroyed. A queue that is shutting down may still be returned; its pushes then report false.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    auto it = state.queues.find(threadId);
    return it == state.queues.end() ? nullptr : it->second.lock();
}

} // namespace zk3x::window::detail
