/*
 * Reads the current platform clock and turns a deadline into a poll time-out in milliseconds.
 */
#include "platform/window/window_clock.h"

#include <climits>

namespace zk3x::window::detail {

TimePoint Now() {
    return zk3x::base::CurrentClock().Now();
}

int PollTimeout(std::optional<TimePoint> deadline) {
    if (!deadline)
        return -1;
    auto& clock = zk3x::base::CurrentClock();
    const auto now = clock.Now();
    if (now >= *deadline)
        return 0;
    // Real time says nothing about when a clock of another kind reaches the deadline, so the wait
    // is kept short.
    if (dynamic_cast<zk3x::base::SystemClock*>(&clock) == nullptr)
        return 2;
    // Rounded up: 0.4 ms left gives 1, where truncation would give 0 and make the caller spin
    // until the deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

} // namespace zk3x::window::detail
