/*
 * Tests the trackbar through window messages: its geometry, range, ticks, keys, wheel and mouse
 * handling. A fixture owns a recording parent, and the tests compare the position with the scroll
 * codes and notifications that arrive there. Many expected numbers follow from one layout: a
 * control 200 wide has a channel from 8 to 192 and a thumb 11 wide, which leaves 173 pixels of
 * travel for the range 0 to 100. Paging by a held button runs on a manual clock, so its timing is
 * exact.
 */
#include "platform/base/clock.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/tests/control_test_support.h"
#include "platform/ui/controls/trackbar.h"
#include "platform/ui/wm/winuser.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

using namespace zk3x::controls;
using namespace zk3x::controls::testing;
using namespace std::chrono_literals;
using util::PointParam;

namespace {

// Rectangles are compared as text, so a failed check prints the coordinates of both.
std::string Str(const RECT& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

// For a vertical trackbar the result has x and y exchanged, unlike the one from Thumb.
RECT Channel(HWND tb) {
    RECT r{};
    SendMessageW(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}
RECT Thumb(HWND tb) {
    RECT r{};
    SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}
LRESULT Pos(HWND tb) {
    return SendMessageW(tb, TBM_GETPOS, 0, 0);
}

// The test framework builds a new fixture for each test, so notices from one test cannot reach the
// next.
class TrackbarTest : public ::testing::Test {
protected:
    // The id 77 comes back in WM_NOTIFY records and is checked in the dragging test.
    HWND Make(DWORD style, int width = 200, int height = 30) {
        return parent_.Create(TRACKBAR_CLASSW, WS_VISIBLE | style, 10, 10, width, height, 77);
    }
    TestParent parent_;
};

// One trackbar setup with the rectangles expected from it. The position is in range units, the
// rectangles in client pixels.
struct GeometryCase {
    const char* name;
    DWORD style;
    int width, height;
    int fixedLength; // 0: default length
    LONG pos;
    RECT channel; // as TBM_GETCHANNELRECT reports it
    RECT thumb;
};

// The thumb's left edge is 8 plus the position's share of the travel: 50 gives 8 + 50 * 173 / 100
// = 94 with the fraction dropped, and 100 gives 181. Vertical trackbars use the same sums on y, so
// position 100 lies at the bottom.
TEST_F(TrackbarTest, ChannelAndThumbRectangles) {
    const GeometryCase cases[] = {
        {"horizontal, ticks below", 0, 200, 30, 0, 0, {8, 10, 192, 14}, {8, 2, 19, 22}},
        {"horizontal, middle", 0, 200, 30, 0, 50, {8, 10, 192, 14}, {94, 2, 105, 22}},
        {"horizontal, at the end", 0, 200, 30, 0, 100, {8, 10, 192, 14}, {181, 2, 192, 22}},
        {"ticks above", TBS_TOP, 200, 30, 0, 0, {8, 16, 192, 20}, {8, 8, 19, 28}},
        {"selection range widens the channel",
         TBS_ENABLESELRANGE,
         200,
         30,
         0,
         0,
         {8, 7, 192, 17},
         {8, 2, 19, 22}},
        {"short control shrinks the thumb", 0, 200, 16, 0, 0, {8, 3, 192, 7}, {8, 2, 12, 8}},
        {"fixed length", TBS_FIXEDLENGTH, 200, 30, 30, 0, {8, 15, 192, 19}, {8, 2, 24, 32}},
        // A vertical channel comes back transposed; the thumb does not.
        {"vertical, both sides",
         TBS_VERT | TBS_BOTH,
         40,
         200,
         0,
         0,
         {8, 16, 192, 20},
         {8, 8, 28, 19}},
        {"vertical, right", TBS_VERT, 30, 200, 0, 100, {8, 10, 192, 14}, {2, 181, 22, 192}},
        {"vertical, left", TBS_VERT | TBS_LEFT, 30, 106, 0, 0, {8, 16, 98, 20}, {8, 8, 28, 19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND tb = Make(c.style, c.width, c.height);
        // 0 leaves the control's own thumb length in place, so the message is sent just for the
        // row that sets one.
        if (c.fixedLength)
            SendMessageW(tb, TBM_SETTHUMBLENGTH, c.fixedLength, 0);
        SendMessageW(tb, TBM_SETPOS, TRUE, c.pos);
        EXPECT_EQ(Str(Channel(tb)), Str(c.channel));
        EXPECT_EQ(Str(Thumb(tb)), Str(c.thumb));
        // The next row starts with a new control, so no length or position carries over.
        DestroyWindow(tb);
    }
}

// Covers the defaults, the limits on the position and the setters that return the old value. The
// default page is a fifth of the range: 20 for 0 to 100, and 10 once the range is -10 to 40.
TEST_F(TrackbarTest, RangePositionAndSizes) {
    HWND tb = Make(0);
    EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMAX, 0, 0), 100);
    EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 20);
    EXPECT_EQ(SendMessageW(tb, TBM_GETLINESIZE, 0, 0), 1);

    SendMessageW(tb, TBM_SETPOS, TRUE, 150);
    EXPECT_EQ(Pos(tb), 100);
    SendMessageW(tb, TBM_SETPOS, TRUE, -5);
    EXPECT_EQ(Pos(tb), 0);

    // The default page follows the range; a shrinking range pulls the
    // position along.
    SendMessageW(tb, TBM_SETPOS, TRUE, 80);
    // Minimum and maximum travel as two signed words, so -10 is cast to a word here and must come
    // back negative.
    SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELONG(static_cast<WORD>(-10), 40));
    EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMIN, 0, 0), -10);
    EXPECT_EQ(Pos(tb), 40);
    EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 10);
    EXPECT_EQ(SendMessageW(tb, TBM_SETPAGESIZE, 0, 7), 10);
    SendMessageW(tb, TBM_SETRANGEMAX, TRUE, 1000);
    // Once set explicitly, the page no longer follows the range; a fifth of -10 to 1000 would be
    // 202.
    EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 7);
    EXPECT_EQ(SendMessageW(tb, TBM_SETLINESIZE, 0, 3), 1);
    EXPECT_EQ(SendMessageW(tb, TBM_GETLINESIZE, 0, 0), 3);

    SendMessageW(tb, TBM_SETSEL, FALSE, MAKELONG(5, 25));
    EXPECT_EQ(SendMessageW(tb, TBM_GETSELSTART, 0, 0), 5);
    EXPECT_EQ(SendMessageW(tb, TBM_GETSELEND, 0, 0), 25);
    SendMessageW(tb, TBM_CLEARSEL, FALSE, 0);
    EXPECT_EQ(SendMessageW(tb, TBM_GETSELEND, 0, 0), 0);
    // Setting the position tells the parent nothing.
    EXPECT_TRUE(parent_.notices.empty());
}

// Counts and indexes differ on purpose. TBM_GETNUMTICS includes the two ends, while TBM_GETTIC
// numbers just the ticks between them: 8, 16 and so on to 96 are 12 ticks, plus 2 ends makes 14.
TEST_F(TrackbarTest, AutomaticAndExplicitTicks) {
    // The mixer's faders: range 0..100, a tick every 8.
    HWND tb = Make(TBS_AUTOTICKS);
    SendMessageW(tb, TBM_SETTICFREQ, 8, 0);
    EXPECT_EQ(SendMessageW(tb, TBM_GETNUMTICS, 0, 0), 14);
    EXPECT_EQ(SendMessageW(tb, TBM_GETTIC, 0, 0), 8);
    EXPECT_EQ(SendMessageW(tb, TBM_GETTIC, 11, 0), 96);
    // Index 12 is one past the last inner tick, so the answer is -1.
    EXPECT_EQ(SendMessageW(tb, TBM_GETTIC, 12, 0), -1);
    const auto* ticks = reinterpret_cast<const DWORD*>(SendMessageW(tb, TBM_GETPTICS, 0, 0));
    ASSERT_NE(ticks, nullptr);
    EXPECT_EQ(ticks[1], 16u);
    // Tick pixels sit under the thumb's centre for that value.
    EXPECT_EQ(SendMessageW(tb, TBM_GETTICPOS, 0, 0), 8 + 5 + 8 * 173 / 100);
    EXPECT_EQ(SendMessageW(tb, TBM_GETTICPOS, 11, 0), 8 + 5 + 96 * 173 / 100);
    EXPECT_EQ(SendMessageW(tb, TBM_GETTICPOS, 12, 0), -1);
    SendMessageW(tb, TBM_SETPOS, TRUE, 96);
    // At 96 the thumb spans 174 to 185, and its centre in whole pixels is 179, the same as the
    // tick.
    EXPECT_EQ(SendMessageW(tb, TBM_GETTICPOS, 11, 0), (Thumb(tb).left + Thumb(tb).right) / 2);
    // A new range makes the automatic ticks again.
    SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 20));
    // The spacing of 8 is kept: 8 and 16 lie inside 0 to 20, and the two ends make 4.
    EXPECT_EQ(SendMessageW(tb, TBM_GETNUMTICS, 0, 0), 4);
    SendMessageW(tb, TBM_CLEARTICS, TRUE, 0);
    // Clearing removes the inner ticks; the ends still count, but there is no array left to point
    // to.
    EXPECT_EQ(SendMessageW(tb, TBM_GETNUMTICS, 0, 0), 2);
    EXPECT_EQ(SendMessageW(tb, TBM_GETPTICS, 0, 0), 0);

    HWND plain = Make(0);
    SendMessageW(plain, TBM_SETTICFREQ, 10, 0); // only with TBS_AUTOTICKS
    EXPECT_EQ(SendMessageW(plain, TBM_GETNUMTICS, 0, 0), 2);
    EXPECT_TRUE(SendMessageW(plain, TBM_SETTIC, 0, 70));
    EXPECT_TRUE(SendMessageW(plain, TBM_SETTIC, 0, 30));
    // 101 lies outside the range of 0 to 100 and is refused, so the count below is 2 ends plus 2
    // ticks.
    EXPECT_FALSE(SendMessageW(plain, TBM_SETTIC, 0, 101));
    EXPECT_EQ(SendMessageW(plain, TBM_GETNUMTICS, 0, 0), 4);
    // 70 was added first, yet index 0 is 30: ticks are read back in ascending order.
    EXPECT_EQ(SendMessageW(plain, TBM_GETTIC, 0, 0), 30);

    HWND none = Make(TBS_AUTOTICKS | TBS_NOTICKS);
    // TBS_NOTICKS takes away the end ticks as well, so the count is 0 and not 2.
    EXPECT_EQ(SendMessageW(none, TBM_GETNUMTICS, 0, 0), 0);
}

// A key, the position before and after it, and the scroll code the parent should get.
struct KeyCase {
    int key;
    LONG from;
    LONG expected;
    WORD code;
};

// The last two rows press against the limits: left at 0 stays at 0, and a page of 20 from 95 stops
// at 100. Both still send their code, so the parent hears of the key even when the position cannot
// move.
TEST_F(TrackbarTest, KeysMoveAndNotify) {
    const KeyCase cases[] = {
        {host::kVkRight, 50, 51, TB_LINEDOWN}, {host::kVkDown, 50, 51, TB_LINEDOWN},
        {host::kVkLeft, 50, 49, TB_LINEUP},    {host::kVkUp, 50, 49, TB_LINEUP},
        {host::kVkNext, 50, 70, TB_PAGEDOWN},  {host::kVkPrior, 50, 30, TB_PAGEUP},
        {host::kVkHome, 50, 0, TB_TOP},        {host::kVkEnd, 50, 100, TB_BOTTOM},
        {host::kVkLeft, 0, 0, TB_LINEUP},      {host::kVkNext, 95, 100, TB_PAGEDOWN},
    };
    for (DWORD orientation : {TBS_HORZ, TBS_VERT}) {
        // The orientation decides which message the parent gets; the codes and the direction of
        // the keys are the same for both.
        const UINT message = orientation == TBS_VERT ? WM_VSCROLL : WM_HSCROLL;
        HWND tb = Make(orientation, 60, 60);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.key);
            SendMessageW(tb, TBM_SETPOS, TRUE, c.from);
            // Cleared after the position is set, so the record holds just what the key press and
            // release cause.
            parent_.Clear();
            SendMessageW(tb, WM_KEYDOWN, c.key, 0);
            SendMessageW(tb, WM_KEYUP, c.key, 0);
            EXPECT_EQ(Pos(tb), c.expected);
            EXPECT_EQ(parent_.Codes(message), (std::vector<WORD>{c.code, TB_ENDTRACK}));
            // Codes filters by message, so the total count also rules out extra notices of another
            // kind. It has to hold before the first notice is read.
            ASSERT_EQ(parent_.notices.size(), 2u);
            EXPECT_EQ(parent_.notices[0].from, tb);
        }
        parent_.Clear();
        // A key without a meaning for the trackbar must leave the parent undisturbed.
        EXPECT_EQ(SendMessageW(tb, WM_KEYDOWN, host::kVkSpace, 0), 0);
        EXPECT_TRUE(parent_.notices.empty());
        EXPECT_EQ(SendMessageW(tb, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
        DestroyWindow(tb);
    }
}

// A full notch moves one line, and turning away from the user lowers the position. Smaller turns
// are collected until they make a notch, as high resolution wheels send them.
TEST_F(TrackbarTest, WheelNotchesMoveByLinesAndPartNotchesAddUp) {
    HWND tb = Make(TBS_VERT, 30, 120);
    SendMessageW(tb, TBM_SETPOS, TRUE, 50);
    auto wheel = [&](int delta) {
        // The turn is a signed value in the high word of wParam; the cast keeps the bits of a
        // negative one.
        SendMessageW(tb, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
    };
    parent_.Clear();
    wheel(WHEEL_DELTA);
    EXPECT_EQ(Pos(tb), 49) << "away from the user: up";
    EXPECT_EQ(parent_.Codes(WM_VSCROLL), (std::vector<WORD>{TB_LINEUP, TB_ENDTRACK}));
    parent_.Clear();
    // Two notches in one message move two lines, from 49 to 51, but send a single TB_LINEDOWN.
    wheel(-2 * WHEEL_DELTA);
    EXPECT_EQ(Pos(tb), 51);
    EXPECT_EQ(parent_.Codes(WM_VSCROLL), (std::vector<WORD>{TB_LINEDOWN, TB_ENDTRACK}));
    parent_.Clear();
    wheel(-WHEEL_DELTA / 2);
    EXPECT_TRUE(parent_.notices.empty()) << "half a notch moves nothing yet";
    // The second half completes the notch begun before, and the position goes from 51 to 52.
    wheel(-WHEEL_DELTA / 2);
    EXPECT_EQ(Pos(tb), 52);
    SendMessageW(tb, TBM_SETPOS, TRUE, 0);
    wheel(WHEEL_DELTA);
    EXPECT_EQ(Pos(tb), 0) << "kept in the range";
    EnableWindow(tb, FALSE);
    parent_.Clear();
    wheel(-WHEEL_DELTA);
    EXPECT_EQ(Pos(tb), 0);
    EXPECT_TRUE(parent_.notices.empty()) << "a disabled trackbar ignores the wheel";
    DestroyWindow(tb);
}

// The thumb is grabbed 2 pixels from its left edge, and that offset is kept while dragging. Moving
// 86 pixels gives 86 * 100 / 173 = 49.7, rounded to 50, and 43 pixels gives 24.9, rounded to 25.
TEST_F(TrackbarTest, DraggingTheThumb) {
    HWND tb = Make(0); // thumb {8, 2, 19, 22} at 0, travel 173 pixels
    SendMessageW(tb, WM_LBUTTONDOWN, host::kMkLButton, PointParam(10, 10));
    EXPECT_EQ(host::GetCapture(), tb);
    EXPECT_EQ(host::GetFocus(), tb);
    EXPECT_TRUE(parent_.notices.empty()); // grabbing the thumb moves nothing
    // The y of 40 lies below the control: with the mouse captured, a horizontal drag follows x
    // alone.
    SendMessageW(tb, WM_MOUSEMOVE, host::kMkLButton, PointParam(10 + 86, 40));
    EXPECT_EQ(Pos(tb), 50);
    SendMessageW(tb, WM_MOUSEMOVE, host::kMkLButton, PointParam(10 + 86, 0)); // no change
    // Points beyond the channel hold the thumb at the end, here 100 and then 0.
    SendMessageW(tb, WM_MOUSEMOVE, host::kMkLButton, PointParam(500, 10));
    EXPECT_EQ(Pos(tb), 100);
    SendMessageW(tb, WM_MOUSEMOVE, host::kMkLButton, PointParam(-50, 10));
    EXPECT_EQ(Pos(tb), 0);
    SendMessageW(tb, WM_MOUSEMOVE, host::kMkLButton, PointParam(10 + 43, 10));
    SendMessageW(tb, WM_LBUTTONUP, 0, PointParam(10 + 43, 10));
    EXPECT_EQ(Pos(tb), 25);
    EXPECT_EQ(host::GetCapture(), nullptr);

    // Four changes of position, then the final position, the end of tracking and the released
    // capture make 7. The move that changed nothing adds no notice.
    ASSERT_EQ(parent_.notices.size(), 7u);
    const std::pair<WORD, WORD> expected[] = {{TB_THUMBTRACK, 50},    {TB_THUMBTRACK, 100},
                                              {TB_THUMBTRACK, 0},     {TB_THUMBTRACK, 25},
                                              {TB_THUMBPOSITION, 25}, {TB_ENDTRACK, 0}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(parent_.notices[i].message, static_cast<UINT>(WM_HSCROLL));
        EXPECT_EQ(parent_.notices[i].code, expected[i].first) << i;
        EXPECT_EQ(parent_.notices[i].value, expected[i].second) << i;
    }
    // The released capture is reported last, after the scroll messages, and as WM_NOTIFY. Its code
    // is cut to a word because that is how the record stores it.
    EXPECT_EQ(parent_.notices[6].message, static_cast<UINT>(WM_NOTIFY));
    EXPECT_EQ(parent_.notices[6].code, static_cast<WORD>(NM_RELEASEDCAPTURE));
    EXPECT_EQ(parent_.notices[6].id, 77u);
}

// The full travel of 173 pixels downwards leads from 0 to 100, so the larger values are at the
// bottom. The single move yields one TB_THUMBTRACK.
TEST_F(TrackbarTest, VerticalDragRunsDownwards) {
    HWND tb = Make(TBS_VERT, 30, 200); // thumb {2, 8, 22, 19} at 0
    SendMessageW(tb, WM_LBUTTONDOWN, host::kMkLButton, PointParam(10, 12));
    SendMessageW(tb, WM_MOUSEMOVE, host::kMkLButton, PointParam(10, 12 + 173));
    SendMessageW(tb, WM_LBUTTONUP, 0, PointParam(10, 12 + 173));
    EXPECT_EQ(Pos(tb), 100);
    EXPECT_EQ(parent_.Codes(WM_VSCROLL),
              (std::vector<WORD>{TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
}

// A click beside the thumb moves by a page of 20 towards the mouse. At x 20, left of the thumb, 50
// becomes 30, and the quick release keeps it to one page.
TEST_F(TrackbarTest, ClickPagesTowardsThePointAndRepeats) {
    // Time stands still until the test advances it, so the repeats do not depend on how fast the
    // test runs. The override is declared after the clock and therefore ends before it.
    zk3x::base::ManualClock clock;
    zk3x::base::ScopedClockOverride useClock{clock};
    HWND tb = Make(0);
    SendMessageW(tb, TBM_SETPOS, TRUE, 50); // thumb 94..105
    SendMessageW(tb, WM_LBUTTONDOWN, host::kMkLButton, PointParam(20, 10));
    SendMessageW(tb, WM_LBUTTONUP, 0, PointParam(20, 10));
    EXPECT_EQ(Pos(tb), 30);
    EXPECT_EQ(parent_.Codes(WM_HSCROLL), (std::vector<WORD>{TB_PAGEUP, TB_ENDTRACK}));
    EXPECT_EQ(parent_.Codes(WM_NOTIFY), (std::vector<WORD>{static_cast<WORD>(NM_RELEASEDCAPTURE)}));

    // Held down, the paging goes on until the thumb reaches the mouse.
    SendMessageW(tb, TBM_SETPOS, TRUE, 0);
    parent_.Clear();
    SendMessageW(tb, WM_LBUTTONDOWN, host::kMkLButton, PointParam(180, 10));
    EXPECT_EQ(Pos(tb), 20);
    // One millisecond short of the delay nothing may repeat; the next millisecond brings the
    // second page.
    clock.Advance(std::chrono::milliseconds(trackbar::kRepeatDelayMs - 1));
    PumpPending();
    EXPECT_EQ(Pos(tb), 20);
    clock.Advance(1ms);
    PumpPending();
    EXPECT_EQ(Pos(tb), 40);
    // Three of the five intervals move the thumb, from 40 to 100. The other two show that paging
    // has stopped at the mouse and does not turn back.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(std::chrono::milliseconds(trackbar::kRepeatIntervalMs));
        PumpPending();
    }
    EXPECT_EQ(Pos(tb), 100);
    // One page from the press and four from the timer; TB_ENDTRACK waits for the button to be
    // released.
    EXPECT_EQ(parent_.Codes(WM_HSCROLL), std::vector<WORD>(5, TB_PAGEDOWN));
    SendMessageW(tb, WM_LBUTTONUP, 0, PointParam(180, 10));
    EXPECT_EQ(parent_.Codes(WM_HSCROLL).back(), TB_ENDTRACK);
}

// Without CS_DBLCLKS the second of two quick presses arrives as a normal WM_LBUTTONDOWN, so fast
// clicking pages once per press.
TEST_F(TrackbarTest, ClassHasNoDoubleClicks) {
    WNDCLASSEXW wc{};
    // GetClassInfoExW requires the size to be filled in before the call.
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExW(nullptr, TRACKBAR_CLASSW, &wc));
    EXPECT_EQ(wc.style & CS_DBLCLKS, 0u);
}

} // namespace
