// Pieces shared by the item controls (list box, combo box, list view, tab
// control, rich edit, menus): per-window state, notifications to the parent,
// fonts and text measuring, and the case-insensitive comparisons that the
// sorted lists and the searches use.
#pragma once

#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window_backend.h"

#include <memory>
#include <string>
#include <string_view>

namespace zk3x::controls::detail {

// The state of a control window lives in an extension of the window, so it
// goes with the window.
template <class T> std::shared_ptr<T> StateOf(HWND hwnd) {
    return zk3x::window::GetWindowExtension<T>(hwnd);
}
template <class T> std::shared_ptr<T> AttachState(HWND hwnd) {
    auto state = std::make_shared<T>();
    zk3x::window::SetWindowExtension(hwnd, state);
    return state;
}

// The window procedure of a control whose state T has `hwnd` and a
// `Handle(hwnd, message, wParam, lParam)`: the state is made with the
// window and every later message goes to it.
template <class T> LRESULT StateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        AttachState<T>(hwnd)->hwnd = hwnd;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    auto state = StateOf<T>(hwnd);
    if (!state)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return state->Handle(hwnd, message, wParam, lParam);
}

// Ordering of the sorted list box, combo box and list view: without regard
// to letter case, as the system's case-insensitive comparison gives it.
int CompareNoCase(std::wstring_view a, std::wstring_view b);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);

int ControlId(HWND hwnd);
DWORD Style(HWND hwnd);
// WM_COMMAND with the control's identifier and `code` to `target` (the parent
// when null).
LRESULT SendCommand(HWND control, WORD code, HWND target = nullptr);
// WM_NOTIFY to the parent; the header's window, identifier and code are
// filled in.
LRESULT SendNotify(HWND control, NMHDR* header, UINT code);

// The font a control draws with: the one given with WM_SETFONT, or the
// dialog font.
HFONT FontOr(HFONT font);
TEXTMETRICW Metrics(HFONT font);
SIZE Extent(HFONT font, std::wstring_view text);

// A message text parameter of a wide procedure.
inline std::wstring_view TextParam(LPARAM lParam) {
    const auto* text = reinterpret_cast<const wchar_t*>(lParam);
    return text ? std::wstring_view(text) : std::wstring_view();
}
// Copies into a caller's buffer with its terminator; returns the length
// copied (without the terminator).
int CopyText(std::wstring_view text, wchar_t* buffer, int capacity);

// Drawing is immediate only while the window can be seen; otherwise the
// next paint draws.
void Redraw(HWND hwnd, const RECT* area = nullptr);

// The window's vertical scroll bar for a list of `count` rows of which
// `page` show, the first at `top`.
void SetVerticalScroll(HWND hwnd, int count, int page, int top, bool disableNoScroll);
void SetHorizontalScroll(HWND hwnd, int range, int page, int pos, bool disableNoScroll);

// Asks the notify target for the background brush and colours of a control
// (WM_CTLCOLORLISTBOX and the like); falls back to the system colours.
HBRUSH ControlColors(HWND control, HWND target, UINT message, HDC hdc, int backgroundIndex,
                     int textIndex);

// Paint dispatch of WM_PAINT (with a context in wParam or without) and
// WM_PRINTCLIENT: calls `paint` with a context onto the client area.
template <class F> LRESULT PaintWith(HWND hwnd, UINT message, WPARAM wParam, F&& paint) {
    if (message == WM_PRINTCLIENT || (message == WM_PAINT && wParam != 0)) {
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps{};
    HDC hdc = ::BeginPaint(hwnd, &ps);
    if (hdc != nullptr)
        paint(hdc);
    ::EndPaint(hwnd, &ps);
    return 0;
}

} // namespace zk3x::controls::detail
