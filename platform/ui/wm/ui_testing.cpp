/*
 * Feeds synthetic input into the window system and reads back what it drew. The input functions
 * fill a RawInput and pass it to ReportInput; a test then calls PumpMessages so that the resulting
 * messages are handled. Pixels can be read from one window's stored picture, or from a screen
 * composed here out of the visible top-level windows' pictures. Points outside a picture or the
 * screen give CLR_INVALID.
 */
#include "platform/ui/wm/ui_testing.h"

#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/wm/display_events.h"
#include "platform/ui/wm/wm_state.h"

namespace zk3x::ui::testing {

using namespace zk3x::ui::detail;

void MouseMove(POINT screen) {
    RawInput input;
    input.kind = RawInput::Kind::Move;
    input.screen = screen;
    ReportInput(input);
}

void MouseButton(int button, bool down, POINT screen) {
    RawInput input;
    input.kind = RawInput::Kind::Button;
    input.button = button;
    input.down = down;
    input.screen = screen;
    ReportInput(input);
}

void Click(POINT screen) {
    MouseMove(screen);
    MouseButton(0, true, screen);
    MouseButton(0, false, screen);
}

void Wheel(POINT screen, int delta) {
    RawInput input;
    input.kind = RawInput::Kind::Wheel;
    input.wheel = delta;
    input.screen = screen;
    ReportInput(input);
}

void Key(UINT vk, bool down, wchar_t ch) {
    RawInput input;
    input.kind = RawInput::Kind::Key;
    input.vk = vk;
    input.down = down;
    input.ch = ch;
    ReportInput(input);
}

int PumpMessages() {
    int handled = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // WM_QUIT is posted again so that an outer loop still sees it, and it is not counted
            // as handled.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++handled;
    }
    return handled;
}

std::shared_ptr<const gdi::Surface> WindowPicture(HWND topLevel) {
    auto state = Get(topLevel);
    if (!state)
        return nullptr;
    // The lock covers reading the pointer; the caller then shares the surface itself, not a copy,
    // so later drawing into it shows up.
    std::lock_guard guard(Wm().lock);
    return state->picture;
}

COLORREF WindowPixel(HWND topLevel, int x, int y) {
    auto picture = WindowPicture(topLevel);
    if (!picture || !picture->Contains(x, y))
        return CLR_INVALID;
    return gdi::ColorFromPixel(picture->At(x, y));
}

COLORREF ClientPixel(HWND hwnd, int x, int y) {
    // Child windows are read from their root's picture, so the point is shifted into the root
    // window's coordinates. With an origin of (8, 30), client point (5, 5) reads picture pixel
    // (13, 35).
    const POINT origin = ClientOriginInRoot(hwnd);
    return WindowPixel(RootOf(hwnd), origin.x + x, origin.y + y);
}

gdi::Surface ComposeScreen() {
    const SIZE size = gdi::ScreenSize();
    gdi::Surface screen(size.cx, size.cy, 32);
    screen.Fill(gdi::PixelFromColor(GetSysColor(COLOR_BACKGROUND)));
    auto tops = zk3x::window::ChildWindows(nullptr);
    // The list runs from the top of the z-order down, so going backwards lets higher windows
    // overwrite or blend over lower ones.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        const HWND top = *it;
        const DWORD style = StyleOf(top);
        if (!(style & WS_VISIBLE) || (style & WS_MINIMIZE))
            continue;
        auto state = Get(top);
        if (!state)
            continue;
        const PresentStyle how = PresentStyleOf(top);
        std::shared_ptr<gdi::Surface> picture;
        RECT rect;
        {
            std::lock_guard guard(Wm().lock);
            picture = state->picture;
            rect = state->rect;
        }
        if (!picture)
            continue;
        const gdi::Pixel key = gdi::PixelFromColor(how.key);
        for (int y = 0; y < picture->Height(); ++y) {
            const int sy = rect.top + y;
            if (sy < 0 || sy >= screen.Height())
                continue;
            for (int x = 0; x < picture->Width(); ++x) {
                const int sx = rect.left + x;
                if (sx < 0 || sx >= screen.Width())
                    continue;
                if (how.shape && !how.shape->Contains(x, y))
                    continue;
                const gdi::Pixel p = picture->At(x, y) & 0x00FFFFFFu;
                if (how.colorKey && p == key)
                    continue;
                if (how.alpha == 255) {
                    screen.Set(sx, sy, p);
                    continue;
                }
                const gdi::Pixel under = screen.At(sx, sy);
                gdi::Pixel out = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const unsigned a = (p >> shift) & 0xFF, b = (under >> shift) & 0xFF;
                    // Adding 127 rounds the division by 255 to the nearest value. With a = 200, b
                    // = 100 and alpha 128: 25600 + 12700 + 127 = 38427, which gives 150.
                    out |= ((a * how.alpha + b * (255 - how.alpha) + 127) / 255) << shift;
                }
                screen.Set(sx, sy, out);
            }
        }
    }
    return screen;
}

COLORREF ScreenPixel(int x, int y) {
    // Composes the whole screen for one pixel; to check many points, call ComposeScreen once.
    const gdi::Surface screen = ComposeScreen();
    if (!screen.Contains(x, y))
        return CLR_INVALID;
    return gdi::ColorFromPixel(screen.At(x, y));
}

std::string DisplayName() {
    auto* display = Display();
    return display != nullptr ? display->Name() : std::string();
}

} // namespace zk3x::ui::testing
