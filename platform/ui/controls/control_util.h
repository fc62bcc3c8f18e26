// Pieces every standard control uses: its state object, message parameters,
// styles and its window text. What a control tells its parent is in
// control_notify.h, its fonts in control_font.h.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/gdi/gdi_types.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_backend.h"

#include <memory>
#include <string>

namespace zk3x::controls::util {

// The control's state lives with the window and goes with it.
template <class T> std::shared_ptr<T> StateOf(HWND hwnd) {
    auto state = window::GetWindowExtension<T>(hwnd);
    if (!state) {
        state = std::make_shared<T>();
        window::SetWindowExtension(hwnd, state);
    }
    return state;
}

inline int XOf(LPARAM lParam) {
    return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
}
inline int YOf(LPARAM lParam) {
    return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
}
inline LPARAM PointParam(int x, int y) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}
inline WPARAM CodeParam(WORD low, WORD high) {
    return static_cast<WPARAM>(MAKELONG(low, high));
}
inline bool Contains(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

inline DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
}
inline DWORD ExStyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
}
inline WORD ControlId(HWND hwnd) {
    return static_cast<WORD>(GetWindowLongPtrW(hwnd, GWLP_ID));
}
void SetStyleBits(HWND hwnd, DWORD bits, bool on);

// The window text as the core keeps it.
std::wstring WindowText(HWND hwnd);

} // namespace zk3x::controls::util
