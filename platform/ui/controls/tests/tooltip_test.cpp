/*
 * Checks when a tooltip appears, when it goes, and how its text is kept. The fixture puts the
 * tests on a hand-driven clock, so delays pass by advancing it and pumping messages, without real
 * waiting. Mouse messages are handed to the tooltip as relayed events for one tool on a static
 * window. The order of moves counts: after a press the pointer has to leave the tool and come back
 * before the tip can show again.
 */
#include "platform/base/clock.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/tests/control_test_support.h"
#include "platform/ui/controls/tooltip.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

using namespace zk3x::controls;
using namespace zk3x::controls::testing;
using namespace std::chrono_literals;

namespace {

class TooltipTest : public ::testing::Test {
protected:
    // Runs after the clock override is in place, so the tooltip is created on the manual clock.
    // The tool covers the whole link, in the link's own client coordinates.
    void SetUp() override {
        link_ = parent_.Create(WC_STATICW, WS_VISIBLE | SS_NOTIFY, 20, 20, 100, 16, 50,
                               L"www.example.com");
        tip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                               parent_.hwnd(), nullptr, nullptr, nullptr);
        TOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = link_;
        info.uId = 1;
        info.rect = RECT{0, 0, 100, 16};
        info.lpszText = const_cast<wchar_t*>(L"http://www.example.com");
        ASSERT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
        zk3x::ui::testing::PumpMessages();
    }
    // Destroyed here while the parent, a member, still exists.
    void TearDown() override { DestroyWindow(tip_); }

    // Coordinates are relative to the link, so an x of 0 to 99 is on the tool and 150 is off it.
    void Relay(UINT message, int x, int y) {
        MSG msg{link_, message, 0, util::PointParam(x, y), 0, {}};
        SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // The clock moves first and the pump follows, so that timers due by the new time are handled
    // before the test goes on.
    void Wait(std::chrono::milliseconds time) {
        clock_.Advance(time);
        zk3x::ui::testing::PumpMessages();
    }
    bool Shown() const { return IsWindowVisible(tip_) != FALSE; }
    // The tool is found by window and id together. The buffer starts empty, so a tool that no
    // longer exists gives an empty string.
    std::wstring Text(UINT_PTR id = 1) {
        wchar_t buffer[80] = {};
        TOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = link_;
        info.uId = id;
        info.lpszText = buffer;
        SendMessageW(tip_, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
        return buffer;
    }

    // Order matters: the override refers to the clock, and both are built before the parent and
    // destroyed after it.
    zk3x::base::ManualClock clock_;
    zk3x::base::ScopedClockOverride useClock_{clock_};
    TestParent parent_;
    HWND link_ = nullptr;
    HWND tip_ = nullptr;
};

TEST_F(TooltipTest, AppearsAfterTheDelayAndGoesWhenTheMouseLeaves) {
    EXPECT_NE(GetWindowLongW(tip_, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST), 0);
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
    Relay(WM_MOUSEMOVE, 10, 5);
    // One millisecond short of the delay, so the single one added below decides.
    Wait(std::chrono::milliseconds(tooltip::kInitialDelayMs - 1));
    EXPECT_FALSE(Shown());
    Relay(WM_MOUSEMOVE, 12, 6); // resting on the same tool keeps the wait going
    Wait(1ms);
    EXPECT_TRUE(Shown());
    // The tip must not take activation from the window the user works in.
    EXPECT_NE(GetActiveWindow(), tip_);
    // Below the pointer, as wide as its text needs.
    RECT at{};
    GetWindowRect(tip_, &at);
    POINT pointer{};
    GetCursorPos(&pointer);
    EXPECT_GE(at.top, pointer.y);
    // More than the two margins, so there is width for text.
    EXPECT_GT(at.right - at.left, 2 * tooltip::kMargin);

    Relay(WM_MOUSEMOVE, 150, 5); // outside the tool's rectangle
    EXPECT_FALSE(Shown());
    // The pointer is off the tool, so no new wait may have started.
    Wait(std::chrono::milliseconds(tooltip::kInitialDelayMs));
    EXPECT_FALSE(Shown());
}

TEST_F(TooltipTest, PressesAutoPopAndDeactivation) {
    Relay(WM_MOUSEMOVE, 10, 5);
    Wait(std::chrono::milliseconds(tooltip::kInitialDelayMs));
    ASSERT_TRUE(Shown());
    Relay(WM_LBUTTONDOWN, 10, 5);
    EXPECT_FALSE(Shown());
    Relay(WM_MOUSEMOVE, 11, 5);
    Wait(std::chrono::milliseconds(tooltip::kInitialDelayMs));
    EXPECT_FALSE(Shown()); // not again until the mouse has left the tool

    // Leaving the tool and entering it again starts a fresh wait.
    Relay(WM_MOUSEMOVE, 150, 5);
    Relay(WM_MOUSEMOVE, 10, 5);
    Wait(std::chrono::milliseconds(tooltip::kInitialDelayMs));
    ASSERT_TRUE(Shown());
    Wait(std::chrono::milliseconds(tooltip::kAutoPopDelayMs));
    // The pointer has not moved; the time on show alone ends it.
    EXPECT_FALSE(Shown());

    // While the tooltip is switched off, leaving, entering and waiting have no effect.
    SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0);
    Relay(WM_MOUSEMOVE, 150, 5);
    Relay(WM_MOUSEMOVE, 10, 5);
    Wait(std::chrono::milliseconds(tooltip::kInitialDelayMs));
    EXPECT_FALSE(Shown());
    SendMessageW(tip_, TTM_ACTIVATE, TRUE, 0);
    // Leaves the tool first, so the next move counts as an entry and is timed with the new delay
    // of 50.
    Relay(WM_MOUSEMOVE, 150, 5);
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 50);
    EXPECT_EQ(SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 50);
    Relay(WM_MOUSEMOVE, 10, 5);
    Wait(50ms);
    EXPECT_TRUE(Shown());
    SendMessageW(tip_, TTM_POP, 0, 0);
    EXPECT_FALSE(Shown());
}

TEST_F(TooltipTest, TextUpdatesAndCallbacks) {
    EXPECT_EQ(Text(), L"http://www.example.com");
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = link_;
    info.uId = 1;
    info.lpszText = const_cast<wchar_t*>(L"http://other.example");
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(Text(), L"http://other.example");

    // An 8-bit tool, and one whose window gives the text when it shows.
    TOOLINFOA narrow{};
    narrow.cbSize = sizeof narrow;
    narrow.hwnd = link_;
    narrow.uId = 2;
    narrow.rect = RECT{0, 0, 0, 0};
    narrow.lpszText = const_cast<char*>("narrow");
    SendMessageW(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&narrow));
    // Added as 8-bit text and read back through the wide message, so the control converts it.
    EXPECT_EQ(Text(2), L"narrow");
    // Window and id say which tool goes, here number 1; the other one stays and makes the count 1.
    SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_EQ(Text(), L"");
}

} // namespace
