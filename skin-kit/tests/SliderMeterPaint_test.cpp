// The slider's paint after a level change alone, against the full paint: two
// identical sliders on two identical windows get the same levels and peaks;
// one repaints as an owner drives a meter, the other is erased and painted
// whole every time. Their pixels must agree after every change, the thumb is
// not drawn again while only levels change, and InvalidateMeter lets only
// the changed rows reach the window.
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window_styles.h"
#include "skin-kit/AudioSlider.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolDC.h"
#include "skin-kit/tests/kit_test_support.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

namespace ui = zk3x::ui::testing;
using namespace zk3x::skin::testing;

// Both parents and the shared background bitmap have this size, so the bitmap covers each parent
// exactly, and each slider placed by the tests lies inside it.
constexpr int kParentWidth = 120;
constexpr int kParentHeight = 200;

// A gradient, so that a copy from the wrong place shows.
CCoolBitmap* g_background = nullptr;

// Stands in for a skinned parent: it hands out the picture and says where on the screen that
// picture starts. Both parents use this procedure and one bitmap, so equal sliders at equal places
// get equal backgrounds.
LRESULT BackgroundWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The caller passes the address of its own pointer. Only the pointer is handed over; the
    // bitmap stays the fixture's.
    case WM_COOL_GETBACKGROUND:
        *reinterpret_cast<CCoolBitmap**>(lParam) = g_background;
        return g_background != nullptr;
    // Mapping both corners to the null window turns client into screen coordinates: the parent
    // created at 340,40 answers 340,40 to 460,240.
    case WM_COOL_GETBKORIGIN: {
        auto* origin = reinterpret_cast<RECT*>(lParam);
        ::GetClientRect(hwnd, origin);
        ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(origin), 2);
        return 1;
    }
    // Claims the erase as done, so that DefWindowProcW does not fill the window with a class
    // brush.
    case WM_ERASEBKGND:
        return 1;
    default:
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Counts the thumbs it draws.
template <class Base> class CountingSlider : public Base {
public:
    // Counts over the slider's whole life, the paints during Configure included, so a test
    // compares against a count taken later rather than against 0.
    int thumbs = 0;

protected:
    void DrawThumb(CCoolDC& dc, const RECT& thumb, DWORD style) override {
        ++thumbs;
        Base::DrawThumb(dc, thumb, style);
    }
};

// The client area's pixels as 32-bit values, rows top to bottom.
std::vector<std::uint32_t> ClientPixels(HWND hwnd) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const int w = client.right;
    const int h = client.bottom;
    HDC window = ::GetDC(hwnd);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run top down, so pixel x,y is at index y * w, which
    // FirstDifference relies on. At 32 bits a row has no padding, and the w * h values lie in one
    // run.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP picture = ::CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = ::CreateCompatibleDC(window);
    HGDIOBJ previous = ::SelectObject(memory, picture);
    ::BitBlt(memory, 0, 0, w, h, window, 0, 0, SRCCOPY);
    // The bits belong to the bitmap, so they are copied out before it is deleted.
    std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                      static_cast<const std::uint32_t*>(bits) + w * h);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::DeleteObject(picture);
    ::ReleaseDC(hwnd, window);
    return pixels;
}

// The first pixel where two pictures differ, as "x,y", or "" when none.
std::string FirstDifference(const std::vector<std::uint32_t>& a,
                            const std::vector<std::uint32_t>& b, int width) {
    // Compares only the length both share, so pictures of unequal size can't be read past their
    // end; if that part agrees, the answer is "sizes". At width 100, index 250 gives "50,2".
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return std::to_string(static_cast<int>(i) % width) + "," +
                   std::to_string(static_cast<int>(i) / width);
    return a.size() == b.size() ? "" : "sizes";
}

class SliderMeterPaintTest : public SkinTest {
protected:
    void SetUp() override {
        RegisterWindowClass(L"SliderMeterPaintParent", &BackgroundWindow);
        background_ = std::make_unique<CCoolBitmap>(TRUE);
        background_->CreateCompatibleBitmap(nullptr, kParentWidth, kParentHeight);
        {
            // The context lives only in this block, and the old bitmap is selected back before it
            // goes, which leaves the background free to be drawn from.
            CCoolDC dc;
            dc.CreateCompatibleDC(static_cast<HDC>(nullptr));
            HGDIOBJ previous = dc.SelectObject(background_->m_hObject);
            POINT light{kParentWidth / 3, kParentHeight / 4};
            dc.DrawGradient(RECT{0, 0, kParentWidth, kParentHeight}, RGB(20, 30, 60),
                            RGB(200, 180, 90), &light, COOL_GRADIENT_RADIAL);
            dc.SelectObject(previous);
        }
        // Set before the parents exist, since their window procedure answers from it.
        g_background = background_.get();
        // The windows start at x 40 and 340 and are 120 wide, so neither covers the other and
        // spoils the pixels read back.
        for (int i = 0; i < 2; ++i)
            parents_[i] = ::CreateWindowExW(0, L"SliderMeterPaintParent", L"meter",
                                            WS_POPUP | WS_VISIBLE, 40 + i * 300, 40, kParentWidth,
                                            kParentHeight, nullptr, nullptr, nullptr, nullptr);
    }
    // Windows go first, then the messages still queued, and only then the pointer; the bitmap
    // itself lives until the fixture is destroyed, so nothing is left to ask for a picture already
    // gone.
    void TearDown() override {
        for (HWND parent : parents_)
            ::DestroyWindow(parent);
        ui::PumpMessages();
        g_background = nullptr;
        SkinTest::TearDown();
    }

    HWND parents_[2]{};
    std::unique_ptr<CCoolBitmap> background_;
};

// One slider setup. The place is in the parent's client coordinates, and meterFlags are added to
// the flags the slider already has.
struct Case {
    const char* name;
    bool audio;
    DWORD style;
    RECT place;
    std::uint32_t meterFlags;
    BYTE alpha;
    int minimum;
    int maximum;
};

template <class Slider> void Configure(Slider& slider, const Case& c, HWND parent) {
    ASSERT_TRUE(slider.Create(c.style | WS_VISIBLE, c.place, CWnd::FromHandle(parent), 7));
    UsePanelColours(slider);
    slider.SetRange(c.minimum, c.maximum, FALSE);
    slider.SetTicFreq(8);
    // The thumb sits mid-range, at 0 for -40 to 40, so that the changing levels run both short of
    // it and past it.
    slider.SetPos((c.minimum + c.maximum) / 2);
    slider.m_nMeterFlags |= c.meterFlags;
    slider.m_nMeterAlpha = c.alpha;
    ::UpdateWindow(parent);
}

template <class Slider> void RunCase(const Case& c, HWND fastParent, HWND fullParent) {
    CountingSlider<Slider> fast;
    CountingSlider<Slider> full;
    Configure(fast, c, fastParent);
    Configure(full, c, fullParent);
    RECT client{};
    ::GetClientRect(fast, &client);

    // A fixed walk over levels and peaks, out of range at times.
    std::uint32_t seed = 12345;
    // A fixed generator with unsigned wraparound, so a failing step fails again in the next run.
    // Both ends are included: for -10 to 110 there are 121 values, and the first draw takes 54236
    // % 121 = 28, giving 18.
    auto next = [&](int from, int to) {
        seed = seed * 1103515245u + 12345u;
        return from + static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(to - from + 1));
    };
    const int span = c.maximum - c.minimum;
    // Holds -1 until the first step has been painted; that step's count is the baseline.
    int thumbsAfterFrames = -1;
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Levels overshoot by a tenth of the span at each end, -48 to 48 for a range of -40 to 40,
        // so clamping is compared too.
        const int level1 = next(c.minimum - span / 10, c.maximum + span / 10);
        const int level2 = next(c.minimum - span / 10, c.maximum + span / 10);
        const int peak = next(c.minimum - 2, c.maximum + 2);
        // The peak line is on for steps 0 to 12, off for 13 to 25, and so on. The switches at 26,
        // 39 and 52 fall on InvalidateMeter steps, so the line must also come and go through the
        // partial path.
        const bool peakLine = (step / 13) % 2 == 0;
        for (auto* slider : {&fast, &full}) {
            slider->m_nLevel1 = level1;
            slider->m_nLevel2 = level2;
            slider->m_nPeak1 = peak;
            if (peakLine)
                slider->m_nMeterFlags |= COOL_METER_PEAK_LINE;
            else
                slider->m_nMeterFlags &= ~COOL_METER_PEAK_LINE;
        }
        // Steps 6, 13, 20 and so on up to 55 invalidate everything without a level-only request;
        // the thumb count must hold on these as well.
        if (step % 7 == 6)
            ::InvalidateRect(fast, nullptr, FALSE); // an owner that invalidates it all
        else
            fast.InvalidateMeter();
        ::UpdateWindow(fast);
        ::RedrawWindow(full, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

        const std::string where =
            FirstDifference(ClientPixels(fast), ClientPixels(full), client.right);
        ASSERT_EQ(where, "") << "first differing pixel";
        // Taken after the first step, which leaves out the thumbs drawn while the slider was set
        // up.
        if (step == 0)
            thumbsAfterFrames = fast.thumbs;
    }
    if ((c.style & TBS_NOTHUMB) == 0) {
        EXPECT_EQ(fast.thumbs, thumbsAfterFrames) << "level changes alone drew the thumb again";
        // Shows that the counter works: the slider painted whole goes through 60 redraws, so an
        // unchanged count on the other one means something.
        EXPECT_GT(full.thumbs, 50);
    }
    // The parents serve the next case too, so both sliders leave them here.
    fast.DestroyWindow();
    full.DestroyWindow();
}

TEST_F(SliderMeterPaintTest, ALevelChangeAloneLooksExactlyAsAFullPaintDoes) {
    constexpr DWORD kVertical = TBS_VERT | TBS_AUTOTICKS | TBS_BOTH | TBS_ENABLESELRANGE;
    constexpr DWORD kHorizontal = TBS_HORZ | TBS_AUTOTICKS | TBS_ENABLESELRANGE;
    const Case cases[] = {
        {"vertical audio, two columns, peak line", true, kVertical, RECT{20, 20, 70, 180},
         COOL_METER_TWO_COLUMNS, 127, 0, 100},
        {"vertical audio, one bar, opaque", true, kVertical, RECT{20, 20, 70, 180}, 0, 255, 0, 100},
        {"vertical audio without a thumb", true, kVertical | TBS_NOTHUMB, RECT{20, 20, 70, 180},
         COOL_METER_TWO_COLUMNS, 127, 0, 64},
        {"horizontal audio, two rows", true, kHorizontal, RECT{10, 60, 110, 100},
         COOL_METER_TWO_COLUMNS, 127, 0, 100},
        {"vertical plain slider, range from below 0", false, kVertical, RECT{30, 10, 80, 190}, 0,
         200, -40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.audio)
            RunCase<CAudioSlider>(c, parents_[0], parents_[1]);
        else
            RunCase<CCoolSliderCtrl>(c, parents_[0], parents_[1]);
    }
}

TEST_F(SliderMeterPaintTest, InvalidateMeterLetsOnlyTheChangedRowsReachTheWindow) {
    CAudioSlider slider;
    const Case c{"",
                 true,
                 TBS_VERT | TBS_NOTICKS | TBS_ENABLESELRANGE,
                 RECT{20, 20, 70, 180},
                 COOL_METER_TWO_COLUMNS,
                 255,
                 0,
                 100};
    Configure(slider, c, parents_[0]);
    // A whole paint with both columns at 60 gives the later change a known picture to start from.
    slider.m_nLevel1 = slider.m_nLevel2 = 60;
    ::InvalidateRect(slider, nullptr, FALSE);
    ::UpdateWindow(slider);

    // A mark on the window that no paint of the buffer would leave there.
    constexpr COLORREF kMark = RGB(1, 254, 3);
    // Fills x and y from 2 to 4; the checks read 3,3, its middle. It is drawn straight to the
    // window, so it survives until something is copied over it.
    auto mark = [&] {
        HDC window = ::GetDC(slider);
        CDC dc = CDC::Wrap(window);
        dc.FillSolidRect(2, 2, 3, 3, kMark);
        ::ReleaseDC(slider, window);
    };
    mark();

    slider.m_nLevel1 = 40; // the left column lights further up
    slider.InvalidateMeter();
    RECT invalid{};
    // Must be read before UpdateWindow, which empties the update region.
    ASSERT_TRUE(::GetUpdateRect(slider, &invalid, FALSE));
    RECT client{};
    ::GetClientRect(slider, &client);
    // The slider is placed 50 by 160, so the invalid area has to stay below 800 of at most 8000
    // pixels.
    EXPECT_LT((invalid.right - invalid.left) * (invalid.bottom - invalid.top),
              client.right * client.bottom / 10)
        << "only the changed rows are invalid";
    // The corner's colour before the paint, to compare with the same pixel after it.
    const COLORREF dark = ui::ClientPixel(slider, invalid.left, invalid.top);
    ::UpdateWindow(slider);
    EXPECT_EQ(ui::ClientPixel(slider, 3, 3), kMark) << "nothing outside them was copied";
    EXPECT_NE(ui::ClientPixel(slider, invalid.left, invalid.top), dark) << "the rows lit up";

    // Invalidated all over, the whole picture goes to the window.
    slider.m_nLevel1 = 50;
    ::InvalidateRect(slider, nullptr, FALSE);
    ::UpdateWindow(slider);
    EXPECT_NE(ui::ClientPixel(slider, 3, 3), kMark);

    // With another change waiting to be painted, all of it.
    CAudioSlider fresh;
    // Same setup on the other parent, so its client area equals the one measured above.
    Configure(fresh, c, parents_[1]);
    ::SendMessageW(fresh, WM_SETFOCUS, 0, 0);
    fresh.m_nLevel1 = 20;
    ::ValidateRect(fresh, nullptr);
    // The update region was just emptied by ValidateRect, so whatever is invalid now comes from
    // this call. The focus change is still unpainted, and the whole client area is expected rather
    // than the changed rows.
    fresh.InvalidateMeter();
    ASSERT_TRUE(::GetUpdateRect(fresh, &invalid, FALSE));
    EXPECT_TRUE(::EqualRect(&invalid, &client));
    fresh.DestroyWindow();
    slider.DestroyWindow();
}

} // namespace
