// The skinned button on real windows of the headless display: its faces,
// the help in the main window's message bar, flat buttons over a changing
// parent picture, BS_NOTIFY and the standard procedure kept from painting.
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "skin-kit/tests/kit_test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace zk3x::skin::testing;

// A kit parent that records the commands of its buttons.
class CommandParent : public KitParent {
public:
    // The high word of wParam carries the notification code, and only that is kept, so a test with
    // several buttons has to tell them apart by the order of its clicks. TRUE marks the command as
    // handled.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        // Focus codes of BS_NOTIFY buttons are not what the tests look at.
        if (HIWORD(wParam) != BN_SETFOCUS && HIWORD(wParam) != BN_KILLFOCUS)
            codes.push_back(HIWORD(wParam));
        return TRUE;
    }

    // Codes in order of arrival; a test that clicks twice clears it in between.
    std::vector<WORD> codes;
};

// Owns the buttons of a test next to the parent window that the base fixture provides, so that a
// test body only has to name text, style and place.
class CoolButtonTest : public KitControlTest<CommandParent> {
protected:
    // The buttons are children of the parent window, so they go first, while the base fixture
    // still has that window alive.
    void TearDown() override {
        buttons_.clear();
        KitControlTest::TearDown();
    }

    // Takes a position and a size and turns them into the left, top, right and bottom that a RECT
    // needs: 10, 10, 60, 30 becomes {10, 10, 70, 40}. The returned reference stays good when later
    // calls add buttons, because the vector moves only the pointers and not the buttons
    // themselves.
    CCoolButton& Make(const wchar_t* text, DWORD style, int x, int y, int w, int h, UINT id = 50,
                      DWORD exStyle = 0) {
        buttons_.push_back(MakeFlatControl<CCoolButton>(parent, WC_BUTTON, text, style,
                                                        RECT{x, y, x + w, y + h}, id, exStyle));
        return *buttons_.back();
    }

    // Kept in order of creation, which the picture test relies on when it picks buttons by index.
    std::vector<std::unique_ptr<CCoolButton>> buttons_;
};

// ---- Hover help ----

struct HelpCase {
    const wchar_t* help; // null: none
    WPARAM id;           // what the bar gets as wParam
    const wchar_t* text; // and as text
};

class CoolButtonHelpTest : public CoolButtonTest, public ::testing::WithParamInterface<HelpCase> {};

// Follows one visit of the mouse. Entering sends one message to the bar and starts the hover
// timer; leaving changes nothing until a tick finds the mouse outside, which clears the bar and
// stops the timer.
TEST_P(CoolButtonHelpTest, HelpIsSentOnEnteringAndClearedWithinATickOfLeaving) {
    const HelpCase c = GetParam();
    CCoolButton& button = Make(L"Mute", BS_PUSHBUTTON, 20, 20, 80, 30, 1234);
    // Without a help text the button sends its own id, 1234, with empty text; with one it sends
    // the text and an id of 0. The two rows of parameters below cover both.
    if (c.help != nullptr)
        button.SetHelpText(c.help);
    PumpMessages();

    // The button covers x from 20 to 99 and y from 20 to 49, so (40, 30) and (50, 35) are inside
    // it and (200, 150) is outside.
    MoveTo(40, 30);
    // An ASSERT, since the lines below index into g_bar and must not run on an empty list.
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
    // Sent with the mouse still over the button, so the help is cleared by the message and not by
    // leaving.
    button.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button.m_hWnd), 0);
    ASSERT_EQ(g_bar.size(), 2u);
    EXPECT_TRUE(g_bar[1].cleared());
    EXPECT_FALSE(button.IsHovered());
    // The hover state is gone but the timer still runs. It ends only when a tick finds the mouse
    // outside, as the last three lines show.
    EXPECT_EQ(button.HoverTimer(), COOL_BUTTON_HOVER_TIMER);
    MoveTo(200, 150);
    Tick(100);
    EXPECT_EQ(button.HoverTimer(), 0u);
}

TEST_F(CoolButtonTest, HoverLightsTheCaption) {
    CCoolButton& button = Make(L"MMM", BS_PUSHBUTTON, 20, 20, 80, 30);
    PumpMessages();
    // Both colours are read from the button itself, so the test holds whatever palette the kit
    // uses.
    const COLORREF text = button.Color(COOL_TEXT);
    const COLORREF light = button.Color(COOL_TEXT_LIGHT);
    EXPECT_GT(CountPixels(button, text), 0);
    EXPECT_EQ(CountPixels(button, light), 0);
    MoveTo(30, 25);
    // Zero and not merely fewer: the whole caption changes colour, with no pixel left in the
    // normal one.
    EXPECT_EQ(CountPixels(button, text), 0);
    EXPECT_GT(CountPixels(button, light), 0);
}

// ---- The parent's picture behind ----

TEST_F(CoolButtonTest, FlatButtonFollowsTheBackgroundOthersKeepTheirSnapshot) {
    // Painted before the buttons are made and first drawn, so this red is the picture that the
    // solid button takes its snapshot of.
    parent.Paint(RGB(200, 0, 0));
    CCoolButton& flat = Make(L"", BS_PUSHBUTTON | BS_FLAT, 10, 10, 60, 30, 1);
    // A see-through face shows the snapshot under it.
    CCoolButton& solid = Make(L"", BS_PUSHBUTTON, 100, 10, 60, 30, 2);
    solid.SetPictureAlpha(0);
    PumpMessages();
    EXPECT_EQ(ClientPixel(flat, 30, 15), RGB(200, 0, 0));
    EXPECT_EQ(ClientPixel(solid, 30, 15), RGB(200, 0, 0));

    parent.Paint(RGB(0, 0, 200));
    // Both buttons are told to repaint. The solid one staying red therefore comes from its
    // snapshot and not from a missed paint.
    flat.Invalidate();
    solid.Invalidate();
    PumpMessages();
    EXPECT_EQ(ClientPixel(flat, 30, 15), RGB(0, 0, 200));
    EXPECT_EQ(ClientPixel(solid, 30, 15), RGB(200, 0, 0));

    // A colour change drops the snapshot.
    solid.SendMessage(WM_COOL_SETCOLOR, COOL_BACK, RGB(55, 68, 89));
    solid.Invalidate();
    PumpMessages();
    // The face is fully see-through, so the new COOL_BACK does not show; what shows is the
    // parent's blue, picked up by a fresh snapshot.
    EXPECT_EQ(ClientPixel(solid, 30, 15), RGB(0, 0, 200));
}

TEST_F(CoolButtonTest, WithoutAParentPictureAFlatButtonFillsItsBack) {
    // The parent is not painted in this test, so the button has no picture to copy and falls back
    // to its own colour.
    CCoolButton& flat = Make(L"", BS_PUSHBUTTON | BS_FLAT, 10, 10, 60, 30);
    PumpMessages();
    EXPECT_EQ(ClientPixel(flat, 30, 15), flat.Color(COOL_BACK));
}

TEST_F(CoolButtonTest, GroupBoxDrawsItsFrameOverWhatTheParentPainted) {
    parent.Paint(RGB(0, 150, 0));
    CCoolButton& group = Make(L"", BS_GROUPBOX, 10, 10, 120, 80);
    CCoolButton& flatGroup = Make(L"", BS_GROUPBOX | BS_FLAT, 140, 10, 120, 80);
    PumpMessages();
    // The box is 120 × 80, so its corners are (0, 0) and (119, 79). The plain frame is dark at the
    // top left and light at the bottom right, and one pixel thick, since (1, 1) already shows the
    // parent's green.
    EXPECT_EQ(ClientPixel(group, 0, 0), group.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(group, 119, 79), group.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(group, 1, 1), RGB(0, 150, 0));
    EXPECT_EQ(ClientPixel(group, 60, 40), RGB(0, 150, 0));
    // A flat group box has a further ring one pixel in, with the colours the other way round:
    // light at the top left and dark at the bottom right.
    EXPECT_EQ(ClientPixel(flatGroup, 1, 1), flatGroup.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(flatGroup, 118, 78), flatGroup.Color(COOL_BACK_DARK));
}

TEST_F(CoolButtonTest, TransparentButtonRefreshesTheParentUnderIt) {
    CCoolButton& button = Make(L"", BS_PUSHBUTTON, 30, 40, 60, 20, 1, WS_EX_TRANSPARENT);
    PumpMessages();
    // The change of focus alters how the button looks, and a see-through window needs the parent
    // under it painted again first.
    button.SetFocus();
    RECT dirty{};
    // Read before any messages are pumped, because the parent's paint would empty the update
    // region.
    ASSERT_TRUE(::GetUpdateRect(parent, &dirty, FALSE));
    // The button lies at x 30 to 90 and y 40 to 60. The region may be larger than that but must
    // cover it all.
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
    // In a 60 × 30 button (59, 29) is the last pixel. Light at the top left with dark at the
    // bottom right gives the raised look.
    EXPECT_EQ(ClientPixel(b, 59, 29), b.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(b, 30, 15), b.Color(COOL_BACK));

    b.SetState(TRUE);
    PumpMessages();
    // Pressing swaps the edges: the two outer rings turn dark at the top left, and a ring inside
    // them at (2, 2) is light. The bottom right mirrors this, with light at (59, 29) and dark at
    // (57, 27).
    EXPECT_EQ(ClientPixel(b, 0, 0), b.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(b, 1, 1), b.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(b, 2, 2), b.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(b, 59, 29), b.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(b, 57, 27), b.Color(COOL_BACK_DARK));

    // The button is still held down here, so the focused face is checked in both states: down
    // first, then up after SetState(FALSE).
    b.SetFocus();
    PumpMessages();
    EXPECT_TRUE(b.HasFocus());
    EXPECT_EQ(ClientPixel(b, 0, 0), b.Color(COOL_LUM)); // down
    EXPECT_EQ(ClientPixel(b, 59, 29), b.Color(COOL_LUM_LIGHTER));
    b.SetState(FALSE);
    PumpMessages();
    // Focus keeps the light and dark sides of each state but takes them from the COOL_LUM colours
    // in place of the COOL_BACK ones.
    EXPECT_EQ(ClientPixel(b, 0, 0), b.Color(COOL_LUM_LIGHTER));
    EXPECT_EQ(ClientPixel(b, 59, 29), b.Color(COOL_LUM));
}

TEST_F(CoolButtonTest, PushLikeCheckBoxLightsWhenChecked) {
    CCoolButton& b = Make(L"", BS_AUTOCHECKBOX | BS_PUSHLIKE, 10, 10, 60, 30);
    PumpMessages();
    EXPECT_EQ(ClientPixel(b, 30, 15), b.Color(COOL_BACK));
    b.SetCheck(BST_CHECKED);
    PumpMessages();
    // A checked push-like box changes its middle colour as well as its edges, which take the dark
    // top left of a pressed button.
    EXPECT_EQ(ClientPixel(b, 30, 15), b.Color(COOL_PEAK_HIGH));
    EXPECT_EQ(ClientPixel(b, 0, 0), b.Color(COOL_BACK_DARK));
}

TEST_F(CoolButtonTest, CheckBoxWithoutCaptionIsAllIndicator) {
    // The same style with and without text. The bare box gives its full 40 × 20 area to the
    // indicator, so a point well to the right, (30, 3), still belongs to it.
    CCoolButton& bare = Make(L"", BS_AUTOCHECKBOX, 10, 10, 40, 20);
    CCoolButton& labelled = Make(L"Loud", BS_AUTOCHECKBOX, 10, 40, 120, 20);
    PumpMessages();
    // Unchecked: a flat indicator inside is the middle colour.
    EXPECT_EQ(ClientPixel(bare, 30, 3), bare.Color(COOL_LUM));
    // Column 115 of 120 is far to the right of the labelled box's indicator, so it must keep the
    // back colour whether checked or not.
    EXPECT_EQ(ClientPixel(labelled, 115, 10), labelled.Color(COOL_BACK));
    bare.SetCheck(BST_CHECKED);
    labelled.SetCheck(BST_CHECKED);
    PumpMessages();
    EXPECT_EQ(ClientPixel(bare, 30, 3), bare.Color(COOL_LUM_LIGHTER));
    EXPECT_EQ(ClientPixel(labelled, 115, 10), labelled.Color(COOL_BACK));
    // The labelled box's indicator is a square at the left, its caption after.
    EXPECT_GT(CountPixels(labelled, labelled.Color(COOL_LUM_LIGHTER)), 0);
}

TEST_F(CoolButtonTest, RadioButtonShowsItsCheckAndDisabledColours) {
    CCoolButton& radio = Make(L"", BS_AUTORADIOBUTTON, 10, 10, 100, 20);
    radio.SetWindowText(L"A");
    PumpMessages();
    const COLORREF lum = radio.Color(COOL_LUM);
    // Counting pixels over the whole button avoids tying the test to where the indicator is drawn.
    EXPECT_GT(CountPixels(radio, lum), 0);
    radio.SetCheck(BST_CHECKED);
    PumpMessages();
    // The check replaces the unchecked colour everywhere, so none of it may remain.
    EXPECT_EQ(CountPixels(radio, lum), 0);
    EXPECT_GT(CountPixels(radio, radio.Color(COOL_LUM_LIGHTER)), 0);
    radio.EnableWindow(FALSE);
    PumpMessages();
    // Disabled while still checked: the lit colour has to go, the indicator turns to
    // COOL_BACK_LIGHT and the caption to COOL_TEXT_DARK.
    EXPECT_EQ(CountPixels(radio, radio.Color(COOL_LUM_LIGHTER)), 0);
    EXPECT_GT(CountPixels(radio, radio.Color(COOL_BACK_LIGHT)), 0);
    EXPECT_GT(CountPixels(radio, radio.Color(COOL_TEXT_DARK)), 0);
}

TEST_F(CoolButtonTest, MultiLineCaptionFollowsVerticalAlignment) {
    CCoolButton& bottom =
        Make(L"one two", BS_PUSHBUTTON | BS_MULTILINE | BS_BOTTOM, 10, 10, 60, 80, 1);
    CCoolButton& top = Make(L"one two", BS_PUSHBUTTON | BS_MULTILINE | BS_TOP, 80, 10, 60, 80, 2);
    PumpMessages();
    // RowsHolding gives the first and last rows that contain the caption colour, which is enough
    // to place the text without knowing the font.
    const auto [bottomTop, bottomEnd] = RowsHolding(bottom, bottom.Color(COOL_TEXT));
    const auto [topTop, topEnd] = RowsHolding(top, top.Color(COOL_TEXT));
    ASSERT_GE(bottomTop, 0);
    ASSERT_GE(topTop, 0);
    // The buttons are 80 rows high, so row 40 is the middle. The top caption must start by row 6
    // and end above the middle, and the bottom one must lie wholly below it.
    EXPECT_LE(topTop, 6);
    EXPECT_LT(topEnd, 40);
    EXPECT_GT(bottomTop, 40);
    EXPECT_GE(bottomEnd, 70);
    EXPECT_LE(bottomEnd, 78); // within the text rectangle (1 pixel in, above the rings)
}

TEST_F(CoolButtonTest, EmbossedCaptionGetsLightAndDarkCopies) {
    CCoolButton& b = Make(L"MMM", BS_PUSHBUTTON | BS_FLAT, 10, 10, 80, 30);
    // RM_EMBOSSED is added to kFlatMode, the mode the controls of this fixture already have, so
    // embossing is the only thing that changes.
    b.SetRenderMode(kFlatMode | RM_EMBOSSED);
    PumpMessages();
    EXPECT_GT(CountPixels(b, b.Color(COOL_BACK_LIGHT)), 0);
    EXPECT_GT(CountPixels(b, b.Color(COOL_BACK_DARK)), 0);
    EXPECT_GT(CountPixels(b, b.Color(COOL_TEXT)), 0);
}

// ---- Images ----

TEST_F(CoolButtonTest, GlyphTakesTheStateColourColourImageShowsThroughItsKey) {
    // A 1-bit glyph: all bits set.
    std::vector<BYTE> ones(2 * 8, 0xFF);
    // CreateBitmap takes rows padded to 16 bits, so 16 one-bit pixels need 2 bytes a row and 8
    // rows need 16 bytes. The images are locals and are freed before TearDown drops the buttons,
    // which is why the test destroys the windows itself at the end.
    const zk3x::gdi::Owned<HBITMAP> glyph(::CreateBitmap(16, 8, 1, 1, ones.data()));
    CCoolButton& mono = Make(L"", BS_PUSHBUTTON | BS_BITMAP, 10, 10, 40, 30, 1);
    mono.SetBitmap(glyph.Get());
    // A colour image: left half the key, right half green.
    const auto colour = TwoColourBitmap(16, 8, COOL_COLOR_KEY, RGB(0, 200, 0));
    CCoolButton& image = Make(L"", BS_PUSHBUTTON | BS_BITMAP, 60, 10, 40, 30, 2);
    image.SetBitmap(colour.Get());
    PumpMessages();
    // Centred: (40 - 16) / 2 = 12, (30 - 8) / 2 = 11.
    EXPECT_EQ(ClientPixel(mono, 14, 13), mono.Color(COOL_TEXT));
    // The glyph covers columns 12 to 27 and rows 11 to 18, so column 14 is on it and column 10 is
    // beside it.
    EXPECT_EQ(ClientPixel(mono, 10, 13), mono.Color(COOL_BACK));
    // The key half lies on columns 12 to 19 and shows the button's face, while the green half
    // takes 20 to 27.
    EXPECT_EQ(ClientPixel(image, 14, 13), image.Color(COOL_BACK));
    EXPECT_EQ(ClientPixel(image, 24, 13), RGB(0, 200, 0));
    mono.EnableWindow(FALSE);
    PumpMessages();
    EXPECT_EQ(ClientPixel(mono, 14, 13), mono.Color(COOL_TEXT_DARK));
    // The buttons go before their images.
    for (auto& b : buttons_)
        b->DestroyWindow();
}

// ---- Messages ----

TEST_F(CoolButtonTest, NotifyStyleTellsTheParentAboutPressAndRelease) {
    // The two buttons differ in BS_NOTIFY, so the extra codes in the first list can be put down to
    // that style.
    Make(L"N", BS_PUSHBUTTON | BS_NOTIFY, 10, 10, 60, 30, 5);
    Make(L"P", BS_PUSHBUTTON, 100, 10, 60, 30, 6);
    PumpMessages();
    // Both clicks are in the parent's coordinates: (30, 20) lies in the first button and (120, 20)
    // in the second.
    zk3x::ui::testing::Click(POINT{30, 20});
    PumpMessages();
    // Comparing the whole list fixes the order too: press, release, and only then the click.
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
    // The standard button procedure would draw its own face at once on this message. The pixel is
    // compared before any pumping, so drawing that slips through is caught.
    box.SetCheck(BST_CHECKED);
    // The window must still count as visible when the call returns, or the paint that is due would
    // not come.
    EXPECT_NE(box.GetStyle() & WS_VISIBLE, 0u);
    EXPECT_EQ(ClientPixel(box, 30, 3), before); // nothing drawn yet
    PumpMessages();
    EXPECT_EQ(ClientPixel(box, 30, 3), box.Color(COOL_LUM_LIGHTER));

    // A dialog moving its default look, a new font: the same.
    CCoolButton& push = Make(L"OK", BS_PUSHBUTTON, 60, 10, 60, 30);
    PumpMessages();
    const COLORREF face = ClientPixel(push, 5, 5);
    // TRUE in both messages asks for an immediate redraw, the case in which the standard look
    // would show if it were let through.
    push.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    push.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(CCoolAddOn::BoldFont()), TRUE);
    EXPECT_EQ(ClientPixel(push, 5, 5), face);
    // The style change itself must still take effect, even though its drawing is held back.
    EXPECT_EQ(push.GetStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_NE(push.GetStyle() & WS_VISIBLE, 0u);
}

TEST_F(CoolButtonTest, KitMessagesAnswerOneAndTheLayoutIsMeasuredAtTheFirstPaint) {
    CCoolButton& b = Make(L"", BS_PUSHBUTTON, 12, 14, 60, 30);
    LayoutRecord layout{};
    EXPECT_EQ(b.SendMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&layout)), 1);
    // Asked before the first paint, the layout has no distances yet and says so with a flag, which
    // is gone after the messages are pumped.
    EXPECT_NE(layout.flags & COOL_LAYOUT_UNMEASURED, 0);
    PumpMessages();
    EXPECT_EQ(b.SendMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&layout)), 1);
    EXPECT_EQ(layout.flags, COOL_ANCHOR_DEFAULT);
    EXPECT_EQ(layout.left, 12);
    // Right and bottom are distances from the button's far edges to those of the 300 × 200 parent:
    // 12 + 60 = 72 leaves 228, and 14 + 30 = 44 leaves 156.
    EXPECT_EQ(layout.right, 300 - 72);
    EXPECT_EQ(layout.top, 14);
    EXPECT_EQ(layout.bottom, 200 - 44);
    EXPECT_EQ(layout.width, 60);
    EXPECT_EQ(layout.height, 30);
    int mode = 0;
    EXPECT_EQ(b.SendMessage(WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&mode)), 1);
    EXPECT_EQ(mode, kFlatMode);
    // The return value 1 tells the sender that a kit control took the message, whereas a message a
    // button does not support gives 0.
    EXPECT_EQ(b.SendMessage(WM_COOL_SETCOLOR, COOL_LUM, RGB(1, 2, 3)), 1);
    EXPECT_EQ(b.SendMessage(WM_COOL_GETBACKGROUND, 0, 0), 0); // windows only
    EXPECT_EQ(b.SendMessage(WM_NCPAINT, 1, 0), 0);
}

// ---- Pictures to look at ----

// With ZK3X_KIT_PICTURES set to a folder, every face in the panel's colours
// is written there as buttons.png, to be looked at by a person.
TEST_F(CoolButtonTest, PicturesInThePanelColours) {
    const char* folder = PicturesFolder();
    // An ordinary run has no folder set and ends here as skipped, so the test writes files only on
    // request.
    if (folder == nullptr)
        GTEST_SKIP() << "set ZK3X_KIT_PICTURES to a folder to get the pictures";
    parent.PaintPanelSkin();
    struct Face {
        const wchar_t* text;
        DWORD style;
        RECT place;
    };
    // The order matters, because the states below are set by index. A new face belongs at the end,
    // or those indexes have to move with it.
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
        // The last argument is 0, so the new font asks for no redraw of its own.
        b.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(CCoolAddOn::NormalFont()), 0);
    }
    // Called once all the buttons exist, since it reaches only the children that the parent has by
    // then.
    parent.ApplySkinToChildren();
    // Index 1 is the face labelled Pressed, 2 is Focus and 3 is Disabled; the checked ones, 5, 7
    // and 9, are Mute, Mono and Clock. Loud and Word stay unchecked, so both states of each kind
    // can be seen side by side.
    buttons_[1]->SetState(TRUE);
    buttons_[2]->SetFocus();
    buttons_[3]->EnableWindow(FALSE);
    buttons_[5]->SetCheck(BST_CHECKED);
    buttons_[7]->SetCheck(BST_CHECKED);
    buttons_[9]->SetCheck(BST_CHECKED);
    buttons_[11]->SetRenderMode(RM_DEFAULT | RM_EMBOSSED);
    MoveTo(100, 50); // hover over the flat one
    // Comes last, so that the picture holds every state set above, the hover included.
    WritePicture(parent, folder, "buttons");
}

} // namespace
