// Small pictures straight to a window: the tray's icons and their tips are a
// few hundred pixels drawn now and then, so a plain image per drawing does.
#pragma once

#include <cstdint>

// Last: its macros (None, Bool, Status) would break headers included before.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace zk3x::ui::x11 {

// Puts width × height pixels (0xAARRGGBB, top-down rows) at the window's
// top-left corner, in the window's own visual; windows of a depth other than
// 24 or 32 bits are left as they are.
void PutPixels(Display* display, ::Window window, const std::uint32_t* pixels, int width,
               int height);

} // namespace zk3x::ui::x11
