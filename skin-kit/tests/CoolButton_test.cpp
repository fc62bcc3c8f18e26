// The skinned button on real windows of the headless display: its faces,
// the help in the main window's message bar, flat buttons over a changing
// parent picture, BS_NOTIFY and the standard procedure kept from painting.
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
    char folder[] = "/tmp/zk3x-kit-button-XXXXXX";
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

// A kit window that hands out a background picture and records the
// commands of its buttons.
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
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        // Focus codes of BS_NOTIFY buttons are not what the tests look at.
        if (HIWORD(wParam) != BN_SETFOCUS && HIWORD(wParam) != BN_KILLFOCUS)
            codes.push_back(HIWORD(wParam));
        return TRUE;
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
    std::vector<WORD> codes;
};

// Flat render mode (derived shades, no gradients), so that faces are plain
// colours a test can name.
constexpr int kFlatMode = RM_AUTOSHADES;

class CoolButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)g_isolated;
        zk3x::controls::EnsureStandardControls();
        g_bar.clear();
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &MainProcedure;
            wc.lpszClassName = L"CoolButtonTestMain";
            return ::RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        main_ = ::CreateWindowExW(0, L"CoolButtonTestMain", L"main", WS_POPUP, 400, 0, 50, 50,
                                  nullptr, nullptr, nullptr, nullptr);
        zk3x::skin::SetMainWindow(main_);
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0,
                                    0, 300, 200, nullptr, nullptr));
        parent.SetRenderMode(kFlatMode);
        zk3x::ui::testing::MouseMove(POINT{350, 350});
    }
    void TearDown() override {
        buttons_.clear();
        parent.DestroyWindow();
        zk3x::skin::SetMainWindow(nullptr);
        ::DestroyWindow(main_);
        PumpMessages();
    }

    CCoolButton& Make(const wchar_t* text, DWORD style, int x, int y, int w, int h, UINT id = 50,
                      DWORD exStyle = 0) {
        auto button = std::make_unique<CCoolButton>();
        EXPECT_TRUE(button->CreateEx(exStyle, WC_BUTTON, text, WS_CHILD | WS_VISIBLE | style,
                                     RECT{x, y, x + w, y + h}, &parent, id));
        button->SetRenderMode(kFlatMode);
        buttons_.push_back(std::move(button));
        return *buttons_.back();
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
    // The lowest and highest rows holding a colour (-1 when none).
    static std::pair<int, int> Rows(HWND hwnd, COLORREF color) {
        RECT client{};
        ::GetClientRect(hwnd, &client);
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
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
    std::vector<std::unique_ptr<CCoolButton>> buttons_;
};

// ---- Hover help ----

struct HelpCase {
    const wchar_t* help; // null: none
    WPARAM id;           // what the bar gets as wParam
    const wchar_t* text; // and as text
};

class CoolButtonHelpTest : public CoolButtonTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(CoolButtonHelpTest, HelpIsSentOnEnteringAndClearedWithinATickOfLeaving) {
    const HelpCase c = GetParam();
    CCoolButton& button = Make(L"Mute", BS_PUSHBUTTON, 20, 20, 80, 30, 1234);
    if (c.help != nullptr)
        button.SetHelpText(c.help);
    PumpMessages();

    MoveTo(40, 30);
    ASSERT_EQ(g_bar.size(), 1u);
    EXPECT_EQ(g_bar[0].id, c.id);
    EXPECT_EQ(g_bar[0].text, c.text);
    EXPECT_TRUE(button.IsHovered());
    EXPECT_EQ(button.HoverTimer(), COOL_BUTTON_HOVER_TIMER);

    // More moves inside say nothing new; ticks with the mouse inside keep it.
    MoveTo(50, 35);
    Tick(100);
    EXPECT_EQ(g_bar.size(), 1u);
    EXPECT_TRUE(button.IsHovered());

    MoveTo(200, 150);
    EXPECT_EQ(g_bar.size(), 1u); // the leaving is noticed by the timer
    Tick(100);
    ASSERT_EQ(g_bar.size(), 2u);
    EXPECT_TRUE(g_bar[1].cleared());
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(button.HoverTimer(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Help, CoolButtonHelpTest,
                         ::testing::Values(HelpCase{nullptr, 1234, L""},
                                           HelpCase{L"Mutes the strip", 0, L"Mutes the strip"}));

TEST_F(CoolButtonTest, ContextMenuEndsTheHelpButTheTimerStopsItself) {
    CCoolButton& button = Make(L"Mute", BS_PUSHBUTTON, 20, 20, 80, 30, 7);
    PumpMessages();
    MoveTo(40, 30);
    ASSERT_EQ(g_bar.size(), 1u);
    button.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button.m_hWnd), 0);
    ASSERT_EQ(g_bar.size(), 2u);
    EXPECT_TRUE(g_bar[1].cleared());
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(button.HoverTimer(), COOL_BUTTON_HOVER_TIMER);
    MoveTo(200, 150);
    Tick(100);
    EXPECT_EQ(button.HoverTimer(), 0u);
}

TEST_F(CoolButtonTest, HoverLightsTheCaption) {
    CCoolButton& button = Make(L"MMM", BS_PUSHBUTTON, 20, 20, 80, 30);
    PumpMessages();
    const COLORREF text = button.Color(COOL_TEXT);
    const COLORREF light = button.Color(COOL_TEXT_LIGHT);
    EXPECT_GT(Count(button, text), 0);
    EXPECT_EQ(Count(button, light), 0);
    MoveTo(30, 25);
    EXPECT_EQ(Count(button, text), 0);
    EXPECT_GT(Count(button, light), 0);
}

// ---- The parent's picture behind ----

TEST_F(CoolButtonTest, FlatButtonFollowsTheBackgroundOthersKeepTheirSnapshot) {
    parent.Paint(RGB(200, 0, 0));
    CCoolButton& flat = Make(L"", BS_PUSHBUTTON | BS_FLAT, 10, 10, 60, 30, 1);
    // A see-through face shows the snapshot under it.
    CCoolButton& solid = Make(L"", BS_PUSHBUTTON, 100, 10, 60, 30, 2);
    solid.SetPictureAlpha(0);
    PumpMessages();
    EXPECT_EQ(ClientPixel(flat, 30, 15), RGB(200, 0, 0));
    EXPECT_EQ(ClientPixel(solid, 30, 15), RGB(200, 0, 0));

    parent.Paint(RGB(0, 0, 200));
    flat.Invalidate();
    solid.Invalidate();
    PumpMessages();
    EXPECT_EQ(ClientPixel(flat, 30, 15), RGB(0, 0, 200));
    EXPECT_EQ(ClientPixel(solid, 30, 15), RGB(200, 0, 0));

    // A colour change drops the snapshot.
    solid.SendMessage(WM_COOL_SETCOLOR, COOL_BACK, RGB(55, 68, 89));
    solid.Invalidate();
    PumpMessages();
    EXPECT_EQ(ClientPixel(solid, 30, 15), RGB(0, 0, 200));
}

TEST_F(CoolButtonTest, WithoutAParentPictureAFlatButtonFillsItsBack) {
    CCoolButton& flat = Make(L"", BS_PUSHBUTTON | BS_FLAT, 10, 10, 60, 30);
    PumpMessages();
    EXPECT_EQ(ClientPixel(flat, 30, 15), flat.Color(COOL_BACK));
}

TEST_F(CoolButtonTest, GroupBoxDrawsItsFrameOverWhatTheParentPainted) {
    parent.Paint(RGB(0, 150, 0));
    CCoolButton& group = Make(L"", BS_GROUPBOX, 10, 10, 120, 80);
    CCoolButton& flatGroup = Make(L"", BS_GROUPBOX | BS_FLAT, 140, 10, 120, 80);
    PumpMessages();
    EXPECT_EQ(ClientPixel(group, 0, 0), group.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(group, 119, 79), group.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(group, 1, 1), RGB(0, 150, 0));
    EXPECT_EQ(ClientPixel(group, 60, 40), RGB(0, 150, 0));
    EXPECT_EQ(ClientPixel(flatGroup, 1, 1), flatGroup.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(flatGroup, 118, 78), flatGroup.Color(COOL_BACK_DARK));
}

TEST_F(CoolButtonTest, TransparentButtonRefreshesTheParentUnderIt) {
    CCoolButton& button = Make(L"", BS_PUSHBUTTON, 30, 40, 60, 20, 1, WS_EX_TRANSPARENT);
    PumpMessages();
    button.SetFocus();
    RECT dirty{};
    ASSERT_TRUE(::GetUpdateRect(parent, &dirty, FALSE));
    EXPECT_LE(dirty.left, 30);
    EXPECT_LE(dirty.top, 40);
    EXPECT_GE(dirty.right, 90);
    EXPECT_GE(dirty.bottom, 60);
}

// ---- Faces ----

TEST_F(CoolButtonTest, PushButtonFacesUpDownAndFocused) {
    CCoolButton& b = Make(L"", BS_PUSHBUTTON, 10, 10, 60, 30);
    PumpMessages();
    EXPECT_EQ(ClientPixel(b, 0, 0), b.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(b, 1, 1), b.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(b, 59, 29), b.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(b, 30, 15), b.Color(COOL_BACK));

    b.SetState(TRUE);
    PumpMessages();
    EXPECT_EQ(ClientPixel(b, 0, 0), b.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(b, 1, 1), b.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(b, 2, 2), b.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(b, 59, 29), b.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(b, 57, 27), b.Color(COOL_BACK_DARK));

    b.SetFocus();
    PumpMessages();
    EXPECT_TRUE(b.HasFocus());
    EXPECT_EQ(ClientPixel(b, 0, 0), b.Color(COOL_LUM)); // down
    EXPECT_EQ(ClientPixel(b, 59, 29), b.Color(COOL_LUM_LIGHTER));
    b.SetState(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixel(b, 0, 0), b.Color(COOL_LUM_LIGHTER));
    EXPECT_EQ(ClientPixel(b, 59, 29), b.Color(COOL_LUM));
}

TEST_F(CoolButtonTest, PushLikeCheckBoxLightsWhenChecked) {
    CCoolButton& b = Make(L"", BS_AUTOCHECKBOX | BS_PUSHLIKE, 10, 10, 60, 30);
    PumpMessages();
    EXPECT_EQ(ClientPixel(b, 30, 15), b.Color(COOL_BACK));
    b.SetCheck(BST_CHECKED);
    PumpMessages();
    EXPECT_EQ(ClientPixel(b, 30, 15), b.Color(COOL_PEAK_HIGH));
    EXPECT_EQ(ClientPixel(b, 0, 0), b.Color(COOL_BACK_DARK));
}

TEST_F(CoolButtonTest, CheckBoxWithoutCaptionIsAllIndicator) {
    CCoolButton& bare = Make(L"", BS_AUTOCHECKBOX, 10, 10, 40, 20);
    CCoolButton& labelled = Make(L"Loud", BS_AUTOCHECKBOX, 10, 40, 120, 20);
    PumpMessages();
    // Unchecked: a flat indicator inside is the middle colour.
    EXPECT_EQ(ClientPixel(bare, 30, 3), bare.Color(COOL_LUM));
    EXPECT_EQ(ClientPixel(labelled, 115, 10), labelled.Color(COOL_BACK));
    bare.SetCheck(BST_CHECKED);
    labelled.SetCheck(BST_CHECKED);
    PumpMessages();
    EXPECT_EQ(ClientPixel(bare, 30, 3), bare.Color(COOL_LUM_LIGHTER));
    EXPECT_EQ(ClientPixel(labelled, 115, 10), labelled.Color(COOL_BACK));
    // The labelled box's indicator is a square at the left, its caption after.
    EXPECT_GT(Count(labelled, labelled.Color(COOL_LUM_LIGHTER)), 0);
}

TEST_F(CoolButtonTest, RadioButtonShowsItsCheckAndDisabledColours) {
    CCoolButton& radio = Make(L"", BS_AUTORADIOBUTTON, 10, 10, 100, 20);
    radio.SetWindowText(L"A");
    PumpMessages();
    const COLORREF lum = radio.Color(COOL_LUM);
    EXPECT_GT(Count(radio, lum), 0);
    radio.SetCheck(BST_CHECKED);
    PumpMessages();
    EXPECT_EQ(Count(radio, lum), 0);
    EXPECT_GT(Count(radio, radio.Color(COOL_LUM_LIGHTER)), 0);
    radio.EnableWindow(FALSE);
    PumpMessages();
    EXPECT_EQ(Count(radio, radio.Color(COOL_LUM_LIGHTER)), 0);
    EXPECT_GT(Count(radio, radio.Color(COOL_BACK_LIGHT)), 0);
    EXPECT_GT(Count(radio, radio.Color(COOL_TEXT_DARK)), 0);
}

TEST_F(CoolButtonTest, MultiLineCaptionFollowsVerticalAlignment) {
    CCoolButton& bottom =
        Make(L"one two", BS_PUSHBUTTON | BS_MULTILINE | BS_BOTTOM, 10, 10, 60, 80, 1);
    CCoolButton& top = Make(L"one two", BS_PUSHBUTTON | BS_MULTILINE | BS_TOP, 80, 10, 60, 80, 2);
    PumpMessages();
    const auto [bottomTop, bottomEnd] = Rows(bottom, bottom.Color(COOL_TEXT));
    const auto [topTop, topEnd] = Rows(top, top.Color(COOL_TEXT));
    ASSERT_GE(bottomTop, 0);
    ASSERT_GE(topTop, 0);
    EXPECT_LE(topTop, 6);
    EXPECT_LT(topEnd, 40);
    EXPECT_GT(bottomTop, 40);
    EXPECT_GE(bottomEnd, 70);
    EXPECT_LE(bottomEnd, 78); // within the text rectangle (1 pixel in, above the rings)
}

TEST_F(CoolButtonTest, EmbossedCaptionGetsLightAndDarkCopies) {
    CCoolButton& b = Make(L"MMM", BS_PUSHBUTTON | BS_FLAT, 10, 10, 80, 30);
    b.SetRenderMode(kFlatMode | RM_EMBOSSED);
    PumpMessages();
    EXPECT_GT(Count(b, b.Color(COOL_BACK_LIGHT)), 0);
    EXPECT_GT(Count(b, b.Color(COOL_BACK_DARK)), 0);
    EXPECT_GT(Count(b, b.Color(COOL_TEXT)), 0);
}

// ---- Images ----

TEST_F(CoolButtonTest, GlyphTakesTheStateColourColourImageShowsThroughItsKey) {
    // A 1-bit glyph: all bits set.
    std::vector<BYTE> ones(2 * 8, 0xFF);
    HBITMAP glyph = ::CreateBitmap(16, 8, 1, 1, ones.data());
    CCoolButton& mono = Make(L"", BS_PUSHBUTTON | BS_BITMAP, 10, 10, 40, 30, 1);
    mono.SetBitmap(glyph);
    // A colour image: left half the key, right half green.
    HDC screen = ::GetDC(nullptr);
    HBITMAP colour = ::CreateCompatibleBitmap(screen, 16, 8);
    ::ReleaseDC(nullptr, screen);
    {
        CCoolBitmap wrap(TRUE);
        wrap.Attach(colour);
        zk3x::skin::PictureContext picture(nullptr, wrap);
        picture.dc().FillSolidRect(0, 0, 8, 8, COOL_COLOR_KEY);
        picture.dc().FillSolidRect(8, 0, 8, 8, RGB(0, 200, 0));
        wrap.Detach();
    }
    CCoolButton& image = Make(L"", BS_PUSHBUTTON | BS_BITMAP, 60, 10, 40, 30, 2);
    image.SetBitmap(colour);
    PumpMessages();
    // Centred: (40 - 16) / 2 = 12, (30 - 8) / 2 = 11.
    EXPECT_EQ(ClientPixel(mono, 14, 13), mono.Color(COOL_TEXT));
    EXPECT_EQ(ClientPixel(mono, 10, 13), mono.Color(COOL_BACK));
    EXPECT_EQ(ClientPixel(image, 14, 13), image.Color(COOL_BACK));
    EXPECT_EQ(ClientPixel(image, 24, 13), RGB(0, 200, 0));
    mono.EnableWindow(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixel(mono, 14, 13), mono.Color(COOL_TEXT_DARK));
    for (auto& b : buttons_)
        b->DestroyWindow();
    ::DeleteObject(glyph);
    ::DeleteObject(colour);
}

// ---- Messages ----

TEST_F(CoolButtonTest, NotifyStyleTellsTheParentAboutPressAndRelease) {
    Make(L"N", BS_PUSHBUTTON | BS_NOTIFY, 10, 10, 60, 30, 5);
    Make(L"P", BS_PUSHBUTTON, 100, 10, 60, 30, 6);
    PumpMessages();
    zk3x::ui::testing::Click(POINT{30, 20});
    PumpMessages();
    EXPECT_EQ(parent.codes,
              (std::vector<WORD>{COOL_BN_LBUTTONDOWN, COOL_BN_LBUTTONUP, BN_CLICKED}));
    parent.codes.clear();
    zk3x::ui::testing::Click(POINT{120, 20});
    PumpMessages();
    EXPECT_EQ(parent.codes, (std::vector<WORD>{BN_CLICKED}));
}

TEST_F(CoolButtonTest, StandardProcedurePaintsNothingAndTheKitPaintsAfter) {
    CCoolButton& box = Make(L"", BS_AUTOCHECKBOX, 10, 10, 40, 20);
    PumpMessages();
    const COLORREF before = ClientPixel(box, 30, 3);
    box.SetCheck(BST_CHECKED);
    EXPECT_NE(box.GetStyle() & WS_VISIBLE, 0u);
    EXPECT_EQ(ClientPixel(box, 30, 3), before); // nothing drawn yet
    PumpMessages();
    EXPECT_EQ(ClientPixel(box, 30, 3), box.Color(COOL_LUM_LIGHTER));

    // A dialog moving its default look, a new font: the same.
    CCoolButton& push = Make(L"OK", BS_PUSHBUTTON, 60, 10, 60, 30);
    PumpMessages();
    const COLORREF face = ClientPixel(push, 5, 5);
    push.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    push.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(CCoolAddOn::BoldFont()), TRUE);
    EXPECT_EQ(ClientPixel(push, 5, 5), face);
    EXPECT_EQ(push.GetStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_NE(push.GetStyle() & WS_VISIBLE, 0u);
}

TEST_F(CoolButtonTest, KitMessagesAnswerOneAndTheLayoutIsMeasuredAtTheFirstPaint) {
    CCoolButton& b = Make(L"", BS_PUSHBUTTON, 12, 14, 60, 30);
    LayoutRecord layout{};
    EXPECT_EQ(b.SendMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&layout)), 1);
    EXPECT_NE(layout.flags & COOL_LAYOUT_UNMEASURED, 0);
    PumpMessages();
    EXPECT_EQ(b.SendMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&layout)), 1);
    EXPECT_EQ(layout.flags, COOL_ANCHOR_DEFAULT);
    EXPECT_EQ(layout.left, 12);
    EXPECT_EQ(layout.right, 300 - 72);
    EXPECT_EQ(layout.top, 14);
    EXPECT_EQ(layout.bottom, 200 - 44);
    EXPECT_EQ(layout.width, 60);
    EXPECT_EQ(layout.height, 30);
    int mode = 0;
    EXPECT_EQ(b.SendMessage(WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&mode)), 1);
    EXPECT_EQ(mode, kFlatMode);
    EXPECT_EQ(b.SendMessage(WM_COOL_SETCOLOR, COOL_LUM, RGB(1, 2, 3)), 1);
    EXPECT_EQ(b.SendMessage(WM_COOL_GETBACKGROUND, 0, 0), 0); // windows only
    EXPECT_EQ(b.SendMessage(WM_NCPAINT, 1, 0), 0);
}

// ---- Pictures to look at ----

// With ZK3X_KIT_PICTURES set to a folder, every face in the panel's colours
// is written there as buttons.png, to be looked at by a person.
TEST_F(CoolButtonTest, PicturesInThePanelColours) {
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
    struct Face {
        const wchar_t* text;
        DWORD style;
        RECT place;
    };
    const Face faces[] = {
        {L"Push", BS_PUSHBUTTON, {10, 10, 80, 34}},
        {L"Pressed", BS_PUSHBUTTON, {90, 10, 160, 34}},
        {L"Focus", BS_DEFPUSHBUTTON, {170, 10, 240, 34}},
        {L"Disabled", BS_PUSHBUTTON, {10, 44, 80, 68}},
        {L"Flat", BS_PUSHBUTTON | BS_FLAT, {90, 44, 160, 68}},
        {L"Mute", BS_AUTOCHECKBOX | BS_PUSHLIKE, {170, 44, 240, 68}},
        {L"Loud", BS_AUTOCHECKBOX, {10, 78, 100, 98}},
        {L"Mono", BS_AUTOCHECKBOX, {110, 78, 200, 98}},
        {L"Word", BS_AUTORADIOBUTTON, {10, 104, 100, 124}},
        {L"Clock", BS_AUTORADIOBUTTON, {110, 104, 200, 124}},
        {L"Outputs", BS_GROUPBOX, {10, 132, 290, 192}},
        {L"A", BS_PUSHBUTTON, {250, 10, 290, 34}},
    };
    for (const Face& f : faces) {
        auto& b = Make(f.text, f.style, f.place.left, f.place.top, f.place.right - f.place.left,
                       f.place.bottom - f.place.top);
        b.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(CCoolAddOn::NormalFont()), 0);
    }
    parent.ApplySkinToChildren();
    buttons_[1]->SetState(TRUE);
    buttons_[2]->SetFocus();
    buttons_[3]->EnableWindow(FALSE);
    buttons_[5]->SetCheck(BST_CHECKED);
    buttons_[7]->SetCheck(BST_CHECKED);
    buttons_[9]->SetCheck(BST_CHECKED);
    buttons_[11]->SetRenderMode(RM_DEFAULT | RM_EMBOSSED);
    MoveTo(100, 50); // hover over the flat one
    const auto picture = zk3x::ui::testing::WindowPicture(parent);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(zk3x::gdi::WritePng(std::filesystem::path(folder) / "buttons.png", *picture));
}

} // namespace
