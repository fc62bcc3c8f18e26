/*
 * Checks the two sides of the lock, re-entry by the thread that holds it and exclusion of other
 * threads, through the Win32-style functions and through the C++ class with standard lock guards.
 * Attempts that should be refused run on a short-lived second thread, because the holder's own
 * attempt would succeed.
 */
#include "platform/base/critical_section.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The unit lock: an operation that holds it calls another that takes it too.
struct Unit {
    CRITICAL_SECTION lock;
    int value = 0;
    Unit() { InitializeCriticalSection(&lock); }
    ~Unit() { DeleteCriticalSection(&lock); }
    void Step() {
        EnterCriticalSection(&lock);
        // Reading, yielding and then writing back invites lost updates: if two threads got in
        // together, the final count would fall short.
        const int seen = value;
        std::this_thread::yield();
        value = seen + 1;
        LeaveCriticalSection(&lock);
    }
    void TwoSteps() {
        EnterCriticalSection(&lock);
        // Each Step enters the lock a second time on this thread, so a lock without re-entry would
        // hang here.
        Step();
        Step();
        LeaveCriticalSection(&lock);
    }
};

TEST(CriticalSection, ReentrantWithinAThreadExclusiveAcrossThreads) {
    Unit unit;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                unit.TwoSteps();
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(unit.value, 4 * 500 * 2);
}

TEST(CriticalSection, TryEnterFailsOnlyForOtherThreads) {
    Unit unit;
    EnterCriticalSection(&unit.lock);
    EXPECT_TRUE(TryEnterCriticalSection(&unit.lock)); // own: re-entered
    std::atomic<BOOL> other{TRUE};
    std::thread([&] { other = TryEnterCriticalSection(&unit.lock); }).join();
    EXPECT_FALSE(other.load());
    // Two leaves for the two enters above; after only one, the other thread would still be
    // refused.
    LeaveCriticalSection(&unit.lock);
    LeaveCriticalSection(&unit.lock);
    std::thread([&] {
        other = TryEnterCriticalSection(&unit.lock);
        if (other)
            LeaveCriticalSection(&unit.lock);
    }).join();
    EXPECT_TRUE(other.load());
}

TEST(CriticalSection, ClassWorksWithStandardLocks) {
    zk3x::base::CriticalSection section;
    std::lock_guard outer(section);
    std::unique_lock inner(section); // re-entrant
    {
        zk3x::base::CriticalSection second;
        std::scoped_lock both(section, second);
    }
    std::atomic<bool> got{true};
    std::thread([&] { got = section.try_lock(); }).join();
    EXPECT_FALSE(got.load());
}

} // namespace
