// The skinned static on real windows of the headless display: looks, text
// that scrolls only when it really overflows, titled frames, bitmaps and the
// help in the main window's message bar.
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "skin-kit/CoolStatic.h"
#include "skin-kit/tests/kit_test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace zk3x::skin::testing;

// Owns every control that Make creates until the test ends, so a test can hold plain references to
// them. A window created outside Make, such as a local button, has to be destroyed by the test
// itself.
class CoolStaticTest : public KitControlTest<> {
protected:
    void TearDown() override {
        // The controls go first, while the base fixture is still set up. Left to the destructor,
        // they would outlive the base TearDown, because members are destroyed only after it has
        // run.
        statics_.clear();
        KitControlTest::TearDown();
    }

    // Takes a position and size in the parent's coordinates and turns them into the RECT's right
    // and bottom edges. Look and font are set after creation, so the window already exists when
    // WM_SETFONT is sent.
    CCoolStatic& Make(const wchar_t* text, DWORD style, int x, int y, int w, int h, int look = 1,
                      UINT id = 60, DWORD exStyle = 0) {
        auto control = MakeFlatControl<CCoolStatic>(parent, WC_STATIC, text, style,
                                                    RECT{x, y, x + w, y + h}, id, exStyle);
        control->SetLook(look);
        control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(CCoolAddOn::NormalFont()), 0);
        // The vector holds pointers, so a later Make may reallocate it without moving the
        // controls; references returned earlier stay valid.
        statics_.push_back(std::move(control));
        return *statics_.back();
    }
    // Pixels of a colour within columns [x0, x1).
    static int CountIn(HWND hwnd, COLORREF color, int x0, int x1) {
        return CountPixels(hwnd, RECT{x0, 0, x1, ClientOf(hwnd).bottom}, color);
    }

    // Kept in order of creation; the picture test relies on this when it picks a control by index.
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
    const auto still = RowsHolding(label, text);
    // Makes sure the text was painted at all, otherwise the later comparisons with this resting
    // position would prove nothing.
    ASSERT_GE(still.first, 0);

    // Near the bottom edge: (36 - 20) * 8 / 40 = 3 pixels a tick, upwards.
    MoveTo(30, 10 + 36);
    EXPECT_TRUE(label.IsHovered());
    EXPECT_EQ(::GetCapture(), label.m_hWnd);
    EXPECT_EQ(label.ScrollTimer(), COOL_STATIC_SCROLL_TIMER);
    EXPECT_EQ(label.ScrollStep(), 3);
    Tick(100);
    Tick(100);
    // Two ticks at 3 pixels each. A positive offset means that the text has moved up.
    EXPECT_EQ(label.ScrollOffset(), 6);
    EXPECT_NE(RowsHolding(label, text), still);

    // Near the top edge: (1 - 20) * 8 / 40 = -3 (truncating), downwards.
    MoveTo(30, 10 + 1);
    EXPECT_EQ(label.ScrollStep(), -3);
    Tick(100);
    // The offset carries on from where it was when the direction changes: 6 - 3 = 3.
    EXPECT_EQ(label.ScrollOffset(), 3);

    // The label covers x 10 to 130 and y 10 to 50 of the parent, so this point is well outside.
    // Leaving has to undo everything that entering began: hover, offset, timer and capture.
    MoveTo(250, 150);
    EXPECT_FALSE(label.IsHovered());
    EXPECT_EQ(label.ScrollOffset(), 0);
    EXPECT_EQ(label.ScrollTimer(), 0u);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(RowsHolding(label, text), still);
}

TEST_F(CoolStaticTest, ScrolledTextReentersFromBelowOnceItHasLeftAtTheTop) {
    CCoolStatic& label = Make(kLongText, SS_LEFT | SS_NOTIFY, 10, 10, 120, 40, 0);
    PumpMessages();
    MoveTo(30, 10 + 39); // (39 - 20) * 8 / 40 = 3
    ASSERT_EQ(label.ScrollStep(), 3);
    int previous = 0;
    bool wrapped = false;
    // The offset grows by 3 a tick, so the first drop marks the wrap. The limit of 100 ticks keeps
    // the test from hanging if no wrap comes.
    for (int i = 0; i < 100 && !wrapped; ++i) {
        Tick(100);
        wrapped = label.ScrollOffset() < previous;
        previous = label.ScrollOffset();
    }
    ASSERT_TRUE(wrapped);
    // The loop stops on the very tick that wraps, so this is the restart value with no step added
    // yet. At -40 the text begins just below the visible area and rises into view from there.
    EXPECT_EQ(previous, -40); // minus the client height
}

TEST_F(CoolStaticTest, WrappedTextThatFitsDoesNotScroll) {
    // Two lines in a control that holds three: no overflow, though the text
    // is far wider than the control.
    CCoolStatic& fits =
        Make(L"Analog In Digital In DAW In", SS_LEFT | SS_NOTIFY, 10, 10, 110, 50, 0);
    // The same text overflows in the first test. Here SS_CENTERIMAGE keeps it to one line, so its
    // length does not count as overflow.
    CCoolStatic& single = Make(kLongText, SS_LEFT | SS_CENTERIMAGE | SS_NOTIFY, 10, 70, 110, 20, 0);
    // One line in a control lower than the font: nothing to scroll to.
    CCoolStatic& low = Make(L"Gain", SS_LEFT | SS_NOTIFY, 10, 100, 110, 10, 0);
    PumpMessages();
    EXPECT_FALSE(fits.TextOverflows());
    EXPECT_FALSE(single.TextOverflows()); // one line, cut with an ellipsis
    EXPECT_FALSE(low.TextOverflows());
    // This is row 45 of a control 50 high, where overflowing text would get a step of (45 - 25) *
    // 8 / 50 = 3. The missing timer is therefore due to the text fitting, not to a pointer resting
    // near the middle.
    MoveTo(30, 10 + 45);
    EXPECT_TRUE(fits.IsHovered());
    EXPECT_EQ(fits.ScrollTimer(), 0u);
}

TEST_F(CoolStaticTest, HoverHelpIsSentOnEnteringAndClearedOnLeaving) {
    CCoolStatic& label = Make(L"Level", SS_LEFT | SS_NOTIFY, 10, 10, 80, 20, 1, 321);
    PumpMessages();
    MoveTo(20, 15);
    ASSERT_EQ(g_bar.size(), 1u);
    // No help text has been set yet, so the message carries the control's own id.
    EXPECT_EQ(g_bar[0].id, 321u);
    // Changing the text while the mouse is inside sends nothing by itself: the next entry in the
    // bar is the clearing one, and the new text appears on the next entry of the mouse.
    label.SetHelpText(L"Input level");
    MoveTo(250, 150);
    ASSERT_EQ(g_bar.size(), 2u);
    EXPECT_TRUE(g_bar[1].cleared());
    MoveTo(20, 15);
    ASSERT_EQ(g_bar.size(), 3u);
    // Once a help text is set it takes the place of the id, which is then sent as 0.
    EXPECT_EQ(g_bar[2].id, 0u);
    EXPECT_EQ(g_bar[2].text, L"Input level");
}

TEST_F(CoolStaticTest, WithoutNotifyTheMousePassesThrough) {
    CCoolStatic& label = Make(kLongText, SS_LEFT, 10, 10, 120, 40, 0);
    PumpMessages();
    // The point lies inside the label and the text is the overflowing one, so the lack of
    // SS_NOTIFY is what keeps hover and help away.
    MoveTo(30, 30);
    EXPECT_FALSE(label.IsHovered());
    EXPECT_TRUE(g_bar.empty());
}

// ---- Looks ----

TEST_F(CoolStaticTest, LooksPaintTheirBackgroundsAndTextColours) {
    // A green that stands apart from the skin makes it plain where the look 2 control lets its
    // parent show.
    parent.Paint(RGB(0, 90, 0));
    CCoolStatic& panel = Make(L"MM", SS_LEFT, 10, 10, 60, 24, 0);
    CCoolStatic& accent = Make(L"MM", SS_LEFT, 80, 10, 60, 24, 1);
    CCoolStatic& through = Make(L"MM", SS_LEFT, 150, 10, 60, 24, 2);
    PumpMessages();
    EXPECT_EQ(ClientPixel(panel, 50, 12), panel.Color(COOL_BACK));
    // The first and last pixels of the 60 x 24 control show the raised edge: light at the top
    // left, dark at the bottom right.
    EXPECT_EQ(ClientPixel(panel, 0, 0), panel.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(panel, 59, 23), panel.Color(COOL_BACK_DARK));
    EXPECT_GT(CountPixels(panel, panel.Color(COOL_TEXT)), 0);
    EXPECT_EQ(ClientPixel(accent, 50, 12), accent.Color(COOL_LUM));
    EXPECT_GT(CountPixels(accent, accent.Color(COOL_LUM_LIGHTER)), 0);
    EXPECT_EQ(ClientPixel(through, 50, 12), RGB(0, 90, 0));
    EXPECT_EQ(ClientPixel(through, 0, 0), RGB(0, 90, 0));

    accent.EnableWindow(FALSE);
    panel.EnableWindow(FALSE);
    PumpMessages();
    // Disabling shifts the accent look down a shade: COOL_LUM, the background until now, becomes
    // the text colour, and COOL_LUM_DARK takes over behind it. The checks below therefore look for
    // the old text colour to vanish as well as for the new one to appear.
    EXPECT_EQ(ClientPixel(accent, 50, 12), accent.Color(COOL_LUM_DARK));
    EXPECT_EQ(CountPixels(accent, accent.Color(COOL_LUM_LIGHTER)), 0);
    EXPECT_GT(CountPixels(accent, accent.Color(COOL_LUM)), 0);
    EXPECT_GT(CountPixels(panel, panel.Color(COOL_TEXT_DARK)), 0);
}

TEST_F(CoolStaticTest, LookVariantsAreZeroToTwo) {
    CCoolStatic& label = Make(L"", SS_LEFT, 10, 10, 60, 24, 1);
    EXPECT_EQ(label.GetLook(), 1);
    EXPECT_TRUE(label.SetLook(2));
    EXPECT_EQ(label.GetLook(), 2);
    // A look out of range is refused and the previous one stays in force.
    EXPECT_FALSE(label.SetLook(3));
    EXPECT_EQ(label.GetLook(), 2);
    // Make sets a look itself, so the default can only be seen on a bare object, which needs no
    // window.
    EXPECT_EQ(CCoolStatic().GetLook(), 1);
}

TEST_F(CoolStaticTest, EmbossedTextIsEngraved) {
    CCoolStatic& label = Make(L"MMM", SS_LEFT, 10, 10, 80, 24, 0);
    label.SetRenderMode(kFlatMode | RM_EMBOSSED);
    PumpMessages();
    // The panel look also uses COOL_BACK_DARK for its edge, so the search keeps one pixel clear of
    // the border to find the engraving alone.
    const auto dark = RowsHolding(label, label.Color(COOL_BACK_DARK), 1);
    const auto text = RowsHolding(label, label.Color(COOL_TEXT), 1);
    ASSERT_GE(dark.first, 0);
    ASSERT_GE(text.first, 0);
    // The dark copy sits one pixel above the text (inside the ring).
    EXPECT_EQ(dark.first + 1, text.first);
}

// ---- Titled frames ----

struct FrameCase {
    // Added to SS_BLACKFRAME to choose where the title goes.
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
    // The three counts together cover the full width of 200: the title colour must occur in the
    // expected band and nowhere to either side of it.
    EXPECT_GT(CountIn(frame, title, c.from, c.to), 0);
    EXPECT_EQ(CountIn(frame, title, 0, c.from), 0);
    EXPECT_EQ(CountIn(frame, title, c.to, 200), 0);
    // The frame is drawn straight on the window; inside, the parent shows.
    EXPECT_EQ(ClientPixel(frame, 0, 0), frame.Color(COOL_BACK_DARK));
    // The light and dark corners are the reverse of the panel look's, so the frame appears sunken.
    EXPECT_EQ(ClientPixel(frame, 199, 59), frame.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(frame, 100, 40), RGB(0, 0, 0));
}

// With no extra style the title is at the left. SS_CENTERIMAGE centres it across the width here,
// hence a band of 30 columns on each side of column 100.
INSTANTIATE_TEST_SUITE_P(Frames, CoolStaticFrameTest,
                         ::testing::Values(FrameCase{0, 4, 60}, FrameCase{SS_RIGHTJUST, 140, 198},
                                           FrameCase{SS_CENTERIMAGE, 70, 130}));

TEST_F(CoolStaticTest, DoubleAndRoundedFrames) {
    parent.Paint(RGB(0, 0, 0));
    CCoolStatic& twice = Make(L"", SS_BLACKFRAME | 0x8000, 10, 10, 100, 50, 1);
    CCoolStatic& round = Make(L"", SS_BLACKFRAME, 120, 10, 100, 50, 1, 61, WS_EX_STATICEDGE);
    PumpMessages();
    // The second line runs one pixel inside the first with its shades swapped: light at (1, 1),
    // where a single frame is dark at (0, 0), and dark at the opposite corner (98, 48).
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
    const auto picture = TwoColourBitmap(20, 10, RGB(9, 9, 9), RGB(220, 0, 0));
    CCoolStatic& image = Make(L"", SS_BITMAP, 10, 10, 20, 10, 2);
    image.m_crTransparent = RGB(9, 9, 9);
    image.SetBitmap(picture.Get());
    PumpMessages();
    EXPECT_EQ(ClientPixel(image, 3, 3), RGB(0, 0, 160));
    EXPECT_EQ(ClientPixel(image, 15, 3), RGB(220, 0, 0));
    // The bitmap is a local that ends with this test body, while the control stays in statics_
    // until TearDown; the window must not outlast the picture it shows.
    image.DestroyWindow(); // before its picture
}

// ---- Messages ----

TEST_F(CoolStaticTest, HandsNoBackgroundButPassesItsSkinToControlsInside) {
    CCoolStatic& box = Make(L"", SS_LEFT, 10, 10, 150, 80, 1);
    CCoolButton inner;
    ASSERT_TRUE(
        inner.CreateEx(0, WC_BUTTON, L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 30}, &box, 70));
    // Starts as a non-null marker, so the null found afterwards proves that the handler wrote to
    // it.
    CCoolBitmap* handed = reinterpret_cast<CCoolBitmap*>(1);
    EXPECT_EQ(box.SendMessage(WM_COOL_GETBACKGROUND, 0, reinterpret_cast<LPARAM>(&handed)), 0);
    EXPECT_EQ(handed, nullptr);
    // The colour index travels in wParam and the value in lParam. The button is a child of the
    // static, and its own colour is read to show that the message was passed on.
    EXPECT_EQ(box.SendMessage(WM_COOL_SETCOLOR, COOL_LUM, RGB(10, 200, 30)), 1);
    EXPECT_EQ(inner.Color(COOL_LUM), RGB(10, 200, 30));
    EXPECT_EQ(box.SendMessage(WM_COOL_SETRENDERMODE, 0, RM_GRADIENT | RM_EMBOSSED), 1);
    EXPECT_EQ(inner.GetRenderMode(), RM_GRADIENT | RM_EMBOSSED);
    EXPECT_EQ(box.SendMessage(WM_NCPAINT, 1, 0), 0);
    // The button is a local object and its parent window lives on until TearDown, so its window is
    // closed before the object goes.
    inner.DestroyWindow();
}
// ---- Pictures to look at ----

// With ZK3X_KIT_PICTURES set to a folder, the statics in the panel's
// colours are written there as statics.png, to be looked at by a person.
TEST_F(CoolStaticTest, PicturesInThePanelColours) {
    const char* folder = PicturesFolder();
    if (folder == nullptr)
        GTEST_SKIP() << "set ZK3X_KIT_PICTURES to a folder to get the pictures";
    parent.PaintPanelSkin();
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
    // This and the next static lie within the first two frames by position only; they are siblings
    // of the frames, not their children.
    Make(L"Rate", SS_RIGHT, 20, 120, 70, 20, 0);
    Make(L"Word clock", SS_LEFT, 115, 120, 70, 20, 2);
    for (auto& control : statics_)
        control->SetRenderMode(control->GetRenderMode());
    parent.ApplySkinToChildren();
    // Index 4 is the "Engraved" static, the fifth one made; adding a control before it shifts the
    // index. The mode is set again here so that embossing holds after the skin has been applied to
    // the children.
    statics_[4]->SetRenderMode(RM_DEFAULT | RM_EMBOSSED);
    // Row 35 of the long text's control gives (35 - 20) * 8 / 40 = 3, so the two ticks move the
    // text up by 6 pixels before the picture is written.
    MoveTo(230, 75); // scroll the long text a little
    Tick(100);
    Tick(100);
    WritePicture(parent, folder, "statics");
}

} // namespace
