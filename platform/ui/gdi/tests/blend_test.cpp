/*
 * Checks gradients, alpha blending and colour-key copies by drawing into small memory pictures and
 * reading single pixels back. Where a result depends on rounding or on the sampling point, the
 * check allows a small channel distance; elsewhere it wants the exact colour. Refused calls are
 * tested beside the ones that draw. The last test builds the colour-key copy from plain raster
 * operations and also checks that no graphics object is left over.
 */
#include "platform/ui/gdi/image_library.h"
#include "platform/ui/gdi/tests/gdi_fixture.h"

#include <gtest/gtest.h>

using namespace zk3x::gdi;
using zk3x::gdi::test::ChannelDistance;
using zk3x::gdi::test::Picture;

namespace {

// Vertex channels are 16 bits wide, so an 8-bit value goes into the high byte: 200 becomes 0xC800.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF c, BYTE alpha = 0) {
    return TRIVERTEX{x,
                     y,
                     static_cast<COLOR16>(GetRValue(c) << 8),
                     static_cast<COLOR16>(GetGValue(c) << 8),
                     static_cast<COLOR16>(GetBValue(c) << 8),
                     static_cast<COLOR16>(alpha << 8)};
}

TEST(Gradient, RectangleModesRunFromTheFirstToTheSecondVertex) {
    Picture pic(100, 10);
    TRIVERTEX v[2] = {Vertex(0, 0, RGB(0, 0, 0)), Vertex(100, 10, RGB(200, 100, 0))};
    GRADIENT_RECT mesh{0, 1};
    ASSERT_TRUE(GradientFill(pic.dc(), v, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(pic.At(0, 5), RGB(0, 0, 0));
    // Column 50 of 100 is halfway, which gives 200 / 2 and 100 / 2. Column 99 is one step short of
    // the end, about (198, 99, 0), hence the tolerance below.
    EXPECT_EQ(pic.At(50, 5), RGB(100, 50, 0));
    EXPECT_LE(ChannelDistance(pic.At(99, 5), RGB(200, 100, 0)), 2);
    EXPECT_EQ(pic.At(50, 0), pic.At(50, 9)) << "columns are bands";

    // Vertical: rows are bands; two rectangles make the kit's fallback shape.
    Picture tall(4, 100);
    // Vertex 1 ends the first band and starts the second. The second rectangle runs from x = 4
    // back to x = 0, so corners in reverse order must work too.
    TRIVERTEX w[3] = {Vertex(0, 0, RGB(0, 0, 0)), Vertex(4, 50, RGB(0, 200, 0)),
                      Vertex(0, 100, RGB(0, 0, 0))};
    GRADIENT_RECT bands[2] = {{0, 1}, {1, 2}};
    ASSERT_TRUE(GradientFill(tall.dc(), w, 3, bands, 2, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(tall.At(0, 0), RGB(0, 0, 0));
    // Row 50 is the first row of the second band and so has exactly the colour of vertex 1.
    EXPECT_EQ(tall.At(0, 50), RGB(0, 200, 0));
    EXPECT_EQ(tall.At(0, 25), tall.At(3, 25));
    // The second band fades back to black: green is about 160 at row 60 and about 40 at row 90.
    EXPECT_LT(GetGValue(tall.At(0, 90)), GetGValue(tall.At(0, 60)));

    // A bad index draws nothing and fails.
    GRADIENT_RECT bad{0, 7};
    EXPECT_FALSE(GradientFill(pic.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

TEST(Gradient, TrianglesTakeTheVertexColoursAtTheVertices) {
    Picture pic(40, 40);
    TRIVERTEX v[5] = {Vertex(0, 0, RGB(0, 0, 0)), Vertex(40, 0, RGB(0, 0, 0)),
                      Vertex(40, 40, RGB(0, 0, 0)), Vertex(0, 40, RGB(0, 0, 0)),
                      Vertex(20, 20, RGB(240, 120, 60))};
    // Four triangles share the centre vertex 4 and each takes one side of the square. Pixels on
    // the shared diagonals must belong to some triangle; a gap would stay white and fail the loop
    // below.
    GRADIENT_TRIANGLE mesh[4] = {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 0}};
    ASSERT_TRUE(GradientFill(pic.dc(), v, 5, mesh, 4, GRADIENT_FILL_TRIANGLE));
    EXPECT_EQ(pic.At(20, 20), RGB(240, 120, 60));
    EXPECT_EQ(pic.At(0, 0), RGB(0, 0, 0));
    // Halfway between the black left edge and the centre, so about half of (240, 120, 60).
    EXPECT_LE(ChannelDistance(pic.At(10, 20), RGB(120, 60, 30)), 8);
    // The pyramid covers the whole rectangle, and nothing outside it.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_NE(pic.At(x, y), RGB(255, 255, 255)) << x << "," << y;
}

TEST(AlphaBlend, ConstantAlphaMixesAndPerPixelAlphaIsPremultiplied) {
    Picture dest(2, 1, RGB(0, 0, 200));
    Picture src(2, 1, RGB(200, 0, 0));
    // A constant alpha of 128 weighs the source by 128/255 and the destination by 127/255: red is
    // about 100.4 and blue about 99.6.
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(dest.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, half));
    EXPECT_LE(ChannelDistance(dest.At(0, 0), RGB(100, 0, 100)), 1);
    // The block is one pixel wide, so its neighbour must keep its colour.
    EXPECT_EQ(dest.At(1, 0), RGB(0, 0, 200));

    // Per-pixel: a premultiplied half-transparent red over blue.
    BITMAPINFO info{};
    info.bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<std::uint32_t*>(bits);
    px[0] = 0x80800000; // alpha 128, red 128 (premultiplied 255 × 0.5)
    px[1] = 0x00000000; // fully transparent
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    Picture back(2, 1, RGB(0, 0, 200));
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(back.dc(), 0, 0, 2, 1, dc, 0, 0, 2, 1, perPixel));
    // Premultiplied red is added as it stands, 128, and blue keeps 127/255 of 200, about 100.
    // Multiplying red by its alpha again would give about 64.
    EXPECT_LE(ChannelDistance(back.At(0, 0), RGB(128, 0, 100)), 1);
    EXPECT_EQ(back.At(1, 0), RGB(0, 0, 200));

    // A source block outside the source picture is refused.
    EXPECT_FALSE(AlphaBlend(back.dc(), 0, 0, 2, 1, dc, 1, 0, 2, 1, perPixel));
    BLENDFUNCTION badOp{1, 0, 255, 0};
    EXPECT_FALSE(AlphaBlend(back.dc(), 0, 0, 1, 1, dc, 0, 0, 1, 1, badOp));
    // The old bitmap goes back first, because a bitmap cannot be deleted while it is selected into
    // a context.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(TransparentBlt, TheKeyColourShowsTheDestination) {
    const COLORREF key = RGB(5, 0, 5);
    Picture src(3, 1, RGB(10, 200, 10));
    SetPixel(src.dc(), 1, 0, key);
    Picture dest(6, 2, RGB(0, 0, 255));
    // The source is doubled both ways: destination columns 0 and 1 come from source column 0,
    // columns 2 and 3 from the key pixel, columns 4 and 5 from source column 2.
    ASSERT_TRUE(TransparentBlt(dest.dc(), 0, 0, 6, 2, src.dc(), 0, 0, 3, 1, key));
    EXPECT_EQ(dest.At(0, 0), RGB(10, 200, 10));
    EXPECT_EQ(dest.At(2, 1), RGB(0, 0, 255));
    EXPECT_EQ(dest.At(3, 1), RGB(0, 0, 255));
    EXPECT_EQ(dest.At(5, 0), RGB(10, 200, 10));
}

TEST(ImageLibrary, CanBeSwitchedOffForTheFallbacks) {
    ImageLibraryEntries on = ImageLibrary();
    EXPECT_NE(on.gradientFill, nullptr);
    EXPECT_NE(on.alphaBlend, nullptr);
    EXPECT_NE(on.transparentBlt, nullptr);
    zk3x::gdi::testing::SetImageLibraryAvailable(false);
    // The entries are copied while the library is off and checked after it is on again, so later
    // tests find it available.
    ImageLibraryEntries off = ImageLibrary();
    zk3x::gdi::testing::SetImageLibraryAvailable(true);
    EXPECT_EQ(off.gradientFill, nullptr);
    EXPECT_EQ(off.alphaBlend, nullptr);
    EXPECT_EQ(off.transparentBlt, nullptr);
    EXPECT_NE(ImageLibrary().alphaBlend, nullptr);
}

} // namespace

namespace {

// The kit's own colour-key blit for systems without the image library:
// a monochrome mask from the source with the key as background colour, then
// AND, AND and OR through two scratch pictures.
TEST(TransparentBlt, TheMaskSequenceOfTheFallbackGivesTheSameResult) {
    // Counted before the inner block opens; the pictures are freed where that block closes, so the
    // count after it can be compared.
    const std::size_t objectsBefore = GdiObjectCount();
    const COLORREF key = RGB(5, 0, 5);
    {
        Picture src(4, 1, RGB(250, 182, 107));
        SetPixel(src.dc(), 1, 0, key);
        SetPixel(src.dc(), 2, 0, key);
        Picture dest(4, 1, RGB(0, 120, 180));
        const int w = 4, h = 1;

        HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
        HDC maskDc = CreateCompatibleDC(dest.dc());
        HGDIOBJ oldMask = SelectObject(maskDc, mask);
        // In a copy from colour to monochrome, pixels equal to the source's background colour
        // become 1 and the others 0. Here the mask is 0, 1, 1, 0.
        const COLORREF oldBk = SetBkColor(src.dc(), key);
        BitBlt(maskDc, 0, 0, w, h, src.dc(), 0, 0, SRCCOPY);

        HBITMAP s1 = CreateCompatibleBitmap(dest.dc(), w, h);
        HBITMAP s2 = CreateCompatibleBitmap(dest.dc(), w, h);
        HDC d1 = CreateCompatibleDC(dest.dc());
        HDC d2 = CreateCompatibleDC(dest.dc());
        HGDIOBJ o1 = SelectObject(d1, s1);
        HGDIOBJ o2 = SelectObject(d2, s2);
        // Going back to colour, 1 bits take the background colour and 0 bits the text colour of
        // the target, so d1 and d2 must keep their initial white and black. The inverted mask is
        // white where the source is kept, and the AND then leaves the source with black at the key
        // pixels.
        BitBlt(d1, 0, 0, w, h, maskDc, 0, 0, NOTSRCCOPY);
        BitBlt(d1, 0, 0, w, h, src.dc(), 0, 0, SRCAND);
        // The opposite half: white at the key pixels, so the AND keeps the destination in columns
        // 1 and 2 and leaves black elsewhere.
        BitBlt(d2, 0, 0, w, h, maskDc, 0, 0, SRCCOPY);
        BitBlt(d2, 0, 0, w, h, dest.dc(), 0, 0, SRCAND);
        // Each column is black in one of the two pictures, so the OR joins them without mixing
        // colours.
        BitBlt(d1, 0, 0, w, h, d2, 0, 0, SRCPAINT);
        BitBlt(dest.dc(), 0, 0, w, h, d1, 0, 0, SRCCOPY);
        SetBkColor(src.dc(), oldBk);

        EXPECT_EQ(dest.At(0, 0), RGB(250, 182, 107));
        EXPECT_EQ(dest.At(1, 0), RGB(0, 120, 180));
        EXPECT_EQ(dest.At(2, 0), RGB(0, 120, 180));
        EXPECT_EQ(dest.At(3, 0), RGB(250, 182, 107));

        // The scratch bitmaps must be out of their contexts before they are deleted, or the checks
        // on DeleteObject would fail.
        SelectObject(d1, o1);
        SelectObject(d2, o2);
        SelectObject(maskDc, oldMask);
        for (HDC dc : {d1, d2, maskDc})
            DeleteDC(dc);
        for (HBITMAP b : {s1, s2, mask})
            EXPECT_TRUE(DeleteObject(b));
    }
    EXPECT_EQ(GdiObjectCount(), objectsBefore) << "every object was freed";
}

} // namespace
