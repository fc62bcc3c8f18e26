// The clock behind every sleep, time-out and tick count of the platform layer.
// The programs wait fixed times (a retry after 1000 ms, 500 ms for a unit to
// settle); tests install a ManualClock so those waits take no real time and a
// time-out can be made to happen exactly when the test says so.
#pragma once

#include "platform/base/win_types.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace zk3x::base {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Milliseconds = std::chrono::milliseconds;

    virtual ~Clock() = default;

    virtual TimePoint Now() const = 0;
    virtual void SleepFor(Milliseconds duration) = 0;

    // Blocks on `condition` (with `lock` held by the caller) until it is
    // notified or `deadline` on this clock has passed; may wake spuriously, so
    // callers loop and re-check their predicate and Now(). Code with its own
    // condition variables uses this so that a test clock reaches it too.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                           TimePoint deadline) = 0;
};

// The steady clock of the machine.
class SystemClock final : public Clock {
public:
    TimePoint Now() const override;
    void SleepFor(Milliseconds duration) override;
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                   TimePoint deadline) override;
};

// A clock that moves only when told: SleepFor returns at once and advances the
// clock by the slept time, Advance moves it from a test. Every sleep is
// recorded. Each move wakes the kernel-object waits (NotifyWaiters) so that a
// timed wait whose deadline has passed returns WAIT_TIMEOUT.
class ManualClock final : public Clock {
public:
    ManualClock();

    TimePoint Now() const override;
    void SleepFor(Milliseconds duration) override;
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                   TimePoint deadline) override;

    void Advance(Milliseconds duration);

    // The sleeps so far, in order, of every thread.
    std::vector<Milliseconds> Sleeps() const;
    // How many sleeps of exactly `duration` there were.
    std::size_t SleepCount(Milliseconds duration) const;
    void ClearSleeps();

private:
    void MoveBy(Milliseconds duration);

    mutable std::mutex lock_;
    std::chrono::steady_clock::duration offset_{}; // guarded by lock_
    std::vector<Milliseconds> sleeps_;             // guarded by lock_
};

// The clock in use: the system clock unless a test installed another one.
Clock& CurrentClock();

// Installs a clock for the life of the object (the previous one comes back
// afterwards). The clock must outlive the override and every wait that was
// started under it.
class ScopedClockOverride {
public:
    explicit ScopedClockOverride(Clock& clock);
    ~ScopedClockOverride();
    ScopedClockOverride(const ScopedClockOverride&) = delete;
    ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

private:
    Clock* previous_;
};

} // namespace zk3x::base

void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start, from the current clock; wraps after
// 49.7 days as on Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
