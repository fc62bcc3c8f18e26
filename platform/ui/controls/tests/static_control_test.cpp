/*
 * Checks static controls in their two roles: passive labels, frames and pictures that let the
 * mouse through, and notifying ones that report to the parent. SS_NOTIFY decides between them, and
 * one test switches it on in a live window to show both outcomes for the same click. Notifications
 * are read from the record the test parent keeps. Images, text, font and the sunken edge are
 * checked by reading back what was set.
 */
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/tests/control_test_support.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"

#include <gtest/gtest.h>

using namespace zk3x::controls;
using namespace zk3x::controls::testing;
using util::PointParam;

namespace {

class StaticTest : public ::testing::Test {
protected:
    HWND Make(DWORD style, int id, const wchar_t* text = L"Label") {
        return parent_.Create(WC_STATICW, WS_VISIBLE | style, 10, 10, 80, 20, id, text);
    }
    TestParent parent_;
};

// The transparent answer makes the system look for another window under the point, so a passive
// static does not swallow clicks meant for what it covers.
TEST_F(StaticTest, OnlyNotifyingStaticsTakeTheMouse) {
    const std::pair<DWORD, LRESULT> cases[] = {
        {SS_LEFT, host::kHitTransparent},          {SS_BLACKFRAME, host::kHitTransparent},
        {SS_ICON, host::kHitTransparent},          {SS_BITMAP, host::kHitTransparent},
        {SS_LEFT | SS_NOTIFY, host::kHitClient},   {SS_BITMAP | SS_NOTIFY, host::kHitClient},
        {SS_CENTER | SS_NOTIFY, host::kHitClient},
    };
    for (const auto& [style, hit] : cases) {
        HWND label = Make(style, 20);
        EXPECT_EQ(SendMessageW(label, WM_NCHITTEST, 0, PointParam(15, 15)), hit) << style;
        EXPECT_EQ(SendMessageW(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
        // The next pass creates a label with the same id in the same place.
        DestroyWindow(label);
    }
}

TEST_F(StaticTest, PressesGoThroughAFrameToTheButtonInside) {
    // The frame is created first, so it lies above the button.
    HWND frame = parent_.Create(WC_STATICW, WS_VISIBLE | SS_BLACKFRAME, 0, 0, 200, 100, 26, L"");
    HWND button =
        parent_.Create(WC_BUTTONW, WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 60, 20, 27, L"Inside");
    zk3x::ui::testing::PumpMessages();
    // Inside both windows: the frame covers 0 to 200 by 0 to 100, the button 20 to 80 by 20 to 40.
    POINT at{30, 30};
    ClientToScreen(parent_.hwnd(), &at);
    zk3x::ui::testing::Click(at);
    zk3x::ui::testing::PumpMessages();
    // Exactly one command, so the frame adds none of its own.
    ASSERT_EQ(parent_.Codes(WM_COMMAND), (std::vector<WORD>{BN_CLICKED}));
    EXPECT_EQ(parent_.notices[0].from, button);

    // A notifying static takes the press itself.
    SetWindowLongW(frame, GWL_STYLE,
                   GetWindowLongW(frame, GWL_STYLE) | static_cast<LONG>(SS_NOTIFY));
    parent_.Clear();
    zk3x::ui::testing::Click(at);
    zk3x::ui::testing::PumpMessages();
    // The style was changed after creation, so hit testing has to read the current style and not
    // one remembered from the start.
    ASSERT_EQ(parent_.Codes(WM_COMMAND), (std::vector<WORD>{STN_CLICKED}));
    EXPECT_EQ(parent_.notices[0].from, frame);
}

// Messages are sent straight to the window, without hit testing, so this shows that a static
// without SS_NOTIFY stays silent even when a press does reach it.
TEST_F(StaticTest, NotifyingStaticReportsClicksAndEnabling) {
    HWND quiet = Make(SS_LEFT, 21);
    SendMessageW(quiet, WM_LBUTTONDOWN, host::kMkLButton, PointParam(1, 1));
    SendMessageW(quiet, WM_ENABLE, FALSE, 0);
    EXPECT_TRUE(parent_.notices.empty());

    HWND link = Make(SS_LEFT | SS_NOTIFY, 22);
    SendMessageW(link, WM_LBUTTONDOWN, host::kMkLButton, PointParam(1, 1));
    SendMessageW(link, WM_LBUTTONUP, 0, PointParam(1, 1));
    SendMessageW(link, WM_LBUTTONDBLCLK, host::kMkLButton, PointParam(1, 1));
    SendMessageW(link, WM_ENABLE, FALSE, 0);
    SendMessageW(link, WM_ENABLE, TRUE, 0);
    // Press and release together give one STN_CLICKED, so five messages make four codes.
    EXPECT_EQ(parent_.Codes(WM_COMMAND),
              (std::vector<WORD>{STN_CLICKED, STN_DBLCLK, STN_DISABLE, STN_ENABLE}));
    for (const auto& n : parent_.notices) {
        // For commands the recorded value is the control's id.
        EXPECT_EQ(n.value, 22);
        EXPECT_EQ(n.from, link);
    }
}

TEST_F(StaticTest, ImagesAndText) {
    HWND bitmapStatic = Make(SS_BITMAP, 23, L"");
    HBITMAP picture = CreateBitmap(15, 13, 1, 32, nullptr);
    // Returns the image held before, here none.
    EXPECT_EQ(
        SendMessageW(bitmapStatic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)),
        0);
    EXPECT_EQ(SendMessageW(bitmapStatic, STM_GETIMAGE, IMAGE_BITMAP, 0),
              reinterpret_cast<LRESULT>(picture));
    // Asking for a kind of image that the static does not hold gives 0.
    EXPECT_EQ(SendMessageW(bitmapStatic, STM_GETIMAGE, IMAGE_ICON, 0), 0);
    // A bitmap static takes the size of its picture.
    const RECT client = host::ClientRect(bitmapStatic);
    // The window was created 80 by 20 and has shrunk to the picture.
    EXPECT_EQ(client.right, 15);
    EXPECT_EQ(client.bottom, 13);
    DestroyWindow(bitmapStatic);
    // The picture is still the test's to delete, and goes after the window that shows it.
    DeleteObject(picture);

    HWND label = Make(SS_LEFT, 24, L"first");
    SetWindowTextW(label, L"second");
    EXPECT_EQ(util::WindowText(label), L"second");
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(SendMessageW(label, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));

    // The style bit turns into an extended style when the window is created.
    HWND sunken = Make(SS_LEFT | SS_SUNKEN, 25);
    EXPECT_NE(GetWindowLongW(sunken, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_STATICEDGE), 0);
}

} // namespace
