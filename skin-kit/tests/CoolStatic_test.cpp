// The skinned static on real windows of the headless display: looks, text
// that scrolls only when it really overflows, titled frames, bitmaps and the
// help in the main window's message bar.
#include "platform/base/clock.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/gdi/png_writer.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "skin-kit/CoolStatic.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

using zk3x::ui::testing::ClientPixel;
using zk3x::ui::testing::PumpMessages;

// Before any window: private folders and the headless display.
const bool g_isolated = [] {
    char folder[] = "/tmp/zk3x-kit-static-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        std::abort();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"})
        ::setenv(name, folder, 1);
    ::setenv("ZK3X_UI", "headless", 1);
    ::unsetenv("ZK3X_SNAPSHOT");
    static std::string made = folder;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return true;
}();

// The message bar of a main window: what it was told, in order.
struct BarEntry {
    WPARAM id;
    std::wstring text;
    bool cleared() const { return id == 0 && text.empty(); }
};
std::vector<BarEntry> g_bar;

LRESULT MainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETMESSAGESTRING) {
        g_bar.push_back({wParam, lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L""});
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A kit window that hands out a background picture.
class KitParent : public CWnd, public CCoolAddOn {
public:
    CoolWindowKind GetCoolWindowKind() const override { return CoolWindowKind::Window; }
    BOOL GetBackgroundBitmap(CCoolBitmap** bitmap) override {
        if (bitmap != nullptr)
            *bitmap = background.get();
        return background != nullptr;
    }
    BOOL GetBackgroundOrigin(RECT* origin) override {
        POINT corner{0, 0};
        ::ClientToScreen(m_hWnd, &corner);
        if (origin != nullptr)
            *origin = RECT{corner.x, corner.y, corner.x + 300, corner.y + 200};
        return TRUE;
    }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT answer = 0;
        if (HandleCoolMessage(message, wParam, lParam, &answer, COOL_ANSWER_WINDOW))
            return answer;
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    void OnPaint() override {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (background != nullptr)
            background->Draw(dc, 0, 0);
        ::EndPaint(m_hWnd, &ps);
    }
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

    // The skin's own background: the back colours around the light point.
    void PaintSkin() {
        Paint(RGB(0, 0, 0));
        zk3x::skin::PictureContext picture(nullptr, *background);
        POINT light = LightPoint();
        picture.dc().DrawGradient(RECT{0, 0, 300, 200}, Color(COOL_BACK_DARK), Color(COOL_BACK),
                                  &light, COOL_GRADIENT_RADIAL);
    }

    // The whole background in one colour.
    void Paint(COLORREF color) {
        background = std::make_unique<CCoolBitmap>(TRUE);
        HDC screen = ::GetDC(nullptr);
        background->CreateCompatibleBitmap(screen, 300, 200);
        ::ReleaseDC(nullptr, screen);
        zk3x::skin::PictureContext picture(nullptr, *background);
        picture.dc().FillSolidRect(0, 0, 300, 200, color);
    }

    std::unique_ptr<CCoolBitmap> background;
};

// Flat render mode (derived shades, no gradients), so that faces are plain
// colours a test can name.
constexpr int kFlatMode = RM_AUTOSHADES;

class CoolStaticTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)g_isolated;
        zk3x::controls::EnsureStandardControls();
        g_bar.clear();
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &MainProcedure;
            wc.lpszClassName = L"CoolStaticTestMain";
            return ::RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        main_ = ::CreateWindowExW(0, L"CoolStaticTestMain", L"main", WS_POPUP, 400, 0, 50, 50,
                                  nullptr, nullptr, nullptr, nullptr);
        zk3x::skin::SetMainWindow(main_);
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0,
                                    0, 300, 200, nullptr, nullptr));
        parent.SetRenderMode(kFlatMode);
        zk3x::ui::testing::MouseMove(POINT{350, 350});
    }
    void TearDown() override {
        statics_.clear();
        parent.DestroyWindow();
        zk3x::skin::SetMainWindow(nullptr);
        ::DestroyWindow(main_);
        PumpMessages();
    }

    CCoolStatic& Make(const wchar_t* text, DWORD style, int x, int y, int w, int h, int look = 1,
                      UINT id = 60, DWORD exStyle = 0) {
        auto control = std::make_unique<CCoolStatic>();
        EXPECT_TRUE(control->CreateEx(exStyle, WC_STATIC, text, WS_CHILD | WS_VISIBLE | style,
                                      RECT{x, y, x + w, y + h}, &parent, id));
        control->SetRenderMode(kFlatMode);
        control->SetLook(look);
        control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(CCoolAddOn::NormalFont()), 0);
        statics_.push_back(std::move(control));
        return *statics_.back();
    }

    void MoveTo(int x, int y) {
        zk3x::ui::testing::MouseMove(POINT{x, y});
        PumpMessages();
    }
    void Tick(int ms) {
        clock_.Advance(std::chrono::milliseconds(ms));
        PumpMessages();
    }
    static int Count(HWND hwnd, COLORREF color) {
        RECT client{};
        ::GetClientRect(hwnd, &client);
        int n = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                n += ClientPixel(hwnd, x, y) == color;
        return n;
    }
    // Pixels of a colour within columns [x0, x1).
    static int CountIn(HWND hwnd, COLORREF color, int x0, int x1) {
        RECT client{};
        ::GetClientRect(hwnd, &client);
        int n = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = x0; x < x1; ++x)
                n += ClientPixel(hwnd, x, y) == color;
        return n;
    }
    // The lowest and highest rows holding a colour (-1 when none).
    // Within the client shrunk by `inset` pixels.
    static std::pair<int, int> Rows(HWND hwnd, COLORREF color, int inset = 0) {
        RECT client{};
        ::GetClientRect(hwnd, &client);
        int top = -1;
        int bottom = -1;
        for (int y = inset; y < client.bottom - inset; ++y)
            for (int x = inset; x < client.right - inset; ++x)
                if (ClientPixel(hwnd, x, y) == color) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
        return {top, bottom};
    }

    zk3x::base::ManualClock clock_;
    zk3x::base::ScopedClockOverride useClock_{clock_};
    HWND main_ = nullptr;
    KitParent parent;
    std::vector<std::unique_ptr<CCoolStatic>> statics_;
};

// A text far wider than the control: many lines when wrapped.
const wchar_t kLongText[] =
    L"The digital mixer routes every input to the master bus, and each strip "
    L"has its own fader, mute and link; the master follows the outputs.";

// ---- Scrolling text ----

TEST_F(CoolStaticTest, OverflowingTextScrollsUnderTheMouseAndJumpsBackWhenLeft) {
    CCoolStatic& label = Make(kLongText, SS_LEFT | SS_NOTIFY, 10, 10, 120, 40, 0);
    PumpMessages();
    ASSERT_TRUE(label.TextOverflows());
    const COLORREF text = label.Color(COOL_TEXT);
    const auto still = Rows(label, text);
    ASSERT_GE(still.first, 0);

    // Near the bottom edge: (36 - 20) * 8 / 40 = 3 pixels a tick, upwards.
    MoveTo(30, 10 + 36);
    EXPECT_TRUE(label.IsHovered());
    EXPECT_EQ(::GetCapture(), label.m_hWnd);
    EXPECT_EQ(label.ScrollTimer(), COOL_STATIC_SCROLL_TIMER);
    EXPECT_EQ(label.ScrollStep(), 3);
    Tick(100);
    Tick(100);
    EXPECT_EQ(label.ScrollOffset(), 6);
    EXPECT_NE(Rows(label, text), still);

    // Near the top edge: (1 - 20) * 8 / 40 = -3 (truncating), downwards.
    MoveTo(30, 10 + 1);
    EXPECT_EQ(label.ScrollStep(), -3);
    Tick(100);
    EXPECT_EQ(label.ScrollOffset(), 3);

    MoveTo(250, 150);
    EXPECT_FALSE(label.IsHovered());
    EXPECT_EQ(label.ScrollOffset(), 0);
    EXPECT_EQ(label.ScrollTimer(), 0u);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(Rows(label, text), still);
}

TEST_F(CoolStaticTest, ScrolledTextReentersFromBelowOnceItHasLeftAtTheTop) {
    CCoolStatic& label = Make(kLongText, SS_LEFT | SS_NOTIFY, 10, 10, 120, 40, 0);
    PumpMessages();
    MoveTo(30, 10 + 39); // (39 - 20) * 8 / 40 = 3
    ASSERT_EQ(label.ScrollStep(), 3);
    int previous = 0;
    bool wrapped = false;
    for (int i = 0; i < 100 && !wrapped; ++i) {
        Tick(100);
        wrapped = label.ScrollOffset() < previous;
        previous = label.ScrollOffset();
    }
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(previous, -40); // minus the client height
}

TEST_F(CoolStaticTest, WrappedTextThatFitsDoesNotScroll) {
    // Two lines in a control that holds three: no overflow, though the text
    // is far wider than the control.
    CCoolStatic& fits =
        Make(L"Analog In Digital In DAW In", SS_LEFT | SS_NOTIFY, 10, 10, 110, 50, 0);
    CCoolStatic& single = Make(kLongText, SS_LEFT | SS_CENTERIMAGE | SS_NOTIFY, 10, 70, 110, 20, 0);
    // One line in a control lower than the font: nothing to scroll to.
    CCoolStatic& low = Make(L"Gain", SS_LEFT | SS_NOTIFY, 10, 100, 110, 10, 0);
    PumpMessages();
    EXPECT_FALSE(fits.TextOverflows());
    EXPECT_FALSE(single.TextOverflows()); // one line, cut with an ellipsis
    EXPECT_FALSE(low.TextOverflows());
    MoveTo(30, 10 + 45);
    EXPECT_TRUE(fits.IsHovered());
    EXPECT_EQ(fits.ScrollTimer(), 0u);
}

TEST_F(CoolStaticTest, HoverHelpIsSentOnEnteringAndClearedOnLeaving) {
    CCoolStatic& label = Make(L"Level", SS_LEFT | SS_NOTIFY, 10, 10, 80, 20, 1, 321);
    PumpMessages();
    MoveTo(20, 15);
    ASSERT_EQ(g_bar.size(), 1u);
    EXPECT_EQ(g_bar[0].id, 321u);
    label.SetHelpText(L"Input level");
    MoveTo(250, 150);
    ASSERT_EQ(g_bar.size(), 2u);
    EXPECT_TRUE(g_bar[1].cleared());
    MoveTo(20, 15);
    ASSERT_EQ(g_bar.size(), 3u);
    EXPECT_EQ(g_bar[2].id, 0u);
    EXPECT_EQ(g_bar[2].text, L"Input level");
}

TEST_F(CoolStaticTest, WithoutNotifyTheMousePassesThrough) {
    CCoolStatic& label = Make(kLongText, SS_LEFT, 10, 10, 120, 40, 0);
    PumpMessages();
    MoveTo(30, 30);
    EXPECT_FALSE(label.IsHovered());
    EXPECT_TRUE(g_bar.empty());
}

// ---- Looks ----

TEST_F(CoolStaticTest, LooksPaintTheirBackgroundsAndTextColours) {
    parent.Paint(RGB(0, 90, 0));
    CCoolStatic& panel = Make(L"MM", SS_LEFT, 10, 10, 60, 24, 0);
    CCoolStatic& accent = Make(L"MM", SS_LEFT, 80, 10, 60, 24, 1);
    CCoolStatic& through = Make(L"MM", SS_LEFT, 150, 10, 60, 24, 2);
    PumpMessages();
    EXPECT_EQ(ClientPixel(panel, 50, 12), panel.Color(COOL_BACK));
    EXPECT_EQ(ClientPixel(panel, 0, 0), panel.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(panel, 59, 23), panel.Color(COOL_BACK_DARK));
    EXPECT_GT(Count(panel, panel.Color(COOL_TEXT)), 0);
    EXPECT_EQ(ClientPixel(accent, 50, 12), accent.Color(COOL_LUM));
    EXPECT_GT(Count(accent, accent.Color(COOL_LUM_LIGHTER)), 0);
    EXPECT_EQ(ClientPixel(through, 50, 12), RGB(0, 90, 0));
    EXPECT_EQ(ClientPixel(through, 0, 0), RGB(0, 90, 0));

    accent.EnableWindow(FALSE);
    panel.EnableWindow(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixel(accent, 50, 12), accent.Color(COOL_LUM_DARK));
    EXPECT_EQ(Count(accent, accent.Color(COOL_LUM_LIGHTER)), 0);
    EXPECT_GT(Count(accent, accent.Color(COOL_LUM)), 0);
    EXPECT_GT(Count(panel, panel.Color(COOL_TEXT_DARK)), 0);
}

TEST_F(CoolStaticTest, LookVariantsAreZeroToTwo) {
    CCoolStatic& label = Make(L"", SS_LEFT, 10, 10, 60, 24, 1);
    EXPECT_EQ(label.GetLook(), 1);
    EXPECT_TRUE(label.SetLook(2));
    EXPECT_EQ(label.GetLook(), 2);
    EXPECT_FALSE(label.SetLook(3));
    EXPECT_EQ(label.GetLook(), 2);
    EXPECT_EQ(CCoolStatic().GetLook(), 1);
}

TEST_F(CoolStaticTest, EmbossedTextIsEngraved) {
    CCoolStatic& label = Make(L"MMM", SS_LEFT, 10, 10, 80, 24, 0);
    label.SetRenderMode(kFlatMode | RM_EMBOSSED);
    PumpMessages();
    const auto dark = Rows(label, label.Color(COOL_BACK_DARK), 1);
    const auto text = Rows(label, label.Color(COOL_TEXT), 1);
    ASSERT_GE(dark.first, 0);
    ASSERT_GE(text.first, 0);
    // The dark copy sits one pixel above the text (inside the ring).
    EXPECT_EQ(dark.first + 1, text.first);
}

// ---- Titled frames ----

struct FrameCase {
    DWORD style;
    int from; // the title lies within columns [from, to)
    int to;
};

class CoolStaticFrameTest : public CoolStaticTest,
                            public ::testing::WithParamInterface<FrameCase> {};

TEST_P(CoolStaticFrameTest, TitleSitsWhereItsStyleSays) {
    const FrameCase c = GetParam();
    parent.Paint(RGB(0, 0, 0));
    CCoolStatic& frame = Make(L"Out", SS_BLACKFRAME | c.style, 10, 10, 200, 60, 1);
    PumpMessages();
    const COLORREF title = frame.Color(COOL_TEXT);
    EXPECT_GT(CountIn(frame, title, c.from, c.to), 0);
    EXPECT_EQ(CountIn(frame, title, 0, c.from), 0);
    EXPECT_EQ(CountIn(frame, title, c.to, 200), 0);
    // The frame is drawn straight on the window; inside, the parent shows.
    EXPECT_EQ(ClientPixel(frame, 0, 0), frame.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(frame, 199, 59), frame.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(frame, 100, 40), RGB(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Frames, CoolStaticFrameTest,
                         ::testing::Values(FrameCase{0, 4, 60}, FrameCase{SS_RIGHTJUST, 140, 198},
                                           FrameCase{SS_CENTERIMAGE, 70, 130}));

TEST_F(CoolStaticTest, DoubleAndRoundedFrames) {
    parent.Paint(RGB(0, 0, 0));
    CCoolStatic& twice = Make(L"", SS_BLACKFRAME | 0x8000, 10, 10, 100, 50, 1);
    CCoolStatic& round = Make(L"", SS_BLACKFRAME, 120, 10, 100, 50, 1, 61, WS_EX_STATICEDGE);
    PumpMessages();
    EXPECT_EQ(ClientPixel(twice, 1, 1), twice.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(twice, 98, 48), twice.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(round, 0, 0), RGB(0, 0, 0)); // the corner is rounded off
    EXPECT_EQ(ClientPixel(round, 50, 0), round.Color(COOL_BACK_LIGHT));
    // The static edge takes a pixel on every side: the client is 98 x 48.
    EXPECT_EQ(ClientPixel(round, 50, 47), round.Color(COOL_BACK_LIGHT));
}

// ---- Pictures ----

TEST_F(CoolStaticTest, BitmapShowsTheParentThroughItsKeyColour) {
    parent.Paint(RGB(0, 0, 160));
    HDC screen = ::GetDC(nullptr);
    HBITMAP picture = ::CreateCompatibleBitmap(screen, 20, 10);
    ::ReleaseDC(nullptr, screen);
    {
        CCoolBitmap wrap(TRUE);
        wrap.Attach(picture);
        zk3x::skin::PictureContext context(nullptr, wrap);
        context.dc().FillSolidRect(0, 0, 10, 10, RGB(9, 9, 9));
        context.dc().FillSolidRect(10, 0, 10, 10, RGB(220, 0, 0));
        wrap.Detach();
    }
    CCoolStatic& image = Make(L"", SS_BITMAP, 10, 10, 20, 10, 2);
    image.m_crTransparent = RGB(9, 9, 9);
    image.SetBitmap(picture);
    PumpMessages();
    EXPECT_EQ(ClientPixel(image, 3, 3), RGB(0, 0, 160));
    EXPECT_EQ(ClientPixel(image, 15, 3), RGB(220, 0, 0));
    image.DestroyWindow();
    ::DeleteObject(picture);
}

// ---- Messages ----

TEST_F(CoolStaticTest, HandsNoBackgroundButPassesItsSkinToControlsInside) {
    CCoolStatic& box = Make(L"", SS_LEFT, 10, 10, 150, 80, 1);
    CCoolButton inner;
    ASSERT_TRUE(
        inner.CreateEx(0, WC_BUTTON, L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 30}, &box, 70));
    CCoolBitmap* handed = reinterpret_cast<CCoolBitmap*>(1);
    EXPECT_EQ(box.SendMessage(WM_COOL_GETBACKGROUND, 0, reinterpret_cast<LPARAM>(&handed)), 0);
    EXPECT_EQ(handed, nullptr);
    EXPECT_EQ(box.SendMessage(WM_COOL_SETCOLOR, COOL_LUM, RGB(10, 200, 30)), 1);
    EXPECT_EQ(inner.Color(COOL_LUM), RGB(10, 200, 30));
    EXPECT_EQ(box.SendMessage(WM_COOL_SETRENDERMODE, 0, RM_GRADIENT | RM_EMBOSSED), 1);
    EXPECT_EQ(inner.GetRenderMode(), RM_GRADIENT | RM_EMBOSSED);
    EXPECT_EQ(box.SendMessage(WM_NCPAINT, 1, 0), 0);
    inner.DestroyWindow();
}
// ---- Pictures to look at ----

// With ZK3X_KIT_PICTURES set to a folder, the statics in the panel's
// colours are written there as statics.png, to be looked at by a person.
TEST_F(CoolStaticTest, PicturesInThePanelColours) {
    const char* folder = std::getenv("ZK3X_KIT_PICTURES");
    if (folder == nullptr)
        GTEST_SKIP() << "set ZK3X_KIT_PICTURES to a folder to get the pictures";
    parent.SetColor(COOL_BACK, 0x413938);
    parent.SetColor(COOL_TEXT, 0xFFFFFF);
    parent.SetColor(COOL_LUM, 0x8E6F33);
    parent.SetColor(COOL_PEAK_HIGH, 0xFFC42F);
    parent.SetColor(COOL_PEAK_LOW, 0x000000);
    parent.SetRenderMode(RM_DEFAULT);
    parent.SetLightPoint(POINT{150, 40});
    parent.PaintSkin();
    Make(L"Panel", SS_CENTER | SS_CENTERIMAGE, 10, 10, 80, 22, 0);
    Make(L"-12 dB", SS_CENTER | SS_CENTERIMAGE, 100, 10, 80, 22, 1);
    Make(L"See-through", SS_LEFT, 190, 10, 100, 22, 2);
    Make(L"Disabled", SS_CENTER | SS_CENTERIMAGE, 10, 40, 80, 22, 1).EnableWindow(FALSE);
    Make(L"Engraved", SS_CENTER | SS_CENTERIMAGE, 100, 40, 80, 22, 0)
        .SetRenderMode(RM_DEFAULT | RM_EMBOSSED);
    Make(kLongText, SS_LEFT | SS_NOTIFY, 190, 40, 100, 40, 1);
    Make(L"Inputs", SS_BLACKFRAME, 10, 90, 90, 100, 1);
    Make(L"Clock", SS_BLACKFRAME | SS_RIGHTJUST | 0x8000, 105, 90, 90, 100, 1);
    Make(L"Sync", SS_BLACKFRAME | SS_CENTERIMAGE, 200, 90, 90, 100, 1, 62, WS_EX_STATICEDGE);
    Make(L"Rate", SS_RIGHT, 20, 120, 70, 20, 0);
    Make(L"Word clock", SS_LEFT, 115, 120, 70, 20, 2);
    for (auto& control : statics_)
        control->SetRenderMode(control->GetRenderMode());
    parent.ApplySkinToChildren();
    statics_[4]->SetRenderMode(RM_DEFAULT | RM_EMBOSSED);
    MoveTo(230, 75); // scroll the long text a little
    Tick(100);
    Tick(100);
    const auto picture = zk3x::ui::testing::WindowPicture(parent);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(zk3x::gdi::WritePng(std::filesystem::path(folder) / "statics.png", *picture));
}

} // namespace
