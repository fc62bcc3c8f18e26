// The tooltip class ("tooltips_class32"): a pop-up that shows a tool's text
// when the mouse rests over the tool. The owner passes its mouse messages on
// with TTM_RELAYEVENT (the tooltip does not watch the tool's window itself);
// after the initial delay over one tool the tip appears below the pointer,
// topmost and without taking the activation, and goes when the mouse leaves
// the tool, at a button press, after the automatic pop delay, with TTM_POP
// or when the tooltip is deactivated. Delays run on the window timers, so a
// test clock moves them.
#pragma once

namespace zk3x::controls::tooltip {

inline constexpr unsigned kInitialDelayMs = 500;
inline constexpr unsigned kAutoPopDelayMs = 5000;
inline constexpr unsigned kReshowDelayMs = 100;
// Below the pointer's hot spot, in pixels.
inline constexpr int kPointerOffset = 20;
// Between the tip's frame and its text.
inline constexpr int kMargin = 3;
inline constexpr unsigned kShowTimerId = 1;
inline constexpr unsigned kPopTimerId = 2;

} // namespace zk3x::controls::tooltip
