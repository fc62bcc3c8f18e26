// Windows for window-system tests: a class whose procedure records every
// message and lets a test handle any of them, on the headless display, with
// the user's folders isolated.
#pragma once

#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace zk3x::ui::test {

struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct WindowSpec {
    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD exStyle = 0;
    RECT rect{100, 100, 400, 300}; // x, y, right, bottom as CreateWindowEx gets them
    HWND parent = nullptr;
    UINT id = 0;
    bool doubleClicks = false;
    COLORREF background = CLR_INVALID; // none: the window erases nothing
    Handler handler;
    const wchar_t* title = L"test";
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND Make(const WindowSpec& spec);
    // A visible top-level window with a plain white client area, pumped.
    HWND MakeShown(const WindowSpec& spec);

    static std::vector<Received> Log();
    static std::vector<UINT> Messages(HWND hwnd);
    static void ClearLog();
    // Position of `message` for `hwnd` in the log, or -1.
    static int IndexOf(HWND hwnd, UINT message);
    static int Count(HWND hwnd, UINT message);

    static POINT OnScreen(HWND hwnd, int x, int y);
    static int Pump() { return testing::PumpMessages(); }

private:
    std::vector<HWND> windows_;
    std::vector<HBRUSH> brushes_;
};

// A handler that fills the update area with a colour on WM_PAINT.
Handler PaintWith(COLORREF color, Handler other = {});

} // namespace zk3x::ui::test
