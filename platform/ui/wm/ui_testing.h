// What tests use to drive the window system without a person: input as the
// display would report it, a loop that handles everything waiting (paints
// included), the pictures of windows and the screen as the platform composes
// it (colour keys, constant alpha and window regions applied).
#pragma once

#include "platform/ui/gdi/surface.h"
#include "platform/ui/wm/winuser.h"

#include <memory>
#include <string>

namespace zk3x::ui::testing {

void MouseMove(POINT screen);
void MouseButton(int button, bool down, POINT screen); // 0 left, 1 right, 2 middle
void Click(POINT screen);
void Wheel(POINT screen, int delta);
void Key(UINT vk, bool down, wchar_t ch = 0);

// Takes, translates and dispatches messages until none is left; returns how
// many were handled. Timers that are due count as waiting.
int PumpMessages();

std::shared_ptr<const gdi::Surface> WindowPicture(HWND topLevel);
// The pixel at a point of a window's client area, read from the picture of
// its top-level window.
COLORREF ClientPixel(HWND hwnd, int x, int y);
COLORREF WindowPixel(HWND topLevel, int x, int y); // window coordinates

gdi::Surface ComposeScreen();
COLORREF ScreenPixel(int x, int y);

std::string DisplayName();

} // namespace zk3x::ui::testing
