// What the standard controls ask of the window system: client size,
// invalidation and painting contexts, focus, capture, the keyboard state,
// screen positions and pop-up placement, in the few shapes the controls use
// them.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/gdi/gdi_types.h"
#include "platform/window/window.h"

namespace zk3x::controls::host {

RECT ClientRect(HWND hwnd);
// The window itself and every parent are visible.
bool IsVisible(HWND hwnd);
bool IsEnabled(HWND hwnd);
void Invalidate(HWND hwnd, bool erase);

// A context onto the client area (null when the window can't be drawn).
HDC GetClientDC(HWND hwnd);
void ReleaseClientDC(HWND hwnd, HDC hdc);
// BeginPaint / EndPaint for a WM_PAINT without a context of its own.
struct PaintScope {
    PaintScope(HWND hwnd);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HWND hwnd;
    HDC hdc = nullptr;
    void* state = nullptr; // the window system's paint record
};

HWND GetFocus();
void SetFocus(HWND hwnd);
HWND GetCapture();
void SetCapture(HWND hwnd);
void ReleaseCapture();

// Virtual-key codes the controls look at.
inline constexpr int kVkBack = 0x08;
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkShift = 0x10;
inline constexpr int kVkControl = 0x11;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkSpace = 0x20;
inline constexpr int kVkPrior = 0x21;
inline constexpr int kVkNext = 0x22;
inline constexpr int kVkEnd = 0x23;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkDelete = 0x2E;
bool IsKeyDown(int virtualKey);

// Hit-test answers.
inline constexpr LRESULT kHitTransparent = -1;
inline constexpr LRESULT kHitClient = 1;
inline constexpr LRESULT kHitHScroll = 6;
inline constexpr LRESULT kHitVScroll = 7;

// Mouse-message key flags (wParam).
inline constexpr WPARAM kMkLButton = 0x0001;
inline constexpr WPARAM kMkShift = 0x0004;
inline constexpr WPARAM kMkControl = 0x0008;

UINT DoubleClickTime();
POINT CursorPos();
POINT ClientToScreen(HWND hwnd, POINT point);
int SystemMetric(int index);
inline constexpr int kSmCxVScroll = 2;
inline constexpr int kSmCyHScroll = 3;
inline constexpr int kSmCyCursor = 14;

// Moves and sizes a window; sizes only when `move` is false.
void SetBounds(HWND hwnd, int x, int y, int width, int height, bool move);
// Shows a pop-up at a screen rectangle above every other window without
// activating it, or hides it.
void ShowPopup(HWND hwnd, const RECT& screen);
void HidePopup(HWND hwnd);
// The frame changed (a scroll bar came or went).
void FrameChanged(HWND hwnd);
void Beep();

} // namespace zk3x::controls::host
