/*
 * Checks when timers become WM_TIMER messages, how these rank against other messages, and when a
 * callback runs. A manual clock stands in for real time, so periods are exact and nothing falls
 * due until a test advances it. Due timers show up when the queue is looked at, which Ticks does
 * for most checks.
 */
#include "platform/base/clock.h"
#include "platform/window/message_queue.h"
#include "platform/window/tests/test_support.h"
#include "platform/window/timer.h"
#include "platform/window/window.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace zk3x::window::testing;
using namespace std::chrono_literals;

namespace {

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::Instance().Reset();
        hwnd_ = CreateRecorder();
    }
    void TearDown() override {
        // The window goes first, then the pump clears what is left in the queue, so that nothing
        // reaches the next test.
        DestroyWindow(hwnd_);
        PumpPending();
        Recorder::Instance().Reset();
    }
    // The WM_TIMER ids that one look at the queue finds, dispatching them.
    std::vector<WPARAM> Ticks() {
        std::vector<WPARAM> ids;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER)
                ids.push_back(msg.wParam);
            // Dispatching is needed for the callback tests: it is the step that runs a timer's
            // procedure.
            DispatchMessageW(&msg);
        }
        return ids;
    }
    // Declared before the override that refers to it, so it is built first and destroyed last.
    zk3x::base::ManualClock clock_;
    zk3x::base::ScopedClockOverride useClock_{clock_};
    HWND hwnd_ = nullptr;
};

TEST_F(TimerTest, FiresOnThePeriodAndCoalesces) {
    ASSERT_EQ(SetTimer(hwnd_, 100, 1000, nullptr), 100u);
    EXPECT_TRUE(Ticks().empty());
    clock_.Advance(999ms);
    EXPECT_TRUE(Ticks().empty());
    clock_.Advance(1ms);
    EXPECT_EQ(Ticks(), (std::vector<WPARAM>{100}));
    EXPECT_TRUE(Ticks().empty());
    // The clock goes from 1000 to 6500, past the due times 2000 to 6000, and they merge into one
    // message. Another second, to 7500, brings exactly one more.
    clock_.Advance(5500ms); // five periods late: still one message
    EXPECT_EQ(Ticks(), (std::vector<WPARAM>{100}));
    clock_.Advance(1000ms);
    EXPECT_EQ(Ticks(), (std::vector<WPARAM>{100}));
    EXPECT_TRUE(KillTimer(hwnd_, 100));
    EXPECT_FALSE(KillTimer(hwnd_, 100));
    clock_.Advance(5000ms);
    EXPECT_TRUE(Ticks().empty());
}

TEST_F(TimerTest, ComesAfterPostedMessagesAndQuit) {
    SetTimer(hwnd_, 1, 10, nullptr);
    // The timer is due before anything is posted, yet it is expected last, after even the quit.
    clock_.Advance(10ms);
    PostMessageW(hwnd_, WM_USER, 0, 0);
    PostQuitMessage(0);
    std::vector<UINT> order;
    MSG msg;
    // Three looks at most. The clock stands still, so the timer does not come due a second time.
    for (int i = 0; i < 3 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        order.push_back(msg.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_QUIT, WM_TIMER}));
    KillTimer(hwnd_, 1);
}

std::atomic<int> procCalls{0};
void CountingProc(HWND, UINT, UINT_PTR, DWORD) {
    ++procCalls;
}

TEST_F(TimerTest, TimerProcIsCalledOnlyForARealTimer) {
    procCalls = 0;
    // Without a window the passed id of 0 is not used; the call returns a new id, which KillTimer
    // needs later.
    const UINT_PTR first = SetTimer(nullptr, 0, 50, CountingProc);
    const UINT_PTR second = SetTimer(nullptr, 0, 50, CountingProc);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    clock_.Advance(50ms);
    EXPECT_EQ(Ticks().size(), 2u);
    EXPECT_EQ(procCalls, 2);
    // A WM_TIMER posted with some address must not make us call it.
    PostMessageW(hwnd_, WM_TIMER, 77, reinterpret_cast<LPARAM>(CountingProc));
    // No timer has id 77, so the count stays at 2 although lParam holds the address of a real
    // callback.
    Ticks();
    EXPECT_EQ(procCalls, 2);
    EXPECT_TRUE(KillTimer(nullptr, first));
    EXPECT_TRUE(KillTimer(nullptr, second));
}

TEST_F(TimerTest, WakesABlockedGetMessage) {
    SetTimer(hwnd_, 5, 1000, nullptr);
    auto waiter = std::async(std::launch::async, [&] {
        // Another thread's window: its timer lives in that thread's queue.
        HWND hwnd = CreateRecorder();
        SetTimer(hwnd, 6, 1000, nullptr);
        MSG msg{};
        GetMessageW(&msg, nullptr, 0, 0);
        DestroyWindow(hwnd);
        return std::make_pair(msg.message, msg.wParam);
    });
    // Shows that the waiter blocks while the clock stands still, and gives it time to set its
    // timer before the clock moves.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    // Must wake a wait on another thread. Timers 5 and 6 both fall due, but the waiter may only
    // receive 6, the one in its own queue.
    clock_.Advance(1000ms);
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), std::make_pair(WM_TIMER, WPARAM{6}));
    KillTimer(hwnd_, 5);
}

} // namespace
