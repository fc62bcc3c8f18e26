/*
 * Checks the skin as an object of its own, with no window attached: colours and their derived
 * shades, render mode and look, light point, and the fonts that all skins share. State is set
 * through the setters or by passing kit messages straight to HandleCoolMessage, then read back
 * through the getters. Small subclasses count OnColorsChanged, the hook by which a skin learns
 * that its cached pictures are stale, so the tests also fix which calls fire it. The font test
 * depends on a live count of 0 at its start, so a skin must not outlive its test.
 */
#include "platform/ui/gdi/system_colors.h"
#include "skin-kit/tests/kit_test_support.h"

namespace {

using namespace zk3x::skin::testing;

// Counts the cache drops a skin would see.
class CountingSkin : public CCoolAddOn {
public:
    // Tests set the counter to 0 after their preparations, so that it holds just the calls being
    // checked.
    void OnColorsChanged() override { ++changes; }
    int changes = 0;
};

struct ScaleCase {
    COLORREF color;
    float factor;
    COLORREF expected;
};

// ScaleColor is static and works on its arguments alone, so these cases use no skin and not the
// SkinTest fixture.
class ScaleColorTest : public ::testing::TestWithParam<ScaleCase> {};

// What the channels have above 255 is summed, a third of it is added to each channel, and then
// each is capped. A colour scaled too far thus drifts towards white instead of stopping at a pure
// hue.
TEST_P(ScaleColorTest, ScalesAndSpreadsTheExcess) {
    EXPECT_EQ(CCoolAddOn::ScaleColor(GetParam().color, GetParam().factor), GetParam().expected);
}

// The factor 3.0 case shows two channels over at once: (0, 360, 540) is 105 + 285 = 390 over, a
// third is 130, and (130, 490, 670) is capped to (130, 255, 255).
INSTANTIATE_TEST_SUITE_P(Colors, ScaleColorTest,
                         ::testing::Values(
                             // Each channel 340; 255 over in all, 85 each, capped.
                             ScaleCase{RGB(200, 200, 200), 1.7f, RGB(255, 255, 255)},
                             ScaleCase{RGB(200, 200, 200), 0.5f, RGB(100, 100, 100)},
                             // Rounded half up before truncation: 68 × 0.5 + 0.5 = 34.5.
                             ScaleCase{RGB(55, 68, 89), 0.5f, RGB(28, 34, 45)},
                             // Blue goes 15 over: a third of it lifts the others.
                             ScaleCase{RGB(0, 120, 180), 1.5f, RGB(5, 185, 255)},
                             ScaleCase{RGB(0, 120, 180), 3.0f, RGB(130, 255, 255)},
                             ScaleCase{RGB(0, 0, 0), 6.0f, RGB(0, 0, 0)}));

// The shade factors are 0.5 and 1.7 for the background, 0.5, 1.5 and 3.0 for the COOL_LUM group,
// and 0.5 and 2.0 for the text. A change to any of them shows up here.
TEST_F(SkinTest, ConstructionGivesMidnightBlueWithDerivedShades) {
    CCoolAddOn skin;
    EXPECT_EQ(skin.Color(COOL_BACK), RGB(55, 68, 89));
    EXPECT_EQ(skin.Color(COOL_BACK_DARK), CCoolAddOn::ScaleColor(RGB(55, 68, 89), 0.5f));
    EXPECT_EQ(skin.Color(COOL_BACK_LIGHT), CCoolAddOn::ScaleColor(RGB(55, 68, 89), 1.7f));
    EXPECT_EQ(skin.Color(COOL_LUM), RGB(0, 120, 180));
    EXPECT_EQ(skin.Color(COOL_LUM_DARK), RGB(0, 60, 90));
    EXPECT_EQ(skin.Color(COOL_LUM_LIGHT), RGB(5, 185, 255));
    EXPECT_EQ(skin.Color(COOL_LUM_LIGHTER), RGB(130, 255, 255));
    EXPECT_EQ(skin.Color(COOL_TEXT), RGB(250, 182, 107));
    EXPECT_EQ(skin.Color(COOL_TEXT_DARK), CCoolAddOn::ScaleColor(RGB(250, 182, 107), 0.5f));
    EXPECT_EQ(skin.Color(COOL_TEXT_LIGHT), CCoolAddOn::ScaleColor(RGB(250, 182, 107), 2.0f));
    EXPECT_EQ(skin.Color(COOL_PEAK_LOW), RGB(0, 255, 0));
    EXPECT_EQ(skin.Color(COOL_PEAK_HIGH), RGB(255, 0, 0));
    EXPECT_EQ(skin.GetRenderMode(), 9);
    EXPECT_EQ(skin.GetLook(), 0);
    EXPECT_EQ(skin.GetPictureAlpha(), 255);
    EXPECT_EQ(skin.GetWindowAlpha(), 255);
    // Starts away from zero, so the two checks prove that GetLightPoint wrote both fields.
    POINT light{7, 7};
    skin.GetLightPoint(&light);
    EXPECT_EQ(light.x, 0);
    EXPECT_EQ(light.y, 0);
    const LayoutRecord& layout = skin.GetLayoutRecord();
    // The top bit marks the record as not yet measured; until then the distances read −1.
    EXPECT_EQ(layout.flags, static_cast<std::int32_t>(0x80000033u));
    EXPECT_EQ(layout.left, -1);
    EXPECT_EQ(layout.height, -1);
    EXPECT_EQ(skin.GetHelpText(), nullptr);
}

TEST_F(SkinTest, BackgroundRoleDerivesItsTwoShades) {
    CCoolAddOn skin;
    skin.SetColor(COOL_BACK, RGB(200, 200, 200));
    EXPECT_EQ(skin.Color(COOL_BACK_LIGHT), RGB(255, 255, 255));
    EXPECT_EQ(skin.Color(COOL_BACK_DARK), RGB(100, 100, 100));
}

TEST_F(SkinTest, EachPrimaryDerivesOnlyItsOwnShades) {
    CCoolAddOn skin;
    // Copied before the change, so that a shade derived into the wrong group is noticed below.
    COLORREF before[COOL_COLOR_COUNT];
    for (int role = 0; role < COOL_COLOR_COUNT; ++role)
        before[role] = skin.Color(role);
    skin.SetColor(COOL_TEXT, RGB(100, 50, 20));
    for (int role = 0; role < COOL_COLOR_COUNT; ++role) {
        if (role == COOL_TEXT || role == COOL_TEXT_DARK || role == COOL_TEXT_LIGHT)
            continue;
        EXPECT_EQ(skin.Color(role), before[role]) << "role " << role;
    }
    EXPECT_EQ(skin.Color(COOL_TEXT_DARK), RGB(50, 25, 10));
    EXPECT_EQ(skin.Color(COOL_TEXT_LIGHT), RGB(200, 100, 40));
    // The peak colours have no shades.
    skin.SetColor(COOL_PEAK_HIGH, RGB(1, 2, 3));
    EXPECT_EQ(skin.Color(COOL_TEXT_LIGHT), RGB(200, 100, 40));
}

TEST_F(SkinTest, WithoutAutoShadesOnlyTheRoleChanges) {
    CCoolAddOn skin;
    // RM_GRADIENT alone, without RM_AUTOSHADES, switches the deriving off.
    skin.SetRenderMode(RM_GRADIENT);
    const COLORREF dark = skin.Color(COOL_BACK_DARK);
    skin.SetColor(COOL_BACK, RGB(200, 200, 200));
    EXPECT_EQ(skin.Color(COOL_BACK), RGB(200, 200, 200));
    EXPECT_EQ(skin.Color(COOL_BACK_DARK), dark);
}

TEST_F(SkinTest, RolesOutOfRangeAreIgnoredButStillDropTheCaches) {
    CountingSkin skin;
    skin.changes = 0;
    COLORREF colors[COOL_COLOR_COUNT];
    for (int role = 0; role < COOL_COLOR_COUNT; ++role)
        colors[role] = skin.Color(role);
    skin.SetColor(12, RGB(1, 2, 3));
    skin.SetColor(-1, RGB(1, 2, 3));
    // A refused role still counts as a change, so a caller cannot conclude from OnColorsChanged
    // that a colour differs.
    EXPECT_EQ(skin.changes, 2);
    for (int role = 0; role < COOL_COLOR_COUNT; ++role)
        EXPECT_EQ(skin.Color(role), colors[role]);
    // An arbitrary starting value: out of range, GetColor leaves the caller's variable as it was
    // instead of clearing it.
    COLORREF out = 0x12345678;
    skin.GetColor(12, &out);
    skin.GetColor(-1, &out);
    EXPECT_EQ(out, 0x12345678u);
    skin.GetColor(COOL_BACK, nullptr); // no write, no crash
}

struct ModeCase {
    int set;
    int get;
    bool flat;
};

class RenderModeTest : public SkinTest, public ::testing::WithParamInterface<ModeCase> {};

// Bit 2 is dropped on the way: 63 reads back as 61, and 2 as 0. A skin is flat exactly when bit 1
// is off, whatever else is set, so 4 | 32 is flat and 1 | 16 is not.
TEST_P(RenderModeTest, ReadsBackWithoutTheUnusedBit) {
    CountingSkin skin;
    skin.changes = 0;
    skin.SetRenderMode(GetParam().set);
    EXPECT_EQ(skin.GetRenderMode(), GetParam().get);
    EXPECT_EQ(skin.IsFlat(), GetParam().flat);
    // Holds for the case 9 too, which is the mode the skin already has: unlike ChangeLook,
    // SetRenderMode does not compare before dropping the caches.
    EXPECT_EQ(skin.changes, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, RenderModeTest,
                         ::testing::Values(ModeCase{2, 0, true}, ModeCase{63, 61, false},
                                           ModeCase{9, 9, false}, ModeCase{8, 8, true},
                                           ModeCase{0, 0, true}, ModeCase{1 | 16, 17, false},
                                           ModeCase{4 | 32, 36, true}));

TEST_F(SkinTest, RenderModeKeepsTheLookBits) {
    class LookSkin : public CCoolAddOn {
    public:
        // The 2 is the highest look this class accepts; looks run from 0 up to it.
        BOOL SetLook(int look) override { return ChangeLook(look, 2); }
        void OnColorsChanged() override { ++changes; }
        int changes = 0;
    } skin;
    skin.changes = 0;
    EXPECT_TRUE(skin.SetLook(0)); // the same look: nothing to drop
    EXPECT_EQ(skin.changes, 0);
    EXPECT_FALSE(skin.SetLook(3));
    EXPECT_FALSE(skin.SetLook(-1));
    EXPECT_EQ(skin.GetLook(), 0);
    EXPECT_TRUE(skin.SetLook(2));
    // Still 1 after two refused looks and one accepted, so a refusal drops nothing.
    EXPECT_EQ(skin.changes, 1);
    skin.SetRenderMode(63);
    // Setting all the mode bits must not spill into the look, nor the look into the mode read back
    // below.
    EXPECT_EQ(skin.GetLook(), 2);
    EXPECT_EQ(skin.GetRenderMode(), 61);
    // The base class offers no second look and refuses.
    CCoolAddOn plain;
    EXPECT_FALSE(plain.SetLook(1));
    EXPECT_EQ(plain.GetLook(), 0);
}

TEST_F(SkinTest, SystemColorsLeaveThePeaksAndRestoreAutoShades) {
    CountingSkin skin;
    skin.SetColor(COOL_PEAK_LOW, RGB(1, 2, 3));
    skin.SetColor(COOL_PEAK_HIGH, RGB(4, 5, 6));
    skin.changes = 0;
    skin.ResetToSystemColors();
    // The COOL_LUM group is built from this colour. Its light shades use 3.0 and 6.0 of it;
    // deriving them from COOL_LUM at 1.5 would give 2.25 and 4.5 instead, so they have to be set
    // one by one.
    const COLORREF caption = ::GetSysColor(2);
    EXPECT_EQ(skin.Color(COOL_BACK), ::GetSysColor(15));
    // Not derived from the face: the system's own shadow and highlight.
    EXPECT_EQ(skin.Color(COOL_BACK_DARK), ::GetSysColor(16));
    EXPECT_EQ(skin.Color(COOL_BACK_LIGHT), ::GetSysColor(20));
    EXPECT_EQ(skin.Color(COOL_TEXT), ::GetSysColor(18));
    EXPECT_EQ(skin.Color(COOL_TEXT_DARK), ::GetSysColor(17));
    EXPECT_EQ(skin.Color(COOL_TEXT_LIGHT), ::GetSysColor(14));
    EXPECT_EQ(skin.Color(COOL_LUM_LIGHTER), CCoolAddOn::ScaleColor(caption, 6.0f));
    EXPECT_EQ(skin.Color(COOL_LUM_LIGHT), CCoolAddOn::ScaleColor(caption, 3.0f));
    EXPECT_EQ(skin.Color(COOL_LUM_DARK), CCoolAddOn::ScaleColor(caption, 0.75f));
    EXPECT_EQ(skin.Color(COOL_LUM), CCoolAddOn::ScaleColor(caption, 1.5f));
    EXPECT_EQ(skin.Color(COOL_PEAK_LOW), RGB(1, 2, 3));
    EXPECT_EQ(skin.Color(COOL_PEAK_HIGH), RGB(4, 5, 6));
    // Auto shades must be on again after the reset, or a later SetColor would leave the old shades
    // standing.
    EXPECT_EQ(skin.GetRenderMode(), 9);
    EXPECT_GE(skin.changes, 1);

    // A skin without auto shades stays without.
    skin.SetRenderMode(RM_GRADIENT);
    skin.ResetToSystemColors();
    EXPECT_EQ(skin.GetRenderMode(), RM_GRADIENT);
}

TEST_F(SkinTest, LightPointIsStoredAndDropsTheCaches) {
    CountingSkin skin;
    skin.changes = 0;
    // A negative coordinate is kept as it is, since the light may lie outside the window.
    skin.SetLightPoint(POINT{-5, 40});
    EXPECT_EQ(skin.changes, 1);
    EXPECT_EQ(skin.LightPoint().x, -5);
    EXPECT_EQ(skin.LightPoint().y, 40);
    skin.GetLightPoint(nullptr);
}

TEST_F(SkinTest, KitMessagesActOnTheSkin) {
    CCoolAddOn skin;
    LRESULT result = 0;
    // Two answers have to be kept apart: the return value says whether the skin took the message,
    // and result is what the sender would receive.
    EXPECT_TRUE(skin.HandleCoolMessage(WM_COOL_SETCOLOR, COOL_BACK, RGB(200, 200, 200), &result,
                                       COOL_ANSWER_CONTROL));
    EXPECT_EQ(result, 1);
    COLORREF light = 0;
    skin.HandleCoolMessage(WM_COOL_GETCOLOR, COOL_BACK_LIGHT, reinterpret_cast<LPARAM>(&light),
                           &result, COOL_ANSWER_CONTROL);
    EXPECT_EQ(light, RGB(255, 255, 255));

    POINT point{3, 4};
    skin.HandleCoolMessage(WM_COOL_SETLIGHTPOINT, 0, reinterpret_cast<LPARAM>(&point), &result,
                           COOL_ANSWER_CONTROL);
    EXPECT_EQ(skin.LightPoint().x, 3);
    skin.HandleCoolMessage(WM_COOL_SETRENDERMODE, 0, 63, &result, COOL_ANSWER_CONTROL);
    int mode = 0;
    skin.HandleCoolMessage(WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&mode), &result,
                           COOL_ANSWER_CONTROL);
    EXPECT_EQ(mode, 61);

    // The layout record travels as seven 32-bit words, flags first and height last, so the buffer
    // must have room for all of them.
    std::int32_t words[7] = {};
    EXPECT_TRUE(skin.HandleCoolMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(words),
                                       &result, COOL_ANSWER_CONTROL));
    EXPECT_EQ(words[0], static_cast<std::int32_t>(0x80000033u));
    EXPECT_EQ(words[6], -1);

    // A control does not reset colours or hand out a background; a window
    // has no layout record; neither answers other messages.
    EXPECT_FALSE(skin.HandleCoolMessage(WM_COOL_RESETCOLORS, 0, 0, &result, COOL_ANSWER_CONTROL));
    EXPECT_FALSE(skin.HandleCoolMessage(WM_COOL_GETBACKGROUND, 0, 0, &result, COOL_ANSWER_CONTROL));
    EXPECT_FALSE(skin.HandleCoolMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(words),
                                        &result, COOL_ANSWER_WINDOW));
    EXPECT_FALSE(skin.HandleCoolMessage(0x0503, 0, 0, &result, COOL_ANSWER_WINDOW));

    // The background requests give what the operations give: nothing here.
    CCoolBitmap* bitmap = reinterpret_cast<CCoolBitmap*>(&skin);
    EXPECT_TRUE(skin.HandleCoolMessage(WM_COOL_GETBACKGROUND, 0, reinterpret_cast<LPARAM>(&bitmap),
                                       &result, COOL_ANSWER_WINDOW));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bitmap, nullptr);
}

TEST_F(SkinTest, SharedFontsLiveWithTheSkins) {
    // Any skin still alive would hold the fonts and spoil the null checks at both ends of the
    // test.
    ASSERT_EQ(CCoolAddOn::LiveCount(), 0);
    EXPECT_EQ(CCoolAddOn::BoldFont(), nullptr);
    {
        CCoolAddOn first;
        HFONT bold = CCoolAddOn::BoldFont();
        HFONT normal = CCoolAddOn::NormalFont();
        ASSERT_NE(bold, nullptr);
        ASSERT_NE(normal, nullptr);
        LOGFONTW font{};
        ASSERT_NE(::GetObjectW(bold, sizeof(font), &font), 0);
        EXPECT_EQ(font.lfWeight, 700);
        // A negative height asks Windows for the character height and not for the cell height.
        EXPECT_EQ(font.lfHeight, -14);
        EXPECT_EQ(font.lfQuality, 3);
        EXPECT_STREQ(font.lfFaceName, L"MS Shell Dlg 2");
        ASSERT_NE(::GetObjectW(normal, sizeof(font), &font), 0);
        EXPECT_EQ(font.lfWeight, 400);
        EXPECT_EQ(font.lfHeight, -11);
        {
            CCoolAddOn second;
            EXPECT_EQ(CCoolAddOn::LiveCount(), 2);
            // The same handle, so a second skin shares the fonts instead of making its own; its
            // end must not delete them while the first still lives.
            EXPECT_EQ(CCoolAddOn::BoldFont(), bold);
        }
        EXPECT_EQ(CCoolAddOn::BoldFont(), bold);
    }
    EXPECT_EQ(CCoolAddOn::LiveCount(), 0);
    // The last skin took the fonts with it, so a handle kept from before, such as bold, must not
    // be used beyond this point.
    EXPECT_EQ(CCoolAddOn::BoldFont(), nullptr);
    EXPECT_EQ(CCoolAddOn::NormalFont(), nullptr);
}

} // namespace
