// Input routing: hit testing with HTTRANSPARENT, cursors, double clicks by
// the double-click time and the class style, capture, focus and keyboard,
// context menus, click activation and the caption drag.
#include "platform/base/clock.h"
#include "platform/ui/wm/tests/ui_fixture.h"

namespace zk3x::ui::test {
namespace {

using Input = UiTest;

// Feeds made-up mouse and keyboard events to the window system and checks which window gets which
// message, in what order and with which parameters. The testing helpers put the events in, Pump
// dispatches them and the fixture's log records what arrived. Positions are given on the screen,
// with OnScreen translating from a window's client area. This handler answers only the hit test
// and returns nullopt for the rest, which leaves those messages to the normal handling.
std::optional<LRESULT> Transparent(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_NCHITTEST)
        return HTTRANSPARENT;
    return std::nullopt;
}

TEST_F(Input, ClicksGoToTheWindowUnderThePointerInClientCoordinates) {
    HWND parent = MakeShown({});
    WindowSpec spec;
    spec.style = WS_CHILD | WS_VISIBLE;
    spec.rect = RECT{20, 30, 120, 80};
    spec.parent = parent;
    HWND child = Make(spec);
    Pump();
    ClearLog();
    testing::Click(OnScreen(child, 5, 6));
    Pump();
    const int cursor = IndexOf(child, WM_SETCURSOR);
    const int down = IndexOf(child, WM_LBUTTONDOWN);
    ASSERT_GE(down, 0);
    EXPECT_LT(cursor, down) << "WM_SETCURSOR comes first";
    // The click is made in screen coordinates but arrives relative to the child's client area, not
    // the parent's.
    EXPECT_EQ(Log()[down].lParam, MAKELPARAM(5, 6));
    // The button state in wParam already includes the button whose press is being reported.
    EXPECT_EQ(Log()[down].wParam, MK_LBUTTON);
    EXPECT_GE(IndexOf(child, WM_LBUTTONUP), 0);
    EXPECT_EQ(Count(parent, WM_LBUTTONDOWN), 0);
}

TEST_F(Input, TransparentWindowsPassTheMouseToWhatLiesBelow) {
    HWND parent = MakeShown({});
    WindowSpec below;
    below.style = WS_CHILD | WS_VISIBLE;
    below.rect = RECT{10, 10, 100, 100};
    below.parent = parent;
    // The copy is taken before the handler is set, so the two children share rectangle and parent
    // and differ only in their answer to the hit test.
    WindowSpec group = below;
    group.handler = Transparent; // a group box: on top, but it lets the mouse through
    // Created first, hence on top of the button. If the order were swapped, the click would reach
    // the button without trying the transparent window.
    HWND frame = Make(group);
    HWND button = Make(below);
    Pump();
    ClearLog();
    testing::Click(OnScreen(parent, 50, 50));
    Pump();
    EXPECT_EQ(Count(frame, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(Count(button, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(WindowFromPoint(OnScreen(parent, 50, 50)), button);
    // Now only the transparent child lies at that point, and the search has to end at the parent.
    DestroyWindow(button);
    ClearLog();
    testing::Click(OnScreen(parent, 50, 50));
    Pump();
    EXPECT_EQ(Count(parent, WM_LBUTTONDOWN), 1) << "with nothing else, the parent";
}

TEST_F(Input, DoubleClicksNeedTheClassStyleAndTheDoubleClickTime) {
    // A manual clock gives exact gaps without sleeping. It is declared before the override so that
    // it is destroyed after it.
    zk3x::base::ManualClock clock;
    zk3x::base::ScopedClockOverride useClock(clock);
    struct Case {
        bool classDoubleClicks;
        int gapMs;
        bool expectDouble;
    };
    // The limit is 500 ms: 200 with the class style makes a double click, 600 comes too late, and
    // 200 without the style stays two single clicks.
    const Case cases[] = {{true, 200, true}, {true, 600, false}, {false, 200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::DisplayName() + " gap " + std::to_string(c.gapMs));
        WindowSpec spec;
        spec.doubleClicks = c.classDoubleClicks;
        HWND hwnd = MakeShown(spec);
        const POINT p = OnScreen(hwnd, 10, 10);
        testing::Click(p);
        Pump();
        clock.Advance(std::chrono::milliseconds(c.gapMs));
        testing::Click(p);
        Pump();
        EXPECT_EQ(Count(hwnd, WM_LBUTTONDBLCLK), c.expectDouble ? 1 : 0);
        // A double click replaces the second WM_LBUTTONDOWN, so the pair gives one of each
        // message; otherwise there are two plain presses.
        EXPECT_EQ(Count(hwnd, WM_LBUTTONDOWN), c.expectDouble ? 1 : 2);
        DestroyWindow(hwnd);
        // Moves well past the limit, so that the first click of the next case can't pair with the
        // last click of this one at the same place.
        clock.Advance(std::chrono::seconds(2));
    }
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(Input, CaptureTakesEveryMoveAndReportsItsLoss) {
    HWND a = MakeShown({});
    WindowSpec far;
    far.rect = RECT{500, 400, 700, 600};
    HWND b = MakeShown(far);
    SetCapture(a);
    // The point lies inside b, which would get the move if a didn't hold the capture.
    testing::MouseMove(OnScreen(b, 10, 10));
    Pump();
    EXPECT_EQ(Count(b, WM_MOUSEMOVE), 0);
    ASSERT_EQ(Count(a, WM_MOUSEMOVE), 1);
    // The captured move is reported in a's client coordinates even though the point lies outside
    // a.
    POINT expected = OnScreen(b, 10, 10);
    ScreenToClient(a, &expected);
    EXPECT_EQ(Log()[IndexOf(a, WM_MOUSEMOVE)].lParam, MAKELPARAM(expected.x, expected.y));
    // SetCapture returns the previous holder, and that window learns the new one from lParam.
    EXPECT_EQ(SetCapture(b), a);
    ASSERT_GE(IndexOf(a, WM_CAPTURECHANGED), 0);
    EXPECT_EQ(Log()[IndexOf(a, WM_CAPTURECHANGED)].lParam, reinterpret_cast<LPARAM>(b));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    // After a plain release there is no new holder, so lParam is zero.
    EXPECT_EQ(Log()[IndexOf(b, WM_CAPTURECHANGED)].lParam, 0);
}

TEST_F(Input, FocusMessagesAndKeyboard) {
    HWND parent = MakeShown({});
    WindowSpec spec;
    spec.style = WS_CHILD | WS_VISIBLE;
    spec.rect = RECT{0, 0, 20, 20};
    spec.parent = parent;
    HWND first = Make(spec);
    HWND second = Make(spec);
    SetFocus(first);
    ClearLog();
    EXPECT_EQ(SetFocus(second), first);
    // The old window loses the focus before the new one gains it, and WM_SETFOCUS names the loser
    // in wParam.
    const int kill = IndexOf(first, WM_KILLFOCUS), set = IndexOf(second, WM_SETFOCUS);
    ASSERT_GE(kill, 0);
    EXPECT_LT(kill, set);
    EXPECT_EQ(Log()[set].wParam, reinterpret_cast<WPARAM>(first));
    // The character travels with the key press; the release carries none, which is why a single
    // WM_CHAR is expected.
    testing::Key('A', true, L'a');
    testing::Key('A', false);
    Pump();
    EXPECT_EQ(Count(second, WM_KEYDOWN), 1);
    EXPECT_EQ(Count(second, WM_KEYUP), 1);
    ASSERT_EQ(Count(second, WM_CHAR), 1) << "TranslateMessage made the character";
    EXPECT_EQ(Log()[IndexOf(second, WM_CHAR)].wParam, static_cast<WPARAM>(L'a'));
    ShowWindow(second, SW_HIDE);
    // Only the loss is checked here, not which window takes the focus next.
    EXPECT_NE(GetFocus(), second) << "a hidden window loses the focus";
    EnableWindow(parent, FALSE);
    EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
    EnableWindow(parent, TRUE);
}

TEST_F(Input, AltF4ClosesTheTopLevelWindow) {
    HWND hwnd = MakeShown({});
    SetFocus(hwnd);
    // Alt is held down around F4, since the default procedure closes a window on the system key
    // combination. The window is gone while the releases may still be waiting, and the pump has to
    // cope with that.
    testing::Key(VK_MENU, true);
    testing::Key(VK_F4, true);
    testing::Key(VK_F4, false);
    testing::Key(VK_MENU, false);
    Pump();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Input, RightButtonUpGivesTheContextMenuMessage) {
    HWND hwnd = MakeShown({});
    const POINT p = OnScreen(hwnd, 30, 40);
    testing::MouseMove(p);
    // Button 1 is the right button; the caption drag below uses 0 for the left.
    testing::MouseButton(1, true, p);
    testing::MouseButton(1, false, p);
    Pump();
    ASSERT_EQ(Count(hwnd, WM_CONTEXTMENU), 1);
    const auto menu = Log()[IndexOf(hwnd, WM_CONTEXTMENU)];
    EXPECT_GT(IndexOf(hwnd, WM_CONTEXTMENU), IndexOf(hwnd, WM_RBUTTONUP) - 1);
    // WM_CONTEXTMENU carries screen coordinates, unlike the client coordinates of the button
    // messages.
    EXPECT_EQ(menu.lParam, MAKELPARAM(p.x, p.y));
}

TEST_F(Input, AClickActivatesAnInactiveWindow) {
    HWND a = MakeShown({});
    WindowSpec far;
    far.rect = RECT{500, 400, 700, 600};
    HWND b = MakeShown(far);
    // The window shown last is active, so the click on a really has to change the activation.
    EXPECT_EQ(GetActiveWindow(), b);
    testing::Click(OnScreen(a, 10, 10));
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    ASSERT_GE(IndexOf(a, WM_ACTIVATE), 0);
    // The low word holds the kind of activation, and the click must be told apart from activation
    // by a call.
    EXPECT_EQ(LOWORD(Log()[IndexOf(a, WM_ACTIVATE)].wParam), WA_CLICKACTIVE);
    // WM_MOUSEACTIVATE asks the window first, because its answer can refuse the activation or
    // swallow the click.
    EXPECT_LT(IndexOf(a, WM_MOUSEACTIVATE), IndexOf(a, WM_LBUTTONDOWN));
    EXPECT_EQ(GetFocus(), a);
}

TEST_F(Input, APressOnTheCaptionDragsTheWindow) {
    HWND hwnd = MakeShown({});
    RECT before;
    GetWindowRect(hwnd, &before);
    // The caption covers the rows from 4 to 22 below the window's top, after the frame of 4, so
    // row 10 is on it.
    const POINT grab{before.left + 60, before.top + 10}; // on the caption bar
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(grab.x, grab.y)), HTCAPTION);
    // The whole drag is queued before Pump, so the moves and the release are already there when
    // the press is handled, even if the drag runs a message loop of its own.
    testing::MouseMove(grab);
    testing::MouseButton(0, true, grab);
    testing::MouseMove(POINT{grab.x + 30, grab.y + 20});
    testing::MouseMove(POINT{grab.x + 50, grab.y + 40});
    testing::MouseButton(0, false, POINT{grab.x + 50, grab.y + 40});
    // This move comes after the release and must change nothing: the window ends at +50, +40 and
    // not at +90, +90.
    testing::MouseMove(POINT{grab.x + 90, grab.y + 90});
    Pump();
    RECT after;
    GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.left, before.left + 50);
    EXPECT_EQ(after.top, before.top + 40);
    EXPECT_GE(IndexOf(hwnd, WM_NCLBUTTONDOWN), 0);
}

TEST_F(Input, WheelGoesToTheFocusAndUpToItsParent) {
    HWND parent = MakeShown({});
    WindowSpec spec;
    spec.style = WS_CHILD | WS_VISIBLE;
    spec.rect = RECT{0, 0, 20, 20};
    spec.parent = parent;
    HWND child = Make(spec);
    SetFocus(child);
    // The pointer is outside the child, which is only 20 wide and high, so the child can get the
    // message only through the focus.
    testing::Wheel(OnScreen(parent, 50, 50), -WHEEL_DELTA);
    Pump();
    ASSERT_EQ(Count(child, WM_MOUSEWHEEL), 1);
    // The delta is a signed value in the high word of wParam; the macro keeps the sign of a
    // backward turn.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Log()[IndexOf(child, WM_MOUSEWHEEL)].wParam), -WHEEL_DELTA);
    EXPECT_EQ(Count(parent, WM_MOUSEWHEEL), 1) << "passed up by the default procedure";
}

} // namespace
} // namespace zk3x::ui::test
