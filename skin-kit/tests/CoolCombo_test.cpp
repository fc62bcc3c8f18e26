// The kit's combo box in a kit dialog on the headless display: the current
// text in the state's colour (lighter while the mouse is over it), the help
// in the message bar, the colours of its drop-down list, the focus ring, the
// pressed face and owner-drawn items.
#include "platform/ui/controls/combo_box.h"
#include "skin-kit/CoolComboBox.h"
#include "skin-kit/tests/CoolDialogTestSupport.h"

namespace {

using namespace zk3x::skin::testing;

constexpr WORD kComboId = 500;

// Each test declares its combo box on its own stack and hands it to Make, which builds a dialog
// around it. The fixture owns that dialog and destroys its window after the test body has ended.
class CoolComboTest : public KitTest {
protected:
    // The render mode, the colour and the binding come before CreateModeless, because data
    // exchange attaches the combo box while the dialog is being created. The strings and the
    // selection follow it, since they are messages to a window that must exist. The final pump
    // lets the first paint finish, so the tests can read pixels at once.
    void Make(CCoolComboBox& combo, DWORD extraStyle = 0, int mode = RM_AUTOSHADES) {
        auto t = BasicTemplate(WS_POPUP | WS_VISIBLE, L"Output");
        // It is the first tab stop of the template, so the dialog manager gives it the initial
        // focus, which the focus test relies on. The height of 60 includes the dropped list, as
        // usual for a combo box in a template.
        t.items.push_back(Item(kComboId, zk3x::shell::kAtomComboBox, L"",
                               CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | extraStyle, 10, 10, 100,
                               60));
        // A second tab stop that can take the focus away from the combo box.
        t.items.push_back(
            Item(501, zk3x::shell::kAtomButton, L"Apply", WS_TABSTOP, 10, 40, 50, 14));
        dialog_ = std::make_unique<TemplateDialog>(t);
        dialog_->SetRenderMode(mode);
        dialog_->SetColor(COOL_TEXT, RGB(200, 120, 40));
        dialog_->Bind(kComboId, combo);
        ASSERT_TRUE(dialog_->CreateModeless());
        for (const wchar_t* source : {L"DAW In 1/2", L"Analog In", L"Digital Mixer"})
            combo.AddString(source);
        // Index 1 makes "Analog In" the current text; the owner-drawn test expects the same index
        // as its itemID.
        combo.SetCurSel(1);
        PumpMessages();
    }
    void TearDown() override {
        // The colour test destroys its dialogs itself, so there may be no window left to destroy
        // here.
        if (dialog_ && dialog_->m_hWnd)
            dialog_->DestroyWindow();
        KitTest::TearDown();
    }
    // The text part: the client without the ring and the arrow button.
    static RECT TextPart(HWND combo) {
        // With a client of 150 by 20 and an arrow 17 wide the result is {3, 3, 130, 17}: 150 - 3 -
        // 17 = 130 at the right. Leaving out the ring and the arrow matters because they are
        // painted in kit colours too and would spoil the pixel counts.
        RECT text = ClientOf(combo);
        ::InflateRect(&text, -3, -3);
        text.right -= ::GetSystemMetrics(SM_CXVSCROLL);
        return text;
    }
    // Make replaces the dialog on each call. The dialog keeps a plain pointer to the bound combo
    // box and does not own it.
    std::unique_ptr<TemplateDialog> dialog_;
};

TEST_F(CoolComboTest, TheTextIsLighterWhileTheMouseIsOverItAndTheHelpComesAndGoes) {
    CCoolComboBox combo;
    Make(combo);
    const RECT text = TextPart(combo.m_hWnd);
    const COLORREF normal = combo.Color(COOL_TEXT);
    const COLORREF light = combo.Color(COOL_TEXT_LIGHT);
    // If both roles had the same colour, a count above 10 for one and of 0 for the other could not
    // both hold.
    ASSERT_NE(normal, light);
    EXPECT_GT(CountPixels(combo.m_hWnd, text, normal), 10);
    EXPECT_EQ(CountPixels(combo.m_hWnd, text, light), 0);

    zk3x::ui::testing::MouseMove(CentreOnScreen(combo.m_hWnd));
    PumpMessages();
    KeepPicture(dialog_->m_hWnd, "combo-hover");
    EXPECT_TRUE(combo.IsHovering());
    EXPECT_GT(CountPixels(combo.m_hWnd, text, light), 10);
    EXPECT_EQ(CountPixels(combo.m_hWnd, text, normal), 0);
    // One hover reports to the message bar once; the entry carries the identifier of the combo
    // box.
    ASSERT_EQ(g_bar.size(), 1u);
    EXPECT_EQ(g_bar[0].id, kComboId);

    // The next tick with the mouse still over it changes nothing; the first
    // with the mouse gone ends the hover and clears the bar.
    combo.SendMessage(WM_TIMER, CCoolComboBox::kHoverTimer);
    EXPECT_TRUE(combo.IsHovering());
    // The hover ends on a timer tick and not on the mouse move itself. The tick is sent by hand,
    // so the test need not wait for the real timer.
    zk3x::ui::testing::MouseMove(POINT{900, 700});
    combo.SendMessage(WM_TIMER, CCoolComboBox::kHoverTimer);
    PumpMessages();
    EXPECT_FALSE(combo.IsHovering());
    ASSERT_EQ(g_bar.size(), 2u);
    EXPECT_TRUE(g_bar[1].cleared());
    EXPECT_GT(CountPixels(combo.m_hWnd, text, normal), 10);
    EXPECT_EQ(CountPixels(combo.m_hWnd, text, light), 0);
}

// Look and enabled state together pick one of four colour roles. A dialog and a combo box are made
// afresh for each case, so no look or disabled state carries over.
TEST_F(CoolComboTest, TheTextColourFollowsLookAndState) {
    struct Case {
        const char* name;
        int look;
        bool enabled;
        int role;
    };
    const Case cases[] = {
        {"panel look", 0, true, COOL_TEXT},
        {"panel look, disabled", 0, false, COOL_TEXT_DARK},
        {"accent look", 1, true, COOL_LUM_LIGHTER},
        {"accent look, disabled", 1, false, COOL_LUM},
    };
    for (const Case& c : cases) {
        CCoolComboBox combo;
        Make(combo);
        EXPECT_TRUE(combo.SetLook(c.look)) << c.name;
        combo.EnableWindow(c.enabled);
        combo.Invalidate(TRUE);
        PumpMessages();
        EXPECT_GT(CountPixels(combo.m_hWnd, TextPart(combo.m_hWnd), combo.Color(c.role)), 10)
            << c.name;
        // The window goes while this round's combo box still exists, before the next Make replaces
        // the dialog.
        dialog_->DestroyWindow();
    }
}

// The colours are checked twice: first in the answer to WM_CTLCOLORLISTBOX, then on the screen
// with the list dropped down.
TEST_F(CoolComboTest, TheDropDownListIsColouredByTheComboBox) {
    CCoolComboBox combo;
    Make(combo);
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the size is filled in first.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo.m_hWnd, &info));
    ASSERT_NE(info.hwndList, nullptr);
    for (int look : {0, 1}) {
        combo.SetLook(look);
        const COLORREF expectedBack = combo.Color(look == 0 ? COOL_BACK : COOL_LUM_DARK);
        const COLORREF expectedText = combo.Color(look == 0 ? COOL_TEXT : COOL_LUM_LIGHTER);
        HDC dc = ::GetDC(info.hwndList);
        // This is the message the list sends to its combo box before it paints. The answer is the
        // background brush, while the text and background colours are set on the device context
        // passed along, so all three are compared.
        auto brush = reinterpret_cast<HBRUSH>(
            ::SendMessageW(combo.m_hWnd, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(info.hwndList)));
        ASSERT_NE(brush, nullptr) << look;
        LOGBRUSH described{};
        ::GetObjectW(brush, sizeof described, &described);
        EXPECT_EQ(described.lbColor, expectedBack) << look;
        EXPECT_EQ(::GetTextColor(dc), expectedText) << look;
        EXPECT_EQ(::GetBkColor(dc), expectedBack) << look;
        ::ReleaseDC(info.hwndList, dc);

        combo.SendMessage(CB_SHOWDROPDOWN, TRUE);
        PumpMessages();
        ASSERT_TRUE(::IsWindowVisible(info.hwndList)) << look;
        KeepPicture(info.hwndList, look == 0 ? "combo-list-look0" : "combo-list-look1");
        const RECT list = ClientOf(info.hwndList);
        // The short texts start at the left, so a pixel 3 in from the bottom right corner shows
        // plain background.
        EXPECT_EQ(ClientPixel(info.hwndList, list.right - 3, list.bottom - 3), expectedBack)
            << look;
        // The list is closed so that the next round opens it anew in the other look.
        combo.SendMessage(CB_SHOWDROPDOWN, FALSE);
        PumpMessages();
    }
}

TEST_F(CoolComboTest, FocusRingPressedFaceAndLooks) {
    CCoolComboBox combo;
    Make(combo, 0, RM_DEFAULT);
    HWND hwnd = combo.m_hWnd;
    const RECT client = ClientOf(hwnd);
    // The dialog gave it the focus.
    ASSERT_EQ(::GetFocus(), hwnd);
    EXPECT_TRUE(combo.HasFocus());
    // The focus ring has two colours, a lighter one at the top left and a darker one at the bottom
    // right. Without the focus the same two corners change to the dark and light background
    // shades.
    EXPECT_EQ(ClientPixel(hwnd, 0, 0), combo.Color(COOL_LUM_LIGHTER));
    EXPECT_EQ(ClientPixel(hwnd, client.right - 1, client.bottom - 1), combo.Color(COOL_LUM));
    KeepPicture(dialog_->m_hWnd, "combo-focus");
    ::SetFocus(::GetDlgItem(dialog_->m_hWnd, 501));
    PumpMessages();
    EXPECT_FALSE(combo.HasFocus());
    EXPECT_EQ(ClientPixel(hwnd, 0, 0), combo.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(hwnd, client.right - 1, client.bottom - 1), combo.Color(COOL_BACK_LIGHT));

    // The arrow button's centre: COOL_LUM, COOL_LUM_LIGHTER while pressed.
    const int arrow = ::GetSystemMetrics(SM_CXVSCROLL);
    // The arrow button ends 2 pixels before the right edge. With a client 150 wide and an arrow 17
    // wide it starts at 131, and its centre is at x = 131 + 8 = 139.
    const int edge = 2;
    const int left = client.right - edge - arrow;
    const POINT centre{left + arrow / 2, client.bottom / 2};
    EXPECT_LE(ChannelDistance(ClientPixel(hwnd, centre.x, centre.y), combo.Color(COOL_LUM)), 12);
    const POINT screen = ScreenPointOf(hwnd, centre.x, centre.y);
    // The button stays down until the release below, so the pressed face can be painted and read
    // in between.
    zk3x::ui::testing::MouseButton(0, true, screen);
    PumpMessages();
    EXPECT_TRUE(combo.IsPressed());
    // Forces a full repaint while the button is still held, so the pixel read next belongs to the
    // pressed state.
    combo.Invalidate(TRUE);
    PumpMessages();
    KeepPicture(dialog_->m_hWnd, "combo-pressed");
    EXPECT_LE(ChannelDistance(ClientPixel(hwnd, centre.x, centre.y), combo.Color(COOL_LUM_LIGHTER)),
              12);
    zk3x::ui::testing::MouseButton(0, false, screen);
    PumpMessages();
    EXPECT_FALSE(combo.IsPressed());

    // Only 0 and 1 are accepted. Setting the current look again still succeeds, and a refused
    // value leaves the look at 1.
    EXPECT_TRUE(combo.SetLook(1));
    EXPECT_TRUE(combo.SetLook(1));
    EXPECT_FALSE(combo.SetLook(2));
    EXPECT_FALSE(combo.SetLook(-1));
    EXPECT_EQ(combo.GetLook(), 1);
    EXPECT_TRUE(combo.SetLook(0));
}

// Records every draw request and fills the item with a colour of its own, RGB(9, 9, 9), which the
// test can then find in the window.
class OwnerDrawnCombo : public CCoolComboBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        // The structure is copied because the pointer is good only for the duration of the call.
        // The recorded hDC must not be drawn on later.
        drawn.push_back(*item);
        ::SetBkColor(item->hDC, RGB(9, 9, 9));
        ::ExtTextOutW(item->hDC, 0, 0, ETO_OPAQUE, &item->rcItem, nullptr, 0, nullptr);
    }
    std::vector<DRAWITEMSTRUCT> drawn;
};

TEST_F(CoolComboTest, AnOwnerDrawnComboBoxDrawsItsCurrentItemIntoTheKitsPicture) {
    OwnerDrawnCombo combo;
    // With CBS_HASSTRINGS the control stores the texts itself, which leaves the item data free for
    // the value 77.
    Make(combo, CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
    combo.SetItemData(1, 77);
    combo.Invalidate(TRUE);
    PumpMessages();
    ASSERT_FALSE(combo.drawn.empty());
    // Painting during Make has already recorded draws without the 77; the last entry comes from
    // the repaint after SetItemData.
    const DRAWITEMSTRUCT& item = combo.drawn.back();
    EXPECT_EQ(item.CtlType, ODT_COMBOBOX);
    EXPECT_EQ(item.CtlID, kComboId);
    EXPECT_EQ(item.itemID, 1u);
    EXPECT_EQ(item.itemData, 77u);
    EXPECT_EQ(item.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(item.hwndItem, combo.m_hWnd);
    // The item gets the client less a 1 pixel edge and the arrow, which is larger than TextPart: a
    // client of 150 by 20 with an arrow of 17 gives {1, 1, 132, 19}.
    RECT expected = ClientOf(combo.m_hWnd);
    ::InflateRect(&expected, -1, -1);
    expected.right -= ::GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_TRUE(::EqualRect(&item.rcItem, &expected));
    EXPECT_EQ(ClientPixel(combo.m_hWnd, expected.left + 5, expected.top + 5), RGB(9, 9, 9));
}

} // namespace
