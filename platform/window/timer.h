// Window timers. A due timer produces WM_TIMER (wParam the id, lParam the
// TIMERPROC or 0) when the thread's queue is otherwise empty; a timer that is
// late by several periods still produces one message. Periods run on the
// platform clock (zk3x::base::CurrentClock), so tests move them by hand.
#pragma once

#include "platform/base/win_types.h"

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// With a window: the timer (hwnd, id) is made or replaced and `id` returned.
// Without a window: a new thread timer is made and its id returned (an id of
// an existing thread timer replaces that one). Times below 10 ms count as
// 10 ms. The timer belongs to the window's thread.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
// FALSE when there is no such timer. Removes a WM_TIMER not yet taken too.
BOOL KillTimer(HWND hwnd, UINT_PTR id);
