// The notification area on X11, through the freedesktop system-tray
// protocol. The tray manager is whoever owns the selection
// _NET_SYSTEM_TRAY_S<screen>; each icon is a small native window that asks
// it to embed the window (XEMBED), paints the icon into the size the tray
// gives it and turns presses on it into the icon's callback message.
//
// Icons wait while no tray runs and dock when one announces itself. When the
// tray goes (or another takes its place) the icon windows are destroyed with
// it, so none is left behind on the root window, and are made anew for the
// next tray.
//
// The pointer resting on an icon shows its tip after the double-click time
// (the system's tooltip delay), on the window timers and so on the platform
// clock; leaving the icon or pressing on it hides the tip.
#pragma once

#include "platform/ui/backend/display_backend.h"
#include "platform/ui/backend/x11/x11_tip_window.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// Last: its macros (None, Bool, Status) would break the headers above.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace zk3x::ui::x11 {

class X11Tray {
public:
    X11Tray(Display* display, int screen);
    ~X11Tray();
    X11Tray(const X11Tray&) = delete;
    X11Tray& operator=(const X11Tray&) = delete;

    void Show(const TrayIconInfo& info);
    void Remove(HWND owner, UINT id);
    void RemoveAllOf(HWND owner);

    // Takes the events that concern the tray: those of icon windows, the
    // tray manager's arrival (on the root window) and its departure. True
    // when the event was one of them.
    bool Handle(XEvent& event);

private:
    struct Icon {
        TrayIconInfo info;
        ::Window xwin = 0;
        bool argb = false; // made with the tray's 32-bit visual
        Colormap colormap = 0;
        int width = 0, height = 0;
        bool docked = false; // reparented into the tray
        // The last press, for double clicks.
        unsigned pressButton = 0;
        ::Time pressTime = 0;
        int pressX = 0, pressY = 0;
    };
    using Key = std::pair<HWND, UINT>;

    void FindManager();
    void AdoptManager(::Window manager);
    void LoseManager();
    void Dock(Icon& icon);
    void Undock(Icon& icon);
    void SetNames(Icon& icon);
    void Paint(Icon& icon);
    bool Background(Icon& icon, std::vector<std::uint32_t>* pixels);
    void ReportMouse(const Key& key, Icon& icon, const XEvent& event);
    Icon* IconOf(::Window xwin, Key* key);

    void StartHover(const Key& key, POINT at);
    void EndHover();
    void ShowTip();
    static void TipDue(HWND, UINT, UINT_PTR id, DWORD);

    Display* dpy_;
    int screen_;
    ::Window root_;
    ::Window manager_ = 0;
    Atom selection_ = 0, opcode_ = 0, managerMessage_ = 0, xembedInfo_ = 0, trayVisual_ = 0,
         netWmName_ = 0, utf8_ = 0;
    std::map<Key, Icon> icons_;

    X11TipWindow tip_;
    std::optional<Key> hover_; // the icon under the pointer
    POINT hoverAt_{};
    UINT_PTR tipTimer_ = 0;
};

// The icon's straight-alpha pixels (0xAARRGGBB, `sw` × `sh`) fitted into a
// `dw` × `dh` square of premultiplied pixels: centred at its own size when it
// fits, enlarged by a whole factor when the room is twice its size or more
// (it stays sharp), shrunk by averaging when it is too big. Outside the
// icon the pixels are 0 (see-through).
std::vector<std::uint32_t> FitTrayIcon(const std::vector<std::uint32_t>& icon, int sw, int sh,
                                       int dw, int dh);

} // namespace zk3x::ui::x11
