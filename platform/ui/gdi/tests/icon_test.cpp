/*
 * Checks icons and cursors built from pixels, from mask and colour bitmaps and from the shared
 * system set. Most tests draw an icon into a small picture of known colour and read pixels back,
 * so the expected values depend on that background. Icons made by a test are destroyed by it,
 * while system icons stay valid after DestroyIcon. One test installs a resource loader, which is
 * shared state, and has to remove it before it ends.
 */
#include "platform/ui/gdi/icon.h"
#include "platform/ui/gdi/tests/gdi_fixture.h"

#include <gtest/gtest.h>
#include <vector>

using namespace zk3x::gdi;
using zk3x::gdi::test::Picture;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST(Icons, PixelIconsDrawWithTheirAlphaAtAnySize) {
    // 2 × 2: opaque red, transparent, half-transparent blue, opaque green.
    const std::vector<std::uint32_t> px = {0xFFFF0000, 0x00000000, 0x800000FF, 0xFF00FF00};
    HICON icon = CreateIconFromPixels(2, 2, px.data());
    ASSERT_NE(icon, nullptr);
    Picture pic(8, 8);
    ASSERT_TRUE(DrawIconEx(pic.dc(), 0, 0, icon, 2, 2, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(pic.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(pic.At(1, 0), kWhite);
    // Blue at alpha 128 over white: red and green keep 127/255 of 255, which is 127, and blue
    // stays full.
    EXPECT_EQ(pic.At(0, 1), RGB(127, 127, 255));
    EXPECT_EQ(pic.At(1, 1), RGB(0, 255, 0));
    ASSERT_TRUE(DrawIconEx(pic.dc(), 4, 4, icon, 4, 4, 0, nullptr, DI_NORMAL));
    // At 4 × 4 each icon pixel covers a 2 × 2 block: (5, 5) lies in the red one, (7, 7) in the
    // green one and (7, 4) in the transparent one.
    EXPECT_EQ(pic.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(pic.At(7, 7), RGB(0, 255, 0));
    EXPECT_EQ(pic.At(7, 4), kWhite);

    HICON copy = CopyIcon(icon);
    EXPECT_NE(copy, icon);
    EXPECT_TRUE(DestroyIcon(icon));
    // The handle is dead after the first call, so a second one must fail. The copy has its own
    // handle and remains usable.
    EXPECT_FALSE(DestroyIcon(icon));
    SIZE size{};
    EXPECT_TRUE(IconSize(copy, &size));
    EXPECT_EQ(size.cx, 2);
    EXPECT_TRUE(DestroyIcon(copy));
}

TEST(Icons, AnIconDrawnSmallerKeepsItsThinLinesOnEverySide) {
    // 8 × 8: a one-pixel black frame around white.
    std::vector<std::uint32_t> px(64, 0xFFFFFFFF);
    // In order: the top row, the bottom row, the left column and the right column.
    for (int i = 0; i < 8; ++i)
        px[i] = px[56 + i] = px[i * 8] = px[i * 8 + 7] = 0xFF000000;
    HICON icon = CreateIconFromPixels(8, 8, px.data());
    ASSERT_NE(icon, nullptr);
    Picture pic(4, 4);
    ASSERT_TRUE(DrawIconEx(pic.dc(), 0, 0, icon, 4, 4, 0, nullptr, DI_NORMAL));
    // Each edge pixel covers one black and one white column or row.
    for (const POINT p : {POINT{0, 1}, POINT{3, 1}, POINT{1, 0}, POINT{1, 3}})
        EXPECT_EQ(pic.At(p.x, p.y), RGB(127, 127, 127)) << p.x << "," << p.y;
    // Each picture pixel averages a 2 × 2 block. This one covers only white; an edge pixel has two
    // black of four, 127; the corner has three black of four, 255 / 4 = 63.
    EXPECT_EQ(pic.At(1, 1), kWhite);
    EXPECT_EQ(pic.At(0, 0), RGB(63, 63, 63));
    DestroyIcon(icon);
}

TEST(Icons, MaskAndColourIconsAndTheirInfo) {
    // Mask: left column see-through (white), right column drawn (black).
    const BYTE maskRows[4] = {0x80, 0, 0x80, 0};
    // Rows given to CreateBitmap are padded to two bytes, hence the zero after each mask byte. The
    // top bit is the leftmost pixel.
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskRows);
    Picture colour(2, 2, RGB(0, 0, 0));
    SetPixel(colour.dc(), 1, 0, RGB(200, 0, 0));
    SetPixel(colour.dc(), 1, 1, RGB(200, 0, 0));
    ICONINFO info{TRUE, 0, 0, mask, colour.bitmap()};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(DeleteObject(mask)) << "the icon keeps its own copies";
    Picture pic(2, 2, RGB(0, 0, 255));
    // Zero for width and height, without DI_DEFAULTSIZE, draws the icon at its own size.
    DrawIconEx(pic.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(pic.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(pic.At(1, 1), RGB(200, 0, 0));

    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(icon, &back));
    EXPECT_TRUE(back.fIcon);
    BITMAP bm{};
    GetObjectW(back.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidth, 2);
    // GetIconInfo makes new bitmaps for the caller, who has to delete both.
    DeleteObject(back.hbmMask);
    DeleteObject(back.hbmColor);
    DestroyIcon(icon);
}

TEST(Icons, SystemIconsAndCursorsAreSharedAndKnownById) {
    HICON app = LoadIconW(nullptr, IDI_APPLICATION);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, IDI_APPLICATION), app);
    EXPECT_TRUE(DestroyIcon(app));
    EXPECT_EQ(LoadIconW(nullptr, IDI_APPLICATION), app) << "a shared icon survives DestroyIcon";
    Picture pic(16, 16);
    EXPECT_TRUE(DrawIconEx(pic.dc(), 0, 0, app, 16, 16, 0, nullptr, DI_NORMAL));
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            drawn += pic.At(x, y) != kWhite;
    // Asks only that a fair part of the 256 pixels was drawn, so the test does not depend on the
    // exact picture.
    EXPECT_GT(drawn, 50);

    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(hand, nullptr);
    EXPECT_NE(arrow, hand);
    // 32649 is the resource number behind IDC_HAND.
    EXPECT_EQ(SystemImageId(hand), 32649u);
    // A number that names no system cursor gives null, not a default cursor.
    EXPECT_EQ(LoadCursorW(nullptr, zk3x::gdi::detail::IntResource(1)), nullptr);

    // Module resources go through the loader the resource code installs.
    EXPECT_EQ(LoadIconW(reinterpret_cast<HINSTANCE>(1), zk3x::gdi::detail::IntResource(128)),
              nullptr);
    // The name carries the number 128 in place of a pointer, so it is compared as an integer and
    // never read as text.
    SetResourceImageLoader([&](HINSTANCE, LPCWSTR name, UINT type, int, int) -> HANDLE {
        return type == IMAGE_ICON && reinterpret_cast<ULONG_PTR>(name) == 128 ? app : nullptr;
    });
    EXPECT_EQ(LoadIconW(reinterpret_cast<HINSTANCE>(1), zk3x::gdi::detail::IntResource(128)), app);
    // The loader refers to the local variable app and must be gone before the test returns.
    SetResourceImageLoader(nullptr);
}

} // namespace

namespace {

TEST(Icons, MonochromeIconsKeepAndAndXorMasksInOneBitmap) {
    // 1 × 1: AND bit 0 and XOR bit 1 (white); the lower half is the image.
    const BYTE rows[4] = {0x00, 0, 0x80, 0};
    // Without a colour bitmap the mask holds both halves, AND above XOR, so a bitmap two rows high
    // makes an icon one row high.
    HBITMAP both = CreateBitmap(1, 2, 1, 1, rows);
    ICONINFO info{TRUE, 0, 0, both, nullptr};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    SIZE size{};
    IconSize(icon, &size);
    EXPECT_EQ(size.cy, 1);
    Picture pic(1, 1, RGB(0, 0, 255));
    DrawIconEx(pic.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    // The AND bit 0 clears the blue background and the XOR with white then gives white.
    EXPECT_EQ(pic.At(0, 0), kWhite);
    DestroyIcon(icon);
    DeleteObject(both);
}

TEST(Icons, PixelsForTheDisplayApplyTheMask) {
    const BYTE maskRows[4] = {0x80, 0, 0x80, 0}; // left column see-through
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskRows);
    Picture colour(2, 2, RGB(0, 0, 200));
    // FALSE makes a cursor, with its hotspot at (1, 0); both are read back below.
    ICONINFO info{FALSE, 1, 0, mask, colour.bitmap()};
    HCURSOR cursor = CreateIconIndirect(&info);
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(IconPixels(cursor, &w, &h, &px));
    ASSERT_EQ(px.size(), 4u);
    // A see-through pixel becomes zero in all four channels, although the colour bitmap is blue
    // there. A drawn one gets full alpha, and its blue of 200 is 0xC8.
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[1], 0xFF0000C8u);
    ICONINFO back{};
    GetIconInfo(cursor, &back);
    EXPECT_FALSE(back.fIcon);
    EXPECT_EQ(back.xHotspot, 1u);
    DeleteObject(back.hbmMask);
    DeleteObject(back.hbmColor);
    DestroyCursor(cursor);
    DeleteObject(mask);
}

} // namespace
