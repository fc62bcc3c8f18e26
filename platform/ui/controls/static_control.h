// The static class ("Static"): text, icons, bitmaps, rectangles, frames and
// etched lines. A static is transparent to the mouse (HTTRANSPARENT) unless
// it has SS_NOTIFY, so a press on a frame or label reaches the window
// beneath, as it does for a group box; with SS_NOTIFY it reports clicks,
// double clicks and enabling to its parent.
//
// An icon or bitmap static created with a resource name as its text (an
// ordinal written as 0xFFFF and the number, as dialog templates give it, or
// a name) loads that image from the creating module and takes its size,
// unless SS_CENTERIMAGE or SS_REALSIZECONTROL keep the control's own.
#pragma once
