/*
 * Tests the colour chooser's conversions and its modal dialog. ChooseColorW does not return until
 * the dialog closes, so a dialog test first creates a WhileOpen, whose timer runs the test's step
 * inside the dialog's own message loop. The step clicks swatches and buttons, and the record and
 * custom colours are checked after the call returns. The last two tests need no step, since a
 * waiting quit message or an unusable record ends the call.
 */
#include "platform/ui/controls/color_chooser.h"
#include "platform/ui/controls/tests/item_test_support.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/window/timer.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace zk3x::controls::item_testing {
namespace {

TEST(ColorChooser, HueSaturationAndLuminanceFollowTheChoosersScale) {
    // Hue, saturation and luminance are counted in 240ths, so green, a third of the way round, has
    // hue 80. Greys have no hue and are given 160. For RGB(128, 0, 0) the luminance is (128 + 0) *
    // 240 / 510, about 60.
    struct Case {
        COLORREF color;
        Hsl hsl;
    } cases[] = {
        {RGB(255, 0, 0), {0, 240, 120}},    {RGB(0, 255, 0), {80, 240, 120}},
        {RGB(0, 0, 255), {160, 240, 120}},  {RGB(255, 255, 255), {160, 0, 240}},
        {RGB(0, 0, 0), {160, 0, 0}},        {RGB(128, 128, 128), {160, 0, 120}},
        {RGB(255, 255, 0), {40, 240, 120}}, {RGB(128, 0, 0), {0, 240, 60}},
    };
    for (const auto& c : cases) {
        const Hsl hsl = ToHsl(c.color);
        EXPECT_EQ(hsl.hue, c.hsl.hue) << std::hex << c.color;
        EXPECT_EQ(hsl.saturation, c.hsl.saturation) << std::hex << c.color;
        EXPECT_EQ(hsl.luminance, c.hsl.luminance) << std::hex << c.color;
        EXPECT_EQ(FromHsl(c.hsl), c.color) << std::hex << c.color;
    }
    // Any colour comes back within the scale's rounding.
    for (COLORREF color : {RGB(55, 68, 89), RGB(250, 182, 107), RGB(0, 120, 180), RGB(1, 2, 3)}) {
        const COLORREF back = FromHsl(ToHsl(color));
        // The scale has fewer steps than the 256 levels of a channel, so a round trip cannot be
        // exact for every colour.
        EXPECT_LE(std::abs(GetRValue(back) - GetRValue(color)), 3);
        EXPECT_LE(std::abs(GetGValue(back) - GetGValue(color)), 3);
        EXPECT_LE(std::abs(GetBValue(back) - GetBValue(color)), 3);
    }
}

// Runs `step` from the chooser's own loop once it is shown.
struct WhileOpen {
    // Static because a timer callback receives no pointer of the caller's; as a result only one
    // step can be waiting at a time.
    static inline std::function<void(HWND)> step;
    // Fires every 10 milliseconds and does nothing until the chooser is visible, so the step never
    // meets a half-built dialog.
    static void Tick(HWND, UINT, UINT_PTR id, DWORD) {
        HWND chooser = FindWindowW(kColorChooserClass, kColorChooserTitle);
        if (chooser == nullptr || !IsWindowVisible(chooser))
            return;
        // The timer stops before the step runs, because the step may dispatch messages and a
        // further tick would enter here again.
        KillTimer(nullptr, id);
        // Moved out and cleared first, so the step runs at most once even if it replaces or
        // re-enters this state.
        auto run = std::move(step);
        step = nullptr;
        if (run)
            run(chooser);
    }
    // Closes a chooser that is still open after three seconds, so a step that fails to end the
    // dialog gives a failed check instead of a hanging run.
    static void Watchdog(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (HWND chooser = FindWindowW(kColorChooserClass, kColorChooserTitle))
            PostMessageW(chooser, WM_CLOSE, 0, 0);
    }
    explicit WhileOpen(std::function<void(HWND)> s) {
        step = std::move(s);
        // With no window the system picks the timer's id and passes it to the callback. Tick stops
        // itself by that id, so only the watchdog's has to be kept.
        SetTimer(nullptr, 0, 10, &Tick);
        watchdog = SetTimer(nullptr, 0, 3000, &Watchdog);
    }
    // Without this a watchdog left over from one test could close the chooser of a later one.
    ~WhileOpen() { KillTimer(nullptr, watchdog); }
    UINT_PTR watchdog = 0;
};

// Looks at direct children only and returns nullptr if none has the id.
HWND ItemOf(HWND dialog, int id) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        if (static_cast<int>(GetWindowLongPtrW(child, GWLP_ID)) == id)
            return child;
    return nullptr;
}

void ClickAt(HWND window, RECT area) {
    POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    // The simulated click takes screen coordinates, while the areas are given in the window's
    // client coordinates.
    ClientToScreen(window, &centre);
    ui::testing::Click(centre);
}

void ClickItem(HWND dialog, int id) {
    HWND item = ItemOf(dialog, id);
    // A failed ASSERT leaves only this helper; the calling step goes on without the click.
    ASSERT_NE(item, nullptr) << id;
    RECT rect{};
    GetClientRect(item, &rect);
    ClickAt(item, rect);
}

std::wstring ItemText(HWND dialog, int id) {
    // Holds 15 characters and the terminator, ample for a channel value of up to three digits.
    wchar_t text[16] = {};
    GetWindowTextW(ItemOf(dialog, id), text, 16);
    return text;
}

// The custom colours a colour button of the kit hands over.
std::array<COLORREF, 16> KitCustomColors() {
    std::array<COLORREF, 16> colors{};
    colors.fill(RGB(255, 255, 255));
    colors[0] = RGB(55, 68, 89);
    colors[1] = RGB(250, 182, 107);
    colors[8] = GetSysColor(COLOR_BACKGROUND);
    return colors;
}

TEST(ColorChooser, OpenedInFullWithAColourItShowsItAndOkKeepsIt) {
    ItemParent owner;
    auto custom = KitCustomColors();
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner.hwnd();
    cc.rgbResult = RGB(0, 120, 180);
    cc.lpCustColors = custom.data();
    // CC_RGBINIT makes rgbResult the starting colour, which the three edit fields must then show.
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    // Filled by the step and compared after the call, because the dialog's fields no longer exist
    // by then.
    std::wstring red, green, blue;
    bool ownerDisabled = false;
    WhileOpen during([&](HWND chooser) {
        red = ItemText(chooser, COLOR_RED);
        green = ItemText(chooser, COLOR_GREEN);
        blue = ItemText(chooser, COLOR_BLUE);
        // The owner must be disabled while the dialog is up and enabled again afterwards, so both
        // moments are checked.
        ownerDisabled = !IsWindowEnabled(owner.hwnd());
        const RECT field = ColorChooserArea(chooser, -1);
        EXPECT_FALSE(IsRectEmpty(&field)); // open in full
        // Item 1 is IDOK.
        ClickItem(chooser, 1);
    });
    EXPECT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(red, L"0");
    EXPECT_EQ(green, L"120");
    EXPECT_EQ(blue, L"180");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
    EXPECT_EQ(cc.rgbResult, RGB(0, 120, 180));
    EXPECT_EQ(custom, KitCustomColors());
    // Searches by class alone, so a chooser left behind under any title would be found.
    EXPECT_EQ(FindWindowW(kColorChooserClass, nullptr), nullptr);
}

TEST(ColorChooser, AClickedSwatchIsTheChosenColour) {
    struct Case {
        int swatch;
        COLORREF expected;
    } cases[] = {{8, RGB(255, 0, 0)},
                 {47, RGB(255, 255, 255)},
                 {48, RGB(55, 68, 89)},
                 {49, RGB(250, 182, 107)}};
    // Swatches 0 to 47 are the basic colours and custom ones start at 48, so 49 is custom[49 -
    // 48], RGB(250, 182, 107).
    for (const auto& c : cases) {
        ItemParent owner;
        auto custom = KitCustomColors();
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof(cc);
        cc.hwndOwner = owner.hwnd();
        // Differs from every expected colour, so an ignored click cannot pass.
        cc.rgbResult = RGB(1, 2, 3);
        cc.lpCustColors = custom.data();
        cc.Flags = CC_FULLOPEN | CC_RGBINIT;
        WhileOpen during([&](HWND chooser) {
            ClickAt(chooser, ColorChooserArea(chooser, c.swatch));
            ClickItem(chooser, 1);
        });
        EXPECT_TRUE(ChooseColorW(&cc));
        EXPECT_EQ(cc.rgbResult, c.expected) << c.swatch;
    }
}

TEST(ColorChooser, CancelAndEscapeChangeNothingEvenAfterAddingACustomColour) {
    for (bool escape : {false, true}) {
        ItemParent owner;
        auto custom = KitCustomColors();
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof(cc);
        cc.hwndOwner = owner.hwnd();
        cc.rgbResult = RGB(9, 9, 9);
        cc.lpCustColors = custom.data();
        cc.Flags = CC_FULLOPEN | CC_RGBINIT;
        WhileOpen during([&](HWND chooser) {
            // Picks red and adds it to the custom colours inside the dialog. The caller's array
            // must not show it, since additions are handed back only with OK.
            ClickAt(chooser, ColorChooserArea(chooser, 8));
            ClickItem(chooser, COLOR_ADD);
            if (escape) {
                ui::testing::Key(VK_ESCAPE, true);
                ui::testing::Key(VK_ESCAPE, false);
            } else {
                // Item 2 is IDCANCEL.
                ClickItem(chooser, 2);
            }
        });
        EXPECT_FALSE(ChooseColorW(&cc));
        EXPECT_EQ(cc.rgbResult, RGB(9, 9, 9));
        EXPECT_EQ(custom, KitCustomColors());
    }
}

TEST(ColorChooser, AnAddedCustomColourIsHandedBackWithOk) {
    ItemParent owner;
    auto custom = KitCustomColors();
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner.hwnd();
    cc.lpCustColors = custom.data();
    cc.Flags = CC_FULLOPEN;
    WhileOpen during([&](HWND chooser) {
        // Swatch 50 is custom[50 - 48], the third slot. Clicking a basic colour next takes the
        // selection away from it, so the added colour goes to custom[0] instead.
        ClickAt(chooser, ColorChooserArea(chooser, 50)); // a white custom slot
        ClickAt(chooser, ColorChooserArea(chooser, 18)); // basic green
        ClickItem(chooser, COLOR_ADD);
        // Enter presses the button with the focus: OK once it has it.
        ui::testing::Key(VK_TAB, true);
        ui::testing::Key(VK_TAB, false);
        ui::testing::Key(VK_RETURN, true);
        ui::testing::Key(VK_RETURN, false);
    });
    EXPECT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(0, 255, 0));
    auto expected = KitCustomColors();
    expected[0] = RGB(0, 255, 0); // the first slot: no custom swatch was selected last
    EXPECT_EQ(custom, expected);
}

TEST(ColorChooser, AQuitMessageClosesTheDialogUnchangedAndIsPostedAgain) {
    ItemParent owner;
    COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner.hwnd();
    cc.rgbResult = RGB(9, 9, 9);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    // Posted before the dialog opens, so the chooser's own loop is the one that meets it.
    PostQuitMessage(3);
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(9, 9, 9));
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
    MSG msg{};
    // Finding the message here shows that the outer loop would still end, with exit code 3 intact.
    // Removing it also keeps it from ending a later test's dialog.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(ColorChooser, AnUnusableRecordIsRefused) {
    COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    EXPECT_FALSE(ChooseColorW(nullptr));
    // Too small for the structure, while the colour array is valid, so the size alone causes the
    // refusal.
    cc.lStructSize = 4;
    cc.lpCustColors = custom;
    EXPECT_FALSE(ChooseColorW(&cc));
    // The size is right again, which leaves the missing colour array as the only reason to refuse.
    cc.lStructSize = sizeof(cc);
    cc.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColorW(&cc));
}

} // namespace
} // namespace zk3x::controls::item_testing
