#include "platform/ui/controls/control_host.h"

#include "platform/window/window_backend.h"

#include <memory>

namespace zk3x::controls::host {
namespace {

// Until the window system keeps window rectangles, focus and capture, the
// controls keep them here: the size a window was created with (or last
// given), and one focus and one capture window per thread.
struct Bounds : window::WindowExtension {
    RECT rect{};
};

thread_local HWND focusWindow = nullptr;
thread_local HWND captureWindow = nullptr;

RECT CreationBounds(HWND hwnd) {
    if (auto bounds = window::GetWindowExtension<Bounds>(hwnd))
        return bounds->rect;
    RECT rect{};
    window::GetCreationRect(hwnd, &rect);
    return rect;
}

} // namespace

RECT ClientRect(HWND hwnd) {
    const RECT bounds = CreationBounds(hwnd);
    RECT client{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    if (client.right < 0)
        client.right = 0;
    if (client.bottom < 0)
        client.bottom = 0;
    return client;
}

bool IsVisible(HWND hwnd) {
    for (HWND w = hwnd; w; w = (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
        if (!(GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE))
            return false;
    return hwnd != nullptr && IsWindow(hwnd);
}

bool IsEnabled(HWND hwnd) {
    return IsWindow(hwnd) && !(GetWindowLongW(hwnd, GWL_STYLE) & WS_DISABLED);
}

void Invalidate(HWND, bool) {}

HDC GetClientDC(HWND) {
    return nullptr;
}
void ReleaseClientDC(HWND, HDC) {}

PaintScope::PaintScope(HWND h) : hwnd(h) {}
PaintScope::~PaintScope() = default;

HWND GetFocus() {
    if (focusWindow && !IsWindow(focusWindow))
        focusWindow = nullptr;
    return focusWindow;
}

void SetFocus(HWND hwnd) {
    HWND previous = GetFocus();
    if (previous == hwnd)
        return;
    focusWindow = hwnd;
    if (previous)
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && focusWindow == hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

HWND GetCapture() {
    if (captureWindow && !IsWindow(captureWindow))
        captureWindow = nullptr;
    return captureWindow;
}

void SetCapture(HWND hwnd) {
    HWND previous = GetCapture();
    captureWindow = hwnd;
    if (previous && previous != hwnd)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
}

void ReleaseCapture() {
    HWND previous = GetCapture();
    captureWindow = nullptr;
    if (previous)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
}

bool IsKeyDown(int) {
    return false;
}

UINT DoubleClickTime() {
    return 500;
}

POINT CursorPos() {
    return POINT{0, 0};
}

POINT ClientToScreen(HWND, POINT point) {
    return point;
}

int SystemMetric(int index) {
    switch (index) {
    case kSmCxVScroll:
    case kSmCyHScroll:
        return 17;
    case kSmCyCursor:
        return 32;
    default:
        return 0;
    }
}

void SetBounds(HWND hwnd, int x, int y, int width, int height, bool move) {
    auto bounds = window::GetWindowExtension<Bounds>(hwnd);
    if (!bounds) {
        bounds = std::make_shared<Bounds>();
        bounds->rect = CreationBounds(hwnd);
        window::SetWindowExtension(hwnd, bounds);
    }
    if (move) {
        bounds->rect.left = x;
        bounds->rect.top = y;
    }
    bounds->rect.right = bounds->rect.left + width;
    bounds->rect.bottom = bounds->rect.top + height;
    SendMessageW(
        hwnd, WM_SIZE, 0,
        static_cast<LPARAM>(MAKELONG(static_cast<WORD>(width), static_cast<WORD>(height))));
}

void ShowPopup(HWND hwnd, const RECT& screen) {
    SetBounds(hwnd, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
              true);
    SetWindowLongW(hwnd, GWL_STYLE,
                   GetWindowLongW(hwnd, GWL_STYLE) | static_cast<LONG>(WS_VISIBLE));
}

void HidePopup(HWND hwnd) {
    SetWindowLongW(hwnd, GWL_STYLE,
                   GetWindowLongW(hwnd, GWL_STYLE) & ~static_cast<LONG>(WS_VISIBLE));
}

void FrameChanged(HWND) {}

void Beep() {}

} // namespace zk3x::controls::host
