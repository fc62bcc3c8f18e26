// The window manager attached to the windows core: it keeps each window's
// rectangles from creation to destruction, makes WM_PAINT when the queue is
// otherwise empty, shows what was drawn once per turn of the loop, turns
// display events into messages and writes snapshots when asked.
#include "platform/base/environment.h"
#include "platform/base/thread.h"
#include "platform/ui/gdi/png_writer.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/snapshot.h"
#include "platform/ui/wm/wm_state.h"
#include "platform/window/thread_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zk3x::ui::detail {

using zk3x::window::ChildWindows;
using zk3x::window::SetStyleQuietly;

namespace {

// Where an overlapped window asked for CW_USEDEFAULT goes: cascading from
// the top-left corner of the screen.
POINT NextDefaultPosition() {
    // Eight steps of 26 pixels, then round again: the first window goes to (40,40), the fourth to
    // (118,118), the eighth to (222,222) and the ninth back to (40,40).
    static int step = 0;
    const int offset = 26 * (step++ % 8);
    return POINT{40 + offset, 40 + offset};
}

// Follows a window through its life: WindowCreated attaches the record that Get finds,
// WindowCreateDone sends the first size and position and shows the window, and WindowDestroyed
// releases what was held for it. Between those, the message hooks supply input, then WM_PAINT, and
// use the empty moments to present drawing.
class WindowManager final : public zk3x::window::WindowBackend {
public:
    void WindowCreated(HWND hwnd) override {
        auto state = std::make_shared<WmWindow>();
        state->hwnd = hwnd;
        DWORD style = StyleOf(hwnd);
        const bool child = IsChildWindow(hwnd);
        if (!child && !(style & WS_POPUP)) {
            // Overlapped windows always have a caption and clip their siblings.
            style |= WS_CAPTION | WS_CLIPSIBLINGS;
            SetStyleQuietly(hwnd, GWL_STYLE, style);
        } else if (!child) {
            SetStyleQuietly(hwnd, GWL_STYLE, style | WS_CLIPSIBLINGS);
        }
        RECT r{};
        zk3x::window::GetCreationRect(hwnd, &r);
        int x = r.left, y = r.top;
        // The subtraction is unsigned because CW_USEDEFAULT is the smallest int and the sums
        // around it wrap. With left 100 and that width, right is 0x80000064, and taking away 0x64
        // gives CW_USEDEFAULT back without signed overflow.
        int w = static_cast<int>(static_cast<unsigned>(r.right) - static_cast<unsigned>(r.left));
        int h = static_cast<int>(static_cast<unsigned>(r.bottom) - static_cast<unsigned>(r.top));
        if (!child)
            Display(); // the screen size decides the defaults
        // A default x decides y too, whatever y was given; a default width likewise decides the
        // height.
        if (x == CW_USEDEFAULT) {
            const POINT p = child ? POINT{0, 0} : NextDefaultPosition();
            x = p.x;
            y = p.y;
        }
        if (w == CW_USEDEFAULT) {
            w = child ? 0 : 640;
            h = child ? 0 : 480;
        }
        // Comes after the tests for CW_USEDEFAULT, which is negative and would otherwise be
        // clamped to 0 and never recognised.
        w = std::clamp(w, 0, gdi::kMaxSurfaceSide);
        h = std::clamp(h, 0, gdi::kMaxSurfaceSide);
        state->rect = RECT{x, y, x + w, y + h};
        // From here Get(hwnd) finds the record. It must be attached before the calls below, which
        // are given just the handle.
        zk3x::window::SetWindowExtension(hwnd, state);
        if (!child)
            ResizePicture(hwnd);
        // WM_NCCALCSIZE, as Windows sends it before WM_CREATE.
        RecalcClient(hwnd);
    }

    void WindowCreateDone(HWND hwnd) override {
        if (!Get(hwnd))
            return;
        const RECT client = ClientRectOf(hwnd);
        SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        POINT origin{0, 0};
        // The record is looked up again because the WM_SIZE handler runs application code. The
        // client rectangle is relative to the window's own corner, so adding the two gives the
        // client origin in the coordinates of `rect`.
        if (auto state = Get(hwnd)) {
            std::lock_guard guard(Wm().lock);
            origin =
                POINT{state->rect.left + state->client.left, state->rect.top + state->client.top};
        }
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        const DWORD style = StyleOf(hwnd);
        if (style & WS_VISIBLE) {
            // The bit is taken off so that ShowWindow sees a hidden window and does the full
            // showing, with WM_SHOWWINDOW, native window and activation. With it left on,
            // ShowWindow would take the window as already shown.
            SetStyleQuietly(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
            ShowWindow(hwnd, (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
        }
    }

    // Takes a window out of everything that still refers to it. Whether it was active is read
    // before its input state is forgotten, and activation passes to a visible owner at the end, or
    // to no window.
    void WindowDestroyed(HWND hwnd) override {
        auto state = Get(hwnd);
        if (!state)
            return;
        const bool child = IsChildWindow(hwnd);
        bool wasActive;
        {
            std::lock_guard guard(Wm().lock);
            wasActive = Wm().active == hwnd;
        }
        // A visible child leaves a hole in its parent's picture, so the parent repaints that area.
        // The rectangle is already in the parent's client coordinates.
        if (child && IsVisible(hwnd)) {
            RECT rect;
            {
                std::lock_guard guard(Wm().lock);
                rect = state->rect;
            }
            InvalidateTree(ParentOf(hwnd), gdi::Region(rect),
                           RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
        ForgetWindowInput(hwnd);
        HDC own;
        bool native;
        {
            // The device context and the native flag are taken out and reset in one locked step;
            // deleting the context and calling the display then happen without the lock.
            std::lock_guard guard(Wm().lock);
            own = state->ownDC;
            state->ownDC = nullptr;
            native = state->native;
            state->native = false;
            std::erase_if(Wm().snapshots,
                          [&](const SnapshotRequest& r) { return r.hwnd == hwnd && !r.quit; });
        }
        if (own != nullptr)
            DeleteDC(own);
        if (!child) {
            if (auto* display = DisplayIfOpen()) {
                if (native)
                    display->Destroy(hwnd);
                // The shell forgets a gone window's icons at its next look;
                // the tray shows them no longer from now.
                if (OnDisplayThread())
                    display->RemoveTrayIconsOf(hwnd);
            }
            if (wasActive) {
                HWND owner = GetWindow(hwnd, GW_OWNER);
                ActivateWindow(owner != nullptr && IsVisible(owner) ? owner : nullptr, WA_ACTIVE);
            }
        }
    }

    void WindowChanged(HWND hwnd, int index) override {
        auto state = Get(hwnd);
        if (!state)
            return;
        // The GWL_ indices are negative, so 0 is none of them. Here it leads to a new Configure
        // and a frame repaint; the empty region and RDW_NOCHILDREN leave the client area and the
        // children out.
        if (index == 0) {
            if (!IsChildWindow(hwnd)) {
                bool native;
                {
                    std::lock_guard guard(Wm().lock);
                    native = state->native;
                }
                if (native)
                    if (auto* display = DisplayIfOpen())
                        display->Configure(NativeInfoOf(hwnd));
                InvalidateTree(hwnd, gdi::Region(), RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
            }
            return;
        }
        if (index == GWL_EXSTYLE) {
            // A window that stops being layered shows its plain picture again.
            std::lock_guard guard(Wm().lock);
            if (state->picture)
                state->dirty = RECT{0, 0, state->picture->Width(), state->picture->Height()};
        }
        // Other style changes take effect with SWP_FRAMECHANGED; a change of
        // WS_VISIBLE alone only flips the bit.
    }

    // A window that has become top-level needs a picture of its own, while one that is now a child
    // draws into its new root's. Either way it is repainted whole, frame and children included.
    void WindowParentChanged(HWND hwnd, HWND) override {
        if (!IsChildWindow(hwnd))
            ResizePicture(hwnd);
        InvalidateTree(hwnd, gdi::Region(ClientRectOf(hwnd)),
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }

    bool DefaultProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode,
                          LRESULT* result) override {
        if (!Get(hwnd))
            return false;
        return DefaultMessage(hwnd, message, wParam, lParam, unicode, result);
    }

    bool NextInputMessage(const zk3x::window::MessageFilter& filter, bool remove,
                          MSG* msg) override {
        return NextInput(filter, remove, msg);
    }

    // The remove flag is ignored, because WM_PAINT is not a queued message: it is made anew for as
    // long as some window needs painting. Once none does, the drawing is presented before
    // snapshots are tried.
    bool NextPaintMessage(const zk3x::window::MessageFilter& filter, bool, MSG* msg) override {
        HWND hwnd = nullptr;
        if (NextWindowToPaint(filter, &hwnd)) {
            POINT pointer;
            {
                std::lock_guard guard(Wm().lock);
                pointer = Wm().pointer;
            }
            *msg = MSG{hwnd, WM_PAINT, 0, 0, GetTickCount(), pointer};
            return true;
        }
        // Nothing left to paint: show what was drawn, then idle work.
        PresentDirty();
        RunIdleSnapshots();
        return false;
    }

    BOOL TranslateMessage(const MSG* msg) override { return Translate(msg); }
};

} // namespace

// Writes the requested pictures once the calling thread has nothing left to do. Pending input,
// posted or sent messages postpone the work, since each could still change what is on screen. A
// request that cannot be met yet stays in the list for the next idle moment.
void RunIdleSnapshots() {
    auto& wm = Wm();
    {
        std::lock_guard guard(wm.lock);
        if (wm.snapshots.empty())
            return;
        auto it = wm.input.find(zk3x::window::CallingThreadId());
        if (it != wm.input.end() && !it->second.empty())
            return;
    }
    auto queue = zk3x::window::detail::CurrentQueue();
    if (queue->HasPosted() || queue->HasSent())
        return;
    const DWORD self = zk3x::window::CallingThreadId();
    // Works on a copy, so the lock is not held while files are written or callbacks run, and a
    // callback may ask for another snapshot.
    std::vector<SnapshotRequest> requests;
    {
        std::lock_guard guard(wm.lock);
        requests = wm.snapshots;
    }
    for (const auto& request : requests) {
        HWND target = request.hwnd;
        // A request without a window takes the active one if it is visible and belongs to this
        // thread, otherwise this thread's first visible top-level window. With neither, `target`
        // stays null and the request waits.
        if (target == nullptr) {
            HWND active = GetActiveWindow();
            if (active != nullptr && IsVisible(active) &&
                GetWindowThreadProcessId(active, nullptr) == self) {
                target = active;
            } else {
                for (HWND top : ChildWindows(nullptr)) {
                    if (GetWindowThreadProcessId(top, nullptr) == self && IsVisible(top)) {
                        target = top;
                        break;
                    }
                }
            }
        }
        auto state = Get(target);
        if (!state || GetWindowThreadProcessId(target, nullptr) != self || !IsVisible(target))
            continue;
        std::shared_ptr<gdi::Surface> picture;
        {
            std::lock_guard guard(wm.lock);
            // ShowNative clears `painted`, so a window just shown is not captured before its first
            // painting.
            if (!state->painted)
                continue;
            picture = state->picture;
        }
        HWND pending = nullptr;
        if (NextWindowToPaint({target, 0, 0}, &pending))
            continue;
        const bool written = picture && gdi::WritePng(request.path, *picture);
        {
            // The request is removed whether or not the file could be written, so a failure is
            // reported through `done` and not tried again.
            std::lock_guard guard(wm.lock);
            std::erase_if(wm.snapshots, [&](const SnapshotRequest& r) {
                return r.path == request.path && r.hwnd == request.hwnd;
            });
        }
        if (request.done)
            request.done(written);
        if (request.quit) {
            PostMessageW(target, WM_CLOSE, 0, 0);
            PostQuitMessage(0);
        }
    }
}

} // namespace zk3x::ui::detail

using namespace zk3x::ui::detail;

namespace zk3x::ui {

void SnapshotWhenIdle(HWND hwnd, const std::filesystem::path& path, bool thenQuit,
                      std::function<void(bool)> done) {
    std::lock_guard guard(Wm().lock);
    Wm().snapshots.push_back(SnapshotRequest{hwnd, path, thenQuit, std::move(done)});
}

// Brings the stored rectangle in line with what the display reports. An equal rectangle ends here,
// which stops the loop in which SetWindowPos configures the display and the display reports that
// same move back.
void ReportWindowMoved(HWND hwnd, RECT window) {
    auto state = Get(hwnd);
    if (!state)
        return;
    RECT old;
    {
        std::lock_guard guard(Wm().lock);
        old = state->rect;
    }
    if (std::memcmp(&old, &window, sizeof old) == 0)
        return;
    const bool sized = old.right - old.left != window.right - window.left ||
                       old.bottom - old.top != window.bottom - window.top;
    SetWindowPos(hwnd, nullptr, window.left, window.top, window.right - window.left,
                 window.bottom - window.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (sized ? 0 : SWP_NOSIZE));
}

// Posted, not sent: the display's report returns at once and the window handles the command in its
// own message loop, as it would one from its system menu.
void ReportCloseRequest(HWND hwnd) {
    if (Get(hwnd))
        PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void ReportMinimizeRequest(HWND hwnd) {
    if (Get(hwnd))
        PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

// The picture still holds the content, so no WM_PAINT is needed: the area is marked dirty and the
// owning thread's loop is woken to present it.
void ReportExposed(HWND hwnd, RECT area) {
    MarkDirty(hwnd, area);
    if (auto* loop = zk3x::window::EventLoop::ForThread(GetWindowThreadProcessId(hwnd, nullptr)))
        loop->Wake();
}

void ReportActivated(HWND hwnd, bool active) {
    if (!Get(hwnd))
        return;
    // The test against GetActiveWindow keeps a report caused by our own activation from activating
    // the window a second time.
    if (active && GetActiveWindow() != hwnd && IsVisible(hwnd) && !(StyleOf(hwnd) & WS_DISABLED))
        ActivateWindow(hwnd, WA_ACTIVE);
    // Another program took the keyboard: the window stops being active (an
    // owned window of ours that took it meanwhile stays as it is).
    if (!active && GetActiveWindow() == RootOf(hwnd))
        ActivateWindow(nullptr, WA_INACTIVE);
}

} // namespace zk3x::ui

// Linked into every program that uses the window system (see the library's
// link options), so that the manager is attached before the first window.
namespace {
int AttachWindowManager() {
    zk3x::window::SetWindowBackend(std::make_shared<WindowManager>());
    // A non-empty ZK3X_SNAPSHOT names the file for a snapshot of whichever window is chosen at
    // idle time, after which the program quits.
    const char* path = std::getenv("ZK3X_SNAPSHOT");
    if (path != nullptr && *path != '\0')
        zk3x::ui::SnapshotWhenIdle(nullptr, path, true, nullptr);
    return 1;
}
} // namespace

extern "C" {
// A const at namespace scope has internal linkage in C++; declaring it extern first gives the
// symbol external linkage, so the linker can refer to it. Its initialiser is what runs
// AttachWindowManager.
extern const int zk3x_ui_window_manager_anchor;
const int zk3x_ui_window_manager_anchor = AttachWindowManager();
}
