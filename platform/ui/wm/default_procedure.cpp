// What DefWindowProc does for painting, the frame, the mouse, the keyboard
// and the system commands; the core does the rest (text, icons, WM_CLOSE).
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/wm_state.h"

#include <chrono>

namespace zk3x::ui::detail {

namespace {

// Passes a message on in the character form it came in, so that a window sees the same kind of
// text throughout.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
    return unicode ? SendMessageW(hwnd, message, wParam, lParam)
                   : SendMessageA(hwnd, message, wParam, lParam);
}

// The coordinates are signed 16-bit halves: a low word of 0xFFF6 is x = -10, as on a monitor left
// of the primary one.
POINT PointOf(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// Opposite edges and opposite corners share a cursor. These are system cursors, loaded with a null
// instance, and must not be destroyed.
HCURSOR CursorForHit(LRESULT hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return LoadCursorW(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM:
        return LoadCursorW(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return LoadCursorW(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return LoadCursorW(nullptr, IDC_SIZENESW);
    default:
        return LoadCursorW(nullptr, IDC_ARROW);
    }
}

// Only records the window, the press position and the starting rectangle in the shared
// window-manager state; nothing moves here. A minimized window starts no drag.
void BeginDrag(HWND hwnd, POINT screen) {
    auto state = Get(hwnd);
    if (!state || IsIconic(hwnd))
        return;
    std::lock_guard guard(Wm().lock);
    Wm().dragging = hwnd;
    Wm().dragStart = screen;
    Wm().dragRect = state->rect;
}

// WM_PRINT: the non-client area, the background, the client area and the
// children, each into the given context at its place.
void Print(HWND hwnd, HDC hdc, LPARAM flags) {
    if ((flags & PRF_CHECKVISIBLE) && !IsVisible(hwnd))
        return;
    RECT client{};
    if (auto state = Get(hwnd)) {
        std::lock_guard guard(Wm().lock);
        client = state->client;
    }
    POINT previous{};
    const bool nonClient = (flags & PRF_NONCLIENT) != 0;
    // Client coordinates start inside the frame, so the origin moves by the client offset for
    // everything drawn below, and the old origin is put back at the end.
    if (nonClient)
        OffsetViewportOrgEx(hdc, client.left, client.top, &previous);
    if (flags & PRF_ERASEBKGND)
        SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    if (flags & PRF_CLIENT)
        SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), flags);
    if (flags & PRF_CHILDREN) {
        auto children = zk3x::window::ChildWindows(hwnd);
        // Bottom first, so that the top child ends on top.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            auto c = Get(*it);
            if (!c || !(StyleOf(*it) & WS_VISIBLE))
                continue;
            // The rectangle is copied so that the lock is free again before the recursive call,
            // which takes it too and sends messages.
            RECT rect;
            {
                std::lock_guard guard(Wm().lock);
                rect = c->rect;
            }
            const int saved = SaveDC(hdc);
            OffsetViewportOrgEx(hdc, rect.left, rect.top, nullptr);
            // The origin is now the child's window corner, and PRF_NONCLIENT makes the call add
            // the child's own client offset. A child at (10, 20) with a client offset of (2, 2)
            // draws its client area from (12, 22) in its parent's client coordinates. SaveDC and
            // RestoreDC keep one child's changes from reaching the next.
            Print(*it, hdc, flags | PRF_NONCLIENT);
            RestoreDC(hdc, saved);
        }
    }
    if (nonClient)
        SetViewportOrgEx(hdc, previous.x, previous.y, nullptr);
}

// The bars of SC_VSCROLL / SC_HSCROLL, as the scroll-bar functions number
// them.
constexpr int SB_HORIZONTAL = 0;
constexpr int SB_VERTICAL = 1;

// A press on the icon opens the system menu; a second press there soon
// after, which leaves the menu, closes the window as a double click would.
void PressOnIcon(HWND hwnd, POINT screen) {
    // Taken before the menu opens, so the time spent in the menu counts towards the double-click
    // limit.
    const auto opened = std::chrono::steady_clock::now();
    // A nonzero result ends the matter here, and the window may have been destroyed while the menu
    // was open.
    if (OpenSystemMenu(hwnd, false, screen) != 0 || !IsWindow(hwnd))
        return;
    // A negative key state means the button is down, so only a menu left by a new press goes on to
    // the close test.
    if (GetKeyState(VK_LBUTTON) >= 0)
        return;
    const auto elapsed = std::chrono::steady_clock::now() - opened;
    if (elapsed > std::chrono::milliseconds(GetDoubleClickTime()))
        return;
    const DWORD where = GetMessagePos();
    const LPARAM at = MAKELPARAM(GET_X_LPARAM(where), GET_Y_LPARAM(where));
    // The second press must land on the icon too, so the window is asked again what lies at that
    // point.
    if (SendMessageW(hwnd, WM_NCHITTEST, 0, at) == HTSYSMENU)
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, at);
}

} // namespace

// Returns true when the message is dealt with, with its answer in result, and false to leave it to
// the core. The answer starts at 0, so a case that sets nothing replies 0. Many cases send further
// messages to this window or its parent, whose procedures may run any code, so the lock is never
// held across a send.
bool DefaultMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode,
                    LRESULT* result) {
    *result = 0;
    switch (message) {
    case WM_NCCALCSIZE: {
        const DWORD style = StyleOf(hwnd), exStyle = ExStyleOf(hwnd);
        if (lParam == 0)
            return true;
        // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
        // proposed window; otherwise it is a plain RECT. Either way the window rectangle is
        // overwritten in place with the client rectangle.
        RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                            : reinterpret_cast<RECT*>(lParam);
        *rect = ComputeClientRect(hwnd, *rect, style, exStyle);
        return true;
    }
    case WM_NCHITTEST:
        *result = DefaultHitTest(hwnd, PointOf(lParam));
        return true;
    case WM_NCPAINT:
        DefaultNcPaint(hwnd);
        return true;
    case WM_NCACTIVATE:
        // The frame is marked for redrawing so that the caption can follow the new state. The TRUE
        // answer lets the activation change go ahead.
        InvalidateTree(hwnd, gdi::Region(), RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        *result = TRUE;
        return true;
    case WM_ACTIVATE:
        // The high word of wParam holds the minimized state, so only the low word is compared.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd))
            SetFocus(hwnd);
        return true;
    case WM_MOUSEACTIVATE:
        if (HWND parent = ParentOf(hwnd)) {
            // The parent decides first, and if it too relies on this default, the question climbs
            // on to its own parent. Only a zero answer falls through to MA_ACTIVATE.
            if (LRESULT r = Send(parent, WM_MOUSEACTIVATE, wParam, lParam, unicode)) {
                *result = r;
                return true;
            }
        }
        *result = MA_ACTIVATE;
        return true;
    case WM_SETCURSOR: {
        if (HWND parent = ParentOf(hwnd)) {
            // A parent that returns nonzero has set the cursor itself, so the child must not
            // replace it.
            if (Send(parent, WM_SETCURSOR, wParam, lParam, unicode)) {
                *result = TRUE;
                return true;
            }
        }
        // The sign matters: HTERROR is -2 and arrives as 0xFFFE in the low word, which would not
        // match without the cast.
        const LRESULT hit = static_cast<SHORT>(LOWORD(lParam));
        if (hit == HTCLIENT) {
            // A class without a cursor leaves the current one alone and answers 0.
            if (HCURSOR cursor = zk3x::window::ClassCursorOf(hwnd)) {
                SetCursor(cursor);
                *result = TRUE;
            }
            return true;
        }
        if (hit != HTERROR && hit != HTNOWHERE)
            SetCursor(CursorForHit(hit));
        return true;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = zk3x::window::ClassBackgroundOf(hwnd);
        // The 0 answer says the background was not erased, which BeginPaint reports to the painter
        // in fErase.
        if (brush == nullptr || wParam == 0)
            return true;
        const RECT client = ClientRectOf(hwnd);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        *result = 1;
        return true;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty pair validates the update region; without it WM_PAINT would keep coming back.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return true;
    }
    case WM_PRINT:
        if (wParam != 0)
            Print(hwnd, reinterpret_cast<HDC>(wParam), lParam);
        return true;
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (pos == nullptr)
            return true;
        auto state = Get(hwnd);
        if (!state)
            return true;
        // Both rectangles are copied under one lock, so they belong together, and the lock is
        // released before the sends below.
        RECT rect, client;
        {
            std::lock_guard guard(Wm().lock);
            rect = state->rect;
            client = state->client;
        }
        // WM_MOVE and WM_SIZE come from here, so a window procedure that keeps WM_WINDOWPOSCHANGED
        // to itself gets neither from this code. The client rectangle is relative to the window: a
        // window at x = 100 with client.left = 4 reports 104, and a client from 4 to 204 reports a
        // width of 200.
        if (!(pos->flags & SWP_NOCLIENTMOVE))
            Send(hwnd, WM_MOVE, 0, MAKELPARAM(rect.left + client.left, rect.top + client.top),
                 unicode);
        if (!(pos->flags & SWP_NOCLIENTSIZE)) {
            const WPARAM kind = IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED;
            Send(hwnd, WM_SIZE, kind,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top), unicode);
        }
        return true;
    }
    case WM_SETFONT: {
        if (auto state = Get(hwnd)) {
            std::lock_guard guard(Wm().lock);
            state->font = reinterpret_cast<HFONT>(wParam);
        }
        // The low word of lParam is the caller's wish for an immediate redraw; the font is stored
        // either way.
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return true;
    }
    case WM_GETFONT:
        if (auto state = Get(hwnd)) {
            std::lock_guard guard(Wm().lock);
            *result = reinterpret_cast<LRESULT>(state->font);
        }
        return true;
    case WM_SYSCOMMAND:
        // The low four bits can carry a hit-test code and are masked off: SC_VSCROLL | HTVSCROLL
        // is 0xF077 and compares as 0xF070.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return true;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return true;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return true;
        case SC_MOVE:
        case SC_SIZE:
            return true;
        case SC_KEYMENU:
            // Alt+Space; other letters would pick from a menu bar, which no
            // window here draws.
            if (lParam == L' ')
                OpenSystemMenu(hwnd, true, POINT{});
            return true;
        case SC_MOUSEMENU:
            PressOnIcon(hwnd, PointOf(lParam));
            return true;
        case SC_VSCROLL:
        case SC_HSCROLL:
            TrackWindowScrollBar(hwnd,
                                 (wParam & 0xFFF0) == SC_VSCROLL ? SB_VERTICAL : SB_HORIZONTAL,
                                 PointOf(lParam));
            return true;
        default:
            return false; // SC_CLOSE: the core sends WM_CLOSE
        }
    case WM_NCLBUTTONDOWN:
        // Presses on the frame become WM_SYSCOMMAND messages sent to the window, so its procedure
        // can catch or refuse them before the default acts. A caption press is the exception and
        // starts the drag directly.
        switch (static_cast<LRESULT>(wParam)) {
        case HTCAPTION:
            BeginDrag(hwnd, PointOf(lParam));
            return true;
        case HTCLOSE:
            Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam, unicode);
            return true;
        case HTSYSMENU:
            Send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, lParam, unicode);
            return true;
        case HTVSCROLL:
            Send(hwnd, WM_SYSCOMMAND, SC_VSCROLL | HTVSCROLL, lParam, unicode);
            return true;
        case HTHSCROLL:
            Send(hwnd, WM_SYSCOMMAND, SC_HSCROLL | HTHSCROLL, lParam, unicode);
            return true;
        default:
            return true;
        }
    case WM_NCLBUTTONDBLCLK:
        switch (static_cast<LRESULT>(wParam)) {
        case HTSYSMENU:
            Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam, unicode);
            return true;
        case HTVSCROLL:
        case HTHSCROLL:
            // A quick second press on a bar scrolls once more.
            return DefaultMessage(hwnd, WM_NCLBUTTONDOWN, wParam, lParam, unicode, result);
        default:
            return true;
        }
    case WM_RBUTTONUP: {
        POINT p = PointOf(lParam);
        // WM_CONTEXTMENU carries screen coordinates while this message has client ones; the
        // non-client case below already has screen coordinates and passes lParam on unchanged.
        ClientToScreen(hwnd, &p);
        Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y), unicode);
        return true;
    }
    case WM_NCRBUTTONUP:
        Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam, unicode);
        return true;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // wParam stays as it was, so an ancestor that handles the context menu still learns which
        // window was clicked. Without a parent the answer stays 0.
        if (HWND parent = ParentOf(hwnd))
            *result = Send(parent, message, wParam, lParam, unicode);
        return true;
    case WM_SYSKEYDOWN:
        // Bit 29 is set while Alt is held. The command goes to the root, so Alt+F4 in a child
        // closes the whole top-level window.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            Send(RootOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0, unicode);
        return true;
    case WM_SYSCHAR:
        // A letter with Alt asks for a menu: a child hands Alt+Space on to
        // its parent, so that it reaches the top-level window's system menu.
        if (!(lParam & (1 << 29)))
            return true;
        // At the top-level window the space becomes SC_KEYMENU with lParam ' ', which opens the
        // system menu above.
        if (wParam == L' ' && (StyleOf(hwnd) & WS_CHILD) && ParentOf(hwnd) != nullptr)
            Send(ParentOf(hwnd), WM_SYSCHAR, wParam, lParam, unicode);
        else
            Send(hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam), unicode);
        return true;
    case WM_CANCELMODE:
        // A capture held by another window is left alone.
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return true;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        auto hdc = reinterpret_cast<HDC>(wParam);
        // Edit fields and list boxes get the window colour, the other controls the button face.
        // Text background and brush use the same colour, so text does not stand out in boxes. The
        // brush belongs to the system, and the control must not delete it.
        const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
        const int back = window ? COLOR_WINDOW : COLOR_BTNFACE;
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(back));
        *result = reinterpret_cast<LRESULT>(GetSysColorBrush(back));
        return true;
    }
    default:
        return false;
    }
}

} // namespace zk3x::ui::detail
