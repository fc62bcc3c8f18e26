// Window and client rectangles by the classic metrics, coordinates, moving
// and sizing with their messages, z-order, frame changes, minimising and
// the system commands.
#include "platform/ui/wm/tests/ui_fixture.h"

namespace zk3x::ui::test {
namespace {

using Geometry = UiTest;

// Exercises window geometry on windows made by the fixture and judges it by their rectangles, hit
// tests and the fixture's message log. A test builds its windows from a WindowSpec, makes one call
// and then compares coordinates or the positions of messages in the log. ClearLog separates the
// phases of a test, so that counts and positions belong to the last call alone. Expected border
// sizes come mostly from GetSystemMetrics, which ties the frame calculation to the metric table.
TEST_F(Geometry, NonClientSizesFollowTheSystemMetrics) {
    struct Case {
        DWORD style, exStyle;
        int left, top;
    };
    const int frame = GetSystemMetrics(SM_CXFRAME), dlg = GetSystemMetrics(SM_CXDLGFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION), edge = GetSystemMetrics(SM_CXEDGE);
    // Expected distance from the window corner to the client corner. The sizing frame gives left 4
    // and top 4 + 19 = 23, the dialog frame with a caption gives 3 and 22.
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, 0, frame, frame + caption},
        {WS_POPUP | WS_CAPTION, 0, dlg, dlg + caption},
        {WS_POPUP | WS_BORDER, 0, 1, 1},
        {WS_POPUP, WS_EX_DLGMODALFRAME, dlg, dlg},
        {WS_POPUP, WS_EX_CLIENTEDGE, edge, edge},
        {WS_POPUP, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        WindowSpec spec;
        spec.style = c.style;
        spec.exStyle = c.exStyle;
        spec.rect = RECT{50, 60, 250, 210};
        HWND hwnd = Make(spec);
        RECT window, client;
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        EXPECT_EQ(window.left, 50);
        EXPECT_EQ(window.top, 60);
        // Client point (0, 0) in screen coordinates is the inner corner of the frame. In the first
        // case it becomes (54, 83), and taking off (50, 60) leaves 4 and 23.
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        EXPECT_EQ(origin.x - window.left, c.left);
        EXPECT_EQ(origin.y - window.top, c.top);
        // The way back: the client rectangle, moved to the screen and grown by the frame, must
        // give the window again. This covers the right and bottom borders, which the corner check
        // above doesn't reach. The style is read from the window, so the bits it really has are
        // the ones used.
        RECT adjusted = client;
        OffsetRect(&adjusted, origin.x, origin.y);
        AdjustWindowRectEx(&adjusted, GetWindowLongW(hwnd, GWL_STYLE), FALSE, c.exStyle);
        EXPECT_TRUE(EqualRect(&adjusted, &window));
        DestroyWindow(hwnd);
    }
    // Plain numbers on purpose: the cases above take their expectations from the same function and
    // would follow a changed metric without failing.
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

TEST_F(Geometry, ChildCoordinatesAndMapping) {
    HWND parent = MakeShown({});
    WindowSpec spec;
    spec.style = WS_CHILD | WS_VISIBLE;
    spec.rect = RECT{10, 20, 50, 60};
    spec.parent = parent;
    HWND child = Make(spec);
    POINT p{0, 0};
    // The child has no border, so its client corner is its window corner, (10, 20) in the parent.
    MapWindowPoints(child, parent, &p, 1);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    // Going by way of the screen adds and removes the parent's own position, leaving 3 + 10 and 4
    // + 20.
    POINT s{3, 4};
    ClientToScreen(child, &s);
    ScreenToClient(parent, &s);
    EXPECT_EQ(s.x, 13);
    EXPECT_EQ(s.y, 24);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{15, 25}), child);
    // A point in the client area that misses the children gives the parent itself, not null.
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{5, 5}), parent);
}

TEST_F(Geometry, SetWindowPosSendsPositionSizeAndMoveMessages) {
    HWND hwnd = MakeShown({});
    SetWindowPos(hwnd, nullptr, 150, 120, 320, 240, SWP_NOZORDER);
    const int changing = IndexOf(hwnd, WM_WINDOWPOSCHANGING);
    const int changed = IndexOf(hwnd, WM_WINDOWPOSCHANGED);
    ASSERT_GE(changing, 0);
    // WM_WINDOWPOSCHANGING comes before the client area is worked out, while the window can still
    // alter the new position. On Windows the default procedure makes WM_SIZE and WM_MOVE out of
    // WM_WINDOWPOSCHANGED, so they follow it.
    EXPECT_LT(changing, IndexOf(hwnd, WM_NCCALCSIZE));
    EXPECT_LT(changed, IndexOf(hwnd, WM_SIZE));
    EXPECT_LT(changed, IndexOf(hwnd, WM_MOVE));
    RECT window;
    GetWindowRect(hwnd, &window);
    EXPECT_EQ(window.right - window.left, 320);
    ClearLog();
    // SWP_NOSIZE makes the zero width and height meaningless, so this is a pure move and must not
    // report a size.
    SetWindowPos(hwnd, nullptr, 160, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Count(hwnd, WM_MOVE), 1);
    EXPECT_EQ(Count(hwnd, WM_SIZE), 0);
}

TEST_F(Geometry, FrameChangeRecomputesTheClientArea) {
    WindowSpec spec;
    spec.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    HWND hwnd = MakeShown(spec);
    RECT before;
    GetClientRect(hwnd, &before);
    // WS_CAPTION includes the WS_BORDER bit, so clearing it takes away the whole frame and not
    // only the title bar.
    SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) & ~WS_CAPTION);
    RECT unchanged;
    GetClientRect(hwnd, &unchanged);
    EXPECT_TRUE(EqualRect(&before, &unchanged)) << "the frame changes with SWP_FRAMECHANGED";
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    RECT after;
    GetClientRect(hwnd, &after);
    // The client area gains the caption and the dialog frame at top and bottom: 19 + 2 * 3 = 25.
    EXPECT_EQ(after.bottom - before.bottom,
              GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME));
}

TEST_F(Geometry, ZOrderOfChildrenAndTopmostWindows) {
    HWND parent = MakeShown({});
    WindowSpec spec;
    spec.style = WS_CHILD | WS_VISIBLE;
    spec.parent = parent;
    spec.rect = RECT{0, 0, 50, 50};
    // Both children cover the same rectangle, so the hit test tells which one is on top.
    HWND a = Make(spec);
    HWND b = Make(spec);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{10, 10}), a) << "the first child is on top";
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{10, 10}), b);

    HWND topmost = MakeShown({});
    SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(GetWindowLongW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Activation raises a window only among the ordinary ones; the topmost group stays in front of
    // them.
    SetActiveWindow(parent);
    EXPECT_EQ(GetTopWindow(nullptr), topmost) << "topmost stays above an activated window";
    SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(GetWindowLongW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(Geometry, MinimiseRestoreAndSystemCommands) {
    HWND hwnd = MakeShown({});
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(hwnd));
    ASSERT_GE(IndexOf(hwnd, WM_SIZE), 0);
    // The first WM_SIZE in the log must be the one from minimising, so this relies on a log
    // without the messages of creation and showing.
    EXPECT_EQ(Log()[IndexOf(hwnd, WM_SIZE)].wParam, SIZE_MINIMIZED);
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(hwnd));
    ShowWindow(hwnd, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(IsWindowVisible(hwnd)) << "the default restore shows a hidden window";
    // SendMessageW returns after the close has been handled, so the window is already gone without
    // pumping the queue.
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Geometry, CreatedVisibleWindowsAreShownAndSized) {
    WindowSpec spec;
    spec.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    HWND hwnd = Make(spec);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // Make, unlike MakeShown in the other tests, is used here so that the log can be read from
    // creation onwards. The client area is calculated before WM_CREATE, so a handler of that
    // message can already ask for its size.
    EXPECT_GE(IndexOf(hwnd, WM_NCCALCSIZE), 0);
    EXPECT_LT(IndexOf(hwnd, WM_NCCALCSIZE), IndexOf(hwnd, WM_CREATE));
    EXPECT_LT(IndexOf(hwnd, WM_CREATE), IndexOf(hwnd, WM_SIZE));
    EXPECT_LT(IndexOf(hwnd, WM_SIZE), IndexOf(hwnd, WM_SHOWWINDOW));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    // The class of the fixture's window is borrowed to call CreateWindowExW directly with default
    // placement.
    wchar_t className[64];
    GetClassNameW(hwnd, className, 64);
    HWND placed =
        CreateWindowExW(0, className, L"d", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(placed, nullptr);
    RECT r;
    GetWindowRect(placed, &r);
    // CW_USEDEFAULT is a huge negative number when taken as a coordinate; a usable width and a
    // left edge not below zero show that it was replaced by a real placement.
    EXPECT_GT(r.right - r.left, 100);
    EXPECT_GE(r.left, 0);
    DestroyWindow(placed);
}

} // namespace
} // namespace zk3x::ui::test
