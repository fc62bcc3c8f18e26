// Painting: update regions that only record what needs drawing, WM_PAINT
// made when the queue has nothing else, paint and window contexts onto the
// top-level window's picture, window regions, layered windows and locked
// windows. Pixels a window does not draw stay as they were in the picture.
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/surface_dc.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/layered_windows.h"
#include "platform/ui/wm/wm_state.h"
#include "platform/window/event_loop.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zk3x::ui {

namespace {
// Collects what needs drawing and hands out contexts onto the picture that a top-level window
// shares with its children. InvalidateTree adds to or takes from the update region and marks of
// each window and wakes the thread that owns it; NextWindowToPaint then finds a window for
// WM_PAINT, or SendPaintNow sends the message at once. BeginPaint takes the collected region out
// of the state and clips a context to it, and EndPaint or ReleaseDC gives the context back and
// marks its area of the picture dirty. The shared state is guarded by Wm().lock, which is released
// before messages are sent, as their handlers come back into these functions.
std::atomic<bool> layeredAvailable{true};
BOOL LayeredEntry(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    // The global function asks LayeredWindowEntry itself, so a pointer fetched earlier also fails
    // once the switch is off.
    return ::SetLayeredWindowAttributes(hwnd, key, alpha, flags);
}
} // namespace

SetLayeredWindowAttributesFunction LayeredWindowEntry() {
    return layeredAvailable ? &LayeredEntry : nullptr;
}

namespace testing {
void SetLayeredWindowsAvailable(bool available) {
    layeredAvailable = available;
}
} // namespace testing

} // namespace zk3x::ui

namespace zk3x::ui::detail {

using zk3x::window::ChildWindows;

namespace {

// The contexts handed out for windows, until they are released.
struct WindowDC {
    // The window the context was asked for, which WindowFromDC reports.
    HWND hwnd = nullptr;
    // The top-level window whose picture receives the pixels; the same as hwnd for a top-level
    // window.
    HWND root = nullptr;
    RECT bounds{}; // picture coordinates of what it may draw
    // True for the lasting context of a CS_OWNDC window, which Release must not delete.
    bool own = false;
};
// Few are out at a time: a short list, searched from the newest, costs no
// allocation per context.
using WindowDCList = std::vector<std::pair<HDC, WindowDC>>;
WindowDCList& WindowDCs() {
    // Never destroyed, so it can still be used while the process shuts down. Callers hold
    // Wm().lock for every access.
    static auto& dcs = *new WindowDCList;
    return dcs;
}
// The iterator is good only while the lock stays held, since another thread may add or erase an
// entry.
WindowDCList::iterator FindWindowDC(HDC hdc) {
    auto& dcs = WindowDCs();
    for (auto it = dcs.end(); it != dcs.begin();) {
        --it;
        if (it->first == hdc)
            return it;
    }
    return dcs.end();
}

// The calling thread is awake and finds its own marks when it next looks for messages; only
// another thread may be asleep and need the wake-up. Thread 0 means that the window no longer
// exists.
void WakeThreadOf(HWND hwnd) {
    const DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    if (thread == 0 || thread == zk3x::window::CallingThreadId())
        return;
    if (auto* loop = zk3x::window::EventLoop::ForThread(thread))
        loop->Wake();
}

// A context onto the window's picture with device (0, 0) at the client (or
// window) origin, clipped to `visible` (picture coordinates).
HDC MakeWindowDC(HWND hwnd, WmWindow& state, const Placement& place, bool wholeWindow,
                 gdi::Region visible) {
    const HWND root = place.root;
    std::shared_ptr<WmWindow> rootHolder;
    // For a top-level window `state` already is the root's. For a child the root is looked up, and
    // the holder keeps its state alive until the context is made.
    if (root != hwnd && !(rootHolder = Get(root)))
        return nullptr;
    WmWindow& rootState = rootHolder ? *rootHolder : state;
    const POINT origin = wholeWindow ? place.windowOrigin : place.clientOrigin;
    std::shared_ptr<gdi::Surface> picture;
    {
        std::lock_guard guard(Wm().lock);
        // Takes a share in the picture under the lock, because ResizePicture may put another one
        // in its place at any time.
        picture = rootState.picture;
    }
    if (!picture)
        return nullptr;
    // Taken before the shift: the bounds stay in picture coordinates for MarkDirty, while the clip
    // becomes relative to the origin. With an origin of 6, 25 a clip starting at 16, 35 then
    // starts at 10, 10.
    const RECT bounds = visible.Bounds();
    visible.Offset(-origin.x, -origin.y);
    HDC hdc = nullptr;
    bool own = false;
    // Such a window has one context for life. It is aimed anew on each request, because the
    // picture, the origin or the visible part may have changed since the last one.
    if (zk3x::window::ClassStyleOf(hwnd) & CS_OWNDC) {
        std::lock_guard guard(Wm().lock);
        if (state.ownDC == nullptr)
            state.ownDC = gdi::CreateSurfaceDC(picture, origin, visible);
        else
            gdi::SetSurfaceDCTarget(state.ownDC, picture, origin, visible);
        hdc = state.ownDC;
        own = true;
    } else {
        hdc = gdi::CreateSurfaceDC(picture, origin, visible);
    }
    if (hdc != nullptr) {
        std::lock_guard guard(Wm().lock);
        const WindowDC entry{hwnd, root, bounds, own};
        if (auto it = FindWindowDC(hdc); it != WindowDCs().end())
            it->second = entry; // a window's own context, handed out again
        else
            WindowDCs().emplace_back(hdc, entry);
    }
    return hdc;
}

// False means that the context is not on the list, which is how ReleaseDC recognises a screen
// context.
bool Release(HDC hdc) {
    WindowDC entry;
    {
        std::lock_guard guard(Wm().lock);
        auto it = FindWindowDC(hdc);
        if (it == WindowDCs().end())
            return false;
        entry = it->second;
        WindowDCs().erase(it);
    }
    // Drawing is not tracked, so the whole bounds of the clip count as changed. Called after the
    // lock is released.
    MarkDirty(entry.root, entry.bounds);
    if (!entry.own)
        DeleteDC(hdc);
    return true;
}

gdi::Region FullClient(HWND hwnd) {
    return gdi::Region(ClientRectOf(hwnd));
}

} // namespace

void InvalidateTree(HWND hwnd, const gdi::Region& region, UINT flags) {
    if (auto state = Get(hwnd))
        InvalidateTree(hwnd, *state, region, flags);
}

// `region` is in the client coordinates of `window`. Each level cuts out its own part and passes
// the rest down, shifted into the child's coordinates.
void InvalidateTree(HWND hwnd, WmWindow& window, const gdi::Region& region, UINT flags) {
    WmWindow* state = &window;
    if (!IsVisible(hwnd, window))
        return;
    const gdi::Region part = region.Intersect(ClientRectOf(window));
    bool wake = false;
    {
        std::lock_guard guard(Wm().lock);
        if (flags & RDW_INVALIDATE) {
            // An area outside the client rectangle adds nothing and asks for no erasing, but the
            // frame and internal marks below are set even then.
            if (!part.Empty()) {
                state->update = state->update.Unite(part);
                if (flags & RDW_ERASE)
                    state->erase = true;
                wake = true;
            }
            if (flags & RDW_FRAME)
                state->frame = wake = true;
            if (flags & RDW_INTERNALPAINT)
                state->internalPaint = wake = true;
        }
        if (flags & RDW_VALIDATE) {
            state->update = state->update.Subtract(part);
            // With nothing left to draw there is nothing left to erase, so the mark goes even if
            // RDW_NOERASE was not given.
            if ((flags & RDW_NOERASE) || state->update.Empty())
                state->erase = false;
            if (flags & RDW_NOFRAME)
                state->frame = false;
            if (flags & RDW_NOINTERNALPAINT)
                state->internalPaint = false;
        }
    }
    if (wake)
        WakeThreadOf(hwnd);
    // Unless the flags decide, the style does: a parent with WS_CLIPCHILDREN does not draw over
    // its children, so they need no repainting with it. RDW_ALLCHILDREN wins over RDW_NOCHILDREN.
    const bool children = (flags & RDW_ALLCHILDREN) ||
                          (!(flags & RDW_NOCHILDREN) && !(StyleOf(hwnd) & WS_CLIPCHILDREN));
    if (!children)
        return;
    for (HWND child : ChildWindows(hwnd)) {
        auto c = Get(child);
        if (!c || !(StyleOf(child) & WS_VISIBLE))
            continue;
        RECT rect, client;
        {
            std::lock_guard guard(Wm().lock);
            rect = c->rect;
            client = c->client;
        }
        // A child's rectangle is in its parent's client coordinates, like `region`, so the two can
        // be intersected directly.
        gdi::Region inChild = region.Intersect(rect);
        if (inChild.Empty())
            continue;
        UINT childFlags = flags;
        const RECT clientInParent{rect.left + client.left, rect.top + client.top,
                                  rect.left + client.right, rect.top + client.bottom};
        // If the area touches the child outside its client rectangle, the child's frame must be
        // redrawn too. For a child at 10, 10, 110, 60 with client 2, 2, 98, 48, the region 0, 0,
        // 50, 50 leaves 10, 10, 50, 50; the client starts at 12, 12, so the frame is hit. Shifted,
        // the area is -2, -2, 38, 38, which the call cuts to 0, 0, 38, 38.
        if ((flags & RDW_INVALIDATE) && !inChild.Subtract(gdi::Region(clientInParent)).Empty())
            childFlags |= RDW_FRAME;
        inChild.Offset(-clientInParent.left, -clientInParent.top);
        InvalidateTree(child, inChild, childFlags);
    }
}

bool NeedsPaint(HWND hwnd) {
    auto state = Get(hwnd);
    if (!state)
        return false;
    std::lock_guard guard(Wm().lock);
    return !state->update.Empty() || state->internalPaint || state->frame;
}

namespace {
// A parent comes before its children, so that they draw over it. A hidden or locked window ends
// the search of its whole subtree, whereas one that the filter refuses still has its children
// searched.
bool FindPaint(HWND hwnd, const zk3x::window::MessageFilter& filter, HWND* out) {
    if (!(StyleOf(hwnd) & WS_VISIBLE) || IsLockedOut(hwnd))
        return false;
    if (NeedsPaint(hwnd) && zk3x::window::FilterTakes(filter, hwnd, WM_PAINT)) {
        *out = hwnd;
        return true;
    }
    for (HWND child : ChildWindows(hwnd))
        if (FindPaint(child, filter, out))
            return true;
    return false;
}
} // namespace

// Looks only at top-level windows of the calling thread. It clears no marks: until BeginPaint or a
// validation does, the same window is found again. `hwnd` is written only when the result is true.
bool NextWindowToPaint(const zk3x::window::MessageFilter& filter, HWND* hwnd) {
    const DWORD self = zk3x::window::CallingThreadId();
    for (HWND top : ChildWindows(nullptr)) {
        if (GetWindowThreadProcessId(top, nullptr) != self)
            continue;
        if (FindPaint(top, filter, hwnd))
            return true;
    }
    return false;
}

void ResizePicture(HWND hwnd) {
    auto state = Get(hwnd);
    if (!state)
        return;
    std::lock_guard guard(Wm().lock);
    // Even an empty window gets a picture of one pixel, and neither side exceeds the surface
    // limit.
    const int w = std::clamp<int>(state->rect.right - state->rect.left, 1, gdi::kMaxSurfaceSide);
    const int h = std::clamp<int>(state->rect.bottom - state->rect.top, 1, gdi::kMaxSurfaceSide);
    if (state->picture && state->picture->Width() == w && state->picture->Height() == h)
        return;
    auto picture = std::make_shared<gdi::Surface>(w, h, 32);
    // Opaque button face for the area that the old picture does not cover.
    picture->Fill(gdi::PixelFromColor(GetSysColor(COLOR_BTNFACE)) | 0xFF000000u);
    if (state->picture) {
        // Keeps what both sizes share, from the top left corner: going from 100 x 80 to 120 x 60
        // copies 100 pixels in each of 60 rows. Without this a window that redraws only its new
        // parts would lose the others.
        const int cw = std::min(w, state->picture->Width());
        const int ch = std::min(h, state->picture->Height());
        for (int y = 0; y < ch; ++y)
            std::memcpy(picture->Row(y), state->picture->Row(y), sizeof(gdi::Pixel) * cw);
    }
    state->picture = std::move(picture);
    state->dirty = RECT{0, 0, w, h};
}

// Paints the parent before its children. A window that is hidden or locked out ends the walk for
// its subtree.
void SendPaintNow(HWND hwnd, bool children) {
    bool needsPaint;
    {
        auto state = Get(hwnd);
        if (!state || !IsVisible(hwnd, *state) || IsLockedOut(hwnd))
            return;
        std::lock_guard guard(Wm().lock);
        // Read under the lock but acted on after it, because the WM_PAINT handler calls
        // BeginPaint, which takes the lock itself.
        needsPaint = !state->update.Empty() || state->internalPaint || state->frame;
    }
    if (needsPaint)
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    if (!children)
        return;
    for (HWND child : ChildWindows(hwnd))
        SendPaintNow(child, true);
}

} // namespace zk3x::ui::detail

using namespace zk3x::ui::detail;
namespace gdi = zk3x::gdi;

namespace {

gdi::Region RegionOrClient(HWND hwnd, const RECT* rect) {
    return rect != nullptr ? gdi::Region(*rect) : gdi::Region(ClientRectOf(hwnd));
}

// Null stands for every top-level window of the process.
template <class F> BOOL ForWindowOrAll(HWND hwnd, F f) {
    // Only a given handle can fail; the call for all windows succeeds even if there are none.
    if (hwnd != nullptr) {
        if (!Get(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        f(hwnd);
        return TRUE;
    }
    for (HWND top : zk3x::window::ChildWindows(nullptr))
        f(top);
    return TRUE;
}

} // namespace

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    return ForWindowOrAll(hwnd, [&](HWND w) {
        // A region takes precedence over the rectangle, and with neither the whole client area is
        // meant, worked out for each window separately.
        gdi::Region area = region != nullptr ? gdi::RegionOf(region) : RegionOrClient(w, rect);
        // Marking comes before painting, so that a call with RDW_INVALIDATE and RDW_UPDATENOW
        // paints what it has just marked.
        if (flags & (RDW_INVALIDATE | RDW_VALIDATE))
            InvalidateTree(w, area, flags);
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
            SendPaintNow(w, (flags & RDW_ALLCHILDREN) || !(flags & RDW_NOCHILDREN));
    });
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    const UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0);
    if (hwnd != nullptr) { // the common case, with one lookup of the window
        auto state = Get(hwnd);
        if (!state)
            return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
        InvalidateTree(hwnd, *state,
                       rect != nullptr ? gdi::Region(*rect) : gdi::Region(ClientRectOf(*state)),
                       flags);
        return TRUE;
    }
    return ForWindowOrAll(hwnd, [&](HWND w) {
        InvalidateTree(w, RegionOrClient(w, rect), RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    });
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    return ForWindowOrAll(hwnd, [&](HWND w) {
        gdi::Region area = region != nullptr ? gdi::RegionOf(region) : RegionOrClient(w, nullptr);
        InvalidateTree(w, area, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    });
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    return ForWindowOrAll(hwnd, [&](HWND w) {
        // Children keep their own update regions: the parent having drawn says nothing about them.
        InvalidateTree(w, RegionOrClient(w, rect), RDW_VALIDATE | RDW_NOCHILDREN);
        // Without a rectangle the whole window counts as drawn. The other two marks must go as
        // well, or NeedsPaint would stay true and WM_PAINT would come again.
        if (rect == nullptr) {
            if (auto state = Get(w)) {
                std::lock_guard guard(Wm().lock);
                state->internalPaint = false;
                state->frame = false;
            }
        }
    });
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    if (region == nullptr)
        return ValidateRect(hwnd, nullptr);
    return ForWindowOrAll(hwnd, [&](HWND w) {
        InvalidateTree(w, gdi::RegionOf(region), RDW_VALIDATE | RDW_NOCHILDREN);
    });
}

BOOL UpdateWindow(HWND hwnd) {
    if (!Get(hwnd))
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    SendPaintNow(hwnd, true);
    return TRUE;
}

// Reports the bounds of the update region and leaves the region itself as it is; just the erase
// mark may be cleared.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    auto state = Get(hwnd);
    if (!state)
        return FALSE;
    RECT bounds;
    {
        std::lock_guard guard(Wm().lock);
        bounds = state->update.Empty() ? RECT{} : state->update.Bounds();
    }
    if (rect != nullptr)
        *rect = bounds;
    if (erase && !gdi::RectEmpty(bounds)) {
        // Erasing now, as Windows does when asked here.
        HDC hdc = GetDC(hwnd);
        bool pending;
        {
            std::lock_guard guard(Wm().lock);
            // Read and cleared in one step before the message goes out, so that BeginPaint does
            // not erase a second time.
            pending = state->erase;
            state->erase = false;
        }
        if (pending)
            SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        ReleaseDC(hwnd, hdc);
    }
    return gdi::RectEmpty(bounds) ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL) {
    auto state = Get(hwnd);
    if (!state || region == nullptr)
        return ERROR;
    gdi::Region update;
    {
        std::lock_guard guard(Wm().lock);
        update = state->update;
    }
    gdi::SetRegionObject(region, update);
    return update.Kind();
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    auto state = Get(hwnd);
    if (!state || paint == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    bool frame;
    {
        std::lock_guard guard(Wm().lock);
        // The mark is cleared before the message, so a request for the frame made while the
        // handler runs is kept for the next time. The frame is painted before the update region is
        // taken, so what its handler invalidates is still part of this paint.
        frame = state->frame;
        state->frame = false;
    }
    // A wParam of 1 stands for the whole frame in place of a region handle; GetDCEx knows this
    // value.
    if (frame)
        SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    gdi::Region update;
    bool erase;
    {
        std::lock_guard guard(Wm().lock);
        // Region and marks are taken and reset together under the lock. Whatever is invalidated
        // from here on, even during the drawing, gathers for the next WM_PAINT instead of being
        // lost.
        update = state->update;
        erase = state->erase;
        state->update = gdi::Region();
        state->erase = false;
        state->internalPaint = false;
        state->painted = true;
    }
    const Placement place = PlacementOf(hwnd, *state);
    // The window may have shrunk since the region was collected.
    update = update.Intersect(place.clientRect);
    gdi::Region inPicture = update;
    // From client to picture coordinates, in which VisibleRegion answers: with a client origin of
    // 6, 25 the area 10, 10, 50, 30 becomes 16, 35, 56, 55.
    inPicture.Offset(place.clientOrigin.x, place.clientOrigin.y);
    gdi::Region visible = VisibleRegion(hwnd, *state, false, (StyleOf(hwnd) & WS_CLIPCHILDREN) != 0)
                              .Intersect(inPicture);
    HDC hdc = MakeWindowDC(hwnd, *state, place, false, visible);
    std::memset(paint, 0, sizeof *paint);
    paint->hdc = hdc;
    // In client coordinates, and taken from the update region, not from the visible part, so it
    // may include places that the clip keeps from being drawn.
    paint->rcPaint = update.Empty() ? RECT{} : update.Bounds();
    paint->fErase = FALSE;
    // Erasing needs the finished context, which limits it to the update region. A zero answer
    // means that the handler did not erase, and fErase passes this on to the painter.
    if (erase && hdc != nullptr)
        paint->fErase =
            SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    // The pixels of a child land in the picture of its top-level window, so that one is marked as
    // painted too.
    if (auto root = Get(RootOf(hwnd))) {
        std::lock_guard guard(Wm().lock);
        root->painted = true;
    }
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    // A null context, left by a BeginPaint that could not make one, has nothing to release and
    // counts as success.
    if (paint == nullptr || paint->hdc == nullptr)
        return TRUE;
    Release(paint->hdc);
    return TRUE;
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    if (hwnd == nullptr) {
        auto& wm = Wm();
        std::shared_ptr<gdi::Surface> screen;
        {
            std::lock_guard guard(wm.lock);
            // One surface stands for the screen in the whole process, made on first use in the
            // size the screen has then. Contexts onto it are not put on the window list.
            if (!wm.screenSurface) {
                const SIZE size = gdi::ScreenSize();
                wm.screenSurface = std::make_shared<gdi::Surface>(size.cx, size.cy, 32);
            }
            screen = wm.screenSurface;
        }
        return gdi::CreateSurfaceDC(screen, POINT{0, 0},
                                    gdi::Region(RECT{0, 0, screen->Width(), screen->Height()}));
    }
    auto state = Get(hwnd);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const bool whole = (flags & DCX_WINDOW) != 0;
    const bool clipChildren = (flags & DCX_CLIPCHILDREN) || (StyleOf(hwnd) & WS_CLIPCHILDREN);
    gdi::Region visible = VisibleRegion(hwnd, *state, whole, clipChildren);
    // The value 1 is the whole-window mark of WM_NCPAINT and no region object, so it must not be
    // read as one. Without one of the two flags the region is ignored.
    if (clip != nullptr && clip != reinterpret_cast<HRGN>(1) &&
        (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        // The region is in screen coordinates, as WM_NCPAINT hands it out.
        gdi::Region area = gdi::RegionOf(clip);
        auto root = Get(RootOf(hwnd));
        if (root) {
            std::lock_guard guard(Wm().lock);
            // From screen to picture coordinates: with the top-level window at 100, 50 a region
            // starting at 110, 60 starts at 10, 10 in the picture.
            area.Offset(-root->rect.left, -root->rect.top);
        }
        visible = (flags & DCX_INTERSECTRGN) ? visible.Intersect(area) : visible.Subtract(area);
    }
    return MakeWindowDC(hwnd, *state, PlacementOf(hwnd, *state), whole, std::move(visible));
}

HDC GetDC(HWND hwnd) {
    return GetDCEx(hwnd, nullptr, 0);
}

HDC GetWindowDC(HWND hwnd) {
    return GetDCEx(hwnd, nullptr, DCX_WINDOW);
}

int ReleaseDC(HWND, HDC hdc) {
    if (hdc == nullptr)
        return 0;
    if (Release(hdc))
        return 1;
    // A screen context.
    return DeleteDC(hdc) ? 1 : 0;
}

HWND WindowFromDC(HDC hdc) {
    std::lock_guard guard(Wm().lock);
    auto it = FindWindowDC(hdc);
    return it == WindowDCs().end() ? nullptr : it->second.hwnd;
}

BOOL LockWindowUpdate(HWND hwnd) {
    auto& wm = Wm();
    HWND previous;
    {
        std::lock_guard guard(wm.lock);
        if (hwnd != nullptr) {
            // One window can be locked at a time. Locking the same one again succeeds, another one
            // is refused until the first is released.
            if (wm.locked != nullptr && wm.locked != hwnd)
                return FALSE;
            wm.locked = hwnd;
            GeometryChanged();
            return TRUE;
        }
        previous = wm.locked;
        wm.locked = nullptr;
        GeometryChanged();
    }
    // FindPaint and SendPaintNow passed the window over while it was locked, so all of it, with
    // frame and children, is marked anew. This waits until the lock is released because
    // InvalidateTree takes it.
    if (previous != nullptr && Get(previous))
        InvalidateTree(previous, FullClient(previous),
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    auto state = Get(hwnd);
    if (!state)
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    std::optional<gdi::Region> shape;
    if (region != nullptr) {
        // The region is copied out before its handle is deleted; the caller must not use the
        // handle afterwards. A null region leaves `shape` empty, which removes the window's shape.
        shape = gdi::RegionOf(region);
        DeleteObject(region); // the window owns it now
    }
    RECT rect;
    {
        std::lock_guard guard(Wm().lock);
        state->shape = std::move(shape);
        rect = state->rect;
        GeometryChanged();
    }
    const HWND root = RootOf(hwnd);
    if (auto r = Get(root)) {
        std::lock_guard guard(Wm().lock);
        // A new shape changes what is shown without changing a pixel, so the whole picture has to
        // be shown again.
        if (r->picture)
            r->dirty = RECT{0, 0, r->picture->Width(), r->picture->Height()};
    }
    if (redraw) {
        // For a child the parent is invalidated, over the child's rectangle, because a smaller
        // shape uncovers parts that the parent must draw. A top-level window redraws itself.
        if (HWND parent = ParentOf(hwnd))
            InvalidateTree(parent, gdi::Region(rect), RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        else
            InvalidateTree(hwnd, FullClient(hwnd),
                           RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
    auto state = Get(hwnd);
    if (!state || region == nullptr)
        return ERROR;
    std::optional<gdi::Region> shape;
    {
        std::lock_guard guard(Wm().lock);
        shape = state->shape;
    }
    if (!shape)
        return ERROR;
    gdi::SetRegionObject(region, *shape);
    return shape->Kind();
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    auto state = Get(hwnd);
    if (!state)
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    // Only a top-level window with WS_EX_LAYERED qualifies, and only while the entry is switched
    // on.
    if (!zk3x::ui::LayeredWindowEntry() || !(ExStyleOf(hwnd) & WS_EX_LAYERED) ||
        IsChildWindow(hwnd))
        return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    std::lock_guard guard(Wm().lock);
    state->layered = true;
    // Keeps the three colour bytes and drops the top one: 0x02FF00FF is stored as 0x00FF00FF.
    state->key = key & 0x00FFFFFFu;
    state->alpha = alpha;
    state->layeredFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
    // Key and alpha affect how every pixel is shown, so the whole picture is marked although none
    // of it was redrawn.
    if (state->picture)
        state->dirty = RECT{0, 0, state->picture->Width(), state->picture->Height()};
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    auto state = Get(hwnd);
    if (!state || !(ExStyleOf(hwnd) & WS_EX_LAYERED))
        return FALSE;
    std::lock_guard guard(Wm().lock);
    // The style alone is not enough: the attributes must have been set, which
    // SetLayeredWindowAttributes records in `layered`. Each output pointer may be null if the
    // caller does not want that value.
    if (!state->layered)
        return FALSE;
    if (key != nullptr)
        *key = state->key;
    if (alpha != nullptr)
        *alpha = state->alpha;
    if (flags != nullptr)
        *flags = state->layeredFlags;
    return TRUE;
}
