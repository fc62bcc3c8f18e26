/*
 * Draws gradients, alpha blends and colour-key copies into small pictures and compares single
 * pixels with values worked out by hand. Many of the drawing tests come in pairs, with the image
 * library and without it, since the drawing context then takes another path. The library's
 * availability and the Windows version are process-wide settings that a test changes before it
 * makes its first picture, because live contexts hold on to the library they started with. The
 * last tests check the version table and the rounding that the fallback gradient's colours follow.
 */
#include "platform/ui/gdi/image_library.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/tests/kit_test_support.h"

namespace {

using namespace zk3x::skin::testing;

// Each channel of the outer colour is darker than that of the centre, so a higher red value means
// closer to the light.
constexpr COLORREF kOuter = RGB(20, 30, 40);
constexpr COLORREF kCentre = RGB(220, 200, 180);

TEST_F(SkinTest, GradientClampsAnOutsideLightPointIntoTheCallersVariable) {
    Picture picture(120, 80);
    ASSERT_TRUE(CCoolDC::HasGradientFill());
    const RECT rect{10, 10, 110, 60};
    // The light point is moved to at least 2 pixels inside the rectangle: x = -50 becomes 10 + 2 =
    // 12 and y = 500 becomes 60 - 2 = 58. The result is written back through the pointer, so
    // callers see their point change.
    POINT light{-50, 500};
    EXPECT_TRUE(picture.dc.DrawGradient(rect, kOuter, kCentre, &light, COOL_GRADIENT_RADIAL));
    EXPECT_EQ(light.x, 12);
    EXPECT_EQ(light.y, 58);
    // The brightest place is the clamped point, the far corner the darkest.
    EXPECT_LE(ChannelDistance(picture.At(12, 57), kCentre), 12);
    EXPECT_LE(ChannelDistance(picture.At(108, 11), kOuter), 12);
    // Nothing outside the rectangle.
    EXPECT_EQ(picture.At(5, 5), RGB(0, 0, 0));
    // The right edge of 110 is exclusive, so column 110 must stay black.
    EXPECT_EQ(picture.At(110, 30), RGB(0, 0, 0));

    // The opposite corner: x = 1000 becomes 110 - 2 = 108 and y = -1000 becomes 10 + 2 = 12. A
    // point already inside, as in the next case, is left alone.
    POINT far{1000, -1000};
    picture.dc.DrawGradient(rect, kOuter, kCentre, &far, COOL_GRADIENT_PYRAMID);
    EXPECT_EQ(far.x, 108);
    EXPECT_EQ(far.y, 12);
    POINT inside{40, 30};
    picture.dc.DrawGradient(rect, kOuter, kCentre, &inside, COOL_GRADIENT_RADIAL);
    EXPECT_EQ(inside.x, 40);
    EXPECT_EQ(inside.y, 30);
}

TEST_F(SkinTest, GradientFormsAreBrightestAtTheLightPoint) {
    for (UINT form : {COOL_GRADIENT_RADIAL, COOL_GRADIENT_PYRAMID}) {
        Picture picture(100, 60);
        POINT light{70, 20};
        ASSERT_TRUE(picture.dc.DrawGradient(RECT{0, 0, 100, 60}, kOuter, kCentre, &light, form));
        EXPECT_LE(ChannelDistance(picture.At(70, 20), kCentre), 8) << form;
        // The pyramid's corners are the outer colour; the radial rim is only
        // as dark as its distance from the light point makes it.
        const int cornerTolerance = form == COOL_GRADIENT_PYRAMID ? 8 : 60;
        EXPECT_LE(ChannelDistance(picture.At(0, 59), kOuter), cornerTolerance) << form;
        // (60, 25) is about 11 pixels from the light point and (10, 50) about 67, so the first
        // must be brighter in both forms.
        EXPECT_GT(GetRValue(picture.At(60, 25)), GetRValue(picture.At(10, 50))) << form;
    }
}

// A null light point is allowed; the default lies a sixteenth of the size plus one pixel in from
// the top left, here (11, 6).
TEST_F(SkinTest, GradientWithoutLightPointCentresNearTheTopLeft) {
    Picture picture(160, 80);
    ASSERT_TRUE(picture.dc.DrawGradient(RECT{0, 0, 160, 80}, kOuter, kCentre, nullptr,
                                        COOL_GRADIENT_PYRAMID));
    // (0 + 160/16 + 1, 0 + 80/16 + 1)
    EXPECT_LE(ChannelDistance(picture.At(11, 6), kCentre), 8);
}

TEST_F(SkinTest, EmptyGradientDrawsNothingAndKeepsThePoint) {
    Picture picture(20, 20);
    POINT light{-9, -9};
    // The first rectangle has no width, the second has its bottom above its top. Both are refused
    // before the light point is clamped, so it stays at -9.
    EXPECT_FALSE(picture.dc.DrawGradient(RECT{5, 5, 5, 15}, kOuter, kCentre, &light, 0));
    EXPECT_FALSE(picture.dc.DrawGradient(RECT{5, 15, 10, 5}, kOuter, kCentre, &light, 0));
    EXPECT_EQ(light.x, -9);
    EXPECT_EQ(picture.At(5, 10), RGB(0, 0, 0));
}

TEST_F(SkinTest, WithoutTheImageLibraryTheGradientIsTwoBandsAndIgnoresTheLight) {
    // This must come before the pictures, since the first live context settles whether the library
    // is used.
    zk3x::gdi::testing::SetImageLibraryAvailable(false);
    Picture first(40, 100);
    Picture second(40, 100);
    ASSERT_FALSE(CCoolDC::HasGradientFill());
    POINT light{-50, 500};
    EXPECT_TRUE(first.dc.DrawGradient(RECT{0, 0, 40, 100}, kOuter, kCentre, &light, 0));
    EXPECT_EQ(light.x, -50); // neither clamped nor used
    EXPECT_EQ(light.y, 500);
    // Another light point and another form must give the same pixels as the first picture, because
    // the fallback uses neither.
    POINT other{35, 5};
    second.dc.DrawGradient(RECT{0, 0, 40, 100}, kOuter, kCentre, &other, COOL_GRADIENT_PYRAMID);
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 40; x += 13)
            ASSERT_EQ(first.At(x, y), second.At(x, y)) << x << "," << y;
    // Outer at the top, centre reached at the middle, back towards outer.
    EXPECT_EQ(first.At(20, 0), kOuter);
    EXPECT_EQ(first.At(20, 50), kCentre);
    EXPECT_LE(ChannelDistance(first.At(20, 99), kOuter), 5);
    // Row 25 is halfway down the upper band: (20 + 220) / 2 = 120, (30 + 200) / 2 = 115 and (40 +
    // 180) / 2 = 110. Row 99 has gone 49 of 50 steps back, so its red is 220 - 196 = 24, within
    // the tolerance of 5 around 20.
    EXPECT_LE(ChannelDistance(first.At(20, 25), RGB(120, 115, 110)), 3);
    // Rows are uniform.
    EXPECT_EQ(first.At(0, 30), first.At(39, 30));
}

TEST_F(SkinTest, FallbackFillDrawsRectanglesInStripsAndNoTriangles) {
    zk3x::gdi::testing::SetImageLibraryAvailable(false);
    Picture picture(12, 4, RGB(1, 1, 1));
    // Corners given in reverse: the strips still run from the first vertex's
    // colour.
    TRIVERTEX v[2] = {{10, 4, 0x0000, 0x6400, 0xFF00, 0}, {0, 0, 0xFF00, 0x6400, 0x0000, 0}};
    GRADIENT_RECT rect{0, 1};
    EXPECT_TRUE(picture.dc.GradientFill(v, 2, &rect, 1, GRADIENT_FILL_RECT_H));
    // Column i: start + MulDiv(i, end − start, 10).
    EXPECT_EQ(picture.At(0, 2), RGB(0, 100, 255));
    // Red is 0 + MulDiv(1, 255, 10), where 25.5 rounds to 26, and blue is 255 - 26 = 229. In
    // column 5 the 127.5 rounds to 128, which leaves 127 for blue.
    EXPECT_EQ(picture.At(1, 2), RGB(26, 100, 229));
    EXPECT_EQ(picture.At(5, 0), RGB(128, 100, 127));
    EXPECT_EQ(picture.At(9, 3), RGB(230, 100, 25));
    // Column 10 is the exclusive right edge and keeps the picture's initial colour.
    EXPECT_EQ(picture.At(10, 2), RGB(1, 1, 1));

    Picture triangles(10, 10, RGB(1, 1, 1));
    TRIVERTEX t[3] = {{0, 0, 0xFF00, 0, 0, 0}, {10, 0, 0xFF00, 0, 0, 0}, {0, 10, 0xFF00, 0, 0, 0}};
    GRADIENT_TRIANGLE tri{0, 1, 2};
    // The fallback reports failure for triangles and leaves the picture untouched, so a caller can
    // tell that nothing was drawn.
    EXPECT_FALSE(triangles.dc.GradientFill(t, 3, &tri, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_EQ(triangles.At(1, 1), RGB(1, 1, 1));
}

TEST_F(SkinTest, AlphaBlendWithTheLibraryBlends) {
    Picture source(4, 4, RGB(200, 0, 0));
    Picture blended(4, 4, RGB(0, 0, 200));
    // An alpha of 128 out of 255 takes about half of each: 200 * 128 / 255 is about 100 red, and
    // about 100 blue remains.
    EXPECT_TRUE(blended.dc.AlphaBlend(0, 0, 4, 4, source.dc, 0, 0, 4, 4, 0, 128));
    EXPECT_LE(ChannelDistance(blended.At(1, 1), RGB(100, 0, 100)), 2);
}

TEST_F(SkinTest, WithoutTheLibraryAlphaIsIgnored) {
    zk3x::gdi::testing::SetImageLibraryAvailable(false);
    Picture source(4, 4, RGB(200, 0, 0));
    Picture copied(4, 4, RGB(0, 0, 200));
    // The fallback is a plain copy that still reports success, so the return value does not tell
    // whether blending took place.
    EXPECT_TRUE(copied.dc.AlphaBlend(0, 0, 4, 4, source.dc, 0, 0, 4, 4, 0, 128));
    EXPECT_EQ(copied.At(1, 1), RGB(200, 0, 0));
}

// A source with a key-coloured cross on red, copied onto blue: the cross must
// show blue, the rest red, on every path of the colour-key blit.
void ExpectKeyShowsDestination() {
    Picture source(6, 6, RGB(200, 0, 0));
    // The key fills columns 2 and 3 over the full height. Copied to (2, 2), these become columns 4
    // and 5 of the destination, rows 2 to 7.
    source.dc.FillSolidRect(2, 0, 2, 6, COOL_COLOR_KEY);
    // An unusual background colour, so that the last check notices a blit that changes it and does
    // not restore it.
    source.dc.SetBkColor(RGB(1, 2, 3));
    Picture dest(10, 10, RGB(0, 0, 200));
    EXPECT_TRUE(dest.dc.TransparentBlt(2, 2, 6, 6, source.dc, 0, 0, COOL_COLOR_KEY));
    EXPECT_EQ(dest.At(2, 2), RGB(200, 0, 0));
    // (4, 4) comes from source pixel (2, 2) and (5, 7) from (3, 5), both in the key. (7, 7) comes
    // from (5, 5), which is red. (1, 1) and (8, 8) lie just outside the copied square.
    EXPECT_EQ(dest.At(4, 4), RGB(0, 0, 200));
    EXPECT_EQ(dest.At(5, 7), RGB(0, 0, 200));
    EXPECT_EQ(dest.At(7, 7), RGB(200, 0, 0));
    EXPECT_EQ(dest.At(1, 1), RGB(0, 0, 200));
    EXPECT_EQ(dest.At(8, 8), RGB(0, 0, 200));
    // The source's background colour is put back.
    EXPECT_EQ(source.dc.GetBkColor(), RGB(1, 2, 3));
}

TEST_F(SkinTest, ColourKeyBlitWithTheLibrary) {
    ExpectKeyShowsDestination();
}

TEST_F(SkinTest, ColourKeyBlitWithoutTheLibrary) {
    zk3x::gdi::testing::SetImageLibraryAvailable(false);
    ExpectKeyShowsDestination();
}

TEST_F(SkinTest, ColourKeyBlitBelowTheNtFamilyUsesTheKitsOwn) {
    // Platform 1 with version 4.10 gives level 3, below the 5 of the NT family, although the image
    // library stays available.
    zk3x::skin::testing::SetWindowsVersion(1, 4, 10);
    EXPECT_EQ(CCoolDC::WindowsLevel(), 3);
    ExpectKeyShowsDestination();
}

TEST_F(SkinTest, OwnColourKeyBlitHonoursTheSourceOffset) {
    zk3x::gdi::testing::SetImageLibraryAvailable(false);
    Picture source(8, 8, RGB(0, 200, 0));
    source.dc.FillSolidRect(4, 4, 4, 4, COOL_COLOR_KEY);
    Picture dest(4, 4, RGB(0, 0, 200));
    // Destination (x, y) reads source (x + 2, y + 2). So (3, 0) reads green at (5, 2), while (2,
    // 2) reads (4, 4), the first key pixel.
    dest.dc.TransparentBlt(0, 0, 4, 4, source.dc, 2, 2, COOL_COLOR_KEY);
    EXPECT_EQ(dest.At(0, 0), RGB(0, 200, 0));
    EXPECT_EQ(dest.At(3, 0), RGB(0, 200, 0));
    EXPECT_EQ(dest.At(2, 2), RGB(0, 0, 200));
    EXPECT_EQ(dest.At(3, 3), RGB(0, 0, 200));
}

TEST_F(SkinTest, TheLibraryIsHeldFromTheFirstContextToTheLast) {
    // A context left over from elsewhere would keep the library held and make the following checks
    // meaningless.
    ASSERT_EQ(zk3x::skin::testing::LiveContextCount(), 0);
    {
        CCoolDC first;
        EXPECT_TRUE(CCoolDC::HasGradientFill());
        // Switching the library off now changes nothing for live contexts.
        zk3x::gdi::testing::SetImageLibraryAvailable(false);
        CCoolDC second;
        EXPECT_TRUE(CCoolDC::HasGradientFill());
    }
    EXPECT_EQ(zk3x::skin::testing::LiveContextCount(), 0);
    // With no context left the library was let go, so this one looks for it again and finds it
    // switched off.
    CCoolDC later;
    EXPECT_FALSE(CCoolDC::HasGradientFill());
}

// One answer of the system's version query and the level expected for it.
struct LevelCase {
    DWORD platform, major, minor;
    int level;
};

// The level is worked out from three numbers alone, so no drawing fixture is needed.
class WindowsLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(WindowsLevelTest, FromTheVersionAnswer) {
    EXPECT_EQ(zk3x::skin::WindowsLevelOf(GetParam().platform, GetParam().major, GetParam().minor),
              GetParam().level);
}

// Platform 2 gives 5 whatever the version. On platform 1 the version decides: 4.0 gives 2, 4.1 and
// 4.10 give 3, 4.90 and 5.0 give 4. The other platform numbers tried, 0 and 7, fall back to 1.
INSTANTIATE_TEST_SUITE_P(Versions, WindowsLevelTest,
                         ::testing::Values(LevelCase{2, 6, 1, 5}, LevelCase{2, 4, 0, 5},
                                           LevelCase{1, 4, 0, 2}, LevelCase{1, 4, 1, 3},
                                           LevelCase{1, 4, 10, 3}, LevelCase{1, 4, 90, 4},
                                           LevelCase{1, 5, 0, 4}, LevelCase{0, 3, 1, 1},
                                           LevelCase{7, 4, 0, 1}));

// With no version set by the test, the context class must answer the same as the system query.
TEST_F(SkinTest, ThisSystemIsOfTheNtFamily) {
    EXPECT_EQ(zk3x::skin::SystemWindowsLevel(), 5);
    EXPECT_EQ(CCoolDC::WindowsLevel(), 5);
}

TEST(SkinMulDiv, RoundsHalvesAwayFromZero) {
    // 1 * 255 / 10 is 25.5 and becomes 26; the negative counterpart becomes -26, so rising and
    // falling channels step alike. A divisor of zero answers -1 instead of trapping.
    EXPECT_EQ(zk3x::skin::MulDiv(1, 255, 10), 26);
    EXPECT_EQ(zk3x::skin::MulDiv(5, 255, 10), 128);
    EXPECT_EQ(zk3x::skin::MulDiv(1, -255, 10), -26);
    EXPECT_EQ(zk3x::skin::MulDiv(5, -255, 10), -128);
    EXPECT_EQ(zk3x::skin::MulDiv(3, 4, 0), -1);
}

} // namespace
