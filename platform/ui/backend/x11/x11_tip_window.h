// The tip of a notification-area icon: a small unmanaged window beside the
// pointer with the icon's tip text, drawn as the system's tooltips are (info
// colours, a one-pixel frame, the GUI font). Trays draw nothing of the kind,
// so the icon's owner shows it, as the shell does on Windows.
#pragma once

#include "platform/base/win_types.h"

#include <cstdint>
#include <string>
#include <vector>

// Last: its macros (None, Bool, Status) would break the headers above.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace zk3x::ui::x11 {

class X11TipWindow {
public:
    X11TipWindow(Display* display, int screen);
    ~X11TipWindow();
    X11TipWindow(const X11TipWindow&) = delete;
    X11TipWindow& operator=(const X11TipWindow&) = delete;

    // Shows `text` below and right of `pointer` (above it near the screen's
    // bottom edge), kept on the screen. An empty text hides the tip.
    void Show(const std::wstring& text, POINT pointer);
    void Hide();
    bool Visible() const { return visible_; }

    // The tip's window, for the events that concern it (Expose).
    ::Window NativeWindow() const { return xwin_; }
    void Repaint();

private:
    Display* dpy_;
    int screen_;
    ::Window xwin_ = 0;
    bool visible_ = false;
    std::vector<std::uint32_t> pixels_; // 0x00RRGGBB, what the window shows
    int width_ = 0, height_ = 0;
};

} // namespace zk3x::ui::x11
