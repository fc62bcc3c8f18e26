// The trackbar ("msctls_trackbar32"): a thumb that moves along a channel over
// a range, with tick marks, paging by click, dragging and the keyboard, and
// WM_HSCROLL / WM_VSCROLL to the parent. Its layout, in client pixels along
// the trackbar's axis and across it:
//  - the thumb is `thumb length` across (kDefaultThumbLength unless
//    TBS_FIXEDLENGTH with TBM_SETTHUMBLENGTH) and length / 2 + 1 along;
//  - across, kEdgeMargin from the edge, after kTickRoom more on a side that
//    shows ticks before the thumb (TBS_TOP / TBS_LEFT, TBS_BOTH);
//  - the channel runs along the axis kChannelMargin in from both ends,
//    kChannelThickness thick (half the thumb length with TBS_ENABLESELRANGE),
//    centred on the thumb;
//  - the thumb's leading edge lies at channel start + (position - min) ×
//    (channel length - thumb width) / (max - min), and a tick of value v at
//    channel start + thumb width / 2 + (v - min) × (same) / (max - min).
// The minimum is at the left, or at the top of a vertical trackbar, whose
// channel TBM_GETCHANNELRECT reports transposed (x for y), as Windows does.
#pragma once

namespace zk3x::controls::trackbar {

inline constexpr int kDefaultThumbLength = 20;
inline constexpr int kEdgeMargin = 2;
inline constexpr int kTickRoom = 6;
inline constexpr int kChannelMargin = 8;
inline constexpr int kChannelThickness = 4;
// Paging repeats while the button stays down over the channel.
inline constexpr unsigned kRepeatDelayMs = 500;
inline constexpr unsigned kRepeatIntervalMs = 100;
inline constexpr unsigned kRepeatTimerId = 1;

} // namespace zk3x::controls::trackbar
