// Pieces shared by the item controls (list box, combo box, list view, tab
// control, rich edit, menus): per-window state, painting, the
// case-insensitive comparisons and the searches of the sorted lists, and the
// steps of keys, scroll bars and the wheel. What they tell their parent is
// in control_notify.h, their fonts in control_font.h.
#pragma once

#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window_backend.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

DWORD Style(HWND hwnd);

// What the state of every item control holds: its window, and the style
// that window has now (a program may change it at any time).
class ControlState : public zk3x::window::WindowExtension {
public:
    HWND hwnd = nullptr;

protected:
    DWORD StyleNow() const { return Style(hwnd); }
};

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
// A search's test of one item text: the whole text, or its beginning when
// `partial`, without regard to letter case.
bool MatchesNoCase(std::wstring_view text, std::wstring_view wanted, bool partial);

// The searches of the lists: from item `first` on, round to the beginning
// and up to the item before `first` when `wrap`, else to the last item.
// Returns the first index `matches` takes, or -1.
template <class F> int SearchFrom(int first, int count, bool wrap, F&& matches) {
    if (count <= 0)
        return -1;
    const int n = wrap ? count : count - std::min(std::max(first, 0), count);
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % count;
        if (matches(i))
            return i;
    }
    return -1;
}

// A position that follows its item (a selection, caret, anchor or mark)
// while items are inserted at `inserted` or erased at `erased`; the erased
// item's own position becomes `whenErased`.
inline void FollowInsert(int& position, int inserted) {
    if (position >= inserted)
        ++position;
}
inline void FollowErase(int& position, int erased, int whenErased) {
    if (position == erased)
        position = whenErased;
    else if (position > erased)
        --position;
}

// The step of a navigation key through a vertical list whose caret is at
// `caret` (-1: none yet): a row up or down (the first row while there is no
// caret), a page up or down, the first or the last row. Unclamped: each
// control keeps to its own rows. Nothing for other keys.
std::optional<int> NavigationTarget(UINT vk, int caret, int page, int count);

// The extended styles of a control (LVM_SETEXTENDEDLISTVIEWSTYLE and the
// like): the bits of `mask`, every bit when it is 0, take `value`'s.
// Returns the styles before.
DWORD SetMaskedBits(DWORD& bits, WPARAM mask, LPARAM value);

// A message text parameter of a wide procedure.
inline std::wstring_view TextParam(LPARAM lParam) {
    const auto* text = reinterpret_cast<const wchar_t*>(lParam);
    return text ? std::wstring_view(text) : std::wstring_view();
}
// Copies into a caller's buffer with its terminator; returns the length
// copied (without the terminator).
int CopyText(std::wstring_view text, wchar_t* buffer, int capacity);
// Copies into a buffer that the message defines as large enough (no size is
// given), with its terminator; a null buffer takes nothing. Returns the
// length.
int CopyWholeText(std::wstring_view text, wchar_t* buffer);

// Drawing is immediate only while the window can be seen; otherwise the
// next paint draws.
void Redraw(HWND hwnd, const RECT* area = nullptr);

// The window's vertical scroll bar for a list of `count` rows of which
// `page` show, the first at `top`.
void SetVerticalScroll(HWND hwnd, int count, int page, int top, bool disableNoScroll);
void SetHorizontalScroll(HWND hwnd, int range, int page, int pos, bool disableNoScroll);

// Where a scroll bar request (the code and thumb position of WM_VSCROLL or
// WM_HSCROLL) moves a position that steps by `line` and `page`, from 0 to
// `end`; the caller clamps. Nothing for the codes that move nothing.
std::optional<int> ScrollTarget(WORD code, int thumb, int position, int line, int page, int end);
// The lines a list moves for each notch of the wheel.
inline constexpr int kWheelLines = 3;
// Notches of a WM_MOUSEWHEEL, away from the user positive.
int WheelNotches(WPARAM wParam);

// Sets the colours of one item's text drawn over `text` and `back` (those the
// control's colour request gave): grey text when the control is disabled,
// the highlight colours when the item is selected.
void SetItemColors(HDC hdc, COLORREF text, COLORREF back, bool enabled, bool selected);
void FillSolid(HDC hdc, const RECT& rect, COLORREF color);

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

// The painting messages of a control that paints its whole client area:
// there is no background to erase, and WM_PAINT and WM_PRINTCLIENT paint
// through `paint`. Nothing for other messages.
template <class F>
std::optional<LRESULT> PaintMessage(HWND hwnd, UINT message, WPARAM wParam, F&& paint) {
    if (message == WM_ERASEBKGND)
        return 1;
    if (message == WM_PAINT || message == WM_PRINTCLIENT)
        return PaintWith(hwnd, message, wParam, std::forward<F>(paint));
    return std::nullopt;
}

} // namespace zk3x::controls::detail
