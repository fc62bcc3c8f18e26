/*
 * Tests waits and sleeps against a clock that the test itself moves, so long time-outs pass in
 * milliseconds of real time. In the time-out tests a second thread blocks in a wait, the test
 * thread holds until AwaitBlockedWaits reports it, and only then moves the clock or signals. That
 * order is needed because a deadline counts from the moment the wait starts. The last test uses no
 * fixture: it nests two overrides, then checks that the system clock is back and really waits.
 */
#include "platform/base/clock.h"
#include "platform/base/event.h"
#include "platform/base/wait.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zk3x::base::ManualClock;
using zk3x::base::ScopedClockOverride;
using zk3x::base::testing::AwaitBlockedWaits;

class ManualTime : public ::testing::Test {
protected:
    ManualClock clock_;
    // Must stay below clock_: members are destroyed in reverse order, so the override is taken off
    // before the clock it points to goes away.
    ScopedClockOverride installed_{clock_};
};

TEST_F(ManualTime, SleepsReturnAtOnceAdvanceTheClockAndAreRecorded) {
    const DWORD before = GetTickCount();
    const auto realStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        Sleep(500);
    Sleep(1000);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 200ms);
    // 5 * 500 + 1000 = 3500 ms of manual time, while the check above allows under 200 ms of real
    // time.
    EXPECT_EQ(GetTickCount() - before, 3500u);
    EXPECT_EQ(clock_.SleepCount(500ms), 5u);
    EXPECT_EQ(clock_.SleepCount(1000ms), 1u);
    EXPECT_EQ(clock_.Sleeps().size(), 6u);
    clock_.Advance(250ms);
    EXPECT_EQ(GetTickCount() - before, 3750u);
    EXPECT_EQ(clock_.Sleeps().size(), 6u); // an advance is not a sleep
    clock_.ClearSleeps();
    EXPECT_TRUE(clock_.Sleeps().empty());
}

// A timed wait on the manual clock stays blocked until it is signalled or
// the clock passes its deadline, whatever real time goes by.
TEST_F(ManualTime, TimedWaitExpiresExactlyAtTheDeadline) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // 0xDEAD is none of the results expected here, so reading it back means the wait has not
    // returned.
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(event, 1000); });
    ASSERT_TRUE(AwaitBlockedWaits(1, 2s));
    clock_.Advance(999ms);
    // Real time for a waiter that woke too early, at 999 of 1000 ms, to store its result before
    // the check.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(result.load(), 0xDEADu);
    clock_.Advance(1ms);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST_F(ManualTime, SignalBeforeTheDeadlineWinsAndSleepsMoveDeadlinesToo) {
    HANDLE events[2] = {CreateEventA(nullptr, FALSE, FALSE, nullptr),
                        CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, events, FALSE, 600); });
    ASSERT_TRUE(AwaitBlockedWaits(1, 2s));
    clock_.Advance(599ms);
    // Signalled 1 ms before the 600 ms deadline. The wait uses up this auto-reset signal, so both
    // events are unset again for the wait-for-all below.
    SetEvent(events[1]);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0 + 1);

    std::thread sleeper([&] { result = WaitForMultipleObjects(2, events, TRUE, 500); });
    ASSERT_TRUE(AwaitBlockedWaits(1, 2s));
    Sleep(500); // another thread's sleep moves the same clock
    sleeper.join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    for (HANDLE e : events)
        CloseHandle(e);
}

TEST_F(ManualTime, InfiniteWaitIgnoresTheClock) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(event, INFINITE); });
    ASSERT_TRUE(AwaitBlockedWaits(1, 2s));
    // 60 days are 5,184,000,000 ms, more than a DWORD can count, so INFINITE taken as an ordinary
    // number of milliseconds would have expired by now.
    clock_.Advance(std::chrono::hours(24 * 60));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(result.load(), 0xDEADu);
    SetEvent(event);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST_F(ManualTime, ZeroTimeoutPollsAndOwnConditionsWaitOnTheClock) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);

    // Code with its own condition variable reaches the test clock through
    // Clock::WaitUntil.
    std::mutex lock;
    std::condition_variable condition;
    std::atomic<bool> timedOut{false};
    std::atomic<bool> ready{false};
    std::thread waiter([&] {
        auto& clock = zk3x::base::CurrentClock();
        const auto deadline = clock.Now() + 1000ms;
        // Set only after the deadline is computed: the test thread advances once it sees this, so
        // its 1000 ms surely reach the deadline.
        ready = true;
        std::unique_lock guard(lock);
        // Checks the time again after each wake-up, since a condition variable may wake without
        // cause, and skips the wait if the clock has already moved.
        while (clock.Now() < deadline)
            clock.WaitUntil(guard, condition, deadline);
        timedOut = true;
    });
    while (!ready)
        std::this_thread::yield();
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(timedOut);
    clock_.Advance(1000ms);
    waiter.join();
    EXPECT_TRUE(timedOut);
}

TEST(ClockOverride, RestoresThePreviousClock) {
    zk3x::base::Clock* system = &zk3x::base::CurrentClock();
    {
        ManualClock outer;
        ScopedClockOverride first(outer);
        {
            ManualClock inner;
            ScopedClockOverride second(inner);
            EXPECT_EQ(&zk3x::base::CurrentClock(), &inner);
        }
        EXPECT_EQ(&zk3x::base::CurrentClock(), &outer);
    }
    EXPECT_EQ(&zk3x::base::CurrentClock(), system);
    // The real clock really waits for a short time-out.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    CloseHandle(event);
}

} // namespace
