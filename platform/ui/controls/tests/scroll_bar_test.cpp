/*
 * Checks scroll bars in both forms: those that belong to a window's frame and the separate
 * control. The first test sets ranges and reads back the limited position and the window style
 * that follows from them. The second presses and drags inside a control and compares the
 * notifications recorded by the parent, which is cleared before each gesture.
 */
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/controls/tests/control_test_support.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"

#include <gtest/gtest.h>

using namespace zk3x::controls;
using namespace zk3x::controls::testing;
using util::PointParam;

namespace {

class ScrollBarTest : public ::testing::Test {
protected:
    TestParent parent_;
};

// Reads all fields at once; a window without the asked bar fails the calling test here.
SCROLLINFO Info(HWND hwnd, int bar) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(hwnd, bar, &si));
    return si;
}

// The steps build on each other: range and page stay stored between calls, so a call that sets one
// of them is judged together with the other.
TEST_F(ScrollBarTest, WindowBarsKeepRangePageAndPosition) {
    HWND list = parent_.Create(WC_STATICW, WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 100, 60);
    RECT client{};
    GetClientRect(list, &client);
    const LONG narrow = client.right;
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 95, 0};
    // The highest position is nMax - nPage + 1, here 100 - 10 + 1 = 91, so the requested 95 is cut
    // back.
    EXPECT_EQ(SetScrollInfo(list, SB_VERT, &si, TRUE), 91); // the last page starts at 91
    SCROLLINFO got = Info(list, SB_VERT);
    EXPECT_EQ(got.nMin, 0);
    EXPECT_EQ(got.nMax, 100);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 91);
    // The call returns the previous position; the new one, below the range, is raised to 0.
    EXPECT_EQ(SetScrollPos(list, SB_VERT, -4, TRUE), 91);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 0);

    // Nothing to scroll: the bar goes, and the client area widens.
    si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE, 0, 5, 10, 0, 0};
    SetScrollInfo(list, SB_VERT, &si, TRUE);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL), 0);
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, narrow + GetSystemMetrics(SM_CXVSCROLL));
    // Something to scroll again: it comes back.
    SetScrollRange(list, SB_VERT, 0, 50, TRUE);
    EXPECT_NE(GetWindowLongW(list, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL), 0);
    int min = -1, max = -1;
    EXPECT_TRUE(GetScrollRange(list, SB_VERT, &min, &max));
    EXPECT_EQ(max, 50);
    // With SIF_DISABLENOSCROLL it stays, disabled.
    si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 5, 10, 0, 0};
    SetScrollInfo(list, SB_VERT, &si, TRUE);
    EXPECT_NE(GetWindowLongW(list, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL), 0);
    // FALSE means that nothing changed, not that the call failed.
    EXPECT_FALSE(EnableScrollBar(list, SB_VERT, ESB_DISABLE_BOTH)); // already so
    EXPECT_TRUE(EnableScrollBar(list, SB_VERT, ESB_ENABLE_BOTH));

    HWND none = parent_.Create(WC_STATICW, WS_VISIBLE, 0, 0, 50, 50, 61);
    SCROLLINFO empty{sizeof empty, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(none, SB_HORZ, &empty));
    EXPECT_TRUE(ShowScrollBar(none, SB_HORZ, TRUE));
    EXPECT_NE(GetWindowLongW(none, GWL_STYLE) & static_cast<LONG>(WS_HSCROLL), 0);
}

TEST_F(ScrollBarTest, ControlNotifiesItsParent) {
    HWND bar = parent_.Create(WC_SCROLLBARW, WS_VISIBLE | SBS_VERT, 0, 0, 17, 200, 62);
    SendMessageW(bar, SBM_SETRANGE, 0, 100);
    SCROLLINFO si{sizeof si, SIF_PAGE, 0, 0, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 30, TRUE), 0);
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 30);

    const struct {
        int y;
        WORD code;
    } clicks[] = {{5, SB_LINEUP}, {195, SB_LINEDOWN}, {20, SB_PAGEUP}, {180, SB_PAGEDOWN}};
    // The parent does not move the bar in reply, so the position stays 30 and the same points hit
    // the same parts on each pass. The press sends the code and the release SB_ENDSCROLL.
    for (const auto& c : clicks) {
        parent_.Clear();
        SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(8, c.y));
        SendMessageW(bar, WM_LBUTTONUP, 0, PointParam(8, c.y));
        EXPECT_EQ(parent_.Codes(WM_VSCROLL), (std::vector<WORD>{c.code, SB_ENDSCROLL})) << c.y;
        EXPECT_EQ(parent_.notices[0].from, bar);
    }
    // Dragging the thumb tracks; the owner sets the position.
    const ScrollBarLayout layout = LayoutScrollBar(RECT{0, 0, 17, 200}, true, Info(bar, SB_CTL));
    parent_.Clear();
    const int y = (layout.thumbStart + layout.thumbEnd) / 2;
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(8, y));
    // Well below the 200 pixel bar: the tracked value stops at 91, the highest position, and does
    // not follow the pointer further.
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, PointParam(8, 400));
    SendMessageW(bar, WM_LBUTTONUP, 0, PointParam(8, 400));
    EXPECT_EQ(parent_.Codes(WM_VSCROLL),
              (std::vector<WORD>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    EXPECT_EQ(parent_.notices[0].value, 91);
    // Tracking reported 91, yet the stored position is still the 30 set earlier.
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 30);
    // Disabled arrows take no presses.
    EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
    parent_.Clear();
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(8, 5));
    EXPECT_TRUE(parent_.notices.empty());
}

} // namespace
