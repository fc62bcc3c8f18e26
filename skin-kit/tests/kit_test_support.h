// What the kit's tests share: private folders and the headless display
// before any window, pictures to draw on without windows, the kit's
// switches put back after every test, a hidden main window that records its
// message bar, a kit window that hands its controls a background picture,
// pixels of windows read back, and pictures for a person to look at
// (written when ZK3X_KIT_PICTURES names a folder).
#pragma once

#include "platform/base/clock.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/gdi/owned.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolDC.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zk3x::skin::testing {

using zk3x::ui::testing::ClientPixel;
using zk3x::ui::testing::PumpMessages;

// Flat render mode (derived shades, no gradients), so that faces are plain
// colours a test can name.
inline constexpr int kFlatMode = RM_AUTOSHADES;

// The private folder of the test process (XDG_STATE_HOME points there).
std::filesystem::path ScratchFolder();

// ---- Pictures without windows ----

// A 32-bit picture with a memory context of the kit selected onto it.
class Picture {
public:
    Picture(int width, int height, COLORREF fill = RGB(0, 0, 0));
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    COLORREF At(int x, int y) const { return ::GetPixel(dc, x, y); }
    HBITMAP Bitmap() const { return bitmap_.Get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    CCoolDC dc;

private:
    int width_;
    int height_;
    zk3x::gdi::Owned<HBITMAP> bitmap_;
    HGDIOBJ previous_ = nullptr;
};

// The largest difference of one channel between two colours.
int ChannelDistance(COLORREF a, COLORREF b);

// A skin picture compatible with the screen, not painted yet.
std::unique_ptr<CCoolBitmap> ScreenPicture(int width, int height);

// A bitmap compatible with the screen: its left half `left`, its right half
// `right`. Controls given it keep no ownership.
zk3x::gdi::Owned<HBITMAP> TwoColourBitmap(int width, int height, COLORREF left, COLORREF right);

// ---- Windows read back ----

RECT ClientOf(HWND hwnd);
POINT ScreenPointOf(HWND hwnd, int x, int y);
POINT CentreOnScreen(HWND hwnd);

// How many pixels of the client rectangle `area` of `hwnd` have `color`.
int CountPixels(HWND hwnd, const RECT& area, COLORREF color);
// The same over the whole client area.
int CountPixels(HWND hwnd, COLORREF color);

// The first and last rows of the client area holding `color` (-1 when
// none), looking only within the client shrunk by `inset` pixels.
std::pair<int, int> RowsHolding(HWND hwnd, COLORREF color, int inset = 0);

// ---- Pictures for a person to look at ----

// The folder ZK3X_KIT_PICTURES names, or null without it.
const char* PicturesFolder();
// The picture of a top-level window as a PNG in the pictures folder; nothing
// without one.
void KeepPicture(HWND topLevel, const std::string& name);
// The picture of a top-level window as folder/NAME.png; a picture that
// can't be taken or written fails the test.
void WritePicture(HWND topLevel, const char* folder, const std::string& name);

// The control panel's own colours, in the default (gradient) mode.
void UsePanelColours(CCoolAddOn& skin);

// ---- Fixtures ----

// Every test ends with the image library present, the real system version
// and the real layered-window entry.
class SkinTest : public ::testing::Test {
protected:
    void TearDown() override;
};

// The message bar of the main window: what it was told, in order.
struct BarEntry {
    WPARAM id;
    std::wstring text;
    bool cleared() const { return id == 0 && text.empty(); }
};
extern std::vector<BarEntry> g_bar;

// Registers a window class of `procedure` under `name`, once for the
// process.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure);

// A hidden main window for the kit's hover help; it records its message bar
// in g_bar.
HWND MakeMainWindow();

// The standard controls, an empty message bar, the hidden main window as the
// kit's, and the mouse far from every window.
class KitTest : public SkinTest {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND main_ = nullptr;
};

// A framework window with a skin that answers the kit's messages as a kit
// window and paints its picture, when it has one, as its whole background.
template <class Window> class SkinnedWindow : public Window, public CCoolAddOn {
public:
    using Window::Window;
    CoolWindowKind GetCoolWindowKind() const override { return CoolWindowKind::Window; }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT answer = 0;
        if (HandleCoolMessage(message, wParam, lParam, &answer, COOL_ANSWER_WINDOW))
            return answer;
        return Window::DefWindowProc(message, wParam, lParam);
    }
    void OnPaint() override {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(this->m_hWnd, &ps);
        if (picture != nullptr)
            picture->Draw(dc, 0, 0);
        ::EndPaint(this->m_hWnd, &ps);
    }
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

    std::unique_ptr<CCoolBitmap> picture;
};

// A 300 × 200 top-level kit window at the screen's corner, in the flat mode,
// that hands its picture (while it has one) to the controls on it.
class KitParent : public SkinnedWindow<CWnd> {
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 200;

    BOOL Create();
    BOOL GetBackgroundBitmap(CCoolBitmap** bitmap) override;
    BOOL GetBackgroundOrigin(RECT* origin) override;
    // The whole picture in one colour.
    void Paint(COLORREF color);
    // The skin's own picture: the back colours around the light point.
    void PaintSkin();
    // The control panel's colours and light point, and the skin's picture
    // in them.
    void PaintPanelSkin();
};

// Kit controls on a kit parent, with the kit's clock in the test's hand.
template <class Parent = KitParent> class KitControlTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(parent.Create());
        zk3x::ui::testing::MouseMove(POINT{350, 350});
    }
    // A test's own TearDown destroys its controls first.
    void TearDown() override {
        parent.DestroyWindow();
        KitTest::TearDown();
    }

    // The mouse to a point of the screen, and what that sets off.
    void MoveTo(int x, int y) {
        zk3x::ui::testing::MouseMove(POINT{x, y});
        PumpMessages();
    }
    // The kit's timers `ms` further on, and what they set off.
    void Tick(int ms) {
        clock_.Advance(std::chrono::milliseconds(ms));
        PumpMessages();
    }

    zk3x::base::ManualClock clock_;
    zk3x::base::ScopedClockOverride useClock_{clock_};
    Parent parent;
};

// A kit control of a standard class on `parent`, in the flat mode.
template <class Control>
std::unique_ptr<Control> MakeFlatControl(CWnd& parent, const wchar_t* windowClass,
                                         const wchar_t* text, DWORD style, const RECT& place,
                                         UINT id, DWORD exStyle) {
    auto control = std::make_unique<Control>();
    EXPECT_TRUE(control->CreateEx(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, place,
                                  &parent, id));
    control->SetRenderMode(kFlatMode);
    return control;
}

} // namespace zk3x::skin::testing
