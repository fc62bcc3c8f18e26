/*
 * Does the arithmetic and drawing steps that the item controls have in common: text comparison
 * without regard to case, key and scroll bar steps, masked style bits, copies into message
 * buffers, and item colours. The functions keep no state between calls, working on what they are
 * given or on the window's own style and scroll bar. Positions come back unclamped, so a caller
 * must bring them into its own range before using them as an index.
 */
#include "platform/ui/controls/item_control_support.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/gdi/system_colors.h"

#include <algorithm>
#include <cwctype>

namespace zk3x::controls::detail {

namespace {
wchar_t Fold(wchar_t c) {
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}
} // namespace

// The first pair of folded characters that differs decides, by numeric value; if there is none,
// the shorter text comes first. So "abc" against "ABCD" gives -1, and "Zoo" against "apple" gives
// 1.
int CompareNoCase(std::wstring_view a, std::wstring_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t x = Fold(a[i]);
        const wchar_t y = Fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// The length test comes first so that substr yields exactly as many characters as the prefix has.
// An empty prefix matches every text.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() &&
           CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

bool MatchesNoCase(std::wstring_view text, std::wstring_view wanted, bool partial) {
    return partial ? StartsWithNoCase(text, wanted) : EqualNoCase(text, wanted);
}

// Results may lie outside the list: Up at row 0 gives -1, Down at the last row gives count, and
// End in an empty list gives -1. Paging without a caret counts from row 0.
std::optional<int> NavigationTarget(UINT vk, int caret, int page, int count) {
    const int from = caret < 0 ? 0 : caret;
    switch (vk) {
    case VK_UP:
        return caret < 0 ? 0 : from - 1;
    case VK_DOWN:
        return caret < 0 ? 0 : from + 1;
    case VK_PRIOR:
        return from - page;
    case VK_NEXT:
        return from + page;
    case VK_HOME:
        return 0;
    case VK_END:
        return count - 1;
    default:
        return std::nullopt;
    }
}

DWORD Style(HWND hwnd) {
    return static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE));
}

DWORD SetMaskedBits(DWORD& bits, WPARAM mask, LPARAM value) {
    const DWORD previous = bits;
    // With bits 5, mask 3 and value 2, the low two bits are replaced and bit 4 stays: the new bits
    // are 6 and 5 is returned.
    const DWORD changing = mask != 0 ? static_cast<DWORD>(mask) : 0xFFFFFFFFu;
    bits = (bits & ~changing) | (static_cast<DWORD>(value) & changing);
    return previous;
}

int CopyText(std::wstring_view text, wchar_t* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0)
        return 0;
    // The capacity includes the terminator: "hello" into a buffer of 4 stores "hel" and returns 3.
    const int n = std::min(static_cast<int>(text.size()), capacity - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = L'\0';
    return n;
}

int CopyWholeText(std::wstring_view text, wchar_t* buffer) {
    if (buffer != nullptr) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = L'\0';
    }
    return static_cast<int>(text.size());
}

void Redraw(HWND hwnd, const RECT* area) {
    ::InvalidateRect(hwnd, area, TRUE);
}

namespace {
void SetScroll(HWND hwnd, int bar, int max, int page, int pos, bool disableNoScroll) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | (disableNoScroll ? SIF_DISABLENOSCROLL : 0u);
    si.nMin = 0;
    // The range of a scroll bar includes its maximum. Ten rows give nMax 9, and with a page of 4
    // the thumb stops at 9 - 4 + 1 = 6, the top row that shows the last four.
    si.nMax = std::max(0, max - 1);
    si.nPage = static_cast<UINT>(std::max(0, page));
    si.nPos = pos;
    ::SetScrollInfo(hwnd, bar, &si, TRUE);
}
} // namespace

void SetVerticalScroll(HWND hwnd, int count, int page, int top, bool disableNoScroll) {
    SetScroll(hwnd, SB_VERT, count, page, top, disableNoScroll);
}

void SetHorizontalScroll(HWND hwnd, int range, int page, int pos, bool disableNoScroll) {
    SetScroll(hwnd, SB_HORZ, range, page, pos, disableNoScroll);
}

std::optional<int> ScrollTarget(WORD code, int thumb, int position, int line, int page, int end) {
    switch (code) {
    case SB_LINEUP:
        return position - line;
    case SB_LINEDOWN:
        return position + line;
    case SB_PAGEUP:
        return position - page;
    case SB_PAGEDOWN:
        return position + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        return thumb;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return end;
    default:
        return std::nullopt;
    }
}

int WheelNotches(WPARAM wParam) {
    return GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
}

void SetItemColors(HDC hdc, COLORREF text, COLORREF back, bool enabled, bool selected) {
    COLORREF fore = enabled ? text : ::GetSysColor(COLOR_GRAYTEXT);
    COLORREF fill = back;
    // Selection is applied last, so a selected item of a disabled control still gets the highlight
    // colours.
    if (selected) {
        fore = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        fill = ::GetSysColor(COLOR_HIGHLIGHT);
    }
    ::SetTextColor(hdc, fore);
    ::SetBkColor(hdc, fill);
}

void FillSolid(HDC hdc, const RECT& rect, COLORREF color) {
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(hdc, &rect, brush);
    ::DeleteObject(brush);
}

} // namespace zk3x::controls::detail
