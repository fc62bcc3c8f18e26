/*
 * Exercises a thread's message queue through Win32-style calls: the order of sent, posted and quit
 * messages, sends between threads, time-outs, and waits on descriptors and event objects. Messages
 * end up in the process-wide Recorder, which logs them and lets a test's handler choose the
 * result. Where a second thread must own the window, a helper creates it there and holds that
 * thread idle, so that a test can fill the queue first and then let it pump. Short real sleeps
 * only give another thread time to block, while the time-out tests move a manual clock instead of
 * waiting.
 */
#include "platform/base/clock.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/base/win_errors.h"
#include "platform/window/event_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/tests/test_support.h"
#include "platform/window/window.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace zk3x::window::testing;
using namespace std::chrono_literals;

namespace {

// Numbers above the WM_USER + 1 to + 4 used as plain posted traffic, so a handler can pick out its
// own message.
constexpr UINT kPing = WM_USER + 10;
constexpr UINT kPong = WM_USER + 11;

class MessageQueueTest : public ::testing::Test {
protected:
    // The log and handler live in a singleton, so both would leak into the next test. Handlers
    // also capture locals of a test body by reference and must not stay set after it.
    void SetUp() override { Recorder::Instance().Reset(); }
    void TearDown() override { Recorder::Instance().Reset(); }
};

// A thread that owns one Recorder window and pumps only when told.
class WindowThread {
public:
    WindowThread() {
        // The thread starts in the constructor body, not in the initializer list, because it uses
        // the latches and flags declared after thread_, which must be constructed first.
        thread_ = std::thread([this] {
            hwnd_ = CreateRecorder(L"worker");
            threadId_ = GetCurrentThreadId();
            // Counted down only after the handle and thread id are written. The constructor waits
            // for this, so Hwnd() and ThreadId() need no lock.
            created_.count_down();
            start_.wait();
            // Both flags are read only after start_ opens, so the creating thread may set them
            // without a lock until it calls Start.
            if (runLoop_)
                RunLoop();
            // With destroy_ false the window is left to the end of its thread, which is a
            // different path from an explicit DestroyWindow.
            if (destroy_)
                DestroyWindow(hwnd_);
        });
        created_.wait();
    }
    ~WindowThread() { Finish(); }
    HWND Hwnd() const { return hwnd_; }
    DWORD ThreadId() const { return threadId_; }
    // Lets the thread run its loop (until WM_QUIT), or end at once.
    void Start(bool runLoop = true) {
        // Must be written before the count-down, which publishes it to the waiting thread.
        runLoop_ = runLoop;
        // The latch counts from 1, so Start may be called once at most; a second count-down would
        // be undefined behaviour.
        start_.count_down();
    }
    void Finish() {
        // Makes a second call harmless: the destructor calls Finish again after a test has already
        // done so.
        if (!thread_.joinable())
            return;
        // A thread still held at start_ would never see WM_QUIT, so it is released without a loop.
        // A started one gets WM_QUIT behind the messages already posted to it.
        if (!started())
            Start(false);
        else
            PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    bool destroy_ = true;

private:
    bool started() { return start_.try_wait(); }
    std::thread thread_;
    std::latch created_{1};
    std::latch start_{1};
    bool runLoop_ = true;
    HWND hwnd_ = nullptr;
    DWORD threadId_ = 0;
};

TEST_F(MessageQueueTest, SentMessagesComeBeforePostedOnes) {
    WindowThread worker;
    ASSERT_TRUE(PostMessageW(worker.Hwnd(), WM_USER + 1, 0, 0));
    ASSERT_TRUE(PostMessageW(worker.Hwnd(), WM_USER + 2, 0, 0));
    // SendMessageW blocks until the worker has handled the message, and the worker isn't pumping
    // yet, so the send needs a thread of its own.
    auto sender = std::async(std::launch::async,
                             [&] { return SendMessageW(worker.Hwnd(), WM_USER + 3, 0, 0); });
    // The send is queued behind the posts but must be handled first.
    std::this_thread::sleep_for(50ms);
    worker.Start();
    sender.get();
    PostMessageW(worker.Hwnd(), WM_CLOSE, 0, 0);
    // Joins the worker, so the log is complete before it is read. The window is gone by then, but
    // the log is still looked up by its handle.
    worker.Finish();
    std::vector<UINT> user;
    // Leaves out the system messages, such as those for creating and closing the window, which
    // aren't part of the order under test.
    for (UINT m : Recorder::Instance().Messages(worker.Hwnd()))
        if (m >= WM_USER)
            user.push_back(m);
    EXPECT_EQ(user, (std::vector<UINT>{WM_USER + 3, WM_USER + 1, WM_USER + 2}));
}

TEST_F(MessageQueueTest, QuitComesOnlyWhenNoPostedMessageIsLeft) {
    HWND hwnd = CreateRecorder();
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    // Asks for the quit between two posts. Both later posts must still come out before it, so it
    // cannot be an ordinary queue entry.
    PostQuitMessage(7);
    PostMessageW(hwnd, WM_USER + 2, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 0, 0);
    std::vector<UINT> order;
    MSG msg;
    BOOL result;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error. Both end the loop, and the check on
    // result below tells them apart.
    while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0)
        order.push_back(msg.message);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)); // quit is taken once
    DestroyWindow(hwnd);
}

TEST_F(MessageQueueTest, PeekMessageFiltersAndKeeps) {
    HWND a = CreateRecorder();
    HWND b = CreateRecorder();
    HWND child = CreateRecorder(L"", a, WS_CHILD);
    PostMessageW(b, WM_USER + 1, 0, 0);
    PostMessageW(child, WM_USER + 2, 0, 0);
    PostMessageW(a, WM_USER + 3, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 4, 0, 0);
    // One filtered peek. A min and max of 0 mean no range, and a filter of -1 matches only
    // messages posted to the thread itself. The last case finds nothing because the only message
    // for b is WM_USER + 1, below its range.
    struct Case {
        HWND filter;
        UINT min, max;
        UINT expected; // 0: nothing
    } cases[] = {
        {nullptr, 0, 0, WM_USER + 1},
        {a, 0, 0, WM_USER + 2}, // the child counts as the window
        {a, WM_USER + 3, WM_USER + 3, WM_USER + 3},
        {reinterpret_cast<HWND>(-1), 0, 0, WM_USER + 4},
        {b, WM_USER + 2, WM_USER + 9, 0},
    };
    for (const auto& c : cases) {
        MSG msg{};
        // PM_NOREMOVE leaves the queue as it was, so each case sees the same four messages.
        const BOOL found = PeekMessageW(&msg, c.filter, c.min, c.max, PM_NOREMOVE);
        EXPECT_EQ(found != 0, c.expected != 0) << c.expected;
        if (found) {
            EXPECT_EQ(msg.message, c.expected);
        }
    }
    // All four posts are still there after the peeks that found them.
    EXPECT_EQ(PumpPending(), 4);
    DestroyWindow(a);
    DestroyWindow(b);
    MSG msg;
    // An error instead of a wait without end. Since -1 counts as true, a message loop has to test
    // for a result above 0.
    EXPECT_EQ(GetMessageW(&msg, a, 0, 0), -1); // a filter window that is gone
}

TEST_F(MessageQueueTest, CrossThreadSendRunsOnTheWindowsThreadAndReturnsItsResult) {
    WindowThread worker;
    std::atomic<DWORD> handledOn{0};
    // Returning false passes the message on to DefWindowProcW. Handlers test the message number
    // before they touch a capture, because the worker's window is torn down after locals declared
    // later than the worker are gone.
    Recorder::Instance().SetHandler([&](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
        if (m != kPing)
            return false;
        handledOn = GetCurrentThreadId();
        *r = static_cast<LRESULT>(w + 1);
        return true;
    });
    worker.Start();
    // The handler returns wParam + 1, so 41 comes back as 42.
    EXPECT_EQ(SendMessageW(worker.Hwnd(), kPing, 41, 0), 42);
    EXPECT_EQ(handledOn.load(), worker.ThreadId());
}

TEST_F(MessageQueueTest, ThreadsSendingToEachOtherDoNotDeadlock) {
    // Each thread sends to the other's window at the same time, and each
    // handler sends back to the first thread while that thread waits.
    WindowThread first, second;
    std::latch bothReady{2};
    // Can run on both workers at once, so it only reads shared state. While one worker waits for
    // its kPong, it must serve the kPong the other sends, or neither would return. Each kPing
    // yields 100 + 1 = 101.
    Recorder::Instance().SetHandler([&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == kPing) {
            HWND other = hwnd == first.Hwnd() ? second.Hwnd() : first.Hwnd();
            *r = 100 + SendMessageW(other, kPong, 0, 0);
            return true;
        }
        if (m == kPong) {
            *r = 1;
            return true;
        }
        return false;
    });
    auto a = std::async(std::launch::async, [&] {
        HWND mine = CreateRecorder();
        // Holds both senders until the other is ready, so that the two kPings overlap.
        bothReady.arrive_and_wait();
        LRESULT result = SendMessageW(first.Hwnd(), kPing, 0, 0);
        DestroyWindow(mine);
        return result;
    });
    auto b = std::async(std::launch::async, [&] {
        bothReady.arrive_and_wait();
        return SendMessageW(second.Hwnd(), kPing, 0, 0);
    });
    first.Start();
    second.Start();
    ASSERT_EQ(a.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(b.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(a.get(), 101);
    EXPECT_EQ(b.get(), 101);
}

TEST_F(MessageQueueTest, SendWaitingInASendServesSendsAddressedToIt) {
    // The main thread sends to the worker; the worker's handler sends back to
    // a window of the main thread, which is blocked in its own send.
    WindowThread worker;
    HWND mine = CreateRecorder();
    // The kPong result is the id of the thread that handled it. With an id of 1234 the outer send
    // returns 12340, which shows that the main thread served kPong during its own send.
    Recorder::Instance().SetHandler([&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m == kPing && hwnd == worker.Hwnd()) {
            *r = SendMessageW(mine, kPong, 5, 0) * 10;
            return true;
        }
        if (m == kPong && hwnd == mine) {
            *r = static_cast<LRESULT>(GetCurrentThreadId());
            return true;
        }
        return false;
    });
    worker.Start();
    EXPECT_EQ(SendMessageW(worker.Hwnd(), kPing, 0, 0),
              static_cast<LRESULT>(GetCurrentThreadId()) * 10);
    DestroyWindow(mine);
}

TEST_F(MessageQueueTest, SendToAWindowThatIsGoneFailsAtOnce) {
    // Destroyed window, window whose thread ended, and a number that never
    // was a window.
    HWND destroyed = CreateRecorder();
    DestroyWindow(destroyed);
    HWND orphan = nullptr;
    std::thread([&] { orphan = CreateRecorder(); }).join(); // the thread ends: its window goes
    const HWND never = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7FFFF123));
    for (HWND hwnd : {destroyed, orphan, never}) {
        // Cleared in each round, so the error checked below must come from this send and not from
        // an earlier one.
        SetLastError(0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(SendMessageW(hwnd, kPing, 0, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_FALSE(PostMessageW(hwnd, kPing, 0, 0));
    }
}

TEST_F(MessageQueueTest, PendingSendFailsWhenTheReceivingThreadEnds) {
    auto worker = std::make_unique<WindowThread>();
    // Without DestroyWindow, only the end of the thread can fail the pending send. Set before
    // Start, as the worker reads it afterwards.
    worker->destroy_ = false;
    auto sender = std::async(std::launch::async, [&] {
        SetLastError(0);
        LRESULT r = SendMessageW(worker->Hwnd(), kPing, 0, 0);
        // The last error belongs to the calling thread, so it has to be fetched here and handed
        // back with the result.
        return std::make_pair(r, GetLastError());
    });
    // Lets the send reach the queue first. Otherwise it would meet a window already gone, which is
    // the case of the test before.
    std::this_thread::sleep_for(50ms);
    worker->Start(false); // ends without looking at its queue
    ASSERT_EQ(sender.wait_for(5s), std::future_status::ready);
    auto [result, error] = sender.get();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessageQueueTest, SendTimeoutGivesUpOnTheClock) {
    zk3x::base::ManualClock clock;
    // Declared after the clock and before the worker, so the worker is joined before the override
    // ends, and the override ends before the clock goes.
    zk3x::base::ScopedClockOverride useClock(clock);
    WindowThread worker; // never looks at its queue until the end
    std::atomic<bool> done{false};
    auto sender = std::async(std::launch::async, [&] {
        // Starts at 99 so that the 0 expected after the time-out must have been written by the
        // call.
        DWORD_PTR result = 99;
        SetLastError(0);
        LRESULT ok = SendMessageTimeoutW(worker.Hwnd(), kPing, 0, 0, SMTO_NORMAL, 10000, &result);
        done = true;
        return std::make_tuple(ok, result, GetLastError());
    });
    // The send has to start before the clock moves, or its deadline would lie beyond the 10000 ms
    // reached below. Real time doesn't count towards it: 9999 ms is still too early, and 1 ms more
    // is enough.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(done);
    clock.Advance(9999ms);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(done);
    clock.Advance(1ms);
    ASSERT_EQ(sender.wait_for(5s), std::future_status::ready);
    auto [ok, result, error] = sender.get();
    EXPECT_EQ(ok, FALSE);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(error, ERROR_TIMEOUT);
    // The abandoned send is not handled when the worker finally pumps.
    worker.Start();
    PostMessageW(worker.Hwnd(), WM_USER + 1, 0, 0);
    SendMessageW(worker.Hwnd(), WM_NULL, 0, 0);
    // WM_QUIT lands behind the post and the thread is joined, so the worker has finished with its
    // queue before the log is searched.
    worker.Finish();
    for (UINT m : Recorder::Instance().Messages(worker.Hwnd()))
        EXPECT_NE(m, kPing);
}

TEST_F(MessageQueueTest, AbortIfHungFailsAtOnceForAThreadThatStoppedPumping) {
    zk3x::base::ManualClock clock;
    zk3x::base::ScopedClockOverride useClock(clock);
    WindowThread worker;
    clock.Advance(6s);
    DWORD_PTR result = 0;
    SetLastError(0);
    // The manual clock stands still during the call, so the 60000 ms can't have run out: the
    // failure comes from the six seconds without pumping. The error is the same as for an expired
    // time-out.
    EXPECT_FALSE(SendMessageTimeoutW(worker.Hwnd(), kPing, 0, 0, SMTO_ABORTIFHUNG, 60000, &result));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    worker.Start();
    // A thread waiting in GetMessage is not hung, however long it waits.
    std::this_thread::sleep_for(20ms);
    clock.Advance(6s);
    EXPECT_TRUE(
        SendMessageTimeoutW(worker.Hwnd(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 60000, &result));
}

TEST_F(MessageQueueTest, WaitForFdServingSendsServesSendsButKeepsPosts) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    HWND mine = CreateRecorder();
    PostMessageW(mine, WM_USER + 1, 0, 0);
    Recorder::Instance().SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != kPing)
            return false;
        *r = 5;
        [[maybe_unused]] auto n = ::write(fds[1], "x", 1); // the reply the waiter expects
        return true;
    });
    auto sender = std::async(std::launch::async, [&] { return SendMessageW(mine, kPing, 0, 0); });
    // Nothing but the kPing handler writes to the pipe, so this wait can succeed only by running
    // the handler on this thread.
    const int revents = zk3x::window::WaitForFdServingSends(fds[0], POLLIN, 5000);
    EXPECT_TRUE(revents & POLLIN);
    EXPECT_EQ(sender.get(), 5);
    EXPECT_EQ(zk3x::window::WaitForFdServingSends(fds[1], 0, 0), 0); // time-out: 0
    MSG msg;
    // The post made before the wait is still queued, as the wait served only the send.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    DestroyWindow(mine);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(MessageQueueTest, ADescriptorKeptInTheWaitSetIsSeenAfterAHangUpAndOnAReusedNumber) {
    int a[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, a), 0);
    {
        // Keeps the descriptor in the wait set for this scope. It ends before the descriptor is
        // closed, so no entry is left behind for a reused number.
        zk3x::window::FdWaitEntry entry(a[0], POLLIN);
        EXPECT_EQ(zk3x::window::WaitForFdServingSends(a[0], POLLIN, 0), 0);
        ASSERT_EQ(::write(a[1], "x", 1), 1);
        EXPECT_TRUE(zk3x::window::WaitForFdServingSends(a[0], POLLIN, 0) & POLLIN);
        char byte;
        // Empties the socket, so what the last wait in this block reports can only come from the
        // hang-up.
        ASSERT_EQ(::read(a[0], &byte, 1), 1);
        // The peer hangs up while only the message loop waits: the loop
        // takes the descriptor out of the set rather than wake for it again,
        // and the next wait on it puts it back.
        ::close(a[1]);
        MSG msg;
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        // Any event bit will do, since a hang-up need not be reported as POLLIN alone.
        EXPECT_NE(zk3x::window::WaitForFdServingSends(a[0], POLLIN, 0), 0);
    }
    ::close(a[0]);
    // The numbers come back for a new connection, which is seen too.
    int b[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, b), 0);
    {
        zk3x::window::FdWaitEntry entry(b[0], POLLIN);
        EXPECT_EQ(zk3x::window::WaitForFdServingSends(b[0], POLLIN, 0), 0);
        // This byte is never read, so the descriptor is still readable for the wait made after the
        // entry is gone.
        ASSERT_EQ(::write(b[1], "y", 1), 1);
        EXPECT_TRUE(zk3x::window::WaitForFdServingSends(b[0], POLLIN, 0) & POLLIN);
    }
    // Without an entry the same wait still works.
    EXPECT_TRUE(zk3x::window::WaitForFdServingSends(b[0], POLLIN, 0) & POLLIN);
    ::close(b[0]);
    ::close(b[1]);
}

TEST_F(MessageQueueTest, ReplyMessageReleasesTheSenderEarly) {
    WindowThread worker;
    std::latch released{1};
    std::atomic<BOOL> inSend{FALSE};
    Recorder::Instance().SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != kPing)
            return false;
        inSend = InSendMessage();
        ReplyMessage(42);
        // Opened only after SendMessageW has returned, so the send can't have waited for the
        // handler to finish. The 7 set afterwards comes too late to replace the 42.
        released.wait(); // the sender has its answer before this returns
        *r = 7;
        return true;
    });
    worker.Start();
    EXPECT_EQ(SendMessageW(worker.Hwnd(), kPing, 0, 0), 42);
    released.count_down();
    EXPECT_TRUE(inSend);
    EXPECT_FALSE(InSendMessage());
}

TEST_F(MessageQueueTest, CopyDataSentToAnotherThreadIsACopy) {
    WindowThread worker;
    std::string seen;
    Recorder::Instance().SetHandler([&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_COPYDATA)
            return false;
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
        // Takes the length from cbData, because the seven bytes sent don't include the terminating
        // null. The text is copied since the data is valid only while the message is being
        // handled.
        seen.assign(static_cast<const char*>(data->lpData), data->cbData);
        *r = static_cast<LRESULT>(data->dwData);
        return true;
    });
    worker.Start();
    char payload[] = "payload";
    COPYDATASTRUCT data{3, 7, payload};
    EXPECT_EQ(SendMessageW(worker.Hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 3);
    EXPECT_EQ(seen, "payload");
}

} // namespace

namespace {

TEST_F(MessageQueueTest, WatchedDescriptorsAreServedInsideGetMessage) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto& loop = zk3x::window::EventLoop::Current();
    int calls = 0;
    // Runs on this thread from inside GetMessageW, so calls needs no lock. Reading the byte
    // empties the pipe, and the post gives GetMessageW something to return: byte 5 becomes WM_APP
    // + 5.
    loop.WatchFd(fds[0], POLLIN, [&](int fd, short revents) {
        char byte;
        [[maybe_unused]] auto n = ::read(fd, &byte, 1);
        ++calls;
        EXPECT_TRUE(revents & POLLIN);
        PostThreadMessageW(GetCurrentThreadId(), WM_APP + byte, 0, 0);
    });
    std::thread writer([&] {
        std::this_thread::sleep_for(20ms);
        [[maybe_unused]] auto n = ::write(fds[1], "\x05", 1);
    });
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0)); // blocked until the callback posted
    EXPECT_EQ(msg.message, WM_APP + 5u);
    EXPECT_EQ(calls, 1);
    writer.join();
    loop.Unwatch(fds[0]);
    // Makes the pipe readable again with nobody watching: the callback must not run, so no WM_APP
    // + 6 is posted and calls stays at 1.
    [[maybe_unused]] auto n = ::write(fds[1], "\x06", 1);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(calls, 1);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(MessageQueueTest, MsgWaitReportsObjectsAndInput) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    // Input is reported as the index after the last handle, so with one handle it is WAIT_OBJECT_0
    // + 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    // Takes the posted message out, so that the next wait can be ended only by the event, which is
    // index 0.
    PumpPending();
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        SetEvent(event);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(event);
}

} // namespace
