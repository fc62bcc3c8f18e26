// The one seam between the window manager and a display. The window manager
// keeps every window, its rectangles and the picture of each top-level
// window; a display backend shows those pictures as native windows (X11) or
// keeps nothing at all (headless, where the window manager composes the
// screen itself), and hands what the user does back to the window manager
// through display_events.h. All calls come from the thread that opened the
// display, which is the thread of the windows it shows.
#pragma once

#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"

#include <memory>
#include <optional>
#include <string>

namespace zk3x::ui {

// What a display needs to know about one top-level or pop-up window.
struct NativeWindowInfo {
    HWND hwnd = nullptr;
    HWND owner = nullptr;
    RECT window{}; // screen coordinates
    RECT client{}; // in window coordinates
    std::wstring title;
    bool decorated = false;        // WS_CAPTION: the display's window manager draws the frame
    bool overrideRedirect = false; // drop-down lists and menus: no window manager at all
    bool topmost = false;
    bool resizable = false;
    HICON icon = nullptr;
};

// An icon of the desktop's notification area (system tray), as the shell
// hands it on: the window and identifier that name it, its picture, its tip
// and the message its window gets for mouse activity on it.
struct TrayIconInfo {
    HWND owner = nullptr;
    UINT id = 0;
    HICON icon = nullptr;
    std::wstring tip;
    UINT callbackMessage = 0; // 0: the window hears nothing
};

// How a picture is shown: the colour key and constant alpha of a layered
// window, and the window region (window coordinates).
struct PresentStyle {
    bool colorKey = false;
    COLORREF key = 0;
    BYTE alpha = 255;
    std::optional<gdi::Region> shape;
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    virtual std::string Name() const = 0;
    virtual SIZE ScreenSize() const = 0;

    // Makes the native window when it has none yet, then maps it.
    virtual void Show(const NativeWindowInfo& info) = 0;
    virtual void Hide(HWND hwnd) = 0;
    virtual void Destroy(HWND hwnd) = 0;
    // Position, size, title, decoration or topmost state changed.
    virtual void Configure(const NativeWindowInfo& info) = 0;
    virtual void Minimize(HWND hwnd) = 0;
    virtual void Raise(HWND hwnd) = 0;

    // Shows the part `dirty` (window coordinates) of the window's picture.
    virtual void Present(HWND hwnd, const gdi::Surface& picture, const RECT& dirty,
                         const PresentStyle& style) = 0;

    virtual void SetCursor(HCURSOR) {}
    // Mouse capture: every pointer event goes to this window until released.
    virtual void GrabPointer(HWND) {}
    virtual void UngrabPointer() {}
    virtual void WarpPointer(POINT) {}

    // The notification area. A display with a system tray shows the icon
    // there (now, or when a tray starts) and reports mouse activity on it
    // with ReportNotifyIconMouse; a display without one ignores these calls
    // and the shell's own record is all there is.
    virtual void ShowTrayIcon(const TrayIconInfo&) {}
    virtual void RemoveTrayIcon(HWND /*owner*/, UINT /*id*/) {}
    virtual void RemoveTrayIconsOf(HWND /*owner*/) {}

    // The display's audible signal (the X bell); a display without one stays
    // silent.
    virtual void Bell() {}
};

// The display the environment asks for: headless with ZK3X_UI=headless, else
// X11, falling back to headless (with one line on stderr) when no display
// can be opened.
std::unique_ptr<DisplayBackend> OpenDisplayBackend();

std::unique_ptr<DisplayBackend> MakeHeadlessDisplay();
// Null when the display can't be opened; `why` then says why in a few words.
std::unique_ptr<DisplayBackend> MakeX11Display(std::string* why);

} // namespace zk3x::ui
