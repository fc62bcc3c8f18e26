// The control panel's pictures: the files the build draws load as the panel
// loads them, at the sizes its windows and faders need; see-through parts
// carry exactly the key colours the panel's controls are given; white text
// reads on the backgrounds; the icon has see-through corners at every size.
#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/resource.h"
#include "tools/panel-artwork/panel_artwork.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace zk3x;
using namespace zk3x::artwork;
using namespace zk3x::artwork::panel;
namespace fs = std::filesystem;

// Takes each byte of the path as one wide character, so the build folders' paths have to be ASCII.
std::wstring Wide(const fs::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

// Relative luminance as the WCAG contrast rules define it: each channel is made linear, then
// weighted. White gives 1, black 0, and the alpha byte plays no part.
double Luminance(std::uint32_t p) {
    auto lin = [](unsigned c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((p >> 16) & 0xFF) + 0.7152 * lin((p >> 8) & 0xFF) + 0.0722 * lin(p & 0xFF);
}

// Turns a COLORREF, whose lowest byte is red, into an opaque pixel whose lowest byte is blue. The
// lamp's key 0xFFFF00 has red 0, green 255 and blue 255, so it becomes 0xFF00FFFF.
std::uint32_t Pixel(COLORREF c) {
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

TEST(PanelArtworkFiles, EveryBuiltPictureLoadsFromItsPathAtItsSize) {
    struct Case {
        fs::path file;
        int width, height;
    };
    const fs::path skinz = ZK3X_SKINZ_DIR_FOR_TESTS;
    const fs::path pictures = ZK3X_PANEL_PICTURES_DIR_FOR_TESTS;
    const Case cases[] = {
        {skinz / "background.bmp", kSheetWidth, kSheetHeight},
        {skinz / "backgroundsce.bmp", ScenesWidth(), ScenesHeight()},
        {skinz / "noppi.bmp", kKnobWidth, kKnobHeight},
        {skinz / "noppiLo.bmp", kKnobWidth, kKnobHeight},
        {pictures / "sync-on.bmp", kLampSize, kLampSize},
        {pictures / "sync-off.bmp", kLampSize, kLampSize},
        {pictures / "about.bmp", kBadgeSize, kBadgeSize},
    };
    // Template 135 is 176 x 105 dialog units.
    EXPECT_EQ(ScenesWidth(), 264);
    // With base units of 6 x 13 pixels the width is 176 * 6 / 4 = 264, and the height 105 * 13 / 8
    // = 170.6, rounded up to 171.
    EXPECT_EQ(ScenesHeight(), 171);
    for (const Case& c : cases) {
        // Zero for both sizes, without LR_DEFAULTSIZE, keeps the file's own size; asking for a
        // size would stretch the picture and hide a wrong one.
        gdi::Owned<HBITMAP> bitmap(static_cast<HBITMAP>(
            LoadImageW(nullptr, Wide(c.file).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
        ASSERT_NE(bitmap.Get(), nullptr) << c.file;
        BITMAP info{};
        ASSERT_NE(GetObjectW(bitmap.Get(), sizeof info, &info), 0) << c.file;
        EXPECT_EQ(info.bmWidth, c.width) << c.file;
        EXPECT_EQ(info.bmHeight, c.height) << c.file;
    }
}

TEST(PanelArtwork, BackgroundsAreOpaqueAndWhiteTextReadsOnThem) {
    for (const Image& picture : {DrawSheetBackground(kSheetWidth, kSheetHeight),
                                 DrawScenesBackground(ScenesWidth(), ScenesHeight())}) {
        // Both start at the far end of the range, so the first pixel replaces them. The contrast
        // formula (1 + 0.05) / (L + 0.05) >= 4.5 allows a luminance L of about 0.183 at most.
        double brightest = 0, darkest = 1;
        for (std::uint32_t p : picture.pixels) {
            ASSERT_EQ(p >> 24, 0xFFu);
            brightest = std::max(brightest, Luminance(p));
            darkest = std::min(darkest, Luminance(p));
        }
        // Contrast with white of at least 4.5 even on the blue rules (the
        // page texts are white).
        EXPECT_LE(brightest, 1.05 / 4.5 - 0.05);
        EXPECT_GT(brightest - darkest, 0.01) << "a surface, not a flat fill";
    }
}

TEST(PanelArtwork, KnobsAreOpaqueAndTheDisabledOneIsDimmer) {
    const Image on = DrawKnob(true), off = DrawKnob(false);
    ASSERT_EQ(on.width, kKnobWidth);
    ASSERT_EQ(on.height, kKnobHeight);
    double sumOn = 0, sumOff = 0;
    // One index walks both knobs, so they must have the same number of pixels; that also lets the
    // plain sums stand for average brightness.
    for (std::size_t i = 0; i < on.pixels.size(); ++i) {
        ASSERT_EQ(on.pixels[i] >> 24, 0xFFu) << "the fader copies the knob as it is";
        sumOn += Luminance(on.pixels[i]);
        sumOff += Luminance(off.pixels[i]);
    }
    EXPECT_LT(sumOff, sumOn * 0.8);
    // The level mark across the middle stands out on the enabled knob.
    const int mid = kKnobHeight / 2;
    // The middle row is 31 / 2 = 15, compared with row 12 in the same column, 8.
    EXPECT_GT(Luminance(on.At(kKnobWidth / 2, mid)), 3 * Luminance(on.At(kKnobWidth / 2, mid - 3)));
}

TEST(PanelArtwork, KeyedPicturesAreSeeThroughOnlyOutsideTheirShape) {
    struct Case {
        const char* name;
        Image picture;
        COLORREF key;
    };
    const Case cases[] = {
        {"synced lamp", DrawSyncLamp(true), kLampKey},
        {"not-synced lamp", DrawSyncLamp(false), kLampKey},
        {"About badge", DrawAboutBadge(), kBadgeKey},
    };
    for (const Case& c : cases) {
        const Image& p = c.picture;
        const std::uint32_t key = Pixel(c.key);
        EXPECT_EQ(p.At(0, 0), key) << c.name;
        EXPECT_EQ(p.At(p.width - 1, p.height - 1), key) << c.name;
        EXPECT_NE(p.At(p.width / 2, p.height / 2), key) << c.name;
        // One row below the top edge, at the middle column: (5, 1) on the lamp and (16, 1) on the
        // badge.
        EXPECT_NE(p.At(p.width / 2, 1), key) << c.name << ": the shape reaches the edges";
        // No pixel inside comes near the key, which would make holes.
        for (std::uint32_t px : p.pixels) {
            // The key is opaque, so what remains to catch is a pixel that differs from it in alpha
            // alone, such as 0x8000FFFF beside 0xFF00FFFF. It would turn into the key once the
            // alpha is dropped.
            if (px != key) {
                EXPECT_FALSE((px & 0xFFFFFF) == (key & 0xFFFFFF)) << c.name;
            }
        }
    }
    EXPECT_GT(Luminance(DrawSyncLamp(true).At(kLampSize / 2, kLampSize / 2)),
              5 * Luminance(DrawSyncLamp(false).At(kLampSize / 2, kLampSize / 2)));
}

TEST(PanelArtwork, IconHasSeeThroughCornersAndAnOpaqueMiddleAtEverySize) {
    for (int size : {16, 32, 48}) {
        const Image icon = DrawPanelIcon(size);
        // The size is asserted first because the corner checks below take their coordinates from
        // it.
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        EXPECT_EQ(icon.At(0, 0) >> 24, 0u) << size;
        EXPECT_EQ(icon.At(size - 1, size - 1) >> 24, 0u) << size;
        EXPECT_EQ(icon.At(size / 2, size / 2) >> 24, 255u) << size;
        EXPECT_EQ(icon.At(size / 2, 2) >> 24, 255u) << size;
    }
    // Sizes below 16 are refused with an exception rather than drawn badly.
    EXPECT_THROW(DrawPanelIcon(8), std::invalid_argument);
}

} // namespace
