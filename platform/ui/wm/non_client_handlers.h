// The parts of the non-client area that the standard controls provide: a
// window's system menu and its own scroll bars. The window system sits below
// the controls, so the controls hand their functions over when they register
// their classes. Until then a press on the icon or Alt+Space opens nothing
// and the space of a window's bars shows a plain track.
#pragma once

#include "platform/ui/gdi/gdi_types.h"
#include "platform/window/window.h"

namespace zk3x::ui {

// Shows the window's system menu at a screen point, tracks it and posts
// WM_SYSCOMMAND with the chosen command; returns that command, 0 for none.
using SystemMenuHandler = UINT (*)(HWND hwnd, POINT screen, bool fromKeyboard);
void SetSystemMenuHandler(SystemMenuHandler handler);

struct WindowScrollBarHandlers {
    // Draws the window's bars into a context of the whole window; `client`
    // is the client rectangle in window coordinates.
    void (*paint)(HWND hwnd, HDC windowDC, const RECT& client) = nullptr;
    // Tracks a press on a bar (SB_HORZ or SB_VERT) at a screen point until
    // the button is released, sending WM_HSCROLL / WM_VSCROLL on the way.
    void (*track)(HWND hwnd, int bar, POINT screen) = nullptr;
};
void SetWindowScrollBarHandlers(const WindowScrollBarHandlers& handlers);

} // namespace zk3x::ui
