/*
 * Docks notification icons as small X windows in the current tray and turns the X events on them
 * into tray callbacks. Show, Remove and RemoveAllOf edit the icon map, whose entries outlive their
 * windows: a zero xwin marks an icon that waits for a tray. Handle takes the events; it follows
 * the tray's coming and going, on which Dock and Undock make and destroy the windows, and passes
 * the rest on to painting, hovering or mouse reports. The icons share one hover state, one timer
 * and one tip window, so at most one tip is pending or shown.
 */
#include "platform/base/wide_string.h"
#include "platform/ui/gdi/icon.h"
#include "platform/ui/wm/display_events.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/timer.h"

// Last: the X11 headers' macros would break the headers above.
// clang-format off
#include "platform/ui/backend/x11/x11_pixels.h"
#include "platform/ui/backend/x11/x11_tray.h"
#include "platform/ui/backend/x11/x11_library.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zk3x::ui::x11 {
namespace {

constexpr long kRequestDock = 0; // SYSTEM_TRAY_REQUEST_DOCK
// Asks the embedder to map the window once it has it, which is why Dock makes no map call of its
// own.
constexpr long kXembedMapped = 1;
constexpr int kFirstSize = 22; // until the tray says what it gives
// Behind a see-through icon when the tray's background can't be read.
constexpr std::uint32_t kFallbackBackground = 0xD4D0C8;

// The tray whose tip timer runs (a process has one display).
X11Tray* g_timedTray = nullptr;

// Scales each colour by its alpha, rounding down: 0x80FF0000 has alpha 128, so red becomes 255 *
// 128 / 255 = 128 and the result is 0x80800000. A pixel with alpha 0 becomes 0, whatever colour it
// carried.
std::uint32_t Premultiplied(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    const std::uint32_t r = ((p >> 16) & 0xFF) * a / 255;
    const std::uint32_t g = ((p >> 8) & 0xFF) * a / 255;
    const std::uint32_t b = (p & 0xFF) * a / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

// A premultiplied pixel over an opaque 0xRRGGBB one.
std::uint32_t Over(std::uint32_t top, std::uint32_t below) {
    // 0x80800000 over 0xD4D0C8 leaves rest = 127, so red is 128 + 212 * 127 / 255 = 233, green 103
    // and blue 99, together 0xE96763. The top byte of the result stays 0.
    const std::uint32_t rest = 255 - (top >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t c = ((top >> shift) & 0xFF) + ((below >> shift) & 0xFF) * rest / 255;
        // A premultiplied colour is no larger than its alpha, so the sum stays within 255; the cap
        // keeps other input from carrying into the next channel.
        out |= std::min<std::uint32_t>(c, 255) << shift;
    }
    return out;
}

} // namespace

// Picks the drawn size tw × th first, then fills each drawn pixel with the average of the block of
// source pixels that maps to it. The same loop serves enlarging, where a block is a single pixel.
std::vector<std::uint32_t> FitTrayIcon(const std::vector<std::uint32_t>& icon, int sw, int sh,
                                       int dw, int dh) {
    std::vector<std::uint32_t> out(
        static_cast<std::size_t>(std::max(dw, 0)) * static_cast<std::size_t>(std::max(dh, 0)), 0);
    // Bad sizes or a source shorter than sw × sh give a clear picture that still has dw * dh
    // pixels, so the caller can index it as usual. A room without area gives an empty vector.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 ||
        icon.size() < static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh))
        return out;
    int tw = sw, th = sh;
    if (sw <= dw && sh <= dh) {
        // The tighter axis sets the factor: 16 × 16 in 48 × 40 gives min(3, 2) = 2, so it is drawn
        // 32 × 32.
        const int factor = std::max(1, std::min(dw / sw, dh / sh));
        tw = sw * factor;
        th = sh * factor;
    } else {
        // One scale for both axes keeps the proportions: 48 × 32 in 22 × 22 gives 0.458, so 22 ×
        // 15. The clamp keeps a very thin icon at least one pixel thick and rounding from going
        // past the room.
        const double scale = std::min(static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
        tw = std::clamp(static_cast<int>(sw * scale + 0.5), 1, dw);
        th = std::clamp(static_cast<int>(sh * scale + 0.5), 1, dh);
    }
    const int ox = (dw - tw) / 2, oy = (dh - th) / 2;
    for (int ty = 0; ty < th; ++ty) {
        // Source rows y0 up to, not including, y1. Shrinking 48 rows to 22, row 5 averages source
        // rows 10 to 12. Enlarging 16 to 32, row 0 would get the empty range 0 to 0; the max makes
        // it one row, which also keeps count below from being zero.
        const int y0 = ty * sh / th, y1 = std::max(y0 + 1, (ty + 1) * sh / th);
        for (int tx = 0; tx < tw; ++tx) {
            const int x0 = tx * sw / tw, x1 = std::max(x0 + 1, (tx + 1) * sw / tw);
            std::uint32_t sum[4] = {};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    // Premultiplied before summing, so the hidden colour of clear pixels doesn't
                    // bleed into the icon's edges.
                    const std::uint32_t p =
                        Premultiplied(icon[static_cast<std::size_t>(y) * sw + x]);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (p >> (8 * c)) & 0xFF;
                }
            const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= (sum[c] / count) << (8 * c);
            out[static_cast<std::size_t>(oy + ty) * dw + ox + tx] = pixel;
        }
    }
    return out;
}

X11Tray::X11Tray(Display* display, int screen)
    : dpy_(display), screen_(screen), root_(RootWindow(display, screen)), tip_(display, screen) {
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen_);
    selection_ = x11::Lib().XInternAtom(dpy_, selection.c_str(), False);
    opcode_ = x11::Lib().XInternAtom(dpy_, "_NET_SYSTEM_TRAY_OPCODE", False);
    managerMessage_ = x11::Lib().XInternAtom(dpy_, "MANAGER", False);
    xembedInfo_ = x11::Lib().XInternAtom(dpy_, "_XEMBED_INFO", False);
    trayVisual_ = x11::Lib().XInternAtom(dpy_, "_NET_SYSTEM_TRAY_VISUAL", False);
    netWmName_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_NAME", False);
    utf8_ = x11::Lib().XInternAtom(dpy_, "UTF8_STRING", False);
    // A tray that starts later announces itself to the root window.
    x11::Lib().XSelectInput(dpy_, root_, StructureNotifyMask);
    // Asked after the root window is watched, so a tray that starts in between is caught by its
    // announcement or by this query. If both see it, AdoptManager ignores the second.
    FindManager();
}

// Needs the display still open, since the icon windows are destroyed through it. The timer goes
// first and the global pointer is cleared, so no late TipDue reaches this object.
X11Tray::~X11Tray() {
    EndHover();
    if (g_timedTray == this)
        g_timedTray = nullptr;
    for (auto& [key, icon] : icons_)
        Undock(icon);
}

// Adds an icon or updates the one with the same owner and id. The entry is stored even with no
// tray running, and AdoptManager docks it later.
void X11Tray::Show(const TrayIconInfo& info) {
    Icon& icon = icons_[Key{info.owner, info.id}];
    // Compared before the assignment below overwrites the old tip.
    const bool tipChanged = icon.info.tip != info.tip;
    icon.info = info;
    // Dock sets the names itself, and the first Expose or MapNotify paints the icon, so nothing
    // more is due here.
    if (icon.xwin == 0) {
        Dock(icon);
        return;
    }
    // A tip already on show for this icon is replaced at the same spot. A pending one needs no
    // care, since ShowTip reads the text when the timer fires.
    if (tipChanged) {
        SetNames(icon);
        if (tip_.Visible() && hover_ == Key{info.owner, info.id})
            tip_.Show(info.tip, hoverAt_);
    }
    Paint(icon);
}

void X11Tray::Remove(HWND owner, UINT id) {
    auto it = icons_.find(Key{owner, id});
    if (it == icons_.end())
        return;
    // Undock must come before the erase: it looks the icon up in the map to tell whether the hover
    // is on it, and it needs the entry for the window to destroy.
    Undock(it->second);
    icons_.erase(it);
}

void X11Tray::RemoveAllOf(HWND owner) {
    for (auto it = icons_.begin(); it != icons_.end();) {
        if (it->first.first == owner) {
            Undock(it->second);
            // erase returns the next entry, so the loop goes on without touching the removed one.
            it = icons_.erase(it);
        } else {
            ++it;
        }
    }
}

bool X11Tray::Handle(XEvent& event) {
    if (event.xany.window != 0 && event.xany.window == tip_.NativeWindow()) {
        // Expose events come in runs; count is 0 on the last, so one repaint serves the whole run.
        if (event.type == Expose && event.xexpose.count == 0)
            tip_.Repaint();
        return true;
    }
    switch (event.type) {
    case ClientMessage:
        // Managers of other selections announce themselves with the same MANAGER message. Item 1
        // names the selection, which picks out this screen's tray, and item 2 is the window that
        // owns it.
        if (event.xclient.window == root_ && event.xclient.message_type == managerMessage_ &&
            static_cast<Atom>(event.xclient.data.l[1]) == selection_) {
            AdoptManager(static_cast<::Window>(event.xclient.data.l[2]));
            return true;
        }
        break;
    case DestroyNotify:
        if (manager_ != 0 && event.xdestroywindow.window == manager_) {
            LoseManager();
            FindManager(); // another tray may have taken over already
            return true;
        }
        break;
    default:
        break;
    }
    Key key;
    // Undock zeroes xwin, so events still queued for a destroyed icon window match nothing here
    // and are reported as not handled.
    Icon* icon = IconOf(event.xany.window, &key);
    if (icon == nullptr)
        return false;
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0)
            Paint(*icon);
        break;
    case MapNotify:
        Paint(*icon);
        break;
    case ConfigureNotify:
        // The tray settles the size after docking. A mere move keeps the picture, so only a new
        // size repaints.
        if (event.xconfigure.width != icon->width || event.xconfigure.height != icon->height) {
            icon->width = event.xconfigure.width;
            icon->height = event.xconfigure.height;
            Paint(*icon);
        }
        break;
    case ReparentNotify:
        icon->docked = event.xreparent.parent != root_;
        // Back on the root window: the tray let go of it (it is ending);
        // the icon waits for the next tray.
        if (!icon->docked)
            Undock(*icon);
        break;
    case EnterNotify:
        StartHover(key, POINT{event.xcrossing.x_root, event.xcrossing.y_root});
        break;
    case LeaveNotify:
        // A leave from one icon must not cancel a hover that has already passed to another.
        if (hover_ == key)
            EndHover();
        break;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
        // A press drops the hover, so no tip comes until the pointer enters again. Motion before
        // the tip shows moves the spot where it will appear but doesn't restart the delay; once
        // shown, the tip stays put.
        if (event.type == ButtonPress)
            EndHover();
        else if (event.type == MotionNotify && hover_ == key && !tip_.Visible())
            hoverAt_ = POINT{event.xmotion.x_root, event.xmotion.y_root};
        // Like the shell, an icon whose window went is noticed when the
        // mouse comes to it.
        if (!IsWindow(key.first)) {
            // Remove erases the entry that icon points to, so the break is needed to keep
            // ReportMouse from using it. The key is a local copy and stays valid.
            Remove(key.first, key.second);
            break;
        }
        ReportMouse(key, *icon, event);
        break;
    default:
        break;
    }
    return true;
}

void X11Tray::FindManager() {
    // Grabbed, so the owner can't go between the question and the watch.
    x11::Lib().XGrabServer(dpy_);
    const ::Window owner = x11::Lib().XGetSelectionOwner(dpy_, selection_);
    // StructureNotifyMask brings the owner's DestroyNotify, by which Handle learns that the tray
    // went.
    if (owner != 0)
        x11::Lib().XSelectInput(dpy_, owner, StructureNotifyMask);
    x11::Lib().XUngrabServer(dpy_);
    x11::Lib().XFlush(dpy_);
    // Adopting waits until the server is released, because docking makes round trips and a grab
    // holds up the other clients, the tray included.
    if (owner != 0)
        AdoptManager(owner);
}

void X11Tray::AdoptManager(::Window manager) {
    // The same tray can be reported twice, by the query and by its announcement; docking again
    // would needlessly rebuild the icons.
    if (manager == manager_ || manager == 0)
        return;
    // Icons still embedded in a tray that was replaced are made anew.
    for (auto& [key, icon] : icons_)
        Undock(icon);
    manager_ = manager;
    // A tray found through its announcement has not been watched yet; for one from FindManager
    // this repeats the same mask.
    x11::Lib().XSelectInput(dpy_, manager_, StructureNotifyMask);
    for (auto& [key, icon] : icons_)
        Dock(icon);
}

// Clears manager_ but keeps the map entries, so Dock does nothing until AdoptManager sets the next
// tray.
void X11Tray::LoseManager() {
    manager_ = 0;
    for (auto& [key, icon] : icons_)
        Undock(icon);
}

// Makes the icon's window on the root window and asks the tray to take it in. Nothing is painted
// here, and docked turns true only when Handle sees the tray reparent the window. An icon that has
// a window is left alone, so it must be undocked before it can be made anew.
void X11Tray::Dock(Icon& icon) {
    if (manager_ == 0 || icon.xwin != 0)
        return;
    Visual* visual = DefaultVisual(dpy_, screen_);
    int depth = DefaultDepth(dpy_, screen_);
    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask;
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                            LeaveWindowMask;

    // A compositing tray names a visual with alpha for its icons.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Decided afresh each time, as the next tray may offer a different visual.
    icon.argb = false;
    if (x11::Lib().XGetWindowProperty(dpy_, manager_, trayVisual_, 0, 1, False, XA_VISUALID, &type,
                                      &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1) {
            XVisualInfo wanted{};
            wanted.visualid = static_cast<VisualID>(reinterpret_cast<unsigned long*>(data)[0]);
            int found = 0;
            if (XVisualInfo* info =
                    x11::Lib().XGetVisualInfo(dpy_, VisualIDMask, &wanted, &found)) {
                // Only a visual of depth 32 counts as having alpha. In the other cases the
                // screen's default visual stays and Paint blends the icon itself.
                if (found > 0 && info[0].depth == 32) {
                    visual = info[0].visual;
                    depth = 32;
                    icon.argb = true;
                }
                x11::Lib().XFree(info);
            }
        }
        x11::Lib().XFree(data);
    }
    if (icon.argb) {
        // A window whose visual or depth differs from its parent's needs its own colormap and a
        // border pixel; with the inherited defaults XCreateWindow fails with BadMatch.
        icon.colormap = x11::Lib().XCreateColormap(dpy_, root_, visual, AllocNone);
        attributes.colormap = icon.colormap;
        attributes.background_pixel = 0;
        attributes.border_pixel = 0;
        mask |= CWColormap | CWBackPixel | CWBorderPixel;
    } else {
        // The tray's own background shows through the icon's clear parts.
        attributes.background_pixmap = ParentRelative;
        // ParentRelative requires parent and window to have the same depth, so the alpha window
        // above gets a zero pixel instead. Background later reads this backdrop back.
        mask |= CWBackPixmap;
    }
    icon.width = icon.height = kFirstSize;
    icon.xwin = x11::Lib().XCreateWindow(dpy_, root_, 0, 0, kFirstSize, kFirstSize, 0, depth,
                                         InputOutput, visual, mask, &attributes);
    XClassHint hint{const_cast<char*>("zk3x"), const_cast<char*>("zk3x")};
    x11::Lib().XSetClassHint(dpy_, icon.xwin, &hint);
    // Trays that size their icons from the embedded window's hints (GTK's)
    // give one without a minimum a single pixel.
    if (XSizeHints* size = x11::Lib().XAllocSizeHints()) {
        size->flags = PMinSize | PBaseSize;
        size->min_width = size->base_width = kFirstSize;
        size->min_height = size->base_height = kFirstSize;
        x11::Lib().XSetWMNormalHints(dpy_, icon.xwin, size);
        x11::Lib().XFree(size);
    }
    SetNames(icon);
    // Set before the request goes out, so the tray finds it when it embeds the window. Xlib takes
    // format 32 data as longs, hence the type.
    const long xembed[2] = {0, kXembedMapped}; // protocol version, flags
    x11::Lib().XChangeProperty(dpy_, icon.xwin, xembedInfo_, xembedInfo_, 32, PropModeReplace,
                               reinterpret_cast<const unsigned char*>(xembed), 2);

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = manager_;
    request.xclient.message_type = opcode_;
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = kRequestDock;
    request.xclient.data.l[2] = static_cast<long>(icon.xwin);
    // With no event mask the message goes to the client that created the manager's window.
    x11::Lib().XSendEvent(dpy_, manager_, False, NoEventMask, &request);
    x11::Lib().XFlush(dpy_);
}

// Destroys the icon's window but not its map entry. The fields are zeroed, so a second call does
// nothing and Dock can start over. Clearing pressButton keeps a press on the old window from
// pairing with one on the next.
void X11Tray::Undock(Icon& icon) {
    if (hover_ && icons_.count(*hover_) != 0 && &icons_.at(*hover_) == &icon)
        EndHover();
    if (icon.xwin != 0)
        x11::Lib().XDestroyWindow(dpy_, icon.xwin);
    if (icon.colormap != 0)
        x11::Lib().XFreeColormap(dpy_, icon.colormap);
    icon.xwin = 0;
    icon.colormap = 0;
    icon.docked = false;
    icon.pressButton = 0;
}

// Needs an existing window: Dock calls it after creating one, Show only when xwin is set.
void X11Tray::SetNames(Icon& icon) {
    // Trays that show a name for an icon show the tip.
    const std::string utf8 = zk3x::base::ToUtf8(icon.info.tip);
    x11::Lib().XChangeProperty(dpy_, icon.xwin, netWmName_, utf8_, 8, PropModeReplace,
                               reinterpret_cast<const unsigned char*>(utf8.data()),
                               static_cast<int>(utf8.size()));
    x11::Lib().XStoreName(dpy_, icon.xwin, utf8.c_str());
}

// Clearing makes the server paint the tray's backdrop into the window, which is then read back.
// The vector must already hold width * height pixels; on failure it is left as it was, so Paint's
// fallback colour stands.
bool X11Tray::Background(Icon& icon, std::vector<std::uint32_t>* pixels) {
    x11::Lib().XClearWindow(dpy_, icon.xwin);
    // Fails (null) while the window is not viewable.
    XImage* image = x11::Lib().XGetImage(dpy_, icon.xwin, 0, 0, static_cast<unsigned>(icon.width),
                                         static_cast<unsigned>(icon.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            (*pixels)[static_cast<std::size_t>(y) * icon.width + x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0x00FFFFFFu;
    XDestroyImage(image);
    return true;
}

void X11Tray::Paint(Icon& icon) {
    if (icon.xwin == 0 || icon.width <= 0 || icon.height <= 0)
        return;
    const int w = icon.width, h = icon.height;
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(w) * h, 0);
    int iw = 0, ih = 0;
    std::vector<std::uint32_t> source;
    // Without an icon, or when its pixels can't be had, the picture stays clear and only the
    // background shows.
    if (icon.info.icon != nullptr && gdi::IconPixels(icon.info.icon, &iw, &ih, &source))
        picture = FitTrayIcon(source, iw, ih, w, h);
    // A window with alpha gets the premultiplied pixels as they are, for the compositor to blend.
    // Otherwise the blending is done here.
    if (!icon.argb) {
        std::vector<std::uint32_t> below(picture.size(), kFallbackBackground);
        Background(icon, &below);
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = Over(picture[i], below[i]);
    }

    PutPixels(dpy_, icon.xwin, picture.data(), w, h);
}

void X11Tray::ReportMouse(const Key& key, Icon& icon, const XEvent& event) {
    if (icon.info.callbackMessage == 0)
        return;
    UINT message = 0;
    POINT at{};
    if (event.type == MotionNotify) {
        // Only the newest position of a burst matters.
        XEvent newest = event;
        // Takes the queued motion events of this window out one by one; newest ends up holding the
        // last.
        while (x11::Lib().XCheckTypedWindowEvent(dpy_, icon.xwin, MotionNotify, &newest)) {
        }
        message = WM_MOUSEMOVE;
        at = POINT{newest.xmotion.x_root, newest.xmotion.y_root};
    } else {
        const unsigned button = event.xbutton.button;
        // X numbers the middle button 2 and the right one 3; the index follows the order of the
        // three tables below, left, right, middle.
        const int which = button == Button1   ? 0
                          : button == Button3 ? 1
                          : button == Button2 ? 2
                                              : -1;
        if (which < 0)
            return; // the wheel
        static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        static constexpr UINT kDouble[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
        at = POINT{event.xbutton.x_root, event.xbutton.y_root};
        if (event.type == ButtonRelease) {
            message = kUp[which];
        } else {
            // The system metrics give the full width and height of the double-click area, so half
            // counts to each side: a width of 4 allows 2 pixels left or right.
            const int slackX = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
            const int slackY = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            // With a limit of 500 ms, presses of one button at 1000, 1200 and 1400 in one place
            // report down, double, down. After the double, pressButton is 0, which no X button
            // has.
            const bool second = icon.pressButton == button &&
                                event.xbutton.time - icon.pressTime <= GetDoubleClickTime() &&
                                std::abs(at.x - icon.pressX) <= slackX &&
                                std::abs(at.y - icon.pressY) <= slackY;
            message = second ? kDouble[which] : kDown[which];
            // A third press starts a new pair.
            icon.pressButton = second ? 0 : button;
            icon.pressTime = event.xbutton.time;
            icon.pressX = at.x;
            icon.pressY = at.y;
        }
    }
    ReportNotifyIconMouse(key.first, key.second, icon.info.callbackMessage, message, at);
}

// Ending the old hover first stops its timer and hides its tip, so only one timer is ever live.
// The timer callback carries no object, so g_timedTray tells TipDue which tray it serves.
void X11Tray::StartHover(const Key& key, POINT at) {
    EndHover();
    hover_ = key;
    hoverAt_ = at;
    g_timedTray = this;
    tipTimer_ = SetTimer(nullptr, 0, GetDoubleClickTime(), &X11Tray::TipDue);
}

// Harmless when nothing is hovered, so callers needn't check first.
void X11Tray::EndHover() {
    hover_.reset();
    if (tipTimer_ != 0)
        KillTimer(nullptr, tipTimer_);
    tipTimer_ = 0;
    tip_.Hide();
}

void X11Tray::ShowTip() {
    if (!hover_)
        return;
    // The icon is looked up again when the delay is over, and no tip appears if its entry or
    // window has gone meanwhile.
    auto it = icons_.find(*hover_);
    if (it == icons_.end() || it->second.xwin == 0)
        return;
    tip_.Show(it->second.info.tip, hoverAt_);
}

void X11Tray::TipDue(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id); // once
    X11Tray* tray = g_timedTray;
    // A timer that fires after its hover ended or was replaced no longer matches tipTimer_ and is
    // ignored.
    if (tray == nullptr || tray->tipTimer_ != id)
        return;
    // Zeroed before the tip shows, so a later EndHover doesn't kill an id that is already dead.
    tray->tipTimer_ = 0;
    tray->ShowTip();
}

X11Tray::Icon* X11Tray::IconOf(::Window xwin, Key* key) {
    // Icons waiting for a tray have xwin 0 and would match a zero window. The key is written only
    // when an icon is found.
    if (xwin == 0)
        return nullptr;
    for (auto& [k, icon] : icons_)
        if (icon.xwin == xwin) {
            *key = k;
            return &icon;
        }
    return nullptr;
}

} // namespace zk3x::ui::x11
