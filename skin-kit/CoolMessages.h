// The messages by which kit windows hand their skin down to their children
// and children ask their parent for the picture behind them. Every kit class
// answers its share of them with 1; other windows answer 0, which is how a
// window tells kit children from plain ones.
#pragma once

#include "platform/base/win_types.h"

// wParam role, lParam COLORREF.
inline constexpr UINT WM_COOL_SETCOLOR = 0x0500;
// wParam role, lParam COLORREF* that receives the colour.
inline constexpr UINT WM_COOL_GETCOLOR = 0x0501;
// lParam const POINT*.
inline constexpr UINT WM_COOL_SETLIGHTPOINT = 0x0502;
// lParam the render mode.
inline constexpr UINT WM_COOL_SETRENDERMODE = 0x0504;
// lParam int* that receives the render mode.
inline constexpr UINT WM_COOL_GETRENDERMODE = 0x0505;
// Windows only (dialogs, pages, the sheet): back to the system's colours.
inline constexpr UINT WM_COOL_RESETCOLORS = 0x0506;
// lParam CCoolBitmap** that receives the window's background picture; the
// result is that of GetBackgroundBitmap.
inline constexpr UINT WM_COOL_GETBACKGROUND = 0x050E;
// lParam RECT* that receives the picture's place in screen coordinates; the
// result is that of GetBackgroundOrigin.
inline constexpr UINT WM_COOL_GETBKORIGIN = 0x050F;
// Controls only: lParam points to seven 32-bit words, the layout record.
inline constexpr UINT WM_COOL_GETLAYOUT = 0x0511;
