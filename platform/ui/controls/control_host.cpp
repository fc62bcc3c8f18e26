/*
 * Wraps window system calls for the controls, mostly one call per function, with results returned
 * by value or as bool. The only state kept here is the paint record, which PaintScope holds from
 * BeginPaint to EndPaint. Several wrappers share their name with the system function, so the
 * leading :: is needed: without it they would call themselves.
 */
#include "platform/ui/controls/control_host.h"

#include "platform/ui/wm/winuser.h"

#include <memory>

namespace zk3x::controls::host {

RECT ClientRect(HWND hwnd) {
    RECT rect{};
    GetClientRect(hwnd, &rect);
    return rect;
}

bool IsVisible(HWND hwnd) {
    return IsWindowVisible(hwnd) != FALSE;
}

bool IsEnabled(HWND hwnd) {
    return IsWindowEnabled(hwnd) != FALSE;
}

void Invalidate(HWND hwnd, bool erase) {
    InvalidateRect(hwnd, nullptr, erase);
}

HDC GetClientDC(HWND hwnd) {
    return ::GetDC(hwnd);
}

void ReleaseClientDC(HWND hwnd, HDC hdc) {
    ::ReleaseDC(hwnd, hdc);
}

namespace {
struct PaintRecord {
    PAINTSTRUCT ps{};
};
} // namespace

PaintScope::PaintScope(HWND h) : hwnd(h) {
    // The header knows the record only as a void pointer, so it lives on the heap and must stay
    // there until EndPaint gets the same one back.
    auto* record = new PaintRecord;
    hdc = ::BeginPaint(hwnd, &record->ps);
    state = record;
}

PaintScope::~PaintScope() {
    // Takes ownership first, so the record is freed after EndPaint has used it.
    std::unique_ptr<PaintRecord> record(static_cast<PaintRecord*>(state));
    ::EndPaint(hwnd, &record->ps);
}

HWND GetFocus() {
    return ::GetFocus();
}

void SetFocus(HWND hwnd) {
    ::SetFocus(hwnd);
}

HWND GetCapture() {
    return ::GetCapture();
}

void SetCapture(HWND hwnd) {
    ::SetCapture(hwnd);
}

void ReleaseCapture() {
    ::ReleaseCapture();
}

bool IsKeyDown(int virtualKey) {
    // The high bit means the key is down; the low bit is only the toggle state.
    return (::GetKeyState(virtualKey) & 0x8000) != 0;
}

UINT DoubleClickTime() {
    return ::GetDoubleClickTime();
}

POINT CursorPos() {
    POINT point{};
    ::GetCursorPos(&point);
    return point;
}

POINT ClientToScreen(HWND hwnd, POINT point) {
    ::ClientToScreen(hwnd, &point);
    return point;
}

int SystemMetric(int index) {
    return ::GetSystemMetrics(index);
}

void SetBounds(HWND hwnd, int x, int y, int width, int height, bool move) {
    SetWindowPos(hwnd, nullptr, x, y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (move ? 0 : SWP_NOMOVE));
}

void ShowPopup(HWND hwnd, const RECT& screen) {
    // Right and bottom are exclusive, so left 100 and right 250 make a width of 150.
    SetWindowPos(hwnd, HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left,
                 screen.bottom - screen.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void HidePopup(HWND hwnd) {
    ShowWindow(hwnd, SW_HIDE);
}

void FrameChanged(HWND hwnd) {
    // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; SWP_FRAMECHANGED makes the
    // window system recompute the client area although the size stays the same.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Beep() {}

} // namespace zk3x::controls::host
