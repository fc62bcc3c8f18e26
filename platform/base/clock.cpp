#include "platform/base/clock.h"

#include "platform/base/kernel_object.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace zk3x::base {
namespace {

// How often a wait on a manual clock looks at the clock again when its
// condition variable is not one that Advance notifies.
constexpr auto kManualPollPeriod = std::chrono::milliseconds(2);

SystemClock& TheSystemClock() {
    static SystemClock* clock = new SystemClock; // outlives static destructors
    return *clock;
}

std::atomic<Clock*>& Installed() {
    static std::atomic<Clock*> clock{&TheSystemClock()};
    return clock;
}

} // namespace

Clock::TimePoint SystemClock::Now() const {
    return std::chrono::steady_clock::now();
}

void SystemClock::SleepFor(Milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

void SystemClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                            TimePoint deadline) {
    condition.wait_until(lock, deadline);
}

ManualClock::ManualClock() = default;

Clock::TimePoint ManualClock::Now() const {
    // Starts where the machine's clock would be, so tick counts look real;
    // the start is fixed at the first reading.
    static const TimePoint start = std::chrono::steady_clock::now();
    std::lock_guard guard(lock_);
    return start + offset_;
}

void ManualClock::SleepFor(Milliseconds duration) {
    {
        std::lock_guard guard(lock_);
        sleeps_.push_back(duration);
    }
    MoveBy(duration);
    // A thread that polls in a sleep loop must still let others run.
    std::this_thread::yield();
}

void ManualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                            TimePoint deadline) {
    if (Now() >= deadline)
        return;
    condition.wait_for(lock, kManualPollPeriod);
}

void ManualClock::Advance(Milliseconds duration) {
    MoveBy(duration);
}

void ManualClock::MoveBy(Milliseconds duration) {
    {
        std::lock_guard guard(lock_);
        offset_ += std::max(duration, Milliseconds(0));
    }
    // Not under WaitLock(): a sleeper may hold locks that an object's
    // IsSignaled() takes. A wait that misses this notification sees the
    // move at its next look (WaitUntil polls).
    NotifyWaiters();
}

std::vector<Clock::Milliseconds> ManualClock::Sleeps() const {
    std::lock_guard guard(lock_);
    return sleeps_;
}

std::size_t ManualClock::SleepCount(Milliseconds duration) const {
    std::lock_guard guard(lock_);
    return static_cast<std::size_t>(std::count(sleeps_.begin(), sleeps_.end(), duration));
}

void ManualClock::ClearSleeps() {
    std::lock_guard guard(lock_);
    sleeps_.clear();
}

Clock& CurrentClock() {
    return *Installed().load();
}

ScopedClockOverride::ScopedClockOverride(Clock& clock) : previous_(Installed().exchange(&clock)) {
    NotifyWaiters();
}

ScopedClockOverride::~ScopedClockOverride() {
    Installed().store(previous_);
    NotifyWaiters();
}

} // namespace zk3x::base

void Sleep(DWORD milliseconds) {
    zk3x::base::CurrentClock().SleepFor(std::chrono::milliseconds(milliseconds));
}

ULONGLONG GetTickCount64() {
    const auto sinceStart = zk3x::base::CurrentClock().Now().time_since_epoch();
    return static_cast<ULONGLONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

DWORD GetTickCount() {
    return static_cast<DWORD>(GetTickCount64());
}
