// The non-client area: frames, the caption and scroll-bar space, as the
// classic metrics size them; the default hit test and the default frame
// painting. On X11 the display's window manager draws the frame of a window
// with a caption, but the sizes stay these, so client rectangles are the
// same under every display.
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/non_client_handlers.h"
#include "platform/ui/wm/wm_state.h"

#include <algorithm>
#include <atomic>

namespace zk3x::ui::detail {

namespace {

// Sizes, hit-tests and paints the band between a window's outer rectangle and its client
// rectangle. The style bits become widths in FrameWidth, CaptionHeight and InsetsOf, and layout,
// hit test and painting all build on these, so a change to one of them moves all three together.
// RecalcClient stores the client rectangle that WM_NCCALCSIZE answers, relative to the window's
// corner, and DefaultHitTest and DefaultNcPaint read it back from the window's state. That state
// is read and written under Wm().lock, which is released before a message is sent. The system menu
// and the scroll bars go through atomic function pointers that are null until the controls set
// them.
struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The first match wins, so a resizable window with a caption gets the sizing frame. WS_CAPTION
// includes the WS_DLGFRAME bit, which gives a caption without WS_THICKFRAME the dialog frame.
int FrameWidth(DWORD style, DWORD exStyle) {
    if (style & WS_THICKFRAME)
        return GetSystemMetrics(SM_CXFRAME);
    if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME))
        return GetSystemMetrics(SM_CXDLGFRAME);
    if (style & WS_BORDER)
        return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

bool HasCaption(DWORD style) {
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Testing for nonzero would take a plain
    // border for a caption.
    return (style & WS_CAPTION) == WS_CAPTION;
}

int CaptionHeight(DWORD exStyle) {
    return GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// The parts add up from the outside in. With a frame of 4, a caption of 19, a client edge of 2 and
// a vertical bar of 16, the insets are left 6, top 25, right 22 and bottom 6.
Insets InsetsOf(DWORD style, DWORD exStyle) {
    Insets in;
    const int frame = FrameWidth(style, exStyle);
    in.left = in.top = in.right = in.bottom = frame;
    if (HasCaption(style))
        in.top += CaptionHeight(exStyle);
    int edge = 0;
    if (exStyle & WS_EX_CLIENTEDGE)
        edge += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE)
        edge += GetSystemMetrics(SM_CXBORDER);
    in.left += edge;
    in.top += edge;
    in.right += edge;
    in.bottom += edge;
    if (style & WS_VSCROLL)
        in.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        in.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return in;
}

HFONT CaptionFont() {
    // Made on first use and shared by every later caller, so nobody may delete it. The negative
    // height asks for a character height of 11 pixels instead of a cell height.
    static HFONT font = [] {
        LOGFONTW lf{};
        lf.lfHeight = -11;
        lf.lfWeight = FW_BOLD;
        wcscpy(lf.lfFaceName, L"Tahoma");
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

void FillColor(HDC hdc, const RECT& r, int index) {
    gdi::FillSolidRect(hdc, r, GetSysColor(index));
}

// What the controls handed over; read by any thread that handles a window.
std::atomic<SystemMenuHandler> systemMenuHandler{nullptr};
std::atomic<void (*)(HWND, HDC, const RECT&)> scrollBarPainter{nullptr};
std::atomic<void (*)(HWND, int, POINT)> scrollBarTracker{nullptr};

} // namespace

// The result is in the same coordinates as windowRect.
RECT ComputeClientRect(HWND, const RECT& windowRect, DWORD style, DWORD exStyle) {
    const Insets in = InsetsOf(style, exStyle);
    RECT client{windowRect.left + in.left, windowRect.top + in.top, windowRect.right - in.right,
                windowRect.bottom - in.bottom};
    // A window smaller than its insets gets an empty client rectangle, not an inverted one: a
    // width of 10 with insets 6 and 22 gives left 6 and right -12, and right is raised to 6.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

void RecalcClient(HWND hwnd) {
    auto state = Get(hwnd);
    if (!state)
        return;
    NCCALCSIZE_PARAMS params{};
    WINDOWPOS pos{};
    {
        std::lock_guard guard(Wm().lock);
        // All three rectangles start as the present window rectangle, so a handler that compares
        // old and new positions sees no move.
        params.rgrc[0] = state->rect;
        params.rgrc[1] = state->rect;
        params.rgrc[2] = state->rect;
    }
    pos.hwnd = hwnd;
    pos.x = params.rgrc[0].left;
    pos.y = params.rgrc[0].top;
    pos.cx = params.rgrc[0].right - params.rgrc[0].left;
    pos.cy = params.rgrc[0].bottom - params.rgrc[0].top;
    params.lppos = &pos;
    const RECT window = params.rgrc[0];
    // On entry rgrc[0] is the window rectangle, on return the client rectangle. The lock is not
    // held here, since the handler may call functions that take it, such as CaptionRect.
    SendMessageW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    RECT client = params.rgrc[0];
    // The answer comes from the window's own code and may lie anywhere, so it is forced into the
    // window. Left goes before right, because it is the lower bound for right: in a window from
    // 100 to 200, an answer of 250 to 90 becomes 200 to 200, an empty width.
    client.left = std::clamp(client.left, window.left, window.right);
    client.right = std::clamp(client.right, client.left, window.right);
    client.top = std::clamp(client.top, window.top, window.bottom);
    client.bottom = std::clamp(client.bottom, client.top, window.bottom);
    std::lock_guard guard(Wm().lock);
    // Kept relative to the window's corner, so that a move alone leaves it valid: a client left of
    // 106 in a window at 100 is stored as 6.
    state->client = RECT{client.left - window.left, client.top - window.top,
                         client.right - window.left, client.bottom - window.top};
    GeometryChanged();
}

// In window coordinates, and empty for a window without a caption, which callers test for.
RECT CaptionRect(HWND hwnd) {
    const DWORD style = StyleOf(hwnd), exStyle = ExStyleOf(hwnd);
    if (!HasCaption(style))
        return RECT{};
    auto state = Get(hwnd);
    if (!state)
        return RECT{};
    const int frame = FrameWidth(style, exStyle);
    std::lock_guard guard(Wm().lock);
    const int width = state->rect.right - state->rect.left;
    // The last row of the caption height is left out, for the separating line that DefaultNcPaint
    // draws. With a width of 200, a frame of 4 and a caption height of 19 this is 4, 4, 196, 22,
    // and row 22 holds the line.
    return RECT{frame, frame, width - frame, frame + CaptionHeight(exStyle) - 1};
}

namespace {

// Two pixels wider than tall. A caption of 4, 4, 196, 22 gives h = 14 and a box of 178, 6, 194,
// 20. Hit test and painting share it, so the button reacts where it is drawn.
RECT CloseBox(const RECT& caption) {
    const int h = caption.bottom - caption.top - 4;
    return RECT{caption.right - 2 - (h + 2), caption.top + 2, caption.right - 2,
                caption.top + 2 + h};
}

RECT IconBox(const RECT& caption) {
    return RECT{caption.left + 1, caption.top + 1, caption.left + 1 + 16, caption.bottom - 1};
}

} // namespace

// Goes from the most specific answer to the most general: outside, client area, caption and its
// boxes, scroll bars, sizing frame, and then plain border for what is left.
LRESULT DefaultHitTest(HWND hwnd, POINT screen) {
    const RECT window = WindowRectOnScreen(hwnd);
    if (!PtInRect(&window, screen))
        return HTNOWHERE;
    auto state = Get(hwnd);
    if (!state)
        return HTNOWHERE;
    const POINT local{screen.x - window.left, screen.y - window.top};
    RECT client;
    {
        std::lock_guard guard(Wm().lock);
        // The shape is in window coordinates like `local`. Points it cuts away count as outside
        // even though the window rectangle contains them.
        if (state->shape && !state->shape->Contains(local.x, local.y))
            return HTNOWHERE;
        client = state->client;
    }
    if (PtInRect(&client, local))
        return HTCLIENT;
    const DWORD style = StyleOf(hwnd), exStyle = ExStyleOf(hwnd);
    const RECT caption = CaptionRect(hwnd);
    if (!gdi::RectEmpty(caption) && PtInRect(&caption, local)) {
        // Without WS_SYSMENU neither box is drawn, so the whole strip counts as caption.
        if (style & WS_SYSMENU) {
            const RECT icon = IconBox(caption), close = CloseBox(caption);
            if (PtInRect(&icon, local))
                return HTSYSMENU;
            if (PtInRect(&close, local))
                return HTCLOSE;
        }
        return HTCAPTION;
    }
    // The square where two bars meet belongs to neither and falls through to the tests below.
    if ((style & WS_VSCROLL) && local.x >= client.right && local.y >= client.top &&
        local.y < client.bottom)
        return HTVSCROLL;
    if ((style & WS_HSCROLL) && local.y >= client.bottom && local.x >= client.left &&
        local.x < client.right)
        return HTHSCROLL;
    if (style & WS_THICKFRAME) {
        const int frame = FrameWidth(style, exStyle);
        const int w = window.right - window.left, h = window.bottom - window.top;
        // In a corner two of these are true at once, which is why the corners are tested before
        // the sides. With w = 200 and a frame of 4, x from 0 to 3 is left and x from 196 is right.
        const bool left = local.x < frame, right = local.x >= w - frame;
        const bool top = local.y < frame, bottom = local.y >= h - frame;
        if (top && left)
            return HTTOPLEFT;
        if (top && right)
            return HTTOPRIGHT;
        if (bottom && left)
            return HTBOTTOMLEFT;
        if (bottom && right)
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    return HTBORDER;
}

// Works from the outside in: `r` is what remains inside the parts drawn so far, and each step
// shrinks it for the next.
void DefaultNcPaint(HWND hwnd) {
    auto state = Get(hwnd);
    if (!state)
        return;
    const DWORD style = StyleOf(hwnd), exStyle = ExStyleOf(hwnd);
    RECT rect, client;
    {
        std::lock_guard guard(Wm().lock);
        rect =
            RECT{0, 0, state->rect.right - state->rect.left, state->rect.bottom - state->rect.top};
        client = state->client;
    }
    if (EqualRect(&rect, &client))
        return;
    HDC hdc = GetWindowDC(hwnd);
    if (hdc == nullptr)
        return;
    // Takes the client area out of the clip, so that no fill below can run over what the window
    // drew there.
    ExcludeClipRect(hdc, client.left, client.top, client.right, client.bottom);

    RECT r = rect;
    const int frame = FrameWidth(style, exStyle);
    if (style & WS_THICKFRAME) {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // EDGE_RAISED has already used two pixels, so the loop adds plain rings for the rest: a
        // frame of 4 gets two more, and `r` ends 4 pixels in, as InsetsOf counted.
        for (int i = 2; i < frame; ++i) {
            gdi::Draw3dRect(hdc, r, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
            InflateRect(&r, -1, -1);
        }
    } else if (frame >= 2) {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        for (int i = 2; i < frame; ++i) {
            gdi::Draw3dRect(hdc, r, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
            InflateRect(&r, -1, -1);
        }
    } else if (frame == 1) {
        gdi::Draw3dRect(hdc, r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }

    const RECT caption = CaptionRect(hwnd);
    if (!gdi::RectEmpty(caption)) {
        bool active;
        {
            std::lock_guard guard(Wm().lock);
            active = Wm().active == hwnd;
        }
        FillColor(hdc, caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        FillColor(hdc, RECT{caption.left, caption.bottom, caption.right, caption.bottom + 1},
                  COLOR_BTNFACE);
        RECT text = caption;
        text.left += 4;
        if (style & WS_SYSMENU) {
            const RECT icon = IconBox(caption);
            // Asks for the small icon first and the big one second. If the window has neither, the
            // title starts at the left margin.
            auto small = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
            if (small == nullptr)
                small = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
            if (small != nullptr) {
                DrawIconEx(hdc, icon.left, icon.top, small, 16, 16, 0, nullptr, DI_NORMAL);
                text.left = icon.right + 3;
            }
            RECT close = CloseBox(caption);
            FillColor(hdc, close, COLOR_BTNFACE);
            DrawEdge(hdc, &close, EDGE_RAISED, BF_RECT);
            // Declared before the selection, so that the pen outlives it when both are destroyed
            // in reverse order.
            gdi::Owned<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT)));
            gdi::SelectedObject selected(hdc, pen.Get());
            const int cx = (close.left + close.right) / 2, cy = (close.top + close.bottom) / 2;
            // Draws the cross twice, one pixel apart, to make its strokes thicker. LineTo leaves
            // out the end point, so each stroke covers seven rows, from cy - 3 to cy + 3.
            for (int d = 0; d < 2; ++d) {
                MoveToEx(hdc, cx - 4 + d, cy - 3, nullptr);
                LineTo(hdc, cx + 3 + d, cy + 4);
                MoveToEx(hdc, cx + 2 + d, cy - 3, nullptr);
                LineTo(hdc, cx - 5 + d, cy + 4);
            }
            text.right = close.left - 2;
        }
        // Room for 255 characters and the terminator; a longer title is cut here before DrawTextW
        // adds an ellipsis for what does not fit.
        wchar_t title[256] = {};
        GetWindowTextW(hwnd, title, 256);
        gdi::SavedDC saved(hdc);
        SelectObject(hdc, CaptionFont());
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawTextW(hdc, title, -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        // Skips the separating line too. With the caption's bottom at 22 this gives 23, which is
        // the frame of 4 plus the caption height of 19.
        r.top = caption.bottom + 1;
    }

    if (exStyle & WS_EX_CLIENTEDGE)
        DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (exStyle & WS_EX_STATICEDGE)
        DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);

    // Scroll-bar space: the bars as the controls draw them, or a plain track
    // while no control has said how.
    if (auto paint = scrollBarPainter.load();
        paint != nullptr && (style & (WS_VSCROLL | WS_HSCROLL))) {
        paint(hwnd, hdc, client);
    } else {
        // The plain tracks fill the space between the client area and `r`, which by now lies
        // inside the frame and the edges.
        if (style & WS_VSCROLL)
            FillColor(hdc, RECT{client.right, client.top, r.right, client.bottom}, COLOR_SCROLLBAR);
        if (style & WS_HSCROLL)
            FillColor(hdc, RECT{client.left, client.bottom, client.right, r.bottom},
                      COLOR_SCROLLBAR);
    }
    // Neither bar covers the square between them, so it is filled here whoever drew the bars.
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
        FillColor(hdc, RECT{client.right, client.bottom, r.right, r.bottom}, COLOR_BTNFACE);
    ReleaseDC(hwnd, hdc);
}

// Returns what the handler returns, or 0 when there is no handler or the window has no WS_SYSMENU.
UINT OpenSystemMenu(HWND hwnd, bool fromKeyboard, POINT pressed) {
    const SystemMenuHandler show = systemMenuHandler.load();
    if (show == nullptr || !(StyleOf(hwnd) & WS_SYSMENU))
        return 0;
    // Under the icon when the window draws the standard caption; otherwise
    // where the press was, or at the client area's corner for the keyboard.
    POINT at = pressed;
    const RECT caption = CaptionRect(hwnd);
    if (!gdi::RectEmpty(caption)) {
        const RECT window = WindowRectOnScreen(hwnd);
        const RECT icon = IconBox(caption);
        // From window to screen coordinates: with the window at 100, 50 and an icon box whose left
        // is 5 and bottom 21, the menu opens at 105, 71.
        at = POINT{window.left + icon.left, window.top + icon.bottom};
    } else if (fromKeyboard) {
        at = POINT{0, 0};
        ClientToScreen(hwnd, &at);
    }
    return show(hwnd, at, fromKeyboard);
}

// False tells the caller that nothing tracked the press; true comes after the tracker has
// returned.
bool TrackWindowScrollBar(HWND hwnd, int bar, POINT screen) {
    const auto track = scrollBarTracker.load();
    if (track == nullptr)
        return false;
    track(hwnd, bar, screen);
    return true;
}

} // namespace zk3x::ui::detail

namespace zk3x::ui {

void SetSystemMenuHandler(SystemMenuHandler handler) {
    detail::systemMenuHandler.store(handler);
}

// The two pointers are stored one after the other, not as a pair, so each reader loads and tests
// just the one it calls. A null member brings back the plain behaviour for its part.
void SetWindowScrollBarHandlers(const WindowScrollBarHandlers& handlers) {
    detail::scrollBarPainter.store(handlers.paint);
    detail::scrollBarTracker.store(handlers.track);
}

} // namespace zk3x::ui

using namespace zk3x::ui::detail;
namespace gdi = zk3x::gdi;

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
    if (rect == nullptr)
        return FALSE;
    // Scroll bars are left out of the calculation, as on Windows: a caller who wants them adds
    // their size.
    const DWORD frameStyle = style & ~(WS_VSCROLL | WS_HSCROLL);
    // Measures the insets on a sample rectangle large enough that no clamping sets in. With insets
    // of 6, 25, 6, 6 the inner one is 6, 25, 9994, 9994, and a client of 0, 0, 300, 200 grows to
    // -6, -25, 306, 206.
    const RECT inner = ComputeClientRect(nullptr, RECT{0, 0, 10000, 10000}, frameStyle, exStyle);
    rect->left -= inner.left;
    rect->top -= inner.top;
    rect->right += 10000 - inner.right;
    rect->bottom += 10000 - inner.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

int DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    if (hdc == nullptr || rect == nullptr)
        return FALSE;
    RECT r = *rect;
    // Draws one-pixel lines on the sides named in `flags` and then shrinks `r` on just those
    // sides, so that the next ring lies inside. Bottom and right come last and therefore own the
    // top right and bottom left corners.
    auto ring = [&](COLORREF topLeft, COLORREF bottomRight) {
        gdi::Owned<HBRUSH> tl(CreateSolidBrush(topLeft)), br(CreateSolidBrush(bottomRight));
        if (flags & BF_TOP) {
            RECT s{r.left, r.top, r.right, r.top + 1};
            FillRect(hdc, &s, tl.Get());
        }
        if (flags & BF_LEFT) {
            RECT s{r.left, r.top, r.left + 1, r.bottom};
            FillRect(hdc, &s, tl.Get());
        }
        if (flags & BF_BOTTOM) {
            RECT s{r.left, r.bottom - 1, r.right, r.bottom};
            FillRect(hdc, &s, br.Get());
        }
        if (flags & BF_RIGHT) {
            RECT s{r.right - 1, r.top, r.right, r.bottom};
            FillRect(hdc, &s, br.Get());
        }
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    };
    const COLORREF light = GetSysColor(COLOR_3DLIGHT), hilight = GetSysColor(COLOR_BTNHIGHLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    // At most one outer and one inner ring are drawn, and raised wins if both bits are set. A ring
    // that is not asked for takes no space: EDGE_RAISED with BF_RECT turns 0 to 100 into 2 to 98,
    // BDR_SUNKENOUTER into 1 to 99.
    if (edge & BDR_RAISEDOUTER)
        ring(light, dark);
    else if (edge & BDR_SUNKENOUTER)
        ring(shadow, hilight);
    if (edge & BDR_RAISEDINNER)
        ring(hilight, shadow);
    else if (edge & BDR_SUNKENINNER)
        ring(dark, light);
    if ((flags & BF_MIDDLE) && !gdi::RectEmpty(r))
        gdi::FillSolidRect(hdc, r, GetSysColor(COLOR_BTNFACE));
    // The caller's rectangle changes only on request; DefaultNcPaint relies on this to step
    // inward.
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}
