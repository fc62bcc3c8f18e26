// The X11 display: one native window per top-level or pop-up window. A
// window with a caption is decorated by the display's window manager and its
// native window shows the client area; any other window shows its whole
// picture and asks for no decoration (drop-down lists and menus bypass the
// window manager). Pictures go to the server through shared memory where the
// server offers it; colour keys and window regions become shapes, constant
// alpha the opacity hint. The display connection is served by the event loop
// of the thread that opened it.
#include "platform/base/wide_string.h"
#include "platform/ui/backend/display_backend.h"
#include "platform/ui/gdi/icon.h"
#include "platform/ui/wm/display_events.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/event_loop.h"

// Last: the X11 headers' macros would break the headers above.
// clang-format off
#include "platform/ui/backend/x11/x11_tray.h"
#include "platform/ui/backend/x11/x11_window_properties.h"
#include "platform/ui/backend/x11/x11_library.h"
// clang-format on
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <vector>

namespace zk3x::ui {

namespace {

// Xlib's default handler prints the error and ends the process, so this one has to be installed
// before any request that can fail. Errors arrive asynchronously, often long after the call that
// caused them, and Xlib ignores the value returned here.
int IgnoreErrors(Display*, XErrorEvent*) {
    // Requests for windows the server has already dropped are harmless.
    return 0;
}

// What the display keeps for one HWND. Besides the X resources it remembers what was last sent
// (info, known, appliedShape, appliedAlpha), so that later calls send only differences. An entry
// must stay at one address while it has a shared image, because Xlib keeps the pointer to shm
// inside the XImage; the std::map holding the entries guarantees that.
struct NativeWindow {
    ::Window xwin = 0;
    GC gc = nullptr;
    XIC ic = nullptr; // the input method's context for the window's keys
    // Kept from one Present to the next and replaced only when the shown size changes; imageWidth
    // and imageHeight describe it while it isn't null.
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    // True while image's pixels live in the segment described by shm. FreeImage chooses by it
    // between detaching the segment and letting Xlib free the pixels.
    bool shmImage = false;
    int imageWidth = 0, imageHeight = 0;
    NativeWindowInfo info;
    // Subtracting its left and top turns a window coordinate into a native one: with shown
    // starting at (8,30), picture pixel (10,35) lands at native (2,5).
    RECT shown{}; // the part of the picture the native window shows (window coordinates)
    // Guards against echoes in both directions: Configure sends no move to where the window
    // already is, and a ConfigureNotify that repeats this geometry is dropped.
    RECT known{}; // the native geometry last set or reported (screen)
    bool mapped = false;
    // Relative to the native window, and meaningful only while shaped is true.
    std::vector<XRectangle> appliedShape;
    bool shaped = false;
    // 255 stands for opaque, the state of a new window that has no opacity property.
    int appliedAlpha = 255;
};

// Maps a key symbol to its virtual key. Letters give the same key in either case, so both XK_c and
// XK_C become 'C'. Zero means the symbol has no entry here; a comma, for example, is then reported
// by Handle through its character alone.
UINT VirtualKeyOf(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<UINT>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<UINT>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<UINT>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F12)
        return static_cast<UINT>(VK_F1 + (sym - XK_F1));
    switch (sym) {
    case XK_Return:
    case XK_KP_Enter:
        return VK_RETURN;
    case XK_Escape:
        return VK_ESCAPE;
    case XK_BackSpace:
        return VK_BACK;
    // Shift+Tab commonly arrives as XK_ISO_Left_Tab instead of XK_Tab; both have to count as the
    // same key.
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return VK_TAB;
    case XK_space:
        return VK_SPACE;
    case XK_Left:
        return VK_LEFT;
    case XK_Right:
        return VK_RIGHT;
    case XK_Up:
        return VK_UP;
    case XK_Down:
        return VK_DOWN;
    case XK_Home:
        return VK_HOME;
    case XK_End:
        return VK_END;
    // Prior and Next are X's names for Page Up and Page Down.
    case XK_Prior:
        return VK_PRIOR;
    case XK_Next:
        return VK_NEXT;
    case XK_Insert:
        return VK_INSERT;
    case XK_Delete:
        return VK_DELETE;
    case XK_Shift_L:
    case XK_Shift_R:
        return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
        return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return VK_MENU;
    case XK_Caps_Lock:
        return VK_CAPITAL;
    default:
        return 0;
    }
}

// Requests run from the public methods through Flush to the server; events run back from Pump
// through Handle to the Report functions. windows_ and byX_ are two views of the same windows and
// have to change together. There is no locking here, and the object watches and unwatches through
// EventLoop::Current(), so it belongs to the thread that created it.
class X11Display final : public DisplayBackend {
public:
    // Takes over the connection, which the destructor closes. The atoms, properties, input method
    // and tray are set up before the watches, since the watch callbacks run Pump and that relies
    // on them.
    explicit X11Display(Display* display) : dpy_(display) {
        screen_ = DefaultScreen(dpy_);
        root_ = RootWindow(dpy_, screen_);
        visual_ = DefaultVisual(dpy_, screen_);
        depth_ = DefaultDepth(dpy_, screen_);
        // The handler is process-wide and not tied to this connection.
        x11::Lib().XSetErrorHandler(IgnoreErrors);
        int major = 0, minor = 0;
        Bool pixmaps = False;
        // This tells only that the server knows the extension. Whether a segment can really be
        // shared shows in EnsureImage, which clears the flag when setting one up fails.
        shm_ = x11::Lib().XShmQueryVersion(dpy_, &major, &minor, &pixmaps) == True;
        int shapeEvent = 0, shapeError = 0;
        shape_ = x11::Lib().XShapeQueryExtension(dpy_, &shapeEvent, &shapeError) == True;
        // False asks the server to create the atom if nobody has yet, so the names need not exist
        // beforehand.
        wmProtocols_ = x11::Lib().XInternAtom(dpy_, "WM_PROTOCOLS", False);
        wmDelete_ = x11::Lib().XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
        wmState_ = x11::Lib().XInternAtom(dpy_, "WM_STATE", False);
        netWmState_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_STATE", False);
        netWmStateAbove_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_STATE_ABOVE", False);
        netWmOpacity_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_WINDOW_OPACITY", False);
        properties_ = std::make_unique<x11::WindowProperties>(dpy_);
        OpenInputMethod();
        tray_ = std::make_unique<x11::X11Tray>(dpy_, screen_);
        zk3x::window::EventLoop::Current().WatchFd(ConnectionNumber(dpy_), POLLIN,
                                                   [this](int, short) { Pump(); });
        // Both ends are non-blocking: a full pipe can't stall Flush, and the draining loop below
        // ends when the pipe is empty instead of waiting. If the pipe can't be made, wake_ keeps
        // its -1 values and Flush skips the wake-up.
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0)
            zk3x::window::EventLoop::Current().WatchFd(wake_[0], POLLIN, [this](int, short) {
                // Many bytes amount to one wake-up. They are drained before Pump, so a byte
                // written by a Flush during Pump stays in the pipe and wakes the loop again.
                char drained[64];
                while (::read(wake_[0], drained, sizeof drained) > 0) {
                }
                Pump();
            });
    }

    // The order matters. The watches go first, because their callbacks hold this; the tray and the
    // windows still need the connection; input contexts are destroyed in Free before the input
    // method they belong to is closed; the connection closes after them.
    ~X11Display() override {
        zk3x::window::EventLoop::Current().Unwatch(ConnectionNumber(dpy_));
        if (wake_[0] >= 0) {
            zk3x::window::EventLoop::Current().Unwatch(wake_[0]);
            ::close(wake_[0]);
            ::close(wake_[1]);
        }
        tray_.reset();
        for (auto& [hwnd, native] : windows_)
            Free(native);
        if (im_ != nullptr)
            x11::Lib().XCloseIM(im_);
        for (auto& [id, cursor] : cursors_)
            x11::Lib().XFreeCursor(dpy_, cursor);
        x11::Lib().XCloseDisplay(dpy_);
    }

    std::string Name() const override { return "x11"; }

    // MessageBeep: the X server's bell at the user's volume.
    void Bell() override {
        x11::Lib().XBell(dpy_, 0);
        x11::Lib().XFlush(dpy_);
    }

    // Read from what Xlib holds about the connection, without a round trip to the server.
    SIZE ScreenSize() const override {
        return SIZE{DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
    }

    // The first call for an HWND creates its native window, later ones only update it. The window
    // is mapped last, so the window manager finds its title, hints and state already in place.
    void Show(const NativeWindowInfo& info) override {
        // operator[] adds a blank entry for an unknown HWND; its zero xwin is the sign that the
        // native window is still to be created.
        NativeWindow& native = windows_[info.hwnd];
        if (native.xwin == 0)
            Create(native, info);
        else
            Configure(info);
        if (!native.mapped) {
            x11::Lib().XMapWindow(dpy_, native.xwin);
            // No window manager stacks an override-redirect window, so it has to be put on top
            // here.
            if (info.overrideRedirect)
                x11::Lib().XRaiseWindow(dpy_, native.xwin);
            native.mapped = true;
        }
        Flush();
    }

    // Creates the native window without mapping it, so that it has an X window before it is
    // visible. A later Show then takes the Configure path and maps it. A window that already
    // exists isn't updated here.
    void Prepare(const NativeWindowInfo& info) override {
        NativeWindow& native = windows_[info.hwnd];
        if (native.xwin == 0)
            Create(native, info);
        Flush();
    }

    void Hide(HWND hwnd) override {
        auto it = windows_.find(hwnd);
        if (it == windows_.end() || !it->second.mapped)
            return;
        // A managed window has to be withdrawn, not just unmapped: XWithdrawWindow also sends the
        // notice by which the window manager learns to let go of it. An override-redirect window
        // has no manager to tell. Either way the X window and its image stay for the next Show.
        if (it->second.info.overrideRedirect)
            x11::Lib().XUnmapWindow(dpy_, it->second.xwin);
        else
            x11::Lib().XWithdrawWindow(dpy_, it->second.xwin, screen_);
        it->second.mapped = false;
        Flush();
    }

    void Destroy(HWND hwnd) override {
        auto it = windows_.find(hwnd);
        if (it == windows_.end())
            return;
        // This has to come before Free, which sets xwin to zero. Events for the window still in
        // the queue then resolve to a null HWND.
        byX_.erase(it->second.xwin);
        Free(it->second);
        windows_.erase(it);
        Flush();
    }

    // Brings an existing window in line with info and sends only what changed; an HWND without an
    // entry is ignored.
    void Configure(const NativeWindowInfo& info) override {
        auto it = windows_.find(info.hwnd);
        if (it == windows_.end())
            return;
        NativeWindow& native = it->second;
        // The differences are taken before native.info is overwritten below; afterwards old and
        // new would compare equal and nothing would be sent.
        const bool titleChanged = native.info.title != info.title;
        const bool decorationChanged = native.info.decorated != info.decorated ||
                                       native.info.resizable != info.resizable ||
                                       native.info.systemMenu != info.systemMenu ||
                                       native.info.minimizeBox != info.minimizeBox ||
                                       native.info.maximizeBox != info.maximizeBox;
        const bool topmostChanged = native.info.topmost != info.topmost;
        const bool iconsChanged =
            native.info.smallIcon != info.smallIcon || native.info.bigIcon != info.bigIcon;
        native.info = info;
        native.shown = ShownArea(info);
        const RECT geometry = NativeGeometry(info);
        // Compared with known rather than with the previous info, so a move that came from the
        // window manager isn't sent back to it. RECT is four fields of one type without padding,
        // which makes the byte comparison valid.
        if (std::memcmp(&geometry, &native.known, sizeof geometry) != 0) {
            native.known = geometry;
            x11::Lib().XMoveResizeWindow(dpy_, native.xwin, geometry.left, geometry.top,
                                         Positive(geometry.right - geometry.left),
                                         Positive(geometry.bottom - geometry.top));
            SetSizeHints(native);
        }
        if (titleChanged)
            properties_->SetTitle(native.xwin, info.title);
        if (decorationChanged)
            properties_->SetFunctions(native.xwin, info);
        // SetAbove reads the new topmost value from native.info, so it has to follow the
        // assignment above.
        if (topmostChanged)
            SetAbove(native);
        if (iconsChanged)
            properties_->SetIcons(native.xwin, info);
        Flush();
    }

    void Minimize(HWND hwnd) override {
        auto it = windows_.find(hwnd);
        if (it == windows_.end())
            return;
        // This only asks the window manager. Its answer comes back as a WM_STATE change, which
        // Handle sees as a PropertyNotify.
        x11::Lib().XIconifyWindow(dpy_, it->second.xwin, screen_);
        Flush();
    }

    void Raise(HWND hwnd) override {
        auto it = windows_.find(hwnd);
        if (it == windows_.end() || !it->second.mapped)
            return;
        x11::Lib().XRaiseWindow(dpy_, it->second.xwin);
        Flush();
    }

    // Copies the dirty part of the picture into the window's image and sends just that part, then
    // brings shape and opacity up to date. dirty and picture are in window coordinates, the image
    // in native ones.
    void Present(HWND hwnd, const gdi::Surface& picture, const RECT& dirty,
                 const PresentStyle& style) override {
        auto it = windows_.find(hwnd);
        if (it == windows_.end())
            return;
        NativeWindow& native = it->second;
        const RECT shown = native.shown;
        const int w = Positive(shown.right - shown.left), h = Positive(shown.bottom - shown.top);
        // Without an image nothing is applied for this picture, neither shape nor opacity.
        if (!EnsureImage(native, w, h))
            return;
        // With shown {8,30,408,330} and dirty {0,0,108,80} the area is {8,30,108,80}; it goes to
        // (0,0) in the image and is 100 by 50 pixels. Parts of dirty under the decoration drop
        // out.
        RECT area{std::max(dirty.left, shown.left), std::max(dirty.top, shown.top),
                  std::min(dirty.right, shown.right), std::min(dirty.bottom, shown.bottom)};
        // The picture may be smaller than the shown area, and its rows must not be read past their
        // end.
        area.right = std::min<LONG>(area.right, picture.Width());
        area.bottom = std::min<LONG>(area.bottom, picture.Height());
        if (area.right > area.left && area.bottom > area.top) {
            const int x0 = area.left - shown.left, y0 = area.top - shown.top;
            const int aw = area.right - area.left, ah = area.bottom - area.top;
            for (int y = 0; y < ah; ++y) {
                const gdi::Pixel* from = picture.Row(area.top + y) + area.left;
                // Rows are addressed by the image's own bytes_per_line: for a shared image Xlib
                // picks the stride, which need not be the width times four.
                auto* to = reinterpret_cast<std::uint32_t*>(
                               native.image->data + (y0 + y) * native.image->bytes_per_line) +
                           x0;
                for (int x = 0; x < aw; ++x)
                    to[x] = from[x] & 0x00FFFFFFu;
            }
            if (native.shmImage) {
                // The server reads the segment itself when it gets to the request, so the pixels
                // must stay untouched until the XSync below returns.
                x11::Lib().XShmPutImage(dpy_, native.xwin, native.gc, native.image, x0, y0, x0, y0,
                                        static_cast<unsigned>(aw), static_cast<unsigned>(ah),
                                        False);
                x11::Lib().XSync(dpy_, False); // the memory is ours again
            } else {
                x11::Lib().XPutImage(dpy_, native.xwin, native.gc, native.image, x0, y0, x0, y0,
                                     static_cast<unsigned>(aw), static_cast<unsigned>(ah));
            }
        }
        // Shape and opacity are applied even when the dirty area is empty, so a change of style
        // alone takes effect.
        ApplyShape(native, picture, style);
        ApplyAlpha(native, style.alpha);
        Flush();
        // The XSync above may have read events into Xlib's queue; they are handled now. Report
        // functions can therefore be called from within Present, which is why this comes after the
        // last use of native.
        Pump();
    }

    // Translates a system image id to a glyph of the X cursor font, for example 32513 to XC_xterm.
    // A null cursor and ids without a case get the left arrow. The cursor is then set on the
    // windows that exist at this moment.
    void SetCursor(HCURSOR cursor) override {
        const ULONG_PTR id = cursor != nullptr ? gdi::SystemImageId(cursor) : 32512;
        unsigned shape = XC_left_ptr;
        switch (id) {
        case 32513:
            shape = XC_xterm;
            break;
        case 32514:
            shape = XC_watch;
            break;
        case 32515:
            shape = XC_crosshair;
            break;
        case 32649:
            shape = XC_hand2;
            break;
        case 32646:
            shape = XC_fleur;
            break;
        case 32644:
            shape = XC_sb_h_double_arrow;
            break;
        case 32645:
            shape = XC_sb_v_double_arrow;
            break;
        case 32648:
            shape = XC_X_cursor;
            break;
        default:
            break;
        }
        // Each glyph is loaded once, on first use, and kept until the destructor frees it.
        auto found = cursors_.find(shape);
        if (found == cursors_.end())
            found = cursors_.emplace(shape, x11::Lib().XCreateFontCursor(dpy_, shape)).first;
        for (auto& [hwnd, native] : windows_)
            x11::Lib().XDefineCursor(dpy_, native.xwin, found->second);
        Flush();
    }

    void GrabPointer(HWND hwnd) override {
        auto it = windows_.find(hwnd);
        // The server refuses a grab on a window that isn't viewable, so unmapped windows are left
        // out.
        if (it == windows_.end() || !it->second.mapped)
            return;
        // With owner_events False, pointer events go to this window wherever the pointer is, so
        // Handle reports them with this HWND. The positions stay right because Handle uses root
        // coordinates.
        x11::Lib().XGrabPointer(dpy_, it->second.xwin, False,
                                ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
        Flush();
    }

    void UngrabPointer() override {
        x11::Lib().XUngrabPointer(dpy_, CurrentTime);
        Flush();
    }

    void WarpPointer(POINT p) override {
        // With the root as destination the point is a screen position; a source window of 0 makes
        // the move unconditional.
        x11::Lib().XWarpPointer(dpy_, 0, root_, 0, 0, 0, 0, p.x, p.y);
        Flush();
    }

    void ShowTrayIcon(const TrayIconInfo& info) override {
        tray_->Show(info);
        Flush();
    }

    void RemoveTrayIcon(HWND owner, UINT id) override {
        tray_->Remove(owner, id);
        Flush();
    }

    void RemoveTrayIconsOf(HWND owner) override {
        tray_->RemoveAllOf(owner);
        Flush();
    }

private:
    // Any call may read events off the connection into Xlib's queue (a round
    // trip, a flush that had to wait); the connection is then not readable
    // although events wait, so the loop is woken through the pipe to take
    // them. Pumping here instead could run under the window manager's lock.
    void Flush() {
        x11::Lib().XFlush(dpy_);
        // QueuedAlready counts without reading or flushing the connection, so the check itself
        // brings in no further events.
        if (wake_[1] >= 0 && x11::Lib().XEventsQueued(dpy_, QueuedAlready) > 0) {
            const char one = 1;
            const ssize_t written = ::write(wake_[1], &one, 1);
            (void)written; // a full pipe has woken the loop already
        }
    }

    // X rejects a width or height of zero as a bad value, so an empty or inverted rectangle
    // becomes one pixel: 0 and -5 both give 1.
    static unsigned Positive(long v) { return v > 0 ? static_cast<unsigned>(v) : 1u; }

    // In window coordinates: the client area where the window manager draws the frame, otherwise
    // the whole window starting at (0,0).
    static RECT ShownArea(const NativeWindowInfo& info) {
        const int w = info.window.right - info.window.left;
        const int h = info.window.bottom - info.window.top;
        return info.decorated ? info.client : RECT{0, 0, w, h};
    }

    // The shown area on the screen. A decorated window {100,100,500,400} with client
    // {8,30,392,292} gives {108,130,492,392}, that is 384 by 262; an undecorated one gives its
    // window rectangle unchanged.
    static RECT NativeGeometry(const NativeWindowInfo& info) {
        const RECT shown = ShownArea(info);
        return RECT{info.window.left + shown.left, info.window.top + shown.top,
                    info.window.left + shown.right, info.window.top + shown.bottom};
    }

    // Makes the X window and what belongs to it but leaves it unmapped. info, shown and known are
    // filled in first because the steps below read them.
    void Create(NativeWindow& native, const NativeWindowInfo& info) {
        native.info = info;
        native.shown = ShownArea(info);
        native.known = NativeGeometry(info);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = info.overrideRedirect ? True : False;
        // The mask decides what Handle gets to see: StructureNotifyMask brings ConfigureNotify,
        // PropertyChangeMask the WM_STATE changes. ClientMessage and MappingNotify arrive without
        // being selected.
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | KeyPressMask | KeyReleaseMask |
                                StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
        // On a resize the server keeps the old pixels at the top left instead of discarding them,
        // so only the newly uncovered part is blank until the next picture.
        attributes.bit_gravity = NorthWestGravity;
        // What shows until the first picture arrives: the window's own
        // background colour, never black.
        attributes.background_pixel = PixelOf(info.background);
        // Depth and visual are taken from the root window, whose visual is the screen's default.
        // EnsureImage builds its images with that same visual and depth, and the server accepts an
        // image only if its depth matches the window's.
        native.xwin = x11::Lib().XCreateWindow(
            dpy_, root_, native.known.left, native.known.top,
            Positive(native.known.right - native.known.left),
            Positive(native.known.bottom - native.known.top), 0, CopyFromParent, InputOutput,
            CopyFromParent, CWOverrideRedirect | CWEventMask | CWBitGravity | CWBackPixel,
            &attributes);
        native.gc = x11::Lib().XCreateGC(dpy_, native.xwin, 0, nullptr);
        byX_[native.xwin] = info.hwnd;
        // With this protocol announced, the window manager's close button sends a message that
        // Handle reports. Without it the manager would typically destroy the window or cut the
        // connection.
        Atom protocols[] = {wmDelete_};
        x11::Lib().XSetWMProtocols(dpy_, native.xwin, protocols, 1);
        if (info.owner != nullptr) {
            auto owner = windows_.find(info.owner);
            // The relation is set only if the owner already has a native window, so an owner has
            // to be shown or prepared before the windows it owns.
            if (owner != windows_.end() && owner->second.xwin != 0)
                properties_->SetTransientFor(native.xwin, owner->second.xwin);
        }
        properties_->Describe(native.xwin, info);
        SetSizeHints(native);
        SetAbove(native);
        // Override-redirect windows get no input context, and neither does any window when no
        // input method opened. KeyText then reads their keys from the key symbol.
        if (im_ != nullptr && !info.overrideRedirect)
            native.ic = x11::Lib().XCreateIC(im_, XNInputStyle,
                                             XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                             native.xwin, XNFocusWindow, native.xwin, nullptr);
    }

    // The visual is 24-bit true colour (pictures are shown only there).
    static unsigned long PixelOf(COLORREF color) {
        // COLORREF has red in the lowest byte, the visual has blue there: 0x00332211 becomes
        // 0x112233.
        return (static_cast<unsigned long>(color & 0xFF) << 16) | (color & 0xFF00) |
               ((color >> 16) & 0xFF);
    }

    // Keys arrive through the input method, which composes what the
    // keyboard can't type directly. Its locale must speak UTF-8 for text
    // beyond Latin-1; a program left in the "C" locale gets "C.UTF-8" for
    // the method alone.
    void OpenInputMethod() {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        // Copied, because a later setlocale call may overwrite the string it returned.
        const std::string saved = current != nullptr ? current : "C";
        const bool switched = saved == "C" || saved == "POSIX";
        // A failed setlocale leaves the locale as it was, so there is nothing to restore. im_
        // stays null and keys go through XLookupString.
        if (switched && std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
            return;
        if (x11::Lib().XSupportsLocale()) {
            // The empty string takes the input method named in the user's XMODIFIERS. If that one
            // can't be opened, "@im=none" selects Xlib's built-in method, which still handles dead
            // keys and compose sequences.
            x11::Lib().XSetLocaleModifiers("");
            im_ = x11::Lib().XOpenIM(dpy_, nullptr, nullptr, nullptr);
            if (im_ == nullptr) {
                x11::Lib().XSetLocaleModifiers("@im=none");
                im_ = x11::Lib().XOpenIM(dpy_, nullptr, nullptr, nullptr);
            }
        }
        // The locale belongs to the whole process, so the rest of the program must not be left
        // with the switched one.
        if (switched)
            std::setlocale(LC_CTYPE, saved.c_str());
    }

    // Tells the window manager the geometry in known, which therefore has to be current before the
    // call.
    void SetSizeHints(NativeWindow& native) {
        XSizeHints* hints = x11::Lib().XAllocSizeHints();
        // The position is marked as the user's choice too, because many window managers ignore a
        // position given only by the program and place the window themselves.
        hints->flags = USPosition | PPosition | USSize | PSize;
        hints->x = native.known.left;
        hints->y = native.known.top;
        hints->width = static_cast<int>(Positive(native.known.right - native.known.left));
        hints->height = static_cast<int>(Positive(native.known.bottom - native.known.top));
        if (!native.info.resizable) {
            hints->flags |= PMinSize | PMaxSize;
            // Equal minimum and maximum sizes are how X expresses a window of fixed size.
            hints->min_width = hints->max_width = hints->width;
            hints->min_height = hints->max_height = hints->height;
        }
        x11::Lib().XSetWMNormalHints(dpy_, native.xwin, hints);
        x11::Lib().XFree(hints);
    }

    // The window manager convention has two ways to set a state. Before mapping, the program
    // writes the property itself and the manager reads it on mapping; once mapped, the manager
    // owns the property and has to be asked by a message.
    void SetAbove(NativeWindow& native) {
        if (!native.mapped) {
            if (native.info.topmost)
                x11::Lib().XChangeProperty(dpy_, native.xwin, netWmState_, XA_ATOM, 32,
                                           PropModeReplace,
                                           reinterpret_cast<unsigned char*>(&netWmStateAbove_), 1);
            else
                x11::Lib().XDeleteProperty(dpy_, native.xwin, netWmState_);
            return;
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = native.xwin;
        event.xclient.message_type = netWmState_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = native.info.topmost ? 1 : 0; // add or remove
        // The second property slot, l[2], stays zero because only one state changes; the 1 in l[3]
        // marks the request as coming from an ordinary application.
        event.xclient.data.l[1] = static_cast<long>(netWmStateAbove_);
        event.xclient.data.l[3] = 1;
        // Sent to the root window with the masks that a window manager selects there, which is how
        // it gets the message.
        x11::Lib().XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                              &event);
    }

    // Leaves native with an image of exactly w by h and returns true, or returns false with no
    // image. An image of the right size is reused; any other is freed first. A new image holds
    // nothing of the old picture, so callers may send only what they have written into it.
    bool EnsureImage(NativeWindow& native, int w, int h) {
        if (native.image != nullptr && native.imageWidth == w && native.imageHeight == h)
            return true;
        FreeImage(native);
        // Present writes each pixel as one 32-bit value, which fits only these depths.
        if (depth_ != 24 && depth_ != 32)
            return false;
        if (shm_) {
            // Created without pixels at first, since the size of the segment depends on the stride
            // Xlib chooses here.
            native.image = x11::Lib().XShmCreateImage(
                dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &native.shm,
                static_cast<unsigned>(w), static_cast<unsigned>(h));
            if (native.image != nullptr) {
                native.shm.shmid = shmget(IPC_PRIVATE,
                                          static_cast<std::size_t>(native.image->bytes_per_line) *
                                              static_cast<std::size_t>(h),
                                          IPC_CREAT | 0600);
                if (native.shm.shmid >= 0) {
                    native.shm.shmaddr = static_cast<char*>(shmat(native.shm.shmid, nullptr, 0));
                    native.image->data = native.shm.shmaddr;
                    native.shm.readOnly = False;
                    // shmat reports failure as -1 and not as null; the server is then not asked to
                    // attach at all.
                    const bool attached = native.shm.shmaddr != reinterpret_cast<char*>(-1) &&
                                          x11::Lib().XShmAttach(dpy_, &native.shm);
                    // Waits until the server has dealt with the attach request, so that the
                    // segment isn't marked for removal before the server has had its chance to
                    // attach.
                    x11::Lib().XSync(dpy_, False);
                    // Marked for removal now: it goes when both sides detach.
                    shmctl(native.shm.shmid, IPC_RMID, nullptr);
                    if (attached) {
                        native.shmImage = true;
                        native.imageWidth = w;
                        native.imageHeight = h;
                        return true;
                    }
                    if (native.shm.shmaddr != reinterpret_cast<char*>(-1))
                        shmdt(native.shm.shmaddr);
                }
                // The pixels, if any, came from shmat and not from malloc, so the image is parted
                // from them before it is destroyed.
                native.image->data = nullptr;
                XDestroyImage(native.image);
                native.image = nullptr;
            }
            shm_ = false; // a remote server: plain images from now on
        }
        // Four bytes a pixel: 400 by 300 makes a stride of 1600 and 480000 bytes in all.
        const int stride = w * 4;
        // Has to come from the malloc family, because XDestroyImage releases a plain image's
        // pixels with free. Until XCreateImage succeeds the block is still ours, hence the free on
        // failure.
        char* data = static_cast<char*>(std::calloc(static_cast<std::size_t>(stride) * h, 1));
        if (data == nullptr)
            return false;
        native.image =
            x11::Lib().XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, data,
                                    static_cast<unsigned>(w), static_cast<unsigned>(h), 32, stride);
        if (native.image == nullptr) {
            std::free(data);
            return false;
        }
        native.imageWidth = w;
        native.imageHeight = h;
        return true;
    }

    // Does nothing without an image. The stale imageWidth and imageHeight do no harm, since
    // EnsureImage checks for a null image first.
    void FreeImage(NativeWindow& native) {
        if (native.image == nullptr)
            return;
        if (native.shmImage) {
            x11::Lib().XShmDetach(dpy_, &native.shm);
            // The server has to process the detach before the memory is unmapped here.
            x11::Lib().XSync(dpy_, False);
            shmdt(native.shm.shmaddr);
            native.image->data = nullptr;
        }
        // For a plain image this frees the pixels as well.
        XDestroyImage(native.image);
        native.image = nullptr;
        native.shmImage = false;
    }

    // Releases the X resources of one window but leaves windows_ and byX_ to the caller. The input
    // context goes before the window it was made for. Handles are reset, so a second call finds
    // nothing to free.
    void Free(NativeWindow& native) {
        FreeImage(native);
        if (native.ic != nullptr)
            x11::Lib().XDestroyIC(native.ic);
        native.ic = nullptr;
        if (native.gc != nullptr)
            x11::Lib().XFreeGC(dpy_, native.gc);
        if (native.xwin != 0)
            x11::Lib().XDestroyWindow(dpy_, native.xwin);
        native.gc = nullptr;
        native.xwin = 0;
    }

    // The window region and the colour key as the window's shape.
    void ApplyShape(NativeWindow& native, const gdi::Surface& picture, const PresentStyle& style) {
        // Without the extension windows stay rectangular, whatever the style asks for.
        if (!shape_)
            return;
        if (!style.colorKey && !style.shape) {
            if (native.shaped) {
                // Setting a mask of None takes the shape away and makes the window a full
                // rectangle again. It is sent only if a shape was set before.
                x11::Lib().XShapeCombineMask(dpy_, native.xwin, ShapeBounding, 0, 0, 0, ShapeSet);
                native.shaped = false;
                native.appliedShape.clear();
            }
            return;
        }
        const RECT shown = native.shown;
        // The region starts as the whole shown area in window coordinates and is then narrowed by
        // the window region, the colour key or both.
        gdi::Region visible(shown);
        if (style.shape)
            visible = visible.Intersect(*style.shape);
        if (style.colorKey) {
            const gdi::Pixel key = gdi::PixelFromColor(style.key);
            std::vector<gdi::Region::RowSpan> spans;
            // Each row is cut into runs of pixels that differ from the key, with exclusive ends:
            // for K K A A K A starting at x 0, with K the key, the spans are 2 to 4 and 5 to 6.
            // Rows and columns beyond the picture give no span, so with a colour key they are cut
            // out of the window.
            for (int y = shown.top; y < shown.bottom && y < picture.Height(); ++y) {
                const gdi::Pixel* row = picture.Row(y);
                int x = shown.left;
                const int end = std::min<int>(shown.right, picture.Width());
                while (x < end) {
                    while (x < end && (row[x] & 0x00FFFFFFu) == key)
                        ++x;
                    const int start = x;
                    while (x < end && (row[x] & 0x00FFFFFFu) != key)
                        ++x;
                    if (x > start)
                        spans.push_back({y, start, x});
                }
            }
            visible = visible.Intersect(gdi::Region::FromRowSpans(spans));
        }
        std::vector<XRectangle> rects;
        // Shape rectangles are relative to the native window and have 16-bit fields. If nothing is
        // visible the list is empty, and setting it hides the window entirely.
        for (const RECT& r : visible.Rects())
            rects.push_back(XRectangle{static_cast<short>(r.left - shown.left),
                                       static_cast<short>(r.top - shown.top),
                                       static_cast<unsigned short>(r.right - r.left),
                                       static_cast<unsigned short>(r.bottom - r.top)});
        // Runs on every Present, so an unchanged shape is recognised and not sent again.
        // XRectangle is four 16-bit fields without padding, so comparing bytes is enough.
        const bool same = native.shaped && rects.size() == native.appliedShape.size() &&
                          std::memcmp(rects.data(), native.appliedShape.data(),
                                      rects.size() * sizeof(XRectangle)) == 0;
        if (same)
            return;
        // Unsorted promises the server nothing about the order of the rectangles. Parts outside
        // the shape normally take no clicks either; those reach whatever lies beneath.
        x11::Lib().XShapeCombineRectangles(dpy_, native.xwin, ShapeBounding, 0, 0, rects.data(),
                                           static_cast<int>(rects.size()), ShapeSet, Unsorted);
        native.appliedShape = std::move(rects);
        native.shaped = true;
    }

    // Sends the opacity only when it differs from the last one applied. From 255 upwards the
    // property is deleted, which means opaque.
    void ApplyAlpha(NativeWindow& native, int alpha) {
        if (alpha == native.appliedAlpha)
            return;
        native.appliedAlpha = alpha;
        if (alpha >= 255) {
            x11::Lib().XDeleteProperty(dpy_, native.xwin, netWmOpacity_);
            return;
        }
        // Spreads the 8-bit value over 32 bits: 128 becomes 0x80808080, and 255 would be
        // 0xFFFFFFFF. The variable is an unsigned long because Xlib takes format 32 data as longs,
        // whatever their size.
        unsigned long opacity = static_cast<unsigned long>(alpha) * 0x01010101ul;
        x11::Lib().XChangeProperty(dpy_, native.xwin, netWmOpacity_, XA_CARDINAL, 32,
                                   PropModeReplace, reinterpret_cast<unsigned char*>(&opacity), 1);
    }

    // Null for an X window that isn't in byX_, such as the root or one already destroyed; callers
    // have to expect that.
    HWND WindowOf(::Window xwin) const {
        auto it = byX_.find(xwin);
        return it == byX_.end() ? nullptr : it->second;
    }

    // Empties the queue completely. XPending flushes output and reads what the connection has, and
    // its check keeps XNextEvent from blocking. Called by both watches and at the end of Present.
    void Pump() {
        while (x11::Lib().XPending(dpy_) > 0) {
            XEvent event;
            x11::Lib().XNextEvent(dpy_, &event);
            // The input method takes the keys it composes from.
            if (x11::Lib().XFilterEvent(&event, 0))
                continue;
            Handle(event);
        }
    }

    // Turns one X event into a report for the window manager. The tray sees each event first and
    // may keep it; for the rest hwnd can be null, and the cases that need a window check for it.
    void Handle(XEvent& event) {
        if (tray_->Handle(event))
            return;
        HWND hwnd = WindowOf(event.xany.window);
        switch (event.type) {
        case MotionNotify: {
            // Only the newest position of a burst matters.
            while (
                x11::Lib().XCheckTypedWindowEvent(dpy_, event.xany.window, MotionNotify, &event)) {
            }
            RawInput input;
            input.kind = RawInput::Kind::Move;
            // Root coordinates, so the position doesn't depend on which window the event names and
            // holds during a grab too.
            input.screen = POINT{event.xmotion.x_root, event.xmotion.y_root};
            input.window = hwnd;
            ReportInput(input);
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            RawInput input;
            input.screen = POINT{event.xbutton.x_root, event.xbutton.y_root};
            input.window = hwnd;
            const unsigned button = event.xbutton.button;
            if (button == Button4 || button == Button5) {
                // X sends a wheel notch as a press and a release of button 4 or 5. Only the press
                // counts, otherwise each notch would scroll twice.
                if (event.type == ButtonRelease)
                    break;
                input.kind = RawInput::Kind::Wheel;
                input.wheel = button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
            } else {
                input.kind = RawInput::Kind::Button;
                // X numbers the middle button 2 and the right one 3, while RawInput has 1 for
                // right and 2 for middle.
                input.button = button == Button3 ? 1 : button == Button2 ? 2 : 0;
                input.down = event.type == ButtonPress;
            }
            ReportInput(input);
            break;
        }
        case KeyPress:
        case KeyRelease: {
            KeySym sym = 0;
            std::wstring typed = KeyText(event.xkey, &sym);
            RawInput input;
            input.kind = RawInput::Kind::Key;
            input.window = hwnd;
            input.down = event.type == KeyPress;
            input.vk = VirtualKeyOf(sym);
            // X key codes lie 8 above the keyboard's scan codes: key code 38 gives 30.
            input.scan = event.xkey.keycode > 8 ? event.xkey.keycode - 8 : 0;
            if (!typed.empty())
                input.ch = typed[0];
            // A key with neither a virtual key nor a character has nothing to report, for instance
            // one whose text lookup returned nothing.
            if (input.vk != 0 || input.ch != 0)
                ReportInput(input);
            // What the input method composed beyond the first character.
            for (std::size_t i = 1; input.down && i < typed.size(); ++i) {
                RawInput more = input;
                more.vk = 0;
                more.ch = typed[i];
                ReportInput(more);
            }
            break;
        }
        case ConfigureNotify: {
            auto it = windows_.find(hwnd);
            if (it == windows_.end() || hwnd == nullptr)
                break;
            int x = 0, y = 0;
            ::Window child = 0;
            // The event's own position is relative to the parent, which is the window manager's
            // frame once it has put the window in one. The server is asked for the screen position
            // instead.
            x11::Lib().XTranslateCoordinates(dpy_, it->second.xwin, root_, 0, 0, &x, &y, &child);
            NativeWindow& native = it->second;
            const RECT geometry{x, y, x + event.xconfigure.width, y + event.xconfigure.height};
            if (std::memcmp(&geometry, &native.known, sizeof geometry) == 0)
                break;
            // Recorded before the report, so a Configure that answers it with the same geometry
            // sends no move back.
            native.known = geometry;
            const RECT shown = native.shown;
            // What the full window has beyond its shown area stays constant while the native
            // window changes. Window {100,100,500,400} with shown {8,30,392,292} has 16 and 38
            // extra; a native window now at (208,230) with size 484 by 362 gives window
            // {200,200,700,600}.
            const int extraW =
                (native.info.window.right - native.info.window.left) - (shown.right - shown.left);
            const int extraH =
                (native.info.window.bottom - native.info.window.top) - (shown.bottom - shown.top);
            const RECT window{x - shown.left, y - shown.top,
                              x - shown.left + event.xconfigure.width + extraW,
                              y - shown.top + event.xconfigure.height + extraH};
            native.info.window = window;
            ReportWindowMoved(hwnd, window);
            break;
        }
        case Expose: {
            auto it = windows_.find(hwnd);
            if (it == windows_.end())
                break;
            const RECT shown = it->second.shown;
            // The exposed rectangle is native; adding shown's corner makes it a window rectangle,
            // the form Present expects for dirty.
            ReportExposed(hwnd, RECT{shown.left + event.xexpose.x, shown.top + event.xexpose.y,
                                     shown.left + event.xexpose.x + event.xexpose.width,
                                     shown.top + event.xexpose.y + event.xexpose.height});
            break;
        }
        case ClientMessage:
            if (hwnd != nullptr && event.xclient.message_type == wmProtocols_ &&
                static_cast<Atom>(event.xclient.data.l[0]) == wmDelete_)
                ReportCloseRequest(hwnd);
            break;
        case PropertyNotify:
            // Only a minimize the program doesn't know of yet is reported, such as one made
            // through the window manager; IsIconic holds back the rest. The cheap tests come first
            // because IsIconicNative costs a round trip.
            if (hwnd != nullptr && event.xproperty.atom == wmState_ &&
                event.xproperty.state == PropertyNewValue && IsIconicNative(event.xany.window) &&
                !IsIconic(hwnd))
                ReportMinimizeRequest(hwnd);
            break;
        case FocusIn:
            if (auto it = windows_.find(hwnd); it != windows_.end() && it->second.ic != nullptr)
                x11::Lib().XSetICFocus(it->second.ic);
            // The input context follows every focus change, but activation is reported only for
            // normal ones, so the end of a keyboard grab doesn't activate the window anew.
            if (hwnd != nullptr && event.xfocus.mode == NotifyNormal)
                ReportActivated(hwnd, true);
            break;
        case MappingNotify:
            // Tools that type what the keyboard lacks map a spare key to it
            // for a moment: the keys are read with the new map.
            if (event.xmapping.request != MappingPointer)
                x11::Lib().XRefreshKeyboardMapping(&event.xmapping);
            break;
        case FocusOut:
            if (auto it = windows_.find(hwnd); it != windows_.end() && it->second.ic != nullptr)
                x11::Lib().XUnsetICFocus(it->second.ic);
            if (hwnd != nullptr && FocusLeftTheProgram(event.xfocus))
                ReportActivated(hwnd, false);
            break;
        default:
            break;
        }
    }

    // The text a key makes: through the window's input method on a press
    // (UTF-8, so anything the method composes), else from the key's symbol
    // (Latin-1 and the Unicode symbols that tools type with).
    std::wstring KeyText(XKeyEvent& key, KeySym* sym) {
        auto it = windows_.find(WindowOf(key.window));
        XIC ic = it != windows_.end() ? it->second.ic : nullptr;
        // Xutf8LookupString is defined only for presses, so releases use the symbol lookup below
        // even when the window has an input context.
        if (key.type == KeyPress && ic != nullptr) {
            char text[64] = {};
            Status status = 0;
            const int length =
                x11::Lib().Xutf8LookupString(ic, &key, text, sizeof text - 1, sym, &status);
            // No text and no symbol, or text longer than the 63 bytes on offer: the key makes
            // nothing, and sym keeps the caller's value.
            if (status == XLookupNone || status == XBufferOverflow)
                return {};
            // The method gave text but no symbol, so the symbol is read from the key itself,
            // unshifted; without it VirtualKeyOf would have nothing to map.
            if (status == XLookupChars)
                *sym = x11::Lib().XLookupKeysym(&key, 0);
            // Only a symbol came, as for the arrow keys: sym is set and the text is empty.
            if (status != XLookupChars && status != XLookupBoth)
                return {};
            return zk3x::base::FromUtf8(std::string_view(text, static_cast<std::size_t>(length)));
        }
        char text[16] = {};
        const int length = x11::Lib().XLookupString(&key, text, sizeof text - 1, sym, nullptr);
        // One Latin-1 byte is its own code point. The cast through unsigned char keeps 0xE9 at 233
        // where a signed char would turn negative.
        if (length == 1)
            return std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(text[0])));
        // Unicode symbols are the code point plus 0x1000000: 0x10020AC gives U+20AC, the euro
        // sign.
        if (*sym >= 0x1000100 && *sym <= 0x110FFFF)
            return std::wstring(1, static_cast<wchar_t>(*sym - 0x1000000));
        return {};
    }

    // Whether the keyboard went to another program: not a grab (menus,
    // drags), not a move within the window, not the pointer's wandering when
    // no window manager gives the focus, and not to another of our windows.
    bool FocusLeftTheProgram(const XFocusChangeEvent& focus) {
        if (focus.mode != NotifyNormal && focus.mode != NotifyWhileGrabbed)
            return false;
        if (focus.detail == NotifyInferior || focus.detail == NotifyPointer ||
            focus.detail == NotifyPointerRoot || focus.detail == NotifyDetailNone)
            return false;
        ::Window now = 0;
        int revert = 0;
        // The event doesn't say where the focus went, so the server is asked who has it now.
        x11::Lib().XGetInputFocus(dpy_, &now, &revert);
        // With the focus on the pointer's window, its FocusIn says who has it.
        if (now == PointerRoot)
            return false;
        // The focus may sit on a child of one of our windows, so the parents are walked up to the
        // root, and any window of ours on the way means the focus stayed. If the window vanishes
        // during the walk, XQueryTree fails and the focus counts as gone.
        for (::Window w = now; w != 0 && w != root_;) {
            if (byX_.count(w) != 0)
                return false;
            ::Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (x11::Lib().XQueryTree(dpy_, w, &rootReturn, &parent, &children, &count) == 0)
                break;
            // The list of children isn't used, but Xlib allocated it and it has to be freed.
            if (children != nullptr)
                x11::Lib().XFree(children);
            w = parent;
        }
        return true;
    }

    // Reads WM_STATE, which the window manager maintains. A missing or malformed property counts
    // as not iconic.
    bool IsIconicNative(::Window xwin) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool iconic = false;
        if (x11::Lib().XGetWindowProperty(dpy_, xwin, wmState_, 0, 2, False, wmState_, &type,
                                          &format, &count, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32 && count >= 1)
                iconic = reinterpret_cast<long*>(data)[0] == IconicState;
            x11::Lib().XFree(data);
        }
        return iconic;
    }

    Display* dpy_;
    int wake_[2] = {-1, -1};
    int screen_ = 0;
    ::Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    bool shm_ = false;
    bool shape_ = false;
    Atom wmProtocols_ = 0, wmDelete_ = 0, wmState_ = 0, netWmState_ = 0, netWmStateAbove_ = 0,
         netWmOpacity_ = 0;
    std::unique_ptr<x11::WindowProperties> properties_;
    // Null when no input method could be opened; windows then have no input context.
    XIM im_ = nullptr;
    std::map<HWND, NativeWindow> windows_;
    // The way back from an X window to its HWND, for events. Create adds to it and Destroy
    // removes.
    std::map<::Window, HWND> byX_;
    // Keyed by the glyph number in the cursor font, so different ids with the same glyph share a
    // cursor.
    std::map<unsigned, Cursor> cursors_;
    std::unique_ptr<x11::X11Tray> tray_;
};

} // namespace

// Returns null if there is no display to use, with a reason in why where the caller gave one. On
// success the returned object owns the connection.
std::unique_ptr<DisplayBackend> MakeX11Display(std::string* why) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        if (why != nullptr)
            *why = "no DISPLAY is set";
        return nullptr;
    }
    // Only now, with a display to open, are the X libraries loaded.
    const x11::Functions* xlib = x11::LoadFunctions(why);
    if (xlib == nullptr)
        return nullptr;
    // Has to come before any other Xlib call in the process, or Xlib works without its locks.
    xlib->XInitThreads();
    Display* display = xlib->XOpenDisplay(name);
    if (display == nullptr) {
        if (why != nullptr)
            *why = std::string("cannot open display ") + name;
        return nullptr;
    }
    return std::make_unique<X11Display>(display);
}

} // namespace zk3x::ui
