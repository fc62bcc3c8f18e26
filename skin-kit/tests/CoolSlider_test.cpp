// The kit's slider and audio slider on real windows of the headless display:
// the double-click reset, jump to click and click anywhere, the right-click
// meter switch, what a level change repaints and what it leaves, ticks,
// peak line, thumb and the hover's message-bar clear, read back as pixels.
#include "platform/base/clock.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/png_writer.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window_styles.h"
#include "skin-kit/AudioSlider.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolSliderCtrl.h"
#include "skin-kit/tests/kit_test_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ui = zk3x::ui::testing;
using namespace zk3x::skin::testing;
using namespace std::chrono_literals;

// One message as the parent saw it. The notification's fields are copied out because the header
// behind lParam is only good while the message is being handled. For other messages they are zero
// and null.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT code; // WM_NOTIFY
    UINT_PTR idFrom;
    HWND from;
};

// A kit window under the sliders: it hands out a picture of one colour as
// its background (answering the origin request with 2, which only the
// slider accepts) and records what its children send it.
struct ParentState {
    CCoolBitmap background{TRUE};
    std::vector<Received> received;
};
// The window procedure has no other way to the running test's state. While this is null, the
// parent behaves like a plain window.
ParentState* g_parent = nullptr;

// Paints the whole bitmap in one colour, taking the size from the bitmap itself. The bitmap must
// be taken out of the context again at the end, since it can be selected into only one at a time
// and a slider may need it next.
void Fill(CCoolBitmap& bitmap, COLORREF color) {
    CDC dc;
    dc.CreateCompatibleDC(static_cast<HDC>(nullptr));
    HGDIOBJ previous = dc.SelectObject(bitmap.m_hObject);
    BITMAP info{};
    bitmap.GetBitmap(&info);
    dc.FillSolidRect(0, 0, info.bmWidth, info.bmHeight, color);
    dc.SelectObject(previous);
}

// Answers the two background questions and swallows scroll, message-bar and notify messages after
// recording them. The rest goes to the default handling, as does every message while no state is
// set.
LRESULT ParentProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_parent != nullptr) {
        switch (message) {
        // The caller receives a pointer to the bitmap itself, which stays the property of the test
        // state. A later Fill therefore changes what the slider sees the next time it asks.
        case WM_COOL_GETBACKGROUND:
            *reinterpret_cast<CCoolBitmap**>(lParam) = &g_parent->background;
            return 1;
        // The origin is the parent's client area in screen coordinates. The rectangle is mapped as
        // two points, its top left and bottom right corners.
        case WM_COOL_GETBKORIGIN: {
            auto* origin = reinterpret_cast<RECT*>(lParam);
            ::GetClientRect(hwnd, origin);
            ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(origin), 2);
            return 2;
        }
        case WM_VSCROLL:
        case WM_HSCROLL:
        case WM_SETMESSAGESTRING:
            g_parent->received.push_back({message, wParam, lParam, 0, 0, nullptr});
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            g_parent->received.push_back(
                {message, wParam, lParam, header->code, header->idFrom, header->hwndFrom});
            return 0;
        }
        default:
            break;
        }
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Reaches what only a paint should read: colours changed behind the caches.
class ProbeSlider : public CAudioSlider {
public:
    // Writes the colour table directly instead of calling SetColor, so nothing is told to redraw.
    // If the new colour shows up, the part in question was really painted again.
    void SetColorBehindCaches(int role, COLORREF color) { m_Colors[role] = color; }
};

// The two colours differ clearly in every channel, so a single pixel tells which parent picture it
// was taken from.
constexpr COLORREF kFirstBack = RGB(10, 20, 30);
constexpr COLORREF kSecondBack = RGB(200, 40, 90);

// Gives each test a recording parent window, registered as the main window, and a clock that moves
// only when the test advances it. The double-click tests need this to set the exact time between
// two clicks.
class SliderTest : public SkinTest {
protected:
    void SetUp() override {
        ::SetDoubleClickTime(500);
        RegisterWindowClass(L"SliderTestParent", &ParentProcedure);
        // The state is in place before the window is created, because creation already calls the
        // window procedure. The background follows in the size of the window, 320 by 240.
        state_ = std::make_unique<ParentState>();
        g_parent = state_.get();
        parent_ = ::CreateWindowExW(0, L"SliderTestParent", L"sliders", WS_POPUP | WS_VISIBLE, 100,
                                    80, 320, 240, nullptr, nullptr, nullptr, nullptr);
        state_->background.CreateCompatibleBitmap(nullptr, 320, 240);
        Fill(state_->background, kFirstBack);
        zk3x::skin::SetMainWindow(parent_);
        // The override refers to the clock, so the clock is made first and, in TearDown, released
        // last.
        clock_ = std::make_unique<zk3x::base::ManualClock>();
        clockOverride_ = std::make_unique<zk3x::base::ScopedClockOverride>(*clock_);
    }
    // Takes things down from the inside out: capture, sliders, parent window, then the state
    // pointer and the clock. The sliders go while the parent can still answer and record what they
    // send.
    void TearDown() override {
        // A test that stopped at a failed assertion can leave a slider holding the capture, which
        // would carry over into the next test.
        if (::GetCapture() != nullptr)
            ::ReleaseCapture();
        sliders_.clear();
        ::DestroyWindow(parent_);
        ui::PumpMessages();
        // The main window is kept outside the fixture, so its handle is cleared here and the next
        // test does not start with a destroyed window.
        zk3x::skin::SetMainWindow(nullptr);
        g_parent = nullptr;
        clockOverride_.reset();
        clock_.reset();
        SkinTest::TearDown();
    }

    // Creates a slider of the given class under the parent and paints it once, so its caches hold
    // the first background. The returned reference stays valid as the list grows, because the list
    // stores pointers. Every slider gets the id 1001.
    template <class Slider>
    Slider& Make(DWORD style, RECT rect, int minimum = 0, int maximum = 10, int position = 0) {
        auto slider = std::make_unique<Slider>();
        Slider& made = *slider;
        EXPECT_TRUE(made.Create(style | WS_VISIBLE, rect, CWnd::FromHandle(parent_), 1001));
        // The range comes before the position, because a position is limited to the range in force
        // when it is set.
        made.SetRange(minimum, maximum, FALSE); // an audio slider's also empties its meter
        made.SetPos(position);
        sliders_.push_back(std::move(slider));
        Repaint(made);
        return made;
    }

    // Paints what is waiting without erasing: the way a meter is driven.
    static void Repaint(CWnd& wnd) {
        ::InvalidateRect(wnd, nullptr, FALSE);
        ui::PumpMessages();
    }
    static POINT Centre(const RECT& r) {
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static RECT Thumb(CSliderCtrl& slider) {
        RECT r{};
        slider.GetThumbRect(&r);
        return r;
    }
    // The channel in client coordinates, also for a vertical slider.
    static RECT Channel(CSliderCtrl& slider) {
        // A vertical trackbar reports its channel as if it lay flat, so x and y are swapped back.
        // A report of left 12, top 20, right 148, bottom 28 becomes left 20, top 12, right 28,
        // bottom 148.
        RECT r{};
        slider.GetChannelRect(&r);
        if (slider.GetStyle() & TBS_VERT)
            r = RECT{r.top, r.left, r.bottom, r.right};
        return r;
    }
    // With ZK3X_TEST_PICTURES=DIR the window's picture goes to DIR/NAME.png,
    // to be looked at.
    // Three times enlarged, so that single pixels can be told apart.
    void Snapshot(const char* name) const {
        // Without the variable this does nothing, so a normal run writes no files.
        const char* dir = std::getenv("ZK3X_TEST_PICTURES");
        if (dir == nullptr)
            return;
        HDC window = ::GetWindowDC(parent_);
        RECT r{};
        ::GetWindowRect(parent_, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        CDC big;
        big.CreateCompatibleDC(window);
        CBitmap picture;
        picture.CreateCompatibleBitmap(window, 3 * w, 3 * h);
        HGDIOBJ previous = big.SelectObject(picture.m_hObject);
        ::StretchBlt(big, 0, 0, 3 * w, 3 * h, window, 0, 0, w, h, SRCCOPY);
        // The picture is taken out of the drawing context before it is written, since a bitmap's
        // bits should not be read while it is still selected.
        big.SelectObject(previous);
        ::ReleaseDC(parent_, window);
        zk3x::gdi::WritePng(std::filesystem::path(dir) / (std::string(name) + ".png"),
                            static_cast<HBITMAP>(picture.m_hObject));
    }
    static COLORREF Pixel(CWnd& wnd, int x, int y) { return ui::ClientPixel(wnd, x, y); }
    // Returns copies of what has arrived so far, in order of arrival. Messages that come later
    // need another call.
    std::vector<Received> Got(UINT message) const {
        std::vector<Received> found;
        for (const auto& r : state_->received)
            if (r.message == message)
                found.push_back(r);
        return found;
    }

    // Members are destroyed in reverse order, so even without TearDown the sliders would go before
    // the clock override, the override before its clock, and the parent's state last.
    std::unique_ptr<ParentState> state_;
    HWND parent_ = nullptr;
    std::unique_ptr<zk3x::base::ManualClock> clock_;
    std::unique_ptr<zk3x::base::ScopedClockOverride> clockOverride_;
    std::vector<std::unique_ptr<CWnd>> sliders_;
};

// ---- Double-click reset ----

TEST_F(SliderTest, ASecondClickWithinTheDoubleClickTimeResetsAndNotifiesWithThePosition) {
    for (const DWORD orientation : {TBS_VERT, TBS_HORZ}) {
        SCOPED_TRACE(orientation == TBS_VERT ? "vertical" : "horizontal");
        // The record outlives a slider, so it is emptied for each orientation. Otherwise the
        // second pass would also count the first one's reset.
        state_->received.clear();
        const RECT place = orientation == TBS_VERT ? RECT{10, 10, 50, 170} : RECT{10, 10, 170, 50};
        auto& slider = Make<CCoolSliderCtrl>(orientation | TBS_NOTICKS, place, 0, 100, 40);
        slider.m_nResetPos = 25;
        const UINT scroll = orientation == TBS_VERT ? WM_VSCROLL : WM_HSCROLL;

        // Well over the 500 ms set in SetUp, so the first click cannot pair up with an earlier
        // time stamp.
        clock_->Advance(2s);
        ui::Click(ScreenPointOf(slider, Centre(Thumb(slider)).x, Centre(Thumb(slider)).y));
        ui::PumpMessages();
        EXPECT_EQ(slider.GetPos(), 40); // a first click on the thumb moves nothing

        // 300 ms is inside the 500 ms limit, so this click completes a double click and the
        // position goes from 40 to m_nResetPos, 25.
        clock_->Advance(300ms);
        ui::Click(ScreenPointOf(slider, Centre(Thumb(slider)).x, Centre(Thumb(slider)).y));
        ui::PumpMessages();
        EXPECT_EQ(slider.GetPos(), 25);
        int resets = 0;
        // The reset puts the bare position into wParam. Ordinary scroll messages carry a small
        // code from 0 to 8 in the low word there, so a value of exactly 25 can only be the reset.
        for (const auto& r : Got(scroll))
            if (r.wParam == 25 && reinterpret_cast<HWND>(r.lParam) == slider.m_hWnd)
                ++resets;
        EXPECT_EQ(resets, 1);

        // Slower than the double-click time: an ordinary click, no reset.
        slider.SetPos(60);
        // 600 ms is over the limit, so the position stays at 60. The count of resets is still 1
        // because the earlier message remains in the record.
        clock_->Advance(600ms);
        ui::Click(ScreenPointOf(slider, Centre(Thumb(slider)).x, Centre(Thumb(slider)).y));
        ui::PumpMessages();
        EXPECT_EQ(slider.GetPos(), 60);
        resets = 0;
        for (const auto& r : Got(scroll))
            resets += r.wParam == 25 ? 1 : 0;
        EXPECT_EQ(resets, 1);

        // Switched off, a quick second click is an ordinary one too.
        slider.m_bResetOnDblClick = FALSE;
        // Only 100 ms after the last click, so the time alone would allow a reset. The cleared
        // flag is what prevents it.
        clock_->Advance(100ms);
        ui::Click(ScreenPointOf(slider, Centre(Thumb(slider)).x, Centre(Thumb(slider)).y));
        ui::PumpMessages();
        EXPECT_EQ(slider.GetPos(), 60);
        // Only the window goes here. The object stays in sliders_ until TearDown.
        slider.DestroyWindow();
    }
}

// ---- Jump to click and click anywhere ----

TEST_F(SliderTest, AHorizontalSliderJumpsToAClickOnItsChannelWhenNotPagingOnClick) {
    auto& slider = Make<CCoolSliderCtrl>(TBS_HORZ | TBS_NOTICKS, RECT{10, 10, 210, 40}, 0, 100, 0);
    slider.m_bPageOnClick = FALSE;
    clock_->Advance(1s);
    const RECT channel = Channel(slider);
    // Three quarters along the channel, well away from the thumb at position 0. With a channel of
    // 180 pixels the offset is 135 and the expected position 100 * 135 / 180 = 75. The check uses
    // the real offset, so rounding in x does no harm.
    const int x = channel.left + (channel.right - channel.left) * 3 / 4;
    ui::Click(ScreenPointOf(slider, x, Centre(Thumb(slider)).y));
    ui::PumpMessages();
    EXPECT_EQ(slider.GetPos(), 100 * (x - channel.left) / (channel.right - channel.left));
    const auto notes = Got(WM_NOTIFY);
    // The jump ends in exactly one notification. Its idFrom is 0 and not the 1001 given by Make,
    // so a receiver has to recognise the slider by its window handle.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, static_cast<UINT>(NM_RELEASEDCAPTURE));
    EXPECT_EQ(notes[0].idFrom, 0u);
    EXPECT_EQ(notes[0].from, slider.m_hWnd);

    // A click beyond the channel's end is taken at the end.
    clock_->Advance(1s);
    // x = 1 lies left of the channel. Taken as the channel's left end it gives offset 0 and so
    // position 0. The second that has passed keeps this click from counting as a double click.
    ui::Click(ScreenPointOf(slider, 1, Centre(Thumb(slider)).y));
    ui::PumpMessages();
    EXPECT_EQ(slider.GetPos(), 0);
}

TEST_F(SliderTest, AnAudioSliderPutsTheThumbUnderAClickAnywhereOnTheChannel) {
    for (const DWORD orientation : {TBS_VERT, TBS_HORZ}) {
        SCOPED_TRACE(orientation == TBS_VERT ? "vertical" : "horizontal");
        const RECT place = orientation == TBS_VERT ? RECT{10, 10, 60, 170} : RECT{10, 10, 170, 60};
        auto& slider = Make<CAudioSlider>(orientation | TBS_NOTICKS, place, 0, 100, 0);
        // Left as reported, because left to right then runs along the slider in both orientations
        // and one formula serves for both.
        RECT reported{};
        slider.GetChannelRect(&reported); // transposed on a vertical slider
        const RECT thumb = Thumb(slider);
        const int thumbLength =
            orientation == TBS_VERT ? thumb.bottom - thumb.top : thumb.right - thumb.left;
        const int along = reported.left + (reported.right - reported.left) / 2;
        // Across the channel the click is level with the thumb's centre. Along it, the click goes
        // to the middle, away from the thumb at position 0.
        const POINT at =
            orientation == TBS_VERT ? POINT{Centre(thumb).x, along} : POINT{along, Centre(thumb).y};
        clock_->Advance(1s); // no double click with the construction time
        ui::Click(ScreenPointOf(slider, at.x, at.y));
        ui::PumpMessages();
        // Half the thumb's length is taken off the channel's length, so a click in the middle
        // lands a little above 50. With a channel of 136 and a thumb of 11 pixels, 100 * 68 / (136
        // - 5) = 51.9, which is cut to 51.
        const float share = 100.0f * static_cast<float>(along - reported.left) /
                            static_cast<float>(reported.right - reported.left - thumbLength / 2);
        EXPECT_EQ(slider.GetPos(), static_cast<int>(share));
        slider.DestroyWindow();
    }
}

// ---- What a level change repaints ----

TEST_F(SliderTest, ALevelChangeRedrawsChannelAndMeterButNotTicksOrBackground) {
    auto& slider = Make<ProbeSlider>(TBS_VERT | TBS_AUTOTICKS | TBS_ENABLESELRANGE,
                                     RECT{20, 20, 70, 180}, 0, 10, 0);
    // At full alpha the meter covers the channel completely, so the pixel read below is the meter
    // picture's own colour.
    slider.m_nMeterAlpha = 255;
    const RECT channel = Channel(slider);
    const RECT thumb = Thumb(slider);
    // The thumb stands at position 0, the top end, so a point 20 pixels above the channel's bottom
    // is clear of it.
    const POINT meterPoint{(channel.left + channel.right) / 2, channel.bottom - 20};
    const int tickColumn = thumb.right + 2;
    // Counts the pixels of one colour down a column just right of the thumb, where only ticks and
    // background lie. 160 is the slider's height, 180 - 20.
    auto countInColumn = [&](COLORREF color) {
        int count = 0;
        for (int y = 0; y < 160; ++y)
            count += Pixel(slider, tickColumn, y) == color ? 1 : 0;
        return count;
    };
    const COLORREF text = slider.Color(COOL_TEXT);
    ASSERT_EQ(Pixel(slider, 1, 1), kFirstBack);
    const int ticks = countInColumn(text);
    // With no ticks found at the start, the later check that their number is unchanged would prove
    // nothing.
    ASSERT_GT(ticks, 0);
    const COLORREF emptyMeter = Pixel(slider, meterPoint.x, meterPoint.y);
    Snapshot("level-before");

    // Behind the caches: another parent picture and another text colour.
    Fill(state_->background, kSecondBack);
    slider.SetColorBehindCaches(COOL_TEXT, RGB(1, 2, 3));
    slider.m_nLevel1 = 0; // one bar from 0 to the maximum: the full meter
    Repaint(slider);
    // Both the parent's picture and the text colour have changed by now. Finding the old ones
    // shows that the level change reused the stored background and ticks.
    EXPECT_EQ(Pixel(slider, 1, 1), kFirstBack);
    EXPECT_EQ(countInColumn(text), ticks);
    const COLORREF fullMeter = Pixel(slider, meterPoint.x, meterPoint.y);
    Snapshot("level-after");
    EXPECT_NE(fullMeter, emptyMeter);
    EXPECT_EQ(GetBValue(fullMeter), 0) << "the meter picture runs from red to green";

    // A position change takes the background and the ticks again.
    slider.SetPos(5);
    ui::PumpMessages();
    EXPECT_EQ(Pixel(slider, 1, 1), kSecondBack);
    // No tick may be left in the old colour and some must show the new one, so the ticks were
    // drawn afresh and not over the old ones.
    EXPECT_EQ(countInColumn(text), 0);
    EXPECT_GT(countInColumn(RGB(1, 2, 3)), 0);
}

TEST_F(SliderTest, MeterBarsAreBlendedWithTheMeterAlphaAndStereoColumnsFollowEachLevel) {
    auto& slider = Make<CAudioSlider>(TBS_VERT | TBS_NOTICKS | TBS_ENABLESELRANGE,
                                      RECT{20, 20, 70, 180}, 0, 100, 0);
    slider.m_nMeterFlags |= COOL_METER_TWO_COLUMNS;
    // The meter lies two pixels inside the channel on every side. The left column is read at its
    // first x and the right one at its last.
    const RECT meter = [&] {
        RECT r = Channel(slider);
        ::InflateRect(&r, -2, -2);
        return r;
    }();
    const int y = meter.bottom - 10;
    const int leftX = meter.left;
    const int rightX = meter.right - 1;
    // Make left the meter empty, so this is the bare channel, the lower layer of the blend worked
    // out below.
    const COLORREF channelLeft = Pixel(slider, leftX, y);

    // Levels count like positions, from the top down, and a column is lit from its level to the
    // maximum. So 0 lights the whole column and 100 none of it.
    slider.m_nLevel1 = 0;   // left column lit all the way
    slider.m_nLevel2 = 100; // right column dark
    Repaint(slider);
    const COLORREF blended = Pixel(slider, leftX, y);
    EXPECT_NE(blended, channelLeft);
    const COLORREF rightDark = Pixel(slider, rightX, y);

    // Drawing the same pixel once more at full alpha gives the pure meter colour, the upper layer
    // of the blend.
    slider.m_nMeterAlpha = 255;
    slider.m_nLevel1 = 1; // a change, so the bars are drawn again
    Repaint(slider);
    const COLORREF opaque = Pixel(slider, leftX, y);
    // Half transparent: halfway between the channel and the meter picture.
    EXPECT_LE(std::abs(GetRValue(blended) - (GetRValue(channelLeft) + GetRValue(opaque)) / 2), 2);
    // A channel value of 60 under a meter value of 201 should give (60 + 201) / 2 = 130. The
    // margin of 2 allows for rounding in the blend.
    EXPECT_LE(std::abs(GetGValue(blended) - (GetGValue(channelLeft) + GetGValue(opaque)) / 2), 2);
    EXPECT_LE(std::abs(GetBValue(blended) - (GetBValue(channelLeft) + GetBValue(opaque)) / 2), 2);
    EXPECT_EQ(Pixel(slider, rightX, y), rightDark);

    // The right column lights from its level down; above it stays dark.
    slider.m_nLevel2 = 50;
    Repaint(slider);
    // Pixels for each step of the range. A meter 120 pixels high gives 1.2, so level 50 starts 60
    // pixels below its top. The probes keep one or two pixels off that edge, where rounding could
    // decide.
    const float scale = static_cast<float>(meter.bottom - meter.top) / 100.0f;
    const int litFrom = meter.top + static_cast<int>(50 * scale);
    EXPECT_EQ(GetBValue(Pixel(slider, rightX, litFrom + 1)), 0);
    EXPECT_NE(GetBValue(Pixel(slider, rightX, litFrom - 2)), 0);
}

// ---- Right-click meter switch ----

TEST_F(SliderTest, RightClicksSwitchAnAudioSlidersMeterOffAndOnAtTheNextPaint) {
    auto& slider = Make<CAudioSlider>(TBS_VERT | TBS_NOTICKS | TBS_ENABLESELRANGE,
                                      RECT{20, 20, 70, 180}, 0, 100, 0);
    // Full alpha is needed because the probe looks for a blue value of 0. A blended bar would keep
    // some of the channel's blue.
    slider.m_nMeterAlpha = 255;
    slider.m_nLevel1 = 0; // the bar from 0 to m_nLevel2, the maximum
    Repaint(slider);
    const RECT channel = Channel(slider);
    const POINT probe{(channel.left + channel.right) / 2, channel.bottom - 12};
    auto meterShows = [&] { return GetBValue(Pixel(slider, probe.x, probe.y)) == 0; };
    auto rightClick = [&] {
        const POINT at = ScreenPointOf(slider, probe.x, probe.y);
        ui::MouseButton(1, true, at);
        ui::MouseButton(1, false, at);
        ui::PumpMessages();
    };
    ASSERT_TRUE(meterShows());

    rightClick();
    // The click changes the style bit at once, while the old picture stays until the next paint.
    // That is why each picture check comes after a Repaint.
    EXPECT_EQ(slider.GetStyle() & TBS_ENABLESELRANGE, 0u);
    Repaint(slider);
    EXPECT_FALSE(meterShows());

    rightClick();
    EXPECT_NE(slider.GetStyle() & TBS_ENABLESELRANGE, 0u);
    Repaint(slider);
    EXPECT_TRUE(meterShows());

    // Without the switch bit a right click leaves the meter alone.
    slider.m_nMeterFlags &= ~COOL_METER_RIGHT_CLICK;
    // The style bit is set at this point, so it would be cleared if the click still acted as a
    // switch.
    rightClick();
    EXPECT_NE(slider.GetStyle() & TBS_ENABLESELRANGE, 0u);
}

// ---- Ticks, thumb and peak line ----

TEST_F(SliderTest, HorizontalTicksDarkenFromTheTickAtPositionPlusMinimumAndAllDarkenWhenDisabled) {
    // Range 2..12, position 4: the interior ticks 3..11 darken from value
    // (4 + 2) · 10 / 10 = 6 on.
    auto& slider = Make<CCoolSliderCtrl>(TBS_HORZ | TBS_AUTOTICKS, RECT{10, 10, 230, 50}, 2, 12, 4);
    const RECT channel = Channel(slider);
    const RECT thumb = Thumb(slider);
    // The end ticks sit half a thumb's length in from the ends of the channel, where the thumb's
    // centre stands at the minimum and the maximum.
    const int left = channel.left + (thumb.right - thumb.left) / 2;
    const int right = channel.right - (thumb.right - thumb.left) / 2;
    const int y = thumb.bottom + 2;
    // Spreads the ten steps of the range over the distance between the end ticks. Value 6 is 6 - 2
    // = 4 steps in, so four tenths of the way.
    auto tickX = [&](int value) { return left + (value - 2) * (right - left) / 10; };
    const COLORREF text = slider.Color(COOL_TEXT);
    const COLORREF dark = slider.Color(COOL_TEXT_DARK);
    EXPECT_EQ(Pixel(slider, left, y), text);
    EXPECT_EQ(Pixel(slider, tickX(5), y), text);
    EXPECT_EQ(Pixel(slider, tickX(6), y), dark);
    EXPECT_EQ(Pixel(slider, tickX(11), y), dark);
    EXPECT_EQ(Pixel(slider, right, y), dark); // position below the maximum
    // The thumb's middle ring, enabled.
    const RECT placed = Thumb(slider);
    // One pixel in from the corners. The upper left is lighter than the lower right, which makes
    // the thumb look raised.
    EXPECT_EQ(Pixel(slider, placed.left + 1, placed.top + 1), slider.Color(COOL_LUM_LIGHTER));
    EXPECT_EQ(Pixel(slider, placed.right - 2, placed.bottom - 2), slider.Color(COOL_LUM));

    slider.EnableWindow(FALSE);
    Repaint(slider);
    for (const int x : {left, tickX(3), tickX(5), tickX(6), right})
        EXPECT_EQ(Pixel(slider, x, y), dark) << x;
    // Disabled, the ring keeps its raised look with both sides in darker shades: COOL_LUM above
    // and COOL_LUM_DARK below.
    EXPECT_EQ(Pixel(slider, placed.left + 1, placed.top + 1), slider.Color(COOL_LUM));
    EXPECT_EQ(Pixel(slider, placed.right - 2, placed.bottom - 2), slider.Color(COOL_LUM_DARK));
}

TEST_F(SliderTest, VerticalTicksAboveTheThumbAreDark) {
    auto& slider = Make<CCoolSliderCtrl>(TBS_VERT | TBS_AUTOTICKS, RECT{10, 10, 50, 230}, 0, 10, 5);
    const RECT channel = Channel(slider);
    const RECT thumb = Thumb(slider);
    const int top = channel.top + (thumb.bottom - thumb.top) / 2;
    const int bottom = channel.bottom - (thumb.bottom - thumb.top) / 2;
    const int x = thumb.right + 2;
    // The range starts at 0, so the value itself is the number of steps from the top. Position 5
    // falls halfway between the end ticks.
    auto tickY = [&](int value) { return top + value * (bottom - top) / 10; };
    const COLORREF text = slider.Color(COOL_TEXT);
    const COLORREF dark = slider.Color(COOL_TEXT_DARK);
    EXPECT_EQ(Pixel(slider, x, top), dark);
    // This runs opposite to the horizontal slider. Ticks before the position are dark, while the
    // tick at the position and those after it keep the text colour.
    EXPECT_EQ(Pixel(slider, x, tickY(4)), dark);
    EXPECT_EQ(Pixel(slider, x, tickY(5)), text);
    EXPECT_EQ(Pixel(slider, x, tickY(9)), text);
    EXPECT_EQ(Pixel(slider, x, bottom), text);
}

TEST_F(SliderTest, ThePeakLineShowsOnlyOnVerticalAudioSlidersWithThePeakInRange) {
    struct Case {
        const char* name;
        DWORD orientation;
        int peak;
        bool shown;
    };
    for (const Case& c : {Case{"vertical, in range", TBS_VERT, 30, true},
                          Case{"vertical, above the maximum", TBS_VERT, 101, false},
                          Case{"vertical, below the minimum", TBS_VERT, -1, false},
                          Case{"horizontal", TBS_HORZ, 30, false}}) {
        SCOPED_TRACE(c.name);
        const RECT place =
            c.orientation == TBS_VERT ? RECT{20, 20, 70, 180} : RECT{20, 20, 180, 70};
        // TBS_NOTHUMB keeps a thumb from covering the line.
        auto& slider = Make<CAudioSlider>(
            c.orientation | TBS_NOTICKS | TBS_NOTHUMB | TBS_ENABLESELRANGE, place, 0, 100, 0);
        // Magenta is set as the line's colour so that the count below cannot pick up a pixel of
        // the channel or the meter.
        slider.SetColor(COOL_PEAK_HIGH, RGB(255, 0, 255));
        slider.m_nPeak1 = c.peak;
        slider.m_nMeterFlags |= COOL_METER_PEAK_LINE;
        Repaint(slider);
        RECT channel = Channel(slider);
        ::InflateRect(&channel, -1, -1);
        // The line is two pixels thick around the peak's place in the channel without its border.
        // With a top of 12 and a height of 130, peak 30 gives 12 + 39 - 1 = 50, so rows 50 and 51
        // are magenta.
        const int top = c.orientation == TBS_VERT
                            ? channel.top + (channel.bottom - channel.top) * 30 / 100 - 1
                            : (channel.top + channel.bottom) / 2;
        const int x = (channel.left + channel.right) / 2;
        int magenta = 0;
        for (int dy = 0; dy < 2; ++dy)
            magenta += Pixel(slider, x, top + dy) == RGB(255, 0, 255) ? 1 : 0;
        EXPECT_EQ(magenta, c.shown ? 2 : 0);
        slider.DestroyWindow();
    }
}

// ---- Background, hover and focus ----

TEST_F(SliderTest, WithoutAParentPictureTheSliderFillsWithItsBackgroundColour) {
    // The plain parent is a standard static; the case may run alone in its
    // process, before anything else registered the standard classes.
    zk3x::controls::EnsureStandardControls();
    HWND plain = ::CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 400, 80, 100, 200,
                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    // A local object under a parent of its own, so TearDown does not look after it. Its window is
    // destroyed before that parent at the end of the test.
    CCoolSliderCtrl slider;
    ASSERT_TRUE(slider.Create(TBS_VERT | TBS_NOTICKS | WS_VISIBLE, RECT{0, 0, 40, 160},
                              CWnd::FromHandle(plain), 7));
    Repaint(slider);
    EXPECT_EQ(Pixel(slider, 1, 1), slider.Color(COOL_BACK));
    slider.DestroyWindow();
    ::DestroyWindow(plain);
}

TEST_F(SliderTest, HoverLightsTheChannelAndLeavingClearsTheMessageBar) {
    auto& slider = Make<CCoolSliderCtrl>(TBS_VERT | TBS_NOTICKS, RECT{20, 20, 70, 180}, 0, 100, 0);
    slider.SetRenderMode(0); // flat: each channel picture is one colour
    Repaint(slider);
    const RECT channel = Channel(slider);
    const POINT inside{(channel.left + channel.right) / 2, channel.bottom - 10};
    EXPECT_EQ(Pixel(slider, inside.x, inside.y), slider.Color(COOL_LUM));

    ui::MouseMove(ScreenPointOf(slider, inside.x, inside.y));
    ui::PumpMessages();
    EXPECT_TRUE(slider.IsHovered());
    EXPECT_EQ(::GetCapture(), slider.m_hWnd);
    EXPECT_EQ(Pixel(slider, inside.x, inside.y), slider.Color(COOL_LUM_LIGHT));

    // x = 200 is outside the slider, which is only 50 wide. The move still reaches it because it
    // holds the capture, and so it learns that the mouse has left.
    ui::MouseMove(ScreenPointOf(slider, 200, 5));
    ui::PumpMessages();
    EXPECT_FALSE(slider.IsHovered());
    EXPECT_NE(::GetCapture(), slider.m_hWnd);
    EXPECT_EQ(Pixel(slider, inside.x, inside.y), slider.Color(COOL_LUM));
    const auto bar = Got(WM_SETMESSAGESTRING);
    // The only message-bar message is the one sent on leaving, with both parameters zero. Entering
    // sent none.
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].wParam, 0u);
    EXPECT_EQ(bar[0].lParam, 0);

    slider.SetFocus();
    ui::PumpMessages();
    // The mouse is already off the slider, so this third shade comes from the focus and not from
    // the hover.
    EXPECT_EQ(Pixel(slider, inside.x, inside.y), slider.Color(COOL_LUM_LIGHTER));
}

TEST_F(SliderTest, KitMessagesRepaintInTheHandedDownSkinAndAnEraseOrResizeRebuildsAll) {
    auto& slider = Make<CCoolSliderCtrl>(TBS_VERT | TBS_NOTICKS, RECT{20, 20, 70, 180}, 0, 100, 0);
    ::SendMessageW(slider, WM_COOL_SETRENDERMODE, 0, 8); // flat
    EXPECT_EQ(::SendMessageW(slider, WM_COOL_SETCOLOR, COOL_LUM, RGB(9, 99, 199)), 1);
    Repaint(slider);
    const RECT channel = Channel(slider);
    const POINT inside{(channel.left + channel.right) / 2, channel.bottom - 10};
    // An exact match is possible because the flat mode set above draws the channel in a single
    // colour.
    EXPECT_EQ(Pixel(slider, inside.x, inside.y), RGB(9, 99, 199));
    int mode = 0;
    EXPECT_EQ(::SendMessageW(slider, WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&mode)), 1);
    EXPECT_EQ(mode, 8);
    LayoutRecord record{};
    EXPECT_EQ(::SendMessageW(slider, WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&record)), 1);
    EXPECT_EQ(record.flags, COOL_ANCHOR_DEFAULT); // measured at the first paint
    // The record holds the place within the parent and the size: left 20 as created, and height
    // 180 - 20 = 160.
    EXPECT_EQ(record.left, 20);
    EXPECT_EQ(record.height, 160);
    EXPECT_EQ(::SendMessageW(slider, WM_COOL_GETBACKGROUND, 0, 0), 0); // a control has none

    // An erasing invalidation drops the buffer: the parent's new picture shows.
    Fill(state_->background, kSecondBack);
    ::InvalidateRect(slider, nullptr, TRUE);
    ui::PumpMessages();
    // Repaint invalidates without erasing and would have kept the stored picture here. The erase
    // flag makes the difference.
    EXPECT_EQ(Pixel(slider, 1, 1), kSecondBack);

    // So does a new size, at the new size.
    Fill(state_->background, kFirstBack);
    ::SetWindowPos(slider, nullptr, 0, 0, 50, 200, SWP_NOMOVE | SWP_NOZORDER);
    ui::PumpMessages();
    EXPECT_EQ(Pixel(slider, 1, 1), kFirstBack);
    // Row 195 lies below the old height of 160, so the right colour there needs a buffer made at
    // the new size.
    EXPECT_EQ(Pixel(slider, 1, 195), kFirstBack);
}

// ---- What a person sees ----

// The control panel's appearance: its colours over a gradient background of
// the kind its pages hand out, every state a fader meets.
TEST_F(SliderTest, InThePanelsColoursEveryStateLooksItsPart) {
    CCoolDC dc;
    dc.CreateCompatibleDC(static_cast<HDC>(nullptr));
    // The parent's bitmap is drawn on directly and then taken out of the context again, before any
    // slider is made and asks for it.
    HGDIOBJ previous = dc.SelectObject(state_->background.m_hObject);
    POINT light{80, 60};
    // Serves only as a source of the panel's colours for the gradient and is never given a window.
    CCoolAddOn panel;
    UsePanelColours(panel);
    dc.DrawGradient(RECT{0, 0, 320, 240}, panel.Color(COOL_BACK_DARK), panel.Color(COOL_BACK_LIGHT),
                    &light, COOL_GRADIENT_RADIAL);
    dc.SelectObject(previous);
    ::InvalidateRect(parent_, nullptr, TRUE);

    // Hands the panel's colours to a slider and paints it, then returns its address so that making
    // and colouring fit into one expression.
    auto skinned = [&](CCoolSliderCtrl& s) {
        UsePanelColours(s);
        Repaint(s);
        return &s;
    };
    // Stereo meters with peak lines, as the mixer's faders show them.
    auto& stereo =
        *skinned(Make<CAudioSlider>(TBS_VERT | TBS_AUTOTICKS | TBS_BOTH | TBS_ENABLESELRANGE,
                                    RECT{10, 10, 60, 170}, 0, 100, 30));
    stereo.SetTicFreq(8); // as the panel's faders; ticks are drawn again with the position
    stereo.SetPos(31);
    stereo.m_nMeterFlags |= COOL_METER_TWO_COLUMNS | COOL_METER_PEAK_LINE;
    stereo.m_nLevel1 = 40;
    stereo.m_nLevel2 = 55;
    // A smaller value lies higher up, so the peak line at 25 stands above both columns, which
    // start at 40 and 55.
    stereo.m_nPeak1 = 25;
    // One bar, the thumb in the middle; hovered.
    auto& hovered = *skinned(Make<CAudioSlider>(TBS_VERT | TBS_AUTOTICKS | TBS_ENABLESELRANGE,
                                                RECT{70, 10, 120, 170}, 0, 10, 5));
    hovered.m_nLevel1 = 3;
    // Focus, no meter.
    auto& focused = *skinned(
        Make<CCoolSliderCtrl>(TBS_VERT | TBS_AUTOTICKS, RECT{130, 10, 170, 170}, 0, 10, 2));
    // Disabled.
    auto& disabled = *skinned(
        Make<CCoolSliderCtrl>(TBS_VERT | TBS_AUTOTICKS, RECT{180, 10, 220, 170}, 0, 10, 7));
    disabled.EnableWindow(FALSE);
    // Horizontal, with an own background half over the parent's, and flat.
    auto& own = *skinned(Make<CCoolSliderCtrl>(TBS_HORZ | TBS_AUTOTICKS | TBS_BOTH,
                                               RECT{10, 180, 160, 220}, 0, 10, 6));
    own.SetPictureAlpha(128);
    own.SetLightPoint(POINT{40, 10});
    auto& flat = *skinned(Make<CCoolSliderCtrl>(TBS_HORZ | TBS_AUTOTICKS | WS_EX_CLIENTEDGE,
                                                RECT{170, 180, 310, 220}, 0, 10, 3));
    flat.SetRenderMode(8);
    ::SetWindowLongPtrW(flat, GWL_EXSTYLE, WS_EX_STATICEDGE);
    ::SetWindowPos(flat, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ui::PumpMessages();
    focused.SetFocus();
    const RECT hoverChannel = Channel(hovered);
    ui::MouseMove(ScreenPointOf(hovered, (hoverChannel.left + hoverChannel.right) / 2, 150));
    ::UpdateWindow(parent_);
    ui::PumpMessages();
    // Levels and meter flags are plain members, and setting them paints nothing. This last round
    // brings them into the picture before it is saved.
    for (CCoolSliderCtrl* s : {&stereo, &hovered, &focused, &disabled, &own, &flat})
        Repaint(*s);
    Snapshot("sliders-panel");

    // The thumb's rim is the skin's, and the stereo columns show the
    // meter's colours below their levels only.
    const RECT thumb = Thumb(stereo);
    // Light on the left edge and dark on the right, so the thumb stands out from the surface.
    EXPECT_EQ(Pixel(stereo, thumb.left, thumb.top + 2), stereo.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(Pixel(stereo, thumb.right - 1, thumb.top + 2), stereo.Color(COOL_BACK_DARK));
    RECT meter = Channel(stereo);
    ::InflateRect(&meter, -2, -2);
    const float scale = static_cast<float>(meter.bottom - meter.top) / 100.0f;
    // With a meter 120 pixels high, level 40 starts 48 pixels below its top. The pixels three rows
    // above and below that edge must differ.
    const int leftLit = meter.top + static_cast<int>(40 * scale);
    EXPECT_NE(Pixel(stereo, meter.left, leftLit + 3), Pixel(stereo, meter.left, leftLit - 3));
    const RECT disabledThumb = Thumb(disabled);
    // The place of the last tick, half a thumb's length above the channel's end. On an enabled
    // vertical slider at position 7 this tick would have the text colour, so finding it dark shows
    // the disabled state.
    const int bandBottom =
        Channel(disabled).bottom - (disabledThumb.bottom - disabledThumb.top) / 2;
    EXPECT_EQ(Pixel(disabled, disabledThumb.right + 2, bandBottom), disabled.Color(COOL_TEXT_DARK));
}

} // namespace
