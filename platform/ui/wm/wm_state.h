// The window manager's own state: per window its rectangles, update region,
// region and layered attributes (an extension of the core's window), per
// top-level window its picture, and for the process the focus, the active
// window, the capture, the pointer, the key states and the display. One lock
// guards all of it; it is never held while a window procedure runs.
#pragma once

#include "platform/ui/backend/display_backend.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/wm/display_events.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window_backend.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zk3x::ui::detail {

// What a window's place and visible region were found from: the core's count
// of style, parent and z-order changes and the window system's count of
// rectangle, region and lock changes. Zero matches nothing.
struct DerivedAt {
    std::uint64_t layout = 0;
    std::uint64_t geometry = 0;
    bool operator==(const DerivedAt&) const = default;
};

struct WmWindow final : zk3x::window::WindowExtension {
    HWND hwnd = nullptr;
    RECT rect{};   // window rectangle: screen (top-level) or parent client coordinates
    RECT client{}; // client rectangle in window coordinates

    gdi::Region update; // client coordinates
    bool erase = false;
    bool frame = false; // the non-client area waits for WM_NCPAINT
    bool internalPaint = false;

    std::optional<gdi::Region> shape; // SetWindowRgn, window coordinates
    bool layered = false;             // SetLayeredWindowAttributes was called
    COLORREF key = 0;
    BYTE alpha = 255;
    DWORD layeredFlags = 0;

    HFONT font = nullptr;
    HDC ownDC = nullptr; // CS_OWNDC

    // What WindowOriginInRoot and VisibleRegion found last (each paint and
    // window context asks for them), while nothing they derive from changed.
    DerivedAt originAt;
    POINT origin{};      // WindowOriginInRoot
    HWND root = nullptr; // RootOf
    struct Visible {
        DerivedAt at;
        gdi::Region region;
    };
    Visible visible[4]; // by whole window (2) and clip children (1)
    DerivedAt shownAt;
    bool shown = false; // IsVisible

    // Top-level windows only.
    std::shared_ptr<gdi::Surface> picture; // the whole window, non-client area included
    RECT dirty{};                          // picture area not yet shown
    bool native = false;                   // shown by the display
    bool painted = false;                  // a WM_PAINT was handled since it was shown
    RECT restore{};                        // rectangle before it was minimised
};

// A mouse or key event turned into a message, waiting to be taken.
struct QueuedInput {
    RawInput raw;
    bool cooked = false;
    bool dropped = false;
    MSG msg{};
};

struct SnapshotRequest {
    HWND hwnd = nullptr; // null: the main window, found when idle
    std::filesystem::path path;
    bool quit = false;
    std::function<void(bool written)> done;
};

struct WmState {
    std::recursive_mutex lock;
    std::unique_ptr<DisplayBackend> display;
    DWORD displayThread = 0;

    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND locked = nullptr;
    HCURSOR cursor = nullptr;
    POINT pointer{0, 0};
    DWORD lastMessagePos = 0;
    BYTE keys[256] = {};
    UINT doubleClickTime = 500;

    // Double clicks: the last press.
    HWND lastPressWindow = nullptr;
    UINT lastPressMessage = 0;
    DWORD lastPressTime = 0;
    POINT lastPressPoint{};
    bool lastPressValid = false;

    // A press on a caption drags its window.
    HWND dragging = nullptr;
    POINT dragStart{};
    RECT dragRect{};

    // Key message taken last and the character it makes, for TranslateMessage.
    MSG lastKey{};
    wchar_t lastKeyChar = 0;

    std::map<DWORD, std::deque<QueuedInput>> input; // by thread
    std::vector<SnapshotRequest> snapshots;
    bool snapshotFromEnvironment = false;

    std::shared_ptr<gdi::Surface> screenSurface; // behind GetDC(null)

    // Counts changes of window rectangles, client rectangles, window regions
    // and the locked window (see DerivedAt).
    std::atomic<std::uint64_t> geometry{1};
};

WmState& Wm();

// Records, once made, a change of a window's rectangle, client rectangle or
// region, or of the locked window.
inline void GeometryChanged() {
    Wm().geometry.fetch_add(1, std::memory_order_release);
}
// The counts now, read before deriving anything from what they count.
DerivedAt CurrentDerivation();

std::shared_ptr<WmWindow> Get(HWND hwnd);
DWORD StyleOf(HWND hwnd);
DWORD ExStyleOf(HWND hwnd);
bool IsChildWindow(HWND hwnd); // WS_CHILD with a parent
HWND ParentOf(HWND hwnd);      // the parent of a child window, else null
HWND RootOf(HWND hwnd);        // the top-level window of a child, or itself
bool IsVisible(HWND hwnd);     // WS_VISIBLE on it and every ancestor
bool IsVisible(HWND hwnd, WmWindow& state);
bool IsLockedOut(HWND hwnd); // it or an ancestor is locked by LockWindowUpdate

// Where a window's top-left corner and its client area lie in its
// top-level window's picture, and in screen coordinates.
POINT WindowOriginInRoot(HWND hwnd);
POINT ClientOriginInRoot(HWND hwnd);
POINT ClientOriginOnScreen(HWND hwnd);
// All of a window's place at once, for the contexts of a paint.
struct Placement {
    HWND root = nullptr;
    POINT windowOrigin{}; // in the root's picture
    POINT clientOrigin{};
    RECT clientRect{}; // (0, 0, width, height)
};
Placement PlacementOf(HWND hwnd, WmWindow& state);
RECT WindowRectOnScreen(HWND hwnd);
RECT ClientRectOf(HWND hwnd); // (0, 0, width, height)
RECT ClientRectOf(WmWindow& state);

// The part of the picture that a window's contexts may draw (picture
// coordinates): its client area (or whole window), within every ancestor's
// client area and region, without the siblings above it that clip (with
// WS_CLIPSIBLINGS) and, with `clipChildren`, without its visible children.
gdi::Region VisibleRegion(HWND hwnd, bool wholeWindow, bool clipChildren);
// The same for a window whose state the caller holds.
gdi::Region VisibleRegion(HWND hwnd, WmWindow& state, bool wholeWindow, bool clipChildren);

// The display, opened on first use by the calling thread.
DisplayBackend* Display();
DisplayBackend* DisplayIfOpen();
// The calling thread opened the display (only it may call the display).
bool OnDisplayThread();
NativeWindowInfo NativeInfoOf(HWND hwnd);
PresentStyle PresentStyleOf(HWND hwnd);

// Marks part of a top-level picture (picture coordinates) as changed, to be
// shown when the queue is idle.
void MarkDirty(HWND root, const RECT& area);
// Shows what changed in the top-level windows of the calling thread.
void PresentDirty();

// Painting.
void InvalidateTree(HWND hwnd, const gdi::Region& client, UINT flags);
void InvalidateTree(HWND hwnd, WmWindow& state, const gdi::Region& client, UINT flags);
bool NeedsPaint(HWND hwnd);
bool NextWindowToPaint(const zk3x::window::MessageFilter& filter, HWND* hwnd);
void ResizePicture(HWND hwnd);
void SendPaintNow(HWND hwnd, bool children);

// Shows or hides without WM_SHOWWINDOW (SWP_SHOWWINDOW, SWP_HIDEWINDOW).
void ShowInternal(HWND hwnd, bool show);

// Non-client area.
RECT ComputeClientRect(HWND hwnd, const RECT& windowRect, DWORD style, DWORD exStyle);
void RecalcClient(HWND hwnd);
LRESULT DefaultHitTest(HWND hwnd, POINT screen);
void DefaultNcPaint(HWND hwnd);
RECT CaptionRect(HWND hwnd); // window coordinates; empty without a caption
// The system menu and the window's own scroll bars, through what the
// controls handed over: the command chosen (0 for none or no menu), and
// false when no control tracks scroll bars.
UINT OpenSystemMenu(HWND hwnd, bool fromKeyboard, POINT pressed);
bool TrackWindowScrollBar(HWND hwnd, int bar, POINT screen);

// Input.
bool NextInput(const zk3x::window::MessageFilter& filter, bool remove, MSG* msg);
BOOL Translate(const MSG* msg);
void ForgetWindowInput(HWND hwnd);
void ActivateWindow(HWND hwnd, WPARAM how);
void DropDrag();
// The window under a screen point that takes the mouse (WM_NCHITTEST asked,
// HTTRANSPARENT passes on to what lies below), and its hit-test code.
HWND HitTarget(POINT screen, HWND hint, LRESULT* hit);

// The default handling of a message by the window manager; false leaves it
// to the core.
bool DefaultMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode,
                    LRESULT* result);

// Idle work: snapshots.
void RunIdleSnapshots();

} // namespace zk3x::ui::detail
