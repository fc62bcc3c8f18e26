/*
 * Changes style bits and reads window text for the controls.
 */
#include "platform/ui/controls/control_util.h"

#include "platform/ui/gdi/wingdi.h"

namespace zk3x::controls::util {

void SetStyleBits(HWND hwnd, DWORD bits, bool on) {
    const DWORD style = StyleOf(hwnd);
    const DWORD changed = on ? (style | bits) : (style & ~bits);
    // An unchanged style is not written, which spares the window the style change messages.
    if (changed != style)
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(changed));
}

std::wstring WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    // The extra character holds the terminator; resizing to the copied count removes it.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

} // namespace zk3x::controls::util
