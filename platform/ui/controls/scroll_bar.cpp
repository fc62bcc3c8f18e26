/*
 * Keeps, lays out, paints and tracks scroll bars, both those in a window's frame and the
 * scroll-bar control. Every change of range, page or position runs through Apply, which corrects
 * the values before they are stored, so layout and hit testing can rely on them. LayoutScrollBar
 * is the one source of geometry for painting, hit tests and thumb drags. A press on the control is
 * followed by its window procedure across messages, while a press on a frame bar runs a message
 * loop of its own. In both cases the owner is told by scroll messages and must set the new
 * position itself. RegisterScrollBarClass has to run before either kind works.
 */
#include "platform/ui/controls/scroll_bar.h"

#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/modal_messages.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/non_client_handlers.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/timer.h"

#include <algorithm>

namespace zk3x::controls {
namespace {

using util::StateOf;
using util::StyleOf;

struct Bar {
    // The range starts as 0 to 0, which is not scrollable, so a bar has no thumb until it is given
    // a range.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    UINT disabled = ESB_ENABLE_BOTH;
    bool set = false; // the owner has given it a range or position
};

// A window's two bars, or a scroll-bar control's one (index SB_HORZ).
struct ScrollState : window::WindowExtension {
    // Indexed directly by SB_HORZ (0) and SB_VERT (1).
    Bar bars[2];
    // Scroll-bar control only: the part being pressed.
    WORD pressed = SB_ENDSCROLL;
    // Distance from the thumb's start to the pointer at the press; it has meaning only while
    // pressed is SB_THUMBTRACK.
    int grab = 0;
    // A window's bar whose thumb is being dragged: drawn at the tracked
    // position, whatever the window does with it.
    int draggedBar = -1;
};

// The last position at which a full page still fits: a range of 0 to 99 with a page of 10 ends at
// 90. Pages of 0 and 1 both leave nMax itself reachable.
int MaxPos(const SCROLLINFO& si) {
    return si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
}

// Restores the rules the rest relies on: nMin <= nMax, a page no larger than the span, and both
// positions between nMin and MaxPos. The page must be cut before the positions are clamped,
// because MaxPos depends on it.
void Normalise(SCROLLINFO& si) {
    if (si.nMax < si.nMin)
        si.nMax = si.nMin;
    const unsigned span = static_cast<unsigned>(si.nMax - si.nMin) + 1;
    if (si.nPage > span)
        si.nPage = span;
    si.nPos = std::clamp(si.nPos, si.nMin, std::max(si.nMin, MaxPos(si)));
    si.nTrackPos = std::clamp(si.nTrackPos, si.nMin, std::max(si.nMin, MaxPos(si)));
}

// True when the page leaves something out of view. For 0 to 99 a page of 99 still scrolls by one,
// while a page of 100 shows everything.
bool Scrollable(const SCROLLINFO& si) {
    return si.nMax > si.nMin && (si.nPage == 0 || si.nPage <= static_cast<UINT>(si.nMax - si.nMin));
}

// Any value but SB_VERT yields the horizontal bit, so callers deal with SB_BOTH and SB_CTL first.
DWORD StyleBit(int bar) {
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

bool IsControl(HWND hwnd, int bar) {
    return bar == SB_CTL && hwnd;
}

// A window's own bars lie outside its client area, where InvalidateRect does not reach; RDW_FRAME
// asks for the frame to be painted again. That covers both bars, whichever one is named.
void RedrawBar(HWND hwnd, int bar) {
    if (bar == SB_CTL)
        InvalidateRect(hwnd, nullptr, TRUE);
    else
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

void ShowBar(HWND hwnd, int bar, bool show) {
    DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : StyleBit(bar);
    const DWORD style = StyleOf(hwnd);
    const DWORD changed = show ? (style | bits) : (style & ~bits);
    // Without a real change of style the frame is left alone. This also lets a window set its
    // range while it handles a size change without starting another one each time.
    if (changed == style)
        return;
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(changed));
    host::FrameChanged(hwnd);
}

// Merges the members named in fMask into the stored values and returns the position after
// clamping. With 0 to 99 and a page of 10, a requested position of 95 is stored and returned as
// 90.
int Apply(HWND hwnd, int bar, Bar& b, const SCROLLINFO& given, bool redraw) {
    SCROLLINFO& si = b.info;
    if (given.fMask & SIF_RANGE) {
        si.nMin = given.nMin;
        si.nMax = given.nMax;
    }
    if (given.fMask & SIF_PAGE)
        si.nPage = given.nPage;
    if (given.fMask & SIF_POS)
        si.nPos = given.nPos;
    // Done once after all members are in, so that a position given together with a new range is
    // clamped to the new range, not the old one.
    Normalise(si);
    b.set = true;
    // A new position alone cannot change whether the bar is needed, so it never shows or hides it.
    if (bar != SB_CTL && (given.fMask & (SIF_RANGE | SIF_PAGE))) {
        if (given.fMask & SIF_DISABLENOSCROLL) {
            ShowBar(hwnd, bar, true);
            // The bar stays in view and is greyed when there is nothing to scroll. This overwrites
            // arrow states set earlier by EnableScrollBar.
            b.disabled = Scrollable(si) ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
        } else {
            ShowBar(hwnd, bar, Scrollable(si));
        }
    }
    if (redraw)
        RedrawBar(hwnd, bar);
    return si.nPos;
}

// Gives null for a dead window and for SB_CTL or SB_BOTH, which would otherwise index past the two
// bars.
Bar* WindowBar(HWND hwnd, int bar) {
    if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    return &StateOf<ScrollState>(hwnd)->bars[bar];
}

// ---- The scroll-bar control ----

bool ControlVertical(HWND hwnd) {
    return StyleOf(hwnd) & SBS_VERT;
}

void NotifyParent(HWND hwnd, WORD code, int pos) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    const UINT message = ControlVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL;
    // The position has only 16 bits here: 70000 arrives as 4464. A parent with a larger range
    // reads nTrackPos through GetScrollInfo. The control's handle in lParam tells it from a
    // window's own bar, which sends 0.
    SendMessageW(parent, message, util::CodeParam(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

int AlongOf(bool vertical, LPARAM lParam) {
    return vertical ? util::YOf(lParam) : util::XOf(lParam);
}

// The inverse of LayoutScrollBar: turns a thumb start, measured from the start of the bar, into a
// position. Adding half the travel rounds to the nearest: with a travel of 80 and a range of 20,
// an offset of 10 gives (200 + 40) / 80 = 3.
int PositionForThumb(const RECT& bar, bool vertical, const SCROLLINFO& si, int thumbStart) {
    const ScrollBarLayout l = LayoutScrollBar(bar, vertical, si);
    const int travel = (l.trackEnd - l.trackStart) - (l.thumbEnd - l.thumbStart);
    const int range = MaxPos(si) - si.nMin;
    if (travel <= 0 || range <= 0)
        return si.nMin;
    const int offset = std::clamp(thumbStart - l.trackStart, 0, travel);
    return si.nMin + (offset * range + travel / 2) / travel;
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Answered before StateOf, so the last message does not reach for the state of a window that
    // is going away.
    if (message == WM_NCDESTROY)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    auto state = StateOf<ScrollState>(hwnd);
    Bar& b = state->bars[0];
    const bool vertical = ControlVertical(hwnd);
    switch (message) {
    case SBM_SETSCROLLINFO:
        return lParam ? Apply(hwnd, SB_CTL, b, *reinterpret_cast<const SCROLLINFO*>(lParam),
                              wParam != 0)
                      : 0;
    case SBM_GETSCROLLINFO: {
        if (!lParam)
            return FALSE;
        auto* out = reinterpret_cast<SCROLLINFO*>(lParam);
        // Only the members asked for are written; the others keep what the caller had in them.
        if (out->fMask & SIF_RANGE) {
            out->nMin = b.info.nMin;
            out->nMax = b.info.nMax;
        }
        if (out->fMask & SIF_PAGE)
            out->nPage = b.info.nPage;
        if (out->fMask & SIF_POS)
            out->nPos = b.info.nPos;
        if (out->fMask & SIF_TRACKPOS)
            out->nTrackPos = b.info.nTrackPos;
        return TRUE;
    }
    case SBM_SETPOS: {
        // Read before Apply changes it, since the message answers with the old position.
        const int previous = b.info.nPos;
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
        Apply(hwnd, SB_CTL, b, si, lParam != 0);
        return previous;
    }
    case SBM_GETPOS:
        return b.info.nPos;
    // Both forms keep the page and may pull the position into the new range; they differ only in
    // the redraw.
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int previous = b.info.nPos;
        SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0,
                      0,         0};
        Apply(hwnd, SB_CTL, b, si, message == SBM_SETRANGEREDRAW);
        return previous;
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = b.info.nMin;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = b.info.nMax;
        return 0;
    case SBM_ENABLE_ARROWS: {
        const UINT previous = b.disabled;
        b.disabled = static_cast<UINT>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous != b.disabled;
    }
    case WM_LBUTTONDOWN: {
        if (b.disabled == ESB_DISABLE_BOTH)
            return 0;
        const RECT client = host::ClientRect(hwnd);
        const POINT point{util::XOf(lParam), util::YOf(lParam)};
        const WORD part = ScrollBarPartAt(client, vertical, b.info, point);
        // SB_ENDSCROLL doubles as "no part": the point is outside, or on the track of a bar with
        // nothing to scroll.
        if (part == SB_ENDSCROLL)
            return 0;
        // Recorded before the parent is notified. If the parent takes the capture away in its
        // handler, WM_CAPTURECHANGED then finds a press to close.
        state->pressed = part;
        host::SetCapture(hwnd);
        if (part == SB_THUMBTRACK) {
            const ScrollBarLayout l = LayoutScrollBar(client, vertical, b.info);
            // Keeps the pointer on the same spot of the thumb: pressed at 37 with the thumb
            // starting at 30, later moves subtract 7.
            state->grab = AlongOf(vertical, lParam) - l.thumbStart;
            b.info.nTrackPos = b.info.nPos;
        } else {
            NotifyParent(hwnd, part, 0);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state->pressed == SB_THUMBTRACK && host::GetCapture() == hwnd) {
            const int pos = PositionForThumb(host::ClientRect(hwnd), vertical, b.info,
                                             AlongOf(vertical, lParam) - state->grab);
            // The parent hears of a move only when it amounts to a new position. Only nTrackPos
            // follows the pointer; nPos waits for the parent to set it.
            if (pos != b.info.nTrackPos) {
                b.info.nTrackPos = pos;
                NotifyParent(hwnd, SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        const WORD pressed = state->pressed;
        if (pressed == SB_ENDSCROLL)
            return 0;
        // Cleared before the capture is released, because the release sends WM_CAPTURECHANGED back
        // here; that nested call must find no press, or the parent would get the closing codes
        // twice.
        state->pressed = SB_ENDSCROLL;
        if (message == WM_LBUTTONUP && host::GetCapture() == hwnd)
            host::ReleaseCapture();
        // Sent on a lost capture as well, with the last tracked position, and ahead of
        // SB_ENDSCROLL, which comes last.
        if (pressed == SB_THUMBTRACK)
            NotifyParent(hwnd, SB_THUMBPOSITION, b.info.nTrackPos);
        NotifyParent(hwnd, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_ERASEBKGND:
        // Arrows and track together cover the whole control, so erasing first would only add
        // flicker.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        // A device context in wParam is painted into directly; only a plain WM_PAINT goes through
        // the paint scope.
        HDC given = reinterpret_cast<HDC>(wParam);
        if (given) {
            PaintScrollBar(given, host::ClientRect(hwnd), vertical, b.info, b.disabled);
        } else {
            host::PaintScope paint(hwnd);
            if (paint.hdc)
                PaintScrollBar(paint.hdc, host::ClientRect(hwnd), vertical, b.info, b.disabled);
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Draws a raised button with a triangle built from four strips. For the first arrow they are 1, 3,
// 5 and 7 pixels across, for the other 7, 5, 3 and 1.
void PaintArrow(HDC hdc, const RECT& r, bool vertical, bool first, bool disabled) {
    zk3x::gdi::FillSolidRect(hdc, r, GetSysColor(COLOR_BTNFACE));
    zk3x::gdi::Draw3dRect(hdc, r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    const COLORREF color = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        // A small triangle pointing away from the track.
        const int reach = first ? i : 3 - i;
        if (vertical)
            zk3x::gdi::FillSolidRect(hdc, cx - reach, cy - 2 + i, 2 * reach + 1, 1, color);
        else
            zk3x::gdi::FillSolidRect(hdc, cx - 2 + i, cy - reach, 1, 2 * reach + 1, color);
    }
}

} // namespace

// Returns offsets from the start of the bar, not coordinates. A bar 200 long and 16 thick, with
// range 0 to 99, page 10 and position 45, has arrows of 16, a track from 16 to 184, a thumb of 168
// * 10 / 100 = 16 and an offset of 152 * 45 / 90 = 76, so the thumb runs from 92 to 108. The info
// must be normalised: the span is a divisor.
ScrollBarLayout LayoutScrollBar(const RECT& bar, bool vertical, const SCROLLINFO& info) {
    ScrollBarLayout l;
    const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    const int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    // On a bar too short for two square arrows each takes half: a length of 20 leaves two of 10
    // and no track.
    l.arrow = std::min(thickness, length / 2);
    l.trackStart = l.arrow;
    l.trackEnd = length - l.arrow;
    const int track = l.trackEnd - l.trackStart;
    const int span = info.nMax - info.nMin + 1;
    // Widened before multiplying, as track times page can exceed an int. Without a page the thumb
    // is square.
    int thumb = info.nPage ? static_cast<int>(static_cast<long long>(track) * info.nPage / span)
                           : thickness;
    // The lower bound drops with a track under 8 pixels, since std::clamp needs its bounds in
    // order.
    thumb = std::clamp(thumb, std::min(8, track), track);
    const int range = MaxPos(info) - info.nMin;
    const int offset = range > 0 ? static_cast<int>(static_cast<long long>(track - thumb) *
                                                    (info.nPos - info.nMin) / range)
                                 : 0;
    l.thumbStart = l.trackStart + offset;
    l.thumbEnd = l.thumbStart + thumb;
    return l;
}

// The arrows are tested before Scrollable, so they are reported even when there is nothing to
// scroll. On a horizontal bar the "up" codes mean left and the "down" codes right.
WORD ScrollBarPartAt(const RECT& bar, bool vertical, const SCROLLINFO& info, POINT point) {
    if (!util::Contains(bar, point.x, point.y))
        return SB_ENDSCROLL;
    const ScrollBarLayout l = LayoutScrollBar(bar, vertical, info);
    const int along = vertical ? point.y - bar.top : point.x - bar.left;
    if (along < l.trackStart)
        return SB_LINEUP;
    if (along >= l.trackEnd)
        return SB_LINEDOWN;
    if (!Scrollable(info))
        return SB_ENDSCROLL;
    if (along < l.thumbStart)
        return SB_PAGEUP;
    if (along >= l.thumbEnd)
        return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

void PaintScrollBar(HDC hdc, const RECT& bar, bool vertical, const SCROLLINFO& info,
                    UINT disabledArrows) {
    if (!hdc)
        return;
    const ScrollBarLayout l = LayoutScrollBar(bar, vertical, info);
    // Turns a stretch of layout offsets into a rectangle across the full thickness of the bar.
    auto part = [&](int a, int b) {
        return vertical ? RECT{bar.left, bar.top + a, bar.right, bar.top + b}
                        : RECT{bar.left + a, bar.top, bar.left + b, bar.bottom};
    };
    const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    zk3x::gdi::FillSolidRect(hdc, part(l.trackStart, l.trackEnd), GetSysColor(COLOR_SCROLLBAR));
    PaintArrow(hdc, part(0, l.arrow), vertical, true, disabledArrows & ESB_DISABLE_LTUP);
    PaintArrow(hdc, part(length - l.arrow, length), vertical, false,
               disabledArrows & ESB_DISABLE_RTDN);
    // The thumb is left out when it could not be moved; one disabled arrow does not remove it.
    if (disabledArrows != ESB_DISABLE_BOTH && Scrollable(info)) {
        const RECT thumb = part(l.thumbStart, l.thumbEnd);
        zk3x::gdi::FillSolidRect(hdc, thumb, GetSysColor(COLOR_BTNFACE));
        zk3x::gdi::Draw3dRect(hdc, thumb, GetSysColor(COLOR_BTNHIGHLIGHT),
                              GetSysColor(COLOR_3DDKSHADOW));
    }
}

namespace {

// A window's bar in window coordinates, from its client rectangle there.
RECT WindowBarRect(int bar, const RECT& client) {
    // The bars sit just beyond the client's right and bottom edges and are as long as that edge,
    // which leaves the corner between them to neither.
    if (bar == SB_VERT)
        return RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL),
                    client.bottom};
    return RECT{client.left, client.bottom, client.right,
                client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

// The client rectangle and a screen point in window coordinates.
RECT ClientInWindow(HWND hwnd) {
    RECT window{}, client{};
    ::GetWindowRect(hwnd, &window);
    ::GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    // With the window at (100, 100) and its client origin at (104, 123) on the screen, the client
    // starts at (4, 23).
    OffsetRect(&client, origin.x - window.left, origin.y - window.top);
    return client;
}

POINT ScreenToWindow(HWND hwnd, POINT screen) {
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    return POINT{screen.x - window.left, screen.y - window.top};
}

bool ArrowDisabled(const Bar& b, WORD part) {
    return (part == SB_LINEUP && (b.disabled & ESB_DISABLE_LTUP)) ||
           (part == SB_LINEDOWN && (b.disabled & ESB_DISABLE_RTDN));
}

// The timer is set on the owner's window but its messages are caught in the tracking loop, by
// window and id, so they are not dispatched to the owner.
constexpr UINT_PTR kRepeatTimer = 0x5C0B;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;

// A press on a window's own bar, tracked in a loop of its own as a held
// button repeats: arrows and the track send their code at once and again
// while held over the same part; the thumb follows the pointer with
// SB_THUMBTRACK and ends with SB_THUMBPOSITION; SB_ENDSCROLL closes every
// press.
void TrackWindowBar(HWND hwnd, int bar, POINT screen) {
    Bar* b = WindowBar(hwnd, bar);
    if (b == nullptr || !(StyleOf(hwnd) & StyleBit(bar)) || b->disabled == ESB_DISABLE_BOTH)
        return;
    const bool vertical = bar == SB_VERT;
    const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    const RECT barRect = WindowBarRect(bar, ClientInWindow(hwnd));
    const POINT local = ScreenToWindow(hwnd, screen);
    const WORD part = ScrollBarPartAt(barRect, vertical, b->info, local);
    if (part == SB_ENDSCROLL || ArrowDisabled(*b, part))
        return;
    auto state = StateOf<ScrollState>(hwnd);
    auto send = [&](WORD code, int pos) {
        ::SendMessageW(hwnd, message, util::CodeParam(code, static_cast<WORD>(pos)), 0);
    };
    auto along = [vertical](POINT p) { return vertical ? p.y : p.x; };
    const bool thumb = part == SB_THUMBTRACK;
    int grab = 0;
    if (thumb) {
        // Both bar and pointer are in window coordinates while thumbStart counts from the bar, so
        // this grab also holds the bar's own offset. Subtracting it from a later pointer gives a
        // thumb start that counts from the bar again.
        grab = along(local) - LayoutScrollBar(barRect, vertical, b->info).thumbStart;
        b->info.nTrackPos = b->info.nPos;
        state->draggedBar = bar;
    } else {
        // The owner's handler runs here and may change the bar or destroy the window, so the bar
        // is looked up again in the loop.
        send(part, 0);
    }
    if (!thumb)
        ::SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
    ::SetCapture(hwnd);
    POINT pointer = local;
    MSG msg{};
    detail::ModalMessages messages;
    // Ends as soon as the window is gone or something else takes the capture.
    while (::IsWindow(hwnd) && ::GetCapture() == hwnd) {
        if (!messages.Next(msg))
            break;
        if (msg.hwnd == hwnd && msg.message == WM_TIMER && msg.wParam == kRepeatTimer) {
            b = WindowBar(hwnd, bar);
            if (b == nullptr)
                break;
            ::SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
            // Measured anew each time, because the handler may have scrolled or resized the
            // window. Paging thus stops once the thumb arrives under the pointer, and as the timer
            // keeps running, it resumes if the pointer moves back onto the same part.
            const RECT now = WindowBarRect(bar, ClientInWindow(hwnd));
            if (ScrollBarPartAt(now, vertical, b->info, pointer) == part &&
                !ArrowDisabled(*b, part))
                send(part, 0);
            continue;
        }
        if (msg.hwnd == hwnd && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)) {
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ::ClientToScreen(hwnd, &p);
            // Mouse messages carry client coordinates; the bar is measured from the window's
            // corner, so the point goes by way of the screen.
            pointer = ScreenToWindow(hwnd, p);
            b = WindowBar(hwnd, bar);
            if (b == nullptr)
                break;
            if (thumb) {
                const RECT now = WindowBarRect(bar, ClientInWindow(hwnd));
                const int pos = PositionForThumb(now, vertical, b->info, along(pointer) - grab);
                if (pos != b->info.nTrackPos) {
                    // Stored before the message goes out, so a handler that asks for SIF_TRACKPOS
                    // reads the full position and not the 16 bits in wParam.
                    b->info.nTrackPos = pos;
                    RedrawBar(hwnd, bar);
                    send(SB_THUMBTRACK, pos);
                }
            }
            // A release that went astray (to another grab of the display)
            // ends the press at the next move.
            if (msg.message == WM_LBUTTONUP || !(msg.wParam & MK_LBUTTON))
                break;
            continue;
        }
        // Other mouse input waits for the end of the press; the rest goes on.
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
            continue;
        // Escape closes the press like a release and is not passed on; a thumb drag still reports
        // its last tracked position.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            break;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // The state is touched only if the window outlived the loop, as it belongs to the window.
    if (::IsWindow(hwnd)) {
        ::KillTimer(hwnd, kRepeatTimer);
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
        if (auto* ended = WindowBar(hwnd, bar)) {
            if (thumb) {
                // Cleared before the final position is sent, so that painting from then on shows
                // the position the owner has set. The redraw after it moves the thumb back if the
                // owner set none.
                state->draggedBar = -1;
                send(SB_THUMBPOSITION, ended->info.nTrackPos);
                RedrawBar(hwnd, bar);
            }
            send(SB_ENDSCROLL, 0);
        }
    }
}

} // namespace

void PaintWindowScrollBars(HWND hwnd, HDC windowDC, const RECT& client) {
    const DWORD style = StyleOf(hwnd);
    auto state = StateOf<ScrollState>(hwnd);
    for (int bar : {SB_VERT, SB_HORZ}) {
        if (!(style & StyleBit(bar)))
            continue;
        // A copy, so showing the tracked position during a drag leaves the stored one alone.
        SCROLLINFO info = state->bars[bar].info;
        if (state->draggedBar == bar)
            info.nPos = info.nTrackPos;
        PaintScrollBar(windowDC, WindowBarRect(bar, client), bar == SB_VERT, info,
                       state->bars[bar].disabled);
    }
    // The corner between two bars.
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
        // The corner takes its width from the vertical bar and its height from the horizontal one.
        const RECT v = WindowBarRect(SB_VERT, client), h = WindowBarRect(SB_HORZ, client);
        zk3x::gdi::FillSolidRect(windowDC, RECT{v.left, h.top, v.right, h.bottom},
                                 GetSysColor(COLOR_BTNFACE));
    }
}

void RegisterScrollBarClass() {
    detail::RegisterControlClass(WC_SCROLLBARW, CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC,
                                 ScrollBarProc);
    // Lets the window manager paint and track frame bars through this code without calling it by
    // name.
    ui::SetWindowScrollBarHandlers({&PaintWindowScrollBars, &TrackWindowBar});
}

} // namespace zk3x::controls

using namespace zk3x::controls;

// Returns the position after clamping, which may differ from the one asked for. Controls are
// reached by message, frame bars through their stored state.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    if (!info)
        return 0;
    if (IsControl(hwnd, bar))
        return static_cast<int>(
            SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    Bar* b = WindowBar(hwnd, bar);
    return b ? Apply(hwnd, bar, *b, *info, redraw != FALSE) : 0;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (!info)
        return FALSE;
    if (IsControl(hwnd, bar))
        return static_cast<BOOL>(
            SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    Bar* b = WindowBar(hwnd, bar);
    // A bar that was never set and is not shown has nothing to report; one that was set keeps its
    // values while hidden.
    if (!b || (!b->set && !(util::StyleOf(hwnd) & StyleBit(bar))))
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = b->info.nMin;
        info->nMax = b->info.nMax;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = b->info.nPage;
    if (info->fMask & SIF_POS)
        info->nPos = b->info.nPos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = b->info.nTrackPos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    SCROLLINFO current{sizeof current, SIF_POS, 0, 0, 0, 0, 0};
    // Should this fail, current keeps its zero and the old position is reported as 0.
    GetScrollInfo(hwnd, bar, &current);
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return current.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

// Goes through Apply, so on a window's own bar an empty range such as 0 to 0 also hides it. The
// page is kept.
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
    if (!IsWindow(hwnd))
        return FALSE;
    SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    const BOOL ok = GetScrollInfo(hwnd, bar, &si);
    // On failure both outputs are set to 0 instead of being left untouched.
    if (min)
        *min = ok ? si.nMin : 0;
    if (max)
        *max = ok ? si.nMax : 0;
    return ok;
}

BOOL EnableScrollBar(HWND hwnd, UINT bars, UINT arrows) {
    const int which = static_cast<int>(bars);
    if (which == SB_CTL)
        return static_cast<BOOL>(SendMessageW(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    bool changed = false;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (which != bar && which != SB_BOTH)
            continue;
        Bar* b = WindowBar(hwnd, bar);
        if (!b)
            return FALSE;
        if (b->disabled != arrows) {
            b->disabled = arrows;
            changed = true;
        }
    }
    // One call serves both bars, as redrawing the frame covers them together.
    if (changed)
        RedrawBar(hwnd, SB_HORZ);
    return changed;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (!IsWindow(hwnd))
        return FALSE;
    if (bar == SB_CTL) {
        // A control is a window of its own and is shown or hidden whole; a frame bar is only a
        // style bit, and SB_BOTH changes two at once.
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    ShowBar(hwnd, bar, show != FALSE);
    return TRUE;
}
