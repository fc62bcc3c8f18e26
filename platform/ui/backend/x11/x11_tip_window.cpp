/*
 * Shows a one-line text tip near the pointer in a window of its own. Show measures the text, draws
 * it into an off-screen surface, places the window and keeps a copy of the pixels; Repaint sends
 * that copy again whenever the window needs it. The X window is created by the first Show, then
 * only moved, resized, mapped and unmapped until the destructor.
 */
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"
#include "platform/ui/gdi/surface_dc.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"

// Last: the X11 headers' macros would break the headers above.
// clang-format off
#include "platform/ui/backend/x11/x11_pixels.h"
#include "platform/ui/backend/x11/x11_tip_window.h"
#include "platform/ui/backend/x11/x11_library.h"
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zk3x::ui::x11 {
namespace {

constexpr int kPadX = 4, kPadY = 2;
constexpr int kBelowPointer = 20; // clear of the pointer's picture

} // namespace

X11TipWindow::X11TipWindow(Display* display, int screen) : dpy_(display), screen_(screen) {}

X11TipWindow::~X11TipWindow() {
    if (xwin_ != 0)
        x11::Lib().XDestroyWindow(dpy_, xwin_);
}

void X11TipWindow::Show(const std::wstring& text, POINT pointer) {
    if (text.empty()) {
        Hide();
        return;
    }
    // Measure, then draw into a picture of that size.
    auto measure = std::make_shared<gdi::Surface>(1, 1, 32);
    HDC dc = gdi::CreateSurfaceDC(measure, POINT{0, 0}, gdi::Region(RECT{0, 0, 1, 1}));
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT bounds{0, 0, 0, 0};
    // DT_CALCRECT only computes bounds and draws nothing, so a 1 × 1 surface is enough.
    // DT_NOPREFIX keeps an ampersand as plain text.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    DeleteDC(dc);
    // Text, padding and a one-pixel frame on both sides: text of 60 × 13 gives 70 × 19.
    const int w = (bounds.right - bounds.left) + 2 * kPadX + 2;
    const int h = (bounds.bottom - bounds.top) + 2 * kPadY + 2;

    auto picture = std::make_shared<gdi::Surface>(w, h, 32);
    // Filled with the text colour first; the loop then covers all but the outermost pixels, which
    // remain as the frame.
    picture->Fill(gdi::PixelFromColor(GetSysColor(COLOR_INFOTEXT)));
    for (int y = 1; y < h - 1; ++y)
        std::fill(picture->Row(y) + 1, picture->Row(y) + w - 1,
                  gdi::PixelFromColor(GetSysColor(COLOR_INFOBK)));
    dc = gdi::CreateSurfaceDC(picture, POINT{0, 0}, gdi::Region(RECT{0, 0, w, h}));
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT inside{1 + kPadX, 1 + kPadY, w - 1 - kPadX, h - 1 - kPadY};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inside,
              DT_NOPREFIX | DT_SINGLELINE | DT_LEFT | DT_VCENTER);
    DeleteDC(dc);

    const int screenW = DisplayWidth(dpy_, screen_), screenH = DisplayHeight(dpy_, screen_);
    // The inner max keeps the upper bound from going below 0 when the tip is wider than the
    // screen, as std::clamp requires.
    int x = std::clamp<int>(pointer.x, 0, std::max(0, screenW - w));
    int y = pointer.y + kBelowPointer;
    // No room below, so it goes above the pointer: with a screen height of 1080, pointer y 1070
    // and h 19, y becomes 1047.
    if (y + h > screenH)
        y = std::max(0, static_cast<int>(pointer.y) - h - 4);

    if (xwin_ == 0) {
        XSetWindowAttributes attributes{};
        // Keeps the window manager from placing or decorating the tip.
        attributes.override_redirect = True;
        attributes.save_under = True;
        attributes.event_mask = ExposureMask;
        xwin_ = x11::Lib().XCreateWindow(
            dpy_, RootWindow(dpy_, screen_), x, y, static_cast<unsigned>(w),
            static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
            CWOverrideRedirect | CWSaveUnder | CWEventMask, &attributes);
        x11::Lib().XStoreName(dpy_, xwin_, "zk3x tip");
    } else {
        x11::Lib().XMoveResizeWindow(dpy_, xwin_, x, y, static_cast<unsigned>(w),
                                     static_cast<unsigned>(h));
    }
    // Mapped before the drawing, since X discards what is drawn into an unmapped window.
    x11::Lib().XMapRaised(dpy_, xwin_);
    visible_ = true;

    pixels_.resize(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row)
        std::copy(picture->Row(row), picture->Row(row) + w,
                  pixels_.begin() + static_cast<std::ptrdiff_t>(row) * w);
    width_ = w;
    height_ = h;
    // Needs visible_, the pixels and the size set above.
    Repaint();
}

void X11TipWindow::Repaint() {
    if (visible_)
        PutPixels(dpy_, xwin_, pixels_.data(), width_, height_);
}

// Keeps the window for the next Show; hiding twice does nothing more.
void X11TipWindow::Hide() {
    if (xwin_ != 0 && visible_)
        x11::Lib().XUnmapWindow(dpy_, xwin_);
    visible_ = false;
}

} // namespace zk3x::ui::x11
