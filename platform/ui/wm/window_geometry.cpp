// Window rectangles and coordinates, showing, hiding and minimising, moving
// and sizing with their messages, z-order and the enabled state.
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/wm/wm_state.h"

#include <algorithm>

namespace zk3x::ui::detail {
namespace {

using zk3x::window::ChildWindows;
using zk3x::window::SetStyleQuietly;

// Invalidates what lay under a child at `rect` (its parent's client
// coordinates). A see-through child (WS_EX_TRANSPARENT) showed whatever its
// parent shows, which may be drawn further up (a page that paints nothing
// over its sheet's picture), so there the area is invalidated from the
// top-level window down.
void InvalidateUnder(HWND child, const RECT& rect) {
    // ParentOf gives null for a top-level window, so nothing is invalidated for one here; what
    // lies beneath it belongs to other windows with pictures of their own.
    HWND parent = ParentOf(child);
    if (parent == nullptr)
        return;
    const UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN;
    if (!(ExStyleOf(child) & WS_EX_TRANSPARENT)) {
        InvalidateTree(parent, gdi::Region(rect), flags);
        return;
    }
    HWND root = parent;
    while (IsChildWindow(root))
        root = ParentOf(root);
    // `rect` is in the parent's client coordinates and the region must be in the root's, so both
    // corners are converted. If the parent's client origin lies 30 right of and 40 below the
    // root's, {0,0,10,10} becomes {30,40,40,50}.
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    MapWindowPoints(parent, root, corners, 2);
    InvalidateTree(root, gdi::Region(RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y}),
                   flags);
}

// Passes the current geometry, title and styles of a top-level window to the display, provided the
// window is marked native and a display is open. The flag is copied and the lock released first,
// because NativeInfoOf takes the same lock and sends WM_GETICON to the window.
void Configure(HWND hwnd) {
    if (IsChildWindow(hwnd))
        return;
    auto state = Get(hwnd);
    if (!state)
        return;
    bool native;
    {
        std::lock_guard guard(Wm().lock);
        native = state->native;
    }
    if (native)
        if (auto* display = DisplayIfOpen())
            display->Configure(NativeInfoOf(hwnd));
}

// True when the focus is on `hwnd` or a descendant. The climb goes through ParentOf, which stops
// at a top-level window, so focus in an owned dialog does not count as inside its owner. With no
// focus window the loop does not run and the answer is false.
bool FocusInside(HWND hwnd) {
    HWND focus;
    {
        std::lock_guard guard(Wm().lock);
        focus = Wm().focus;
    }
    for (HWND w = focus; w != nullptr; w = ParentOf(w))
        if (w == hwnd)
            return true;
    return false;
}

// The same climb from the capture window; Conceal uses it so that hiding a parent also ends a
// capture held by one of its descendants.
bool CaptureInside(HWND hwnd) {
    HWND capture;
    {
        std::lock_guard guard(Wm().lock);
        capture = Wm().capture;
    }
    for (HWND w = capture; w != nullptr; w = ParentOf(w))
        if (w == hwnd)
            return true;
    return false;
}

// The window that becomes active when `hwnd` stops being shown: its owner,
// else the next visible top-level window of the thread.
HWND NextToActivate(HWND hwnd) {
    HWND owner = GetWindow(hwnd, GW_OWNER);
    // A disabled owner is passed over: it is typically blocked by another modal dialog and could
    // not take input if it were activated.
    if (owner != nullptr && IsVisible(owner) && !(StyleOf(owner) & WS_DISABLED))
        return owner;
    const DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    for (HWND top : ChildWindows(nullptr)) {
        if (top == hwnd || GetWindowThreadProcessId(top, nullptr) != thread)
            continue;
        // Minimised and disabled windows are skipped as well. When none qualifies the result is
        // null, and Conceal passes that on to ActivateWindow.
        const DWORD style = StyleOf(top);
        if ((style & WS_VISIBLE) && !(style & (WS_MINIMIZE | WS_DISABLED)))
            return top;
    }
    return nullptr;
}

// Marks the window native, which lets PresentDirty deliver its drawing, and asks the display to
// show it. The whole existing picture becomes dirty because a newly shown native window has
// received none of it. Clearing `painted` makes RunIdleSnapshots wait until the window has been
// painted again.
void ShowNative(HWND hwnd) {
    auto state = Get(hwnd);
    if (!state)
        return;
    {
        std::lock_guard guard(Wm().lock);
        state->native = true;
        state->painted = false;
        if (state->picture)
            state->dirty = RECT{0, 0, state->picture->Width(), state->picture->Height()};
    }
    // An owner not shown yet (a dialog whose start-up shows a box) gets its
    // native window now, so that the display can tie the owned one to it.
    HWND owner = GetWindow(hwnd, GW_OWNER);
    if (owner != nullptr && !IsChildWindow(owner)) {
        // `prepare` records, under the lock, whether this call turned the owner's flag on, so a
        // second owned window does not prepare the same owner again. Prepare itself runs after the
        // lock is released, since NativeInfoOf takes it.
        bool prepare = false;
        if (auto ownerState = Get(owner)) {
            std::lock_guard guard(Wm().lock);
            prepare = !ownerState->native;
            ownerState->native = true;
        }
        if (prepare)
            Display()->Prepare(NativeInfoOf(owner));
    }
    Display()->Show(NativeInfoOf(hwnd));
}

// Sets WS_VISIBLE before anything else, so that the native window and the invalidation already see
// a visible window. It sends no WM_SHOWWINDOW and does not activate; ShowWindow does both around
// it.
void Reveal(HWND hwnd) {
    SetStyleQuietly(hwnd, GWL_STYLE, StyleOf(hwnd) | WS_VISIBLE);
    if (!IsChildWindow(hwnd))
        ShowNative(hwnd);
    InvalidateTree(hwnd, gdi::Region(ClientRectOf(hwnd)),
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Hides a window in a fixed order. The rectangle and active state are read first, focus and
// capture are taken away next, and then the visible bit is cleared. After that a child has the
// area under it repainted, while a top-level window is hidden by the display and hands activation
// on if it was active.
void Conceal(HWND hwnd) {
    RECT rect{};
    if (auto state = Get(hwnd)) {
        std::lock_guard guard(Wm().lock);
        rect = state->rect;
    }
    const bool wasActive = [&] {
        std::lock_guard guard(Wm().lock);
        return Wm().active == hwnd;
    }();
    // A child passes the focus up to its parent; a top-level window has no parent to take it, so
    // the focus is dropped.
    if (FocusInside(hwnd))
        SetFocus(IsChildWindow(hwnd) ? ParentOf(hwnd) : nullptr);
    if (CaptureInside(hwnd))
        ReleaseCapture();
    SetStyleQuietly(hwnd, GWL_STYLE, StyleOf(hwnd) & ~WS_VISIBLE);
    if (ParentOf(hwnd) != nullptr) {
        InvalidateUnder(hwnd, rect);
    } else {
        // With `native` off, PresentDirty skips the window and keeps its dirty area for the next
        // time it is shown.
        if (auto state = Get(hwnd)) {
            std::lock_guard guard(Wm().lock);
            state->native = false;
        }
        if (auto* display = DisplayIfOpen())
            display->Hide(hwnd);
        if (wasActive)
            ActivateWindow(NextToActivate(hwnd), WA_ACTIVE);
    }
}

// Packs the client size with the width in the low word and the height in the high word: 300 by 200
// gives 0x00C8012C. A minimised window reports zero for both, whatever its stored client rectangle
// says.
void SendSize(HWND hwnd, WPARAM kind) {
    const RECT client = ClientRectOf(hwnd);
    const LPARAM size = kind == SIZE_MINIMIZED ? 0 : MAKELPARAM(client.right, client.bottom);
    SendMessageW(hwnd, WM_SIZE, kind, size);
}

} // namespace

void ShowInternal(HWND hwnd, bool show) {
    if (show)
        Reveal(hwnd);
    else
        Conceal(hwnd);
}

} // namespace zk3x::ui::detail

using namespace zk3x::ui::detail;
using zk3x::window::ChildWindows;
using zk3x::window::SetStyleQuietly;
namespace gdi = zk3x::gdi;

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (rect == nullptr || !Get(hwnd))
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    *rect = WindowRectOnScreen(hwnd);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (rect == nullptr || !Get(hwnd))
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    *rect = ClientRectOf(hwnd);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    if (point == nullptr || !Get(hwnd))
        return FALSE;
    const POINT origin = ClientOriginOnScreen(hwnd);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    if (point == nullptr || !Get(hwnd))
        return FALSE;
    const POINT origin = ClientOriginOnScreen(hwnd);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// Moves points from one window's client coordinates to another's by the difference of their screen
// origins; null stands for the screen. With origins (100,50) and (40,20) the shift is (60,30), so
// (5,5) becomes (65,35) and the result is 0x001E003C. Null `points` changes nothing but still
// returns the shift.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    const POINT a = from != nullptr ? ClientOriginOnScreen(from) : POINT{0, 0};
    const POINT b = to != nullptr ? ClientOriginOnScreen(to) : POINT{0, 0};
    const int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Returns whether the window was visible before the call, not whether the call succeeded. `style`
// is a copy from the start, used to judge the earlier state; places that write the style read it
// again, because messages and ShowInternal may have changed it meanwhile.
BOOL ShowWindow(HWND hwnd, int command) {
    if (!Get(hwnd))
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    const DWORD style = StyleOf(hwnd);
    const bool wasVisible = (style & WS_VISIBLE) != 0;
    const bool topLevel = !IsChildWindow(hwnd);
    switch (command) {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
        ShowInternal(hwnd, false);
        return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        // A hidden window is shown first and minimised afterwards, so it gets WM_SHOWWINDOW before
        // the WM_SIZE with SIZE_MINIMIZED.
        if (!wasVisible) {
            SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
            ShowInternal(hwnd, true);
        }
        if (!(style & WS_MINIMIZE)) {
            // The style is read afresh: writing back the copy from the start would lose the
            // WS_VISIBLE bit that Reveal may just have set.
            SetStyleQuietly(hwnd, GWL_STYLE, StyleOf(hwnd) | WS_MINIMIZE);
            if (topLevel)
                if (auto* display = DisplayIfOpen())
                    display->Minimize(hwnd);
            SendSize(hwnd, SIZE_MINIMIZED);
            bool active;
            {
                std::lock_guard guard(Wm().lock);
                active = Wm().active == hwnd;
            }
            // A minimised window should not stay active. Activation goes to its owner if that is
            // visible and not itself minimised, otherwise to no window.
            if (active) {
                HWND next = nullptr;
                HWND owner = GetWindow(hwnd, GW_OWNER);
                if (owner != nullptr && IsVisible(owner) && !IsIconic(owner))
                    next = owner;
                ActivateWindow(next, WA_ACTIVE);
            }
        }
        return wasVisible;
    }
    default: {
        bool restored = false;
        // Plain SW_SHOW is not in this list, so a minimised window shown with it stays minimised.
        if ((style & WS_MINIMIZE) && (command == SW_RESTORE || command == SW_SHOWNORMAL ||
                                      command == SW_SHOWDEFAULT || command == SW_MAXIMIZE)) {
            SetStyleQuietly(hwnd, GWL_STYLE, StyleOf(hwnd) & ~WS_MINIMIZE);
            restored = true;
        }
        if (!wasVisible) {
            SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
            ShowInternal(hwnd, true);
        } else if (restored && topLevel) {
            // A visible window coming back from minimised goes through ShowNative again, which
            // turns `native` back on, marks the whole picture dirty and calls the display's Show.
            // No WM_SHOWWINDOW is sent, as its visibility did not change.
            if (auto state = Get(hwnd)) {
                std::lock_guard guard(Wm().lock);
                state->native = false;
            }
            ShowInternal(hwnd, true);
        }
        if (restored)
            SendSize(hwnd, SIZE_RESTORED);
        if (topLevel && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
            !(StyleOf(hwnd) & WS_DISABLED))
            ActivateWindow(hwnd, WA_ACTIVE);
        return wasVisible;
    }
    }
}

// Works in stages: let the window adjust the proposal, store the rectangle, recompute the client
// area and picture, restack, show or hide, invalidate, tell the display, and report the outcome.
// `state` is a shared pointer, so the record stays valid even if a message handler destroys the
// window on the way.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags) {
    auto state = Get(hwnd);
    if (!state)
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    const bool child = IsChildWindow(hwnd);
    RECT old, oldClient;
    {
        std::lock_guard guard(Wm().lock);
        old = state->rect;
        oldClient = state->client;
    }
    WINDOWPOS pos{hwnd, after, x, y, width, height, flags};
    // With SWP_NOMOVE or SWP_NOSIZE the arguments are ignored and the present values filled in, so
    // WM_WINDOWPOSCHANGING shows the window its real position and size.
    if (flags & SWP_NOMOVE) {
        pos.x = old.left;
        pos.y = old.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = old.right - old.left;
        pos.cy = old.bottom - old.top;
    }
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // Clamped after the message, since the handler may have written other sizes into `pos`. A
    // width of -5 becomes 0, and neither side can exceed what a surface may have.
    pos.cx = std::clamp(pos.cx, 0, gdi::kMaxSurfaceSide);
    pos.cy = std::clamp(pos.cy, 0, gdi::kMaxSurfaceSide);
    const RECT rect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    const bool moved = rect.left != old.left || rect.top != old.top;
    const bool sized = rect.right - rect.left != old.right - old.left ||
                       rect.bottom - rect.top != old.bottom - old.top;
    {
        // The rectangle and the geometry count change under one lock, so cached origins and
        // regions stamped with the old count are recomputed when next asked for.
        std::lock_guard guard(Wm().lock);
        state->rect = rect;
        GeometryChanged();
    }
    const bool frameChanged = (flags & SWP_FRAMECHANGED) != 0;
    if (sized || frameChanged)
        RecalcClient(hwnd);
    // Children are drawn in their root's picture, so just a top-level window has one to resize.
    if (!child && (sized || frameChanged))
        ResizePicture(hwnd);

    bool restacked = false;
    if (!(flags & SWP_NOZORDER)) {
        // The order is remembered so that a request that changes nothing, such as raising the
        // window already on top, causes neither a repaint nor a Raise.
        const auto before = ChildWindows(child ? ParentOf(hwnd) : nullptr);
        const DWORD exStyle = ExStyleOf(hwnd);
        if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            const DWORD topmost = after == HWND_TOPMOST ? WS_EX_TOPMOST : 0;
            // A change of the topmost bit counts as restacking even if the order stays the same,
            // because the display must learn of it through Configure.
            if ((exStyle & WS_EX_TOPMOST) != topmost) {
                SetStyleQuietly(hwnd, GWL_EXSTYLE, (exStyle & ~WS_EX_TOPMOST) | topmost);
                restacked = true;
            }
            zk3x::window::SetZOrder(hwnd, zk3x::window::ZPlace::Top);
        } else if (after == HWND_TOP) {
            zk3x::window::SetZOrder(hwnd, zk3x::window::ZPlace::Top);
        } else if (after == HWND_BOTTOM) {
            zk3x::window::SetZOrder(hwnd, zk3x::window::ZPlace::Bottom);
        } else {
            zk3x::window::SetZOrder(hwnd, zk3x::window::ZPlace::After, after);
        }
        // Topmost windows stay above the others.
        if (!child) {
            for (HWND top : ChildWindows(nullptr))
                if (top != hwnd && (ExStyleOf(top) & WS_EX_TOPMOST) &&
                    !(ExStyleOf(hwnd) & WS_EX_TOPMOST))
                    zk3x::window::SetZOrder(top, zk3x::window::ZPlace::Top);
        }
        restacked = restacked || before != ChildWindows(child ? ParentOf(hwnd) : nullptr);
        if (!child && restacked)
            if (auto* display = DisplayIfOpen())
                display->Raise(hwnd);
    }

    if (flags & SWP_SHOWWINDOW && !(StyleOf(hwnd) & WS_VISIBLE))
        ShowInternal(hwnd, true);
    if (flags & SWP_HIDEWINDOW && (StyleOf(hwnd) & WS_VISIBLE))
        ShowInternal(hwnd, false);

    if (!(flags & SWP_NOREDRAW)) {
        const UINT all = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
        // A child shares its root's picture, so moving it means repainting both the place it left
        // and the child itself. A top-level window keeps its own picture when it moves and needs
        // repainting after a change of size or frame.
        if (child) {
            if (moved || sized || restacked) {
                InvalidateUnder(hwnd, old);
                InvalidateTree(hwnd, gdi::Region(ClientRectOf(hwnd)), all);
            }
        } else if (sized) {
            InvalidateTree(hwnd, gdi::Region(ClientRectOf(hwnd)), all);
        }
        if (frameChanged)
            InvalidateTree(hwnd, gdi::Region(ClientRectOf(hwnd)), all);
    }
    if (!child && (moved || sized || frameChanged || restacked))
        Configure(hwnd);

    RECT client;
    {
        std::lock_guard guard(Wm().lock);
        client = state->client;
    }
    // These two flags are worked out afresh from the client rectangle before and after. If the
    // right edge moves out by 50 and the frame is unchanged, SWP_NOCLIENTMOVE is set and
    // SWP_NOCLIENTSIZE is left clear.
    pos.flags &= ~(SWP_NOCLIENTMOVE | SWP_NOCLIENTSIZE);
    if (!moved && client.left == oldClient.left && client.top == oldClient.top)
        pos.flags |= SWP_NOCLIENTMOVE;
    if (client.right - client.left == oldClient.right - oldClient.left &&
        client.bottom - client.top == oldClient.bottom - oldClient.top)
        pos.flags |= SWP_NOCLIENTSIZE;
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL IsWindowVisible(HWND hwnd) {
    return IsVisible(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    return Get(hwnd) && !(StyleOf(hwnd) & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before. The new bit is in place before WM_ENABLE is
// sent, so a handler that asks IsWindowEnabled gets the new answer.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    if (!Get(hwnd))
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    const DWORD style = StyleOf(hwnd);
    const bool wasDisabled = (style & WS_DISABLED) != 0;
    // No change means no message: enabling an enabled window compares false with false and returns
    // at once.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable) {
        SetStyleQuietly(hwnd, GWL_STYLE, style & ~WS_DISABLED);
    } else {
        SetStyleQuietly(hwnd, GWL_STYLE, style | WS_DISABLED);
        HWND focus, capture;
        {
            std::lock_guard guard(Wm().lock);
            focus = Wm().focus;
            capture = Wm().capture;
        }
        // The focus may be on a descendant, which cannot be used while its ancestor is disabled,
        // so the climb looks for `hwnd` anywhere above the focus window.
        for (HWND w = focus; w != nullptr; w = ParentOf(w))
            if (w == hwnd) {
                SetFocus(nullptr);
                break;
            }
        if (capture == hwnd)
            ReleaseCapture();
    }
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
    return Get(hwnd) && (StyleOf(hwnd) & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    return Get(hwnd) && (StyleOf(hwnd) & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Looks at direct children, not deeper ones, and returns the first in ChildWindows order that
// contains the point. A point outside the client area gives null; one inside that hits no child
// gives the parent itself. Child rectangles are already in the parent's client coordinates, so the
// point needs no conversion.
HWND ChildWindowFromPointEx(HWND parent, POINT client, UINT flags) {
    if (!Get(parent))
        return nullptr;
    const RECT area = ClientRectOf(parent);
    if (!PtInRect(&area, client))
        return nullptr;
    for (HWND child : ChildWindows(parent)) {
        auto state = Get(child);
        if (!state)
            continue;
        const DWORD style = StyleOf(child);
        if ((flags & CWP_SKIPINVISIBLE) && !(style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (ExStyleOf(child) & WS_EX_TRANSPARENT))
            continue;
        RECT rect;
        {
            std::lock_guard guard(Wm().lock);
            rect = state->rect;
        }
        if (PtInRect(&rect, client))
            return child;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT client) {
    return ChildWindowFromPointEx(parent, client, CWP_ALL);
}

// Null stands for the desktop throughout: ChildWindows(nullptr) lists the top-level windows and
// MapWindowPoints reads null as the screen.
HWND GetDesktopWindow() {
    return nullptr;
}
