// The time base of message waits and timers: the platform clock, so that a
// test clock (zk3x::base::ManualClock) moves timers and time-outs by hand.
#pragma once

#include "platform/base/clock.h"

#include <optional>

namespace zk3x::window::detail {

using TimePoint = zk3x::base::Clock::TimePoint;
using Milliseconds = zk3x::base::Clock::Milliseconds;

TimePoint Now();
// The poll time-out that wakes no later than `deadline` (-1: none). A test
// clock only moves when told, so under one the wait looks again every few
// milliseconds of real time.
int PollTimeout(std::optional<TimePoint> deadline);

} // namespace zk3x::window::detail
