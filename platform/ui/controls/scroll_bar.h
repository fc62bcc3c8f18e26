// Scroll bars: the standard scroll bars of any window (WS_HSCROLL,
// WS_VSCROLL) and the scroll-bar control ("ScrollBar", SB_CTL). Each bar
// keeps a range, a page, a position and which arrows are disabled. Setting
// a range that leaves nothing to scroll hides a window's bar (its style bit
// goes and the frame is recalculated), or disables it with
// SIF_DISABLENOSCROLL; a range with something to scroll shows it again.
//
// The window system lays out the space of a window's bars in its non-client
// area; registering the class hands it PaintWindowScrollBars for its frame
// painting and the tracking of a press on a bar (arrows and track repeat
// while held, the thumb is dragged) that sends WM_VSCROLL / WM_HSCROLL to
// the window itself.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/gdi/gdi_types.h"

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
// FALSE when the arrows were already so.
BOOL EnableScrollBar(HWND hwnd, UINT bars, UINT arrows);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

namespace zk3x::controls {

// The parts of a bar, in bar coordinates along its axis.
struct ScrollBarLayout {
    int arrow = 0;      // length of each arrow button
    int trackStart = 0; // after the first arrow
    int trackEnd = 0;   // before the second arrow
    int thumbStart = 0;
    int thumbEnd = 0;
};
ScrollBarLayout LayoutScrollBar(const RECT& bar, bool vertical, const SCROLLINFO& info);

// Which part of a bar a point (bar coordinates) is on: SB_LINEUP,
// SB_PAGEUP, SB_THUMBTRACK, SB_PAGEDOWN, SB_LINEDOWN, or SB_ENDSCROLL
// outside it.
WORD ScrollBarPartAt(const RECT& bar, bool vertical, const SCROLLINFO& info, POINT point);

// Draws one bar in the classic look: two arrow buttons, the track, the thumb
// (none when disabled or when there is nothing to scroll).
void PaintScrollBar(HDC hdc, const RECT& bar, bool vertical, const SCROLLINFO& info,
                    UINT disabledArrows);

// Draws a window's own bars into a context of the whole window (window
// coordinates); `client` is the client rectangle in window coordinates.
void PaintWindowScrollBars(HWND hwnd, HDC windowDC, const RECT& client);

} // namespace zk3x::controls
