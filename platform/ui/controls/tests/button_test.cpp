/*
 * Sends mouse, key and button messages to button windows and checks their state, capture, focus,
 * drawing and the notices their parent receives. The fixture creates each button under a recording
 * test parent, imitates a click as a press and a release, and reduces WM_COMMAND notices to pairs
 * of id and code. Notices pile up until cleared, so an expected list is the whole history of a
 * test in order.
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

class ButtonTest : public ::testing::Test {
protected:
    // Every button is 80 by 20, so in client coordinates (5, 5) lies inside it and x = 200 or x =
    // -3 outside.
    HWND Make(DWORD style, int id, const wchar_t* text = L"Go") {
        return parent_.Create(WC_BUTTONW, WS_VISIBLE | style, 10, 10, 80, 20, id, text);
    }
    static void Click(HWND b, int x = 5, int y = 5) {
        SendMessageW(b, WM_LBUTTONDOWN, host::kMkLButton, PointParam(x, y));
        SendMessageW(b, WM_LBUTTONUP, 0, PointParam(x, y));
    }
    static LRESULT Check(HWND b) { return SendMessageW(b, BM_GETCHECK, 0, 0); }
    // Other recorded messages are left out, so an empty result means no command was sent, not that
    // the parent heard nothing.
    std::vector<std::pair<WORD, WORD>> Commands() const {
        std::vector<std::pair<WORD, WORD>> out;
        for (const auto& n : parent_.notices)
            if (n.message == WM_COMMAND)
                out.emplace_back(n.value, n.code);
        return out;
    }
    TestParent parent_;
};

struct ClickCase {
    const char* name;
    DWORD style;
    std::vector<LRESULT> checks; // after each of three clicks
};

TEST_F(ButtonTest, ClicksChangeAutomaticButtonsOnly) {
    const ClickCase cases[] = {
        {"push button", BS_PUSHBUTTON, {0, 0, 0}},
        {"check box", BS_CHECKBOX, {0, 0, 0}},
        {"automatic check box", BS_AUTOCHECKBOX, {1, 0, 1}},
        {"push-like automatic check box", BS_AUTOCHECKBOX | BS_PUSHLIKE, {1, 0, 1}},
        {"automatic three states", BS_AUTO3STATE, {1, 2, 0}},
        {"radio button", BS_RADIOBUTTON, {0, 0, 0}},
        {"automatic radio button", BS_AUTORADIOBUTTON, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the notices of the previous case; otherwise the count of three below would grow
        // with each type.
        parent_.Clear();
        HWND b = Make(c.style, 40);
        // The state carries over from click to click: automatic three states runs from 0 through 1
        // and 2 back to 0, while an automatic radio button stays at 1 once checked.
        for (LRESULT expected : c.checks) {
            Click(b);
            EXPECT_EQ(Check(b), expected);
        }
        // Every click tells the parent, whatever the type.
        EXPECT_EQ(Commands(), (std::vector<std::pair<WORD, WORD>>(3, {40, BN_CLICKED})));
        EXPECT_EQ(parent_.notices.back().from, b);
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, PressReleasedOutsideDoesNotClick) {
    HWND b = Make(BS_AUTOCHECKBOX, 41);
    SendMessageW(b, WM_LBUTTONDOWN, host::kMkLButton, PointParam(5, 5));
    EXPECT_EQ(host::GetCapture(), b);
    EXPECT_EQ(host::GetFocus(), b);
    // Compared whole, so this also shows that pressing alone has not set the check.
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    // Leaving the button lifts it but does not end the press, as the move back inside shows by
    // pushing it again.
    SendMessageW(b, WM_MOUSEMOVE, host::kMkLButton, PointParam(200, 5));
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    SendMessageW(b, WM_MOUSEMOVE, host::kMkLButton, PointParam(6, 6));
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    // A negative x has to survive being packed into 16 bits of the message parameter; read as
    // unsigned, it would be far to the right.
    SendMessageW(b, WM_MOUSEMOVE, host::kMkLButton, PointParam(-3, 5));
    SendMessageW(b, WM_LBUTTONUP, 0, PointParam(-3, 5));
    // The release ends the capture even though it falls outside and counts as no click.
    EXPECT_EQ(host::GetCapture(), nullptr);
    EXPECT_EQ(Check(b), BST_UNCHECKED);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ButtonTest, SpaceBarAndBmClick) {
    HWND b = Make(BS_AUTOCHECKBOX, 42);
    // The key works in two halves like the mouse: going down pushes the button, coming up checks
    // it and notifies.
    SendMessageW(b, WM_KEYDOWN, host::kVkSpace, 0);
    EXPECT_EQ(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    SendMessageW(b, WM_KEYUP, host::kVkSpace, 0);
    EXPECT_EQ(Check(b), BST_CHECKED);
    SendMessageW(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Check(b), BST_UNCHECKED);
    // One command from the space bar and one from BM_CLICK.
    EXPECT_EQ(Commands().size(), 2u);
    // A disabled button ignores BM_CLICK.
    SetWindowLongW(b, GWL_STYLE, GetWindowLongW(b, GWL_STYLE) | static_cast<LONG>(WS_DISABLED));
    SendMessageW(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Commands().size(), 2u);
}

// WS_GROUP starts a group at a button, and the group runs in creation order up to the next
// WS_GROUP. Here a, b, plain and c share one, box begins the second and other the third.
TEST_F(ButtonTest, AutomaticRadioButtonsKeepOneCheckPerGroup) {
    HWND a = Make(BS_AUTORADIOBUTTON | WS_GROUP, 1);
    HWND b = Make(BS_AUTORADIOBUTTON, 2);
    HWND plain = Make(BS_RADIOBUTTON, 3);
    HWND c = Make(BS_AUTORADIOBUTTON, 4);
    HWND box = Make(BS_AUTOCHECKBOX | WS_GROUP, 5);
    HWND other = Make(BS_AUTORADIOBUTTON | WS_GROUP, 6);
    // Set by message because that sends no command, which leaves only the clicks in the list
    // compared at the end.
    SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(plain, BM_SETCHECK, BST_CHECKED, 0);

    Click(a);
    EXPECT_EQ(Check(a), BST_CHECKED);
    // The tab stop follows the check, so tabbing into a group reaches the checked button.
    EXPECT_NE(GetWindowLongW(a, GWL_STYLE) & static_cast<LONG>(WS_TABSTOP), 0);
    Click(c);
    EXPECT_EQ(Check(a), BST_UNCHECKED);
    EXPECT_EQ(GetWindowLongW(a, GWL_STYLE) & static_cast<LONG>(WS_TABSTOP), 0);
    EXPECT_EQ(Check(c), BST_CHECKED);
    Click(b);
    EXPECT_EQ(Check(b), BST_CHECKED);
    EXPECT_EQ(Check(c), BST_UNCHECKED);
    // A plain radio button is the owner's business; other groups are apart.
    EXPECT_EQ(Check(plain), BST_CHECKED);
    EXPECT_EQ(Check(box), BST_CHECKED);
    EXPECT_EQ(Check(other), BST_CHECKED);
    // Setting a check by message leaves the others alone.
    SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(Check(b), BST_CHECKED);
    // The clicks went to a, c and b, hence ids 1, 4 and 2. The buttons unchecked along the way
    // report nothing.
    EXPECT_EQ(Commands(), (std::vector<std::pair<WORD, WORD>>{
                              {1, BN_CLICKED}, {4, BN_CLICKED}, {2, BN_CLICKED}}));
}

TEST_F(ButtonTest, CheckStatesByMessage) {
    HWND push = Make(BS_PUSHBUTTON, 1);
    SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
    // A push button has no check state, so the request is dropped.
    EXPECT_EQ(Check(push), BST_UNCHECKED);
    HWND two = Make(BS_CHECKBOX, 2);
    SendMessageW(two, BM_SETCHECK, BST_INDETERMINATE, 0);
    // With only two states, indeterminate is stored as checked.
    EXPECT_EQ(Check(two), BST_CHECKED);
    HWND three = Make(BS_3STATE, 3);
    SendMessageW(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(Check(three), BST_INDETERMINATE);
    SendMessageW(three, BM_SETSTATE, TRUE, 0);
    // The pushed bit is added to the check state and does not replace it.
    EXPECT_EQ(SendMessageW(three, BM_GETSTATE, 0, 0), BST_INDETERMINATE | BST_PUSHED);
    SendMessageW(three, BM_SETSTATE, FALSE, 0);
    EXPECT_EQ(SendMessageW(three, BM_GETSTATE, 0, 0), BST_INDETERMINATE);
    EXPECT_TRUE(parent_.notices.empty());
}

// Focus moves from plain to notify and back, yet only notify, which has BS_NOTIFY, reports gaining
// and losing it.
TEST_F(ButtonTest, NotifyStyleReportsFocusAndDoubleClicks) {
    HWND plain = Make(BS_PUSHBUTTON, 7);
    HWND notify = Make(BS_PUSHBUTTON | BS_NOTIFY, 8);
    host::SetFocus(plain);
    host::SetFocus(notify);
    host::SetFocus(plain);
    SendMessageW(notify, WM_LBUTTONDBLCLK, host::kMkLButton, PointParam(3, 3));
    // Without BS_NOTIFY a double click is another press.
    SendMessageW(plain, WM_LBUTTONDBLCLK, host::kMkLButton, PointParam(3, 3));
    // The release completes the press begun by the double click, which gives plain its single
    // BN_CLICKED.
    SendMessageW(plain, WM_LBUTTONUP, 0, PointParam(3, 3));
    EXPECT_EQ(Commands(),
              (std::vector<std::pair<WORD, WORD>>{
                  {8, BN_SETFOCUS}, {8, BN_KILLFOCUS}, {8, BN_DOUBLECLICKED}, {7, BN_CLICKED}}));
}

TEST_F(ButtonTest, DialogCodesHitTestAndImages) {
    const std::pair<DWORD, LRESULT> codes[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const auto& [style, code] : codes) {
        HWND b = Make(style, 9);
        EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), code) << style;
        DestroyWindow(b);
    }
    // A group box lets presses through to the controls inside it.
    HWND group = Make(BS_GROUPBOX, 10);
    EXPECT_EQ(SendMessageW(group, WM_NCHITTEST, 0, PointParam(20, 20)), host::kHitTransparent);
    // Sent straight to the window, past the hit test, the click still produces no command.
    Click(group);
    EXPECT_TRUE(Commands().empty());

    // The dialog manager turns a push button into the default one and back.
    HWND push = Make(BS_PUSHBUTTON | BS_NOTIFY, 11);
    SendMessageW(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    // The style passed in lacks BS_NOTIFY, yet the flag is still there afterwards: only the button
    // type is exchanged.
    EXPECT_EQ(GetWindowLongW(push, GWL_STYLE) & 0xFFFF,
              static_cast<LONG>(BS_DEFPUSHBUTTON | BS_NOTIFY));

    HWND image = Make(BS_PUSHBUTTON | BS_BITMAP, 12);
    HBITMAP first = CreateBitmap(8, 8, 1, 32, nullptr);
    HBITMAP second = CreateBitmap(8, 8, 1, 32, nullptr);
    // BM_SETIMAGE returns the image it replaces, so 0 comes back the first time and the first
    // bitmap the second time.
    EXPECT_EQ(SendMessageW(image, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)), 0);
    EXPECT_EQ(SendMessageW(image, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(first));
    // Asking for a kind of image the button does not hold gives 0 rather than the bitmap's handle.
    EXPECT_EQ(SendMessageW(image, BM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_EQ(SendMessageW(image, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second)),
              reinterpret_cast<LRESULT>(first));
    // The test owns both bitmaps and deletes them only after the window showing one of them is
    // gone.
    DestroyWindow(image);
    DeleteObject(first);
    DeleteObject(second);
}

TEST_F(ButtonTest, DrawsStateChangesAtOnceOnlyWhileVisible) {
    int asks = 0;
    // The box asks its parent for colours when it draws, so counting these requests counts
    // drawings. Returning 0 leaves the choice of colours to the default.
    parent_.colorHandler = [&](UINT message, HDC, HWND) -> LRESULT {
        if (message == WM_CTLCOLORSTATIC)
            ++asks;
        return 0;
    };
    HWND box = Make(BS_AUTOCHECKBOX, 13, L"");
    // Finishes the first painting, so that any later request comes from the state change under
    // test.
    zk3x::ui::testing::PumpMessages();
    const COLORREF unchecked = zk3x::ui::testing::ClientPixel(box, 5, 10);
    int before = asks;
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_GT(asks, before); // drawn at once, without waiting for WM_PAINT
    EXPECT_NE(zk3x::ui::testing::ClientPixel(box, 5, 10), unchecked);

    // With WS_VISIBLE taken away around the default handling, as a skinned
    // subclass does, nothing is drawn.
    SetWindowLongW(box, GWL_STYLE, GetWindowLongW(box, GWL_STYLE) & ~static_cast<LONG>(WS_VISIBLE));
    before = asks;
    SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(box, BM_SETSTATE, TRUE, 0);
    SetFocus(box);
    // An unchanged count covers all three changes above: check, pushed state and focus.
    EXPECT_EQ(asks, before);
    SetWindowLongW(box, GWL_STYLE, GetWindowLongW(box, GWL_STYLE) | static_cast<LONG>(WS_VISIBLE));
}

} // namespace
