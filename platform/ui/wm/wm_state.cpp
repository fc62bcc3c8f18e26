/*
 * Answers where a window lies, whether it shows and which part of it can be seen, and carries
 * finished drawing to the display. Each window's record holds its rectangle, relative to the
 * parent's client area for a child, and its client rectangle, relative to its own corner. Origins,
 * visibility and visible regions come from climbing the parents and are cached with a stamp from
 * CurrentDerivation, so a change of layout or geometry outdates them without any clearing. One
 * lock guards the records and the shared state. Drawing gathers in a top-level window's dirty
 * rectangle until PresentDirty, run on that window's thread, hands it over.
 */
#include "platform/ui/wm/wm_state.h"

#include "platform/base/thread.h"
#include "platform/ui/gdi/surface_dc.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/window/window_backend.h"

#include <algorithm>
#include <cwchar>

namespace zk3x::ui::detail {

using zk3x::window::ChildWindows;
using zk3x::window::GetWindowExtension;

WmState& Wm() {
    static WmState& state = *new WmState; // outlives every thread's exit
    return state;
}

// Returns a shared pointer, so a caller can go on using the record after the window is destroyed.
// Null means that there is no handle or that no record is attached, and callers test for it.
std::shared_ptr<WmWindow> Get(HWND hwnd) {
    if (hwnd == nullptr)
        return nullptr;
    return GetWindowExtension<WmWindow>(hwnd);
}

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
}
DWORD ExStyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
}

// Gives null for anything without WS_CHILD. An owned popup therefore counts as top-level here, and
// its owner has to be asked for with GW_OWNER.
HWND ParentOf(HWND hwnd) {
    if (!(StyleOf(hwnd) & WS_CHILD))
        return nullptr;
    return GetAncestor(hwnd, GA_PARENT);
}

bool IsChildWindow(HWND hwnd) {
    return ParentOf(hwnd) != nullptr;
}

namespace {
HWND FindRoot(HWND hwnd) {
    HWND up = hwnd;
    while (HWND parent = ParentOf(up))
        up = parent;
    return up;
}
struct Place {
    POINT origin;
    HWND root;
};
Place PlaceOf(HWND hwnd, WmWindow& state);
} // namespace

// Uses the cached place when there is a record and climbs the parents directly when there is none.
HWND RootOf(HWND hwnd) {
    auto state = Get(hwnd);
    return state ? PlaceOf(hwnd, *state).root : FindRoot(hwnd);
}

bool IsVisible(HWND hwnd) {
    auto state = Get(hwnd);
    return state && IsVisible(hwnd, *state);
}

// A window shows if it and all its ancestors have WS_VISIBLE, so one hidden parent hides
// everything below it. The stamp is taken before the climb: if something changes meanwhile, the
// result is stored under the old stamp and is found stale next time.
bool IsVisible(HWND hwnd, WmWindow& window) {
    WmWindow* state = &window;
    // Styles and parents are all it depends on: kept with the layout count.
    const DerivedAt at = CurrentDerivation();
    {
        std::lock_guard guard(Wm().lock);
        if (state->shownAt == at)
            return state->shown;
    }
    bool shown = true;
    for (HWND w = hwnd; w != nullptr && shown; w = ParentOf(w))
        shown = (StyleOf(w) & WS_VISIBLE) != 0;
    std::lock_guard guard(Wm().lock);
    state->shownAt = at;
    state->shown = shown;
    return shown;
}

// True for the locked window and its descendants. FindVisibleRegion gives these an empty region,
// so drawing in them has no visible area.
bool IsLockedOut(HWND hwnd) {
    HWND locked;
    {
        std::lock_guard guard(Wm().lock);
        locked = Wm().locked;
    }
    if (locked == nullptr)
        return false;
    for (HWND w = hwnd; w != nullptr; w = ParentOf(w))
        if (w == locked)
            return true;
    return false;
}

// Pairs the window core's layout count with this module's own geometry count. A cached value is
// good while both are unchanged; either one moving on makes it stale.
DerivedAt CurrentDerivation() {
    return DerivedAt{zk3x::window::WindowLayoutGeneration(),
                     Wm().geometry.load(std::memory_order_acquire)};
}

namespace {

// Adds up, level by level, the child's position in its parent's client area and that area's offset
// in the parent. A child at left 10 in a parent whose client area starts at 4 lies at 14. A
// top-level window gives (0,0), because its picture starts at its own corner.
POINT FindWindowOriginInRoot(HWND hwnd) {
    POINT origin{0, 0};
    for (HWND w = hwnd; w != nullptr;) {
        HWND parent = ParentOf(w);
        if (parent == nullptr)
            break;
        auto state = Get(w);
        auto up = Get(parent);
        if (!state || !up)
            break;
        // The lock is held for one level at a time and is free again when ParentOf and Get are
        // called for the next.
        std::lock_guard guard(Wm().lock);
        origin.x += state->rect.left + up->client.left;
        origin.y += state->rect.top + up->client.top;
        w = parent;
    }
    return origin;
}

} // namespace

namespace {
// Where the window lies in its top-level window, and which that is: kept
// while nothing they derive from changes.
Place PlaceOf(HWND hwnd, WmWindow& state) {
    const DerivedAt at = CurrentDerivation();
    {
        std::lock_guard guard(Wm().lock);
        if (state.originAt == at)
            return Place{state.origin, state.root};
    }
    // Both are found without the lock, since the climbs take it themselves. Two threads may
    // compute the same place at once; each stores its result together with the stamp it started
    // from.
    const Place place{FindWindowOriginInRoot(hwnd), FindRoot(hwnd)};
    std::lock_guard guard(Wm().lock);
    state.originAt = at;
    state.origin = place.origin;
    state.root = place.root;
    return place;
}
} // namespace

POINT WindowOriginInRoot(HWND hwnd) {
    auto state = Get(hwnd);
    return state ? PlaceOf(hwnd, *state).origin : POINT{0, 0};
}

Placement PlacementOf(HWND hwnd, WmWindow& state) {
    const Place place = PlaceOf(hwnd, state);
    Placement out;
    out.root = place.root;
    out.windowOrigin = place.origin;
    std::lock_guard guard(Wm().lock);
    out.clientOrigin = POINT{place.origin.x + state.client.left, place.origin.y + state.client.top};
    // A window smaller than its frame can have a client rectangle turned inside out, so its width
    // and height are held at zero or above.
    out.clientRect = RECT{0, 0, std::max<LONG>(0, state.client.right - state.client.left),
                          std::max<LONG>(0, state.client.bottom - state.client.top)};
    return out;
}

POINT ClientOriginInRoot(HWND hwnd) {
    auto state = Get(hwnd);
    return state ? PlacementOf(hwnd, *state).clientOrigin : POINT{0, 0};
}

// Adds the root's own rectangle, which is in screen coordinates, to the position inside the root.
// Without a root record the result stays relative to the root.
POINT ClientOriginOnScreen(HWND hwnd) {
    POINT origin = ClientOriginInRoot(hwnd);
    if (auto root = Get(RootOf(hwnd))) {
        std::lock_guard guard(Wm().lock);
        origin.x += root->rect.left;
        origin.y += root->rect.top;
    }
    return origin;
}

RECT WindowRectOnScreen(HWND hwnd) {
    auto state = Get(hwnd);
    if (!state)
        return RECT{};
    POINT origin = WindowOriginInRoot(hwnd);
    std::lock_guard guard(Wm().lock);
    auto root = Get(RootOf(hwnd));
    const int w = state->rect.right - state->rect.left;
    const int h = state->rect.bottom - state->rect.top;
    if (root) {
        origin.x += root->rect.left;
        origin.y += root->rect.top;
    }
    return RECT{origin.x, origin.y, origin.x + w, origin.y + h};
}

RECT ClientRectOf(HWND hwnd) {
    auto state = Get(hwnd);
    return state ? ClientRectOf(*state) : RECT{};
}

RECT ClientRectOf(WmWindow& window) {
    WmWindow* state = &window;
    std::lock_guard guard(Wm().lock);
    return RECT{0, 0, std::max<LONG>(0, state->client.right - state->client.left),
                std::max<LONG>(0, state->client.bottom - state->client.top)};
}

namespace {

// A window's rectangle and client rectangle in its root's picture, and its
// region there: found in one walk, since every context a paint makes asks
// for them all the way up to the root.
struct AreaInRoot {
    // Stays false when the window has no record; Window and Client then give empty regions.
    bool known = false;
    RECT window{};
    RECT client{};
    std::optional<gdi::Region> shape;

    gdi::Region Cut(const RECT& r) const { return shape ? shape->Intersect(r) : gdi::Region(r); }
    gdi::Region Window() const { return known ? Cut(window) : gdi::Region(); }
    gdi::Region Client() const {
        // The client rectangle is cut to the window's, so a client area reaching past the frame
        // does not let drawing outside the window.
        return known ? Cut(gdi::IntersectRects(window, client)) : gdi::Region();
    }
};

AreaInRoot AreaOf(HWND hwnd) {
    AreaInRoot area;
    auto state = Get(hwnd);
    if (!state)
        return area;
    const POINT origin = WindowOriginInRoot(hwnd);
    std::lock_guard guard(Wm().lock);
    area.known = true;
    area.window = RECT{origin.x, origin.y, origin.x + state->rect.right - state->rect.left,
                       origin.y + state->rect.bottom - state->rect.top};
    area.client = RECT{origin.x + state->client.left, origin.y + state->client.top,
                       origin.x + state->client.right, origin.y + state->client.bottom};
    if (state->shape) {
        // The shape is stored relative to the window's corner; the copy is shifted into the root's
        // picture and the stored one stays as it is.
        area.shape = *state->shape;
        area.shape->Offset(origin.x, origin.y);
    }
    return area;
}

gdi::Region WindowArea(HWND hwnd) {
    return AreaOf(hwnd).Window();
}

gdi::Region ClientArea(HWND hwnd) {
    return AreaOf(hwnd).Client();
}

} // namespace

namespace {

// Starts with the window's own area and takes away what covers it: at each level upwards it keeps
// what lies in the parent's client area and removes the siblings above. The result is in the
// coordinates of the root's picture, so regions of different windows under one root can be
// combined directly.
gdi::Region FindVisibleRegion(HWND hwnd, bool wholeWindow, bool clipChildren) {
    if (!IsVisible(hwnd) || IsLockedOut(hwnd))
        return {};
    gdi::Region visible = wholeWindow ? WindowArea(hwnd) : ClientArea(hwnd);
    for (HWND w = hwnd;;) {
        HWND parent = ParentOf(w);
        if (parent == nullptr)
            break;
        visible = visible.Intersect(ClientArea(parent));
        if (StyleOf(w) & WS_CLIPSIBLINGS) {
            for (HWND sibling : ChildWindows(parent)) {
                // The siblings listed before `w` lie above it and cover it; those after it lie
                // beneath, so the loop stops at `w`.
                if (sibling == w)
                    break;
                if (StyleOf(sibling) & WS_VISIBLE)
                    visible = visible.Subtract(WindowArea(sibling));
            }
        }
        w = parent;
    }
    if (clipChildren) {
        // The children's whole window areas are removed, frames included, and hidden children are
        // left alone because they cover nothing.
        for (HWND child : ChildWindows(hwnd))
            if (StyleOf(child) & WS_VISIBLE)
                visible = visible.Subtract(WindowArea(child));
    }
    return visible;
}

} // namespace

gdi::Region VisibleRegion(HWND hwnd, bool wholeWindow, bool clipChildren) {
    auto state = Get(hwnd);
    return state ? VisibleRegion(hwnd, *state, wholeWindow, clipChildren) : gdi::Region();
}

gdi::Region VisibleRegion(HWND hwnd, WmWindow& window, bool wholeWindow, bool clipChildren) {
    WmWindow* state = &window;
    const DerivedAt at = CurrentDerivation();
    // There are four slots, one for each pair of flags: whole window without child clipping is 2,
    // client area with it is 1. They are filled independently, each with its own stamp.
    auto& slot = state->visible[(wholeWindow ? 2 : 0) | (clipChildren ? 1 : 0)];
    {
        std::lock_guard guard(Wm().lock);
        if (slot.at == at)
            return slot.region;
    }
    gdi::Region visible = FindVisibleRegion(hwnd, wholeWindow, clipChildren);
    std::lock_guard guard(Wm().lock);
    slot.at = at;
    slot.region = visible;
    return visible;
}

DisplayBackend* DisplayIfOpen() {
    std::lock_guard guard(Wm().lock);
    return Wm().display.get();
}

bool OnDisplayThread() {
    std::lock_guard guard(Wm().lock);
    return Wm().display && Wm().displayThread == zk3x::window::CallingThreadId();
}

// Opens the display on first use and notes the screen size for later questions about it. The lock
// is held throughout, so two threads cannot both open one. DisplayIfOpen is for callers that have
// nothing to do when no display exists.
DisplayBackend* Display() {
    auto& wm = Wm();
    std::lock_guard guard(wm.lock);
    if (!wm.display) {
        wm.display = OpenDisplayBackend();
        wm.displayThread = GetCurrentThreadId();
        gdi::SetScreenSize(wm.display->ScreenSize());
    }
    return wm.display.get();
}

namespace {

// What the window's class erases with; dialogs, which have no class brush,
// draw the face colour.
COLORREF BackgroundColorOf(HWND hwnd) {
    COLORREF color = 0;
    if (HBRUSH brush = zk3x::window::ClassBackgroundOf(hwnd);
        brush && gdi::ResolveBrushColor(brush, &color))
        return color;
    return GetSysColor(COLOR_BTNFACE);
}

} // namespace

// Gathers what the display needs to create or update a native window. It sends WM_GETICON, which
// runs the window's own procedure, so the caller must not hold the lock.
NativeWindowInfo NativeInfoOf(HWND hwnd) {
    NativeWindowInfo info;
    info.hwnd = hwnd;
    info.owner = GetWindow(hwnd, GW_OWNER);
    const DWORD style = StyleOf(hwnd), exStyle = ExStyleOf(hwnd);
    if (auto state = Get(hwnd)) {
        std::lock_guard guard(Wm().lock);
        info.window = state->rect;
        info.client = state->client;
    }
    wchar_t title[512] = {};
    GetWindowTextW(hwnd, title, 512);
    info.title = title;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a
    // window with just a border is not decorated.
    info.decorated = (style & WS_CAPTION) == WS_CAPTION;
    info.overrideRedirect =
        (style & WS_POPUP) && !info.decorated && (exStyle & WS_EX_TOOLWINDOW) != 0;
    info.topmost = (exStyle & WS_EX_TOPMOST) != 0;
    info.resizable = (style & WS_THICKFRAME) != 0;
    info.systemMenu = (style & WS_SYSMENU) != 0;
    info.minimizeBox = (style & WS_MINIMIZEBOX) != 0 && info.systemMenu;
    info.maximizeBox = (style & WS_MAXIMIZEBOX) != 0 && info.systemMenu;
    wchar_t className[16] = {};
    GetClassNameW(hwnd, className, 16);
    // #32770 is the class name of standard dialogs. Longer names are cut to 15 characters and
    // cannot match by accident.
    info.dialog = std::wcscmp(className, L"#32770") == 0;
    info.toolWindow = (exStyle & WS_EX_TOOLWINDOW) != 0;
    info.takesFocus = (exStyle & WS_EX_NOACTIVATE) == 0;
    info.startsIconic = (style & WS_MINIMIZE) != 0;
    info.background = BackgroundColorOf(hwnd);
    info.smallIcon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
    // An icon set on the window itself comes first; the class icon fills in when the window gives
    // none.
    if (info.smallIcon == nullptr)
        info.smallIcon = zk3x::window::ClassIconOf(hwnd, true);
    info.bigIcon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    if (info.bigIcon == nullptr)
        info.bigIcon = zk3x::window::ClassIconOf(hwnd, false);
    return info;
}

PresentStyle PresentStyleOf(HWND hwnd) {
    PresentStyle style;
    const bool layeredStyle = (ExStyleOf(hwnd) & WS_EX_LAYERED) != 0;
    auto state = Get(hwnd);
    if (!state)
        return style;
    std::lock_guard guard(Wm().lock);
    // Colour key and alpha need both the style bit and layered attributes that have been set;
    // otherwise the defaults of PresentStyle remain. The shape applies either way.
    if (layeredStyle && state->layered) {
        style.colorKey = (state->layeredFlags & LWA_COLORKEY) != 0;
        style.key = state->key;
        style.alpha = (state->layeredFlags & LWA_ALPHA) ? state->alpha : 255;
    }
    style.shape = state->shape;
    return style;
}

// Keeps one bounding rectangle, not a list: {0,0,10,10} and {50,50,60,60} become {0,0,60,60}. An
// empty area is ignored, as it would otherwise stretch the rectangle towards its corner.
void MarkDirty(HWND root, const RECT& area) {
    auto state = Get(root);
    if (!state || gdi::RectEmpty(area))
        return;
    std::lock_guard guard(Wm().lock);
    RECT& d = state->dirty;
    if (gdi::RectEmpty(d)) {
        d = area;
    } else {
        d.left = std::min(d.left, area.left);
        d.top = std::min(d.top, area.top);
        d.right = std::max(d.right, area.right);
        d.bottom = std::max(d.bottom, area.bottom);
    }
}

void PresentDirty() {
    DisplayBackend* display = DisplayIfOpen();
    if (display == nullptr)
        return;
    const DWORD self = zk3x::window::CallingThreadId();
    for (HWND top : ChildWindows(nullptr)) {
        if (GetWindowThreadProcessId(top, nullptr) != self)
            continue;
        auto state = Get(top);
        if (!state)
            continue;
        RECT dirty;
        std::shared_ptr<gdi::Surface> picture;
        {
            std::lock_guard guard(Wm().lock);
            // A window that is not native yet is skipped with its dirty area untouched, so drawing
            // done before it is shown is delivered later.
            if (!state->native || gdi::RectEmpty(state->dirty) || !state->picture)
                continue;
            // The picture may have shrunk since the area was marked, so the area is cut to the
            // present size.
            dirty = gdi::IntersectRects(
                state->dirty, RECT{0, 0, state->picture->Width(), state->picture->Height()});
            // Cleared under the lock before presenting, so anything marked during Present stays
            // for the next round. The shared pointer keeps this picture alive even if a resize
            // replaces it meanwhile.
            state->dirty = RECT{};
            picture = state->picture;
        }
        if (!gdi::RectEmpty(dirty))
            display->Present(top, *picture, dirty, PresentStyleOf(top));
    }
}

} // namespace zk3x::ui::detail
