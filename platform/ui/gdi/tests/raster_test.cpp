/*
 * Draws through the GDI calls into small in-memory pictures and reads single pixels back, to fix
 * the edge rules that callers rely on. Object tests come first, covering selection, deletion,
 * saved state and bitmap memory; then come figures, blits, clipping, regions and contexts that
 * draw on a shared surface. Most tests follow one cycle: create an object, select it and keep the
 * previous one, draw, check, select the previous one back, delete. That order matters, because
 * deleting a selected object is refused. Pixels are checked on both sides of an edge, as right and
 * bottom edges are exclusive.
 */
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/tests/gdi_fixture.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace zk3x::gdi;
using zk3x::gdi::test::MonoPicture;
using zk3x::gdi::test::Picture;

namespace {

// A COLORREF holds red in its low byte, while stored pixels hold blue there. So kRed is 0x0000FF
// as a number, and the DIB section test looks for 0xFF0000 in memory.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST(GdiObjects, SelectObjectReturnsThePreviousObjectAndDeleteRefusesSelectedOnes) {
    Picture pic(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(pic.dc(), pen);
    // A new context starts with the stock black pen, so that is what the first selection hands
    // back.
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen)) << "a selected pen stays";
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
    // Selecting the old pen returns the current one and releases it, which is why the next
    // deletion succeeds.
    EXPECT_EQ(SelectObject(pic.dc(), old), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u) << "a freed handle names nothing";
    // A second deletion of the same handle fails and frees nothing.
    EXPECT_FALSE(DeleteObject(pen));

    // A bitmap is in one context at most and can't be freed while there.
    EXPECT_FALSE(DeleteObject(pic.bitmap()));
    HDC other = CreateCompatibleDC(nullptr);
    // The picture's own context still holds the bitmap, so the second context gets null and keeps
    // what it had.
    EXPECT_EQ(SelectObject(other, pic.bitmap()), nullptr);
    DeleteDC(other);
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects ignore deletion";
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
}

TEST(GdiObjects, NewMemoryContextHasDefaultsAndAMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    EXPECT_EQ(GetTextColor(dc), kBlack);
    EXPECT_EQ(GetBkColor(dc), kWhite);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    // Describes the device, not the selected bitmap, which has one bit a pixel as checked below.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    BITMAP bm{};
    // GetObjectW returns the number of bytes it filled in, so equality with the structure size
    // means the whole of it is valid.
    ASSERT_EQ(GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Compatible with the context means like its bitmap: monochrome.
    HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
    GetObjectW(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(mono);
    DeleteDC(dc);
    EXPECT_EQ(GetObjectType(dc), 0u);
}

TEST(GdiObjects, SaveAndRestoreBringBackSelectionsAndAttributes) {
    Picture pic(4, 4);
    HBRUSH brush = CreateSolidBrush(kRed);
    // The returned level names this saved state. The selection, text colour and clip changed below
    // must all go back when it is restored.
    const int level = SaveDC(pic.dc());
    SelectObject(pic.dc(), brush);
    SetTextColor(pic.dc(), kBlue);
    IntersectClipRect(pic.dc(), 0, 0, 1, 1);
    // Refused because the brush is selected right now; once the restore has put the stock brush
    // back, the same call succeeds.
    EXPECT_FALSE(DeleteObject(brush));
    ASSERT_TRUE(RestoreDC(pic.dc(), level));
    EXPECT_EQ(GetCurrentObject(pic.dc(), OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetTextColor(pic.dc()), kBlack);
    RECT box{};
    EXPECT_EQ(GetClipBox(pic.dc(), &box), SIMPLEREGION);
    // The clip is the whole 4-pixel picture again, not the 1 × 1 rectangle set after the save.
    EXPECT_EQ(box.right, 4);
    EXPECT_TRUE(DeleteObject(brush));
    // The one saved state has been used up, so no level 5 exists.
    EXPECT_FALSE(RestoreDC(pic.dc(), 5));
    {
        // Saves the state here and restores it when the block ends, so the background mode is
        // opaque again after the brace.
        SavedDC saved(pic.dc());
        SetBkMode(pic.dc(), TRANSPARENT);
    }
    EXPECT_EQ(GetBkMode(pic.dc()), OPAQUE);
}

TEST(GdiObjects, MonochromeBitmapRowsAreWordsAndRoundTrip) {
    // The close glyph of the kit's own caption: 8 × 8, rows of 2 bytes.
    const BYTE rows[16] = {0xC3, 0, 0xE7, 0, 0x7E, 0, 0x3C, 0, 0x3C, 0, 0x7E, 0, 0xE7, 0, 0xC3, 0};
    // Eight pixels fill one byte, and the second byte of each row is padding up to a 16-bit
    // boundary. The highest bit is the leftmost pixel: 0xC3 sets the two pixels at either end.
    HBITMAP glyph = CreateBitmap(8, 8, 1, 1, rows);
    ASSERT_NE(glyph, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(glyph, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_EQ(bm.bmHeight, 8);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmPlanes, 1);
    BYTE back[16] = {};
    // The return value counts bytes: 8 rows of 2 give 16.
    EXPECT_EQ(GetBitmapBits(glyph, sizeof back, back), 16);
    EXPECT_EQ(std::memcmp(back, rows, 16), 0);

    // Parked pixels come back through CreateBitmapIndirect.
    bm.bmBits = back;
    // The structure still carries the size, row width and depth that GetObjectW reported for the
    // glyph; only the pointer to the bits has been replaced.
    HBITMAP again = CreateBitmapIndirect(&bm);
    BYTE third[16] = {};
    GetBitmapBits(again, sizeof third, third);
    EXPECT_EQ(std::memcmp(third, rows, 16), 0);
    DeleteObject(again);
    DeleteObject(glyph);

    // Colour bitmaps: 4 bytes a pixel.
    Picture pic(3, 2, kRed);
    GetObjectW(pic.bitmap(), sizeof bm, &bm);
    // Three pixels of four bytes make 12 bytes a row, so both rows together fill the 24 bytes read
    // below.
    EXPECT_EQ(bm.bmWidthBytes, 12);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    std::vector<BYTE> bits(24);
    EXPECT_EQ(GetBitmapBits(pic.bitmap(), 24, bits.data()), 24);
    EXPECT_EQ(bits[2], 255); // blue, green, red, alpha
    EXPECT_EQ(bits[0], 0);
}

TEST(GdiObjects, DibSectionBitsAreThePixels) {
    // A positive height stores the bottom row first in memory, a negative one the top row. Drawing
    // coordinates are the same for both.
    for (LONG height : {4L, -4L}) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 4;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        // Receives the address of the bitmap's own pixels. The memory belongs to the bitmap, so
        // the pointer is dead once the bitmap is deleted.
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        ASSERT_NE(bits, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        SetPixel(dc, 1, 0, kRed); // top row
        const auto* px = static_cast<const std::uint32_t*>(bits);
        // With height 4 the top row is the last in memory, so the pixel at (1, 0) has index 3 * 4
        // + 1 = 13; with height -4 it has index 1.
        const int firstRowInMemory = height < 0 ? 0 : 3;
        EXPECT_EQ(px[firstRowInMemory * 4 + 1] & 0xFFFFFF, 0xFF0000u) << "height " << height;
        BITMAP bm{};
        GetObjectW(dib, sizeof bm, &bm);
        EXPECT_EQ(bm.bmBits, bits);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
    }
}

TEST(Drawing, FillsFramesAndPixelsStayInsideTheirRectangles) {
    Picture pic(10, 10);
    // Covers columns 2 to 4 and rows 2 to 3.
    FillSolidRect(pic.dc(), RECT{2, 2, 5, 4}, kRed);
    EXPECT_EQ(pic.At(2, 2), kRed);
    EXPECT_EQ(pic.At(4, 3), kRed);
    EXPECT_EQ(pic.At(5, 3), kWhite) << "right edge excluded";
    EXPECT_EQ(pic.At(4, 4), kWhite) << "bottom edge excluded";
    EXPECT_EQ(GetBkColor(pic.dc()), kRed) << "the fill goes through the background colour";

    // The first colour goes to the top and left edges, the second to the right and bottom ones.
    // Both corners where the colours meet, (9, 0) and (0, 9), take the second.
    Draw3dRect(pic.dc(), RECT{0, 0, 10, 10}, kBlue, kBlack);
    EXPECT_EQ(pic.At(0, 0), kBlue);
    EXPECT_EQ(pic.At(8, 0), kBlue);
    EXPECT_EQ(pic.At(9, 0), kBlack) << "top-right corner belongs to the right edge";
    EXPECT_EQ(pic.At(0, 8), kBlue);
    EXPECT_EQ(pic.At(0, 9), kBlack);
    EXPECT_EQ(pic.At(9, 9), kBlack);
    EXPECT_EQ(pic.At(1, 1), kWhite);

    EXPECT_EQ(SetPixel(pic.dc(), 5, 5, kRed), kRed);
    EXPECT_EQ(pic.At(5, 5), kRed);
    // Column 10 is one past the picture, and drawing or reading out there reports CLR_INVALID.
    EXPECT_EQ(SetPixel(pic.dc(), 10, 5, kRed), CLR_INVALID);
    EXPECT_EQ(pic.At(-1, 0), CLR_INVALID);

    // System colour brushes in place of a brush.
    RECT r{6, 6, 7, 7};
    // A system colour index plus one stands in for a brush handle. The added one keeps index 0
    // from looking like a null handle.
    FillRect(pic.dc(), &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_EQ(pic.At(6, 6), GetSysColor(COLOR_BTNFACE));
}

TEST(Drawing, FocusRectanglesAndInversionUndoThemselves) {
    Picture pic(8, 8, RGB(10, 20, 30));
    RECT r{1, 1, 7, 7};
    DrawFocusRect(pic.dc(), &r);
    // Each channel is inverted: 255 - 10 = 245, 255 - 20 = 235, 255 - 30 = 225. Drawing the same
    // rectangle again therefore brings back the old pixels.
    EXPECT_EQ(pic.At(1, 1), RGB(245, 235, 225));
    EXPECT_EQ(pic.At(2, 1), RGB(10, 20, 30)) << "dotted";
    EXPECT_EQ(pic.At(3, 3), RGB(10, 20, 30)) << "inside untouched";
    DrawFocusRect(pic.dc(), &r);
    EXPECT_EQ(pic.At(1, 1), RGB(10, 20, 30));
    InvertRect(pic.dc(), &r);
    EXPECT_EQ(pic.At(3, 3), RGB(245, 235, 225));
    EXPECT_EQ(pic.At(0, 0), RGB(10, 20, 30));
}

TEST(Drawing, LinesLeaveOutTheirLastPointAndWidePensAreWide) {
    Picture pic(12, 12);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(pic.dc(), pen);
    MoveToEx(pic.dc(), 1, 1, nullptr);
    // Paints columns 1 to 5. The end point is left out but becomes the current position, so the
    // next line of a chain starts exactly there and paints it once.
    LineTo(pic.dc(), 6, 1);
    EXPECT_EQ(pic.At(1, 1), kRed);
    EXPECT_EQ(pic.At(5, 1), kRed);
    EXPECT_EQ(pic.At(6, 1), kWhite);
    POINT cp{};
    GetCurrentPositionEx(pic.dc(), &cp);
    EXPECT_EQ(cp.x, 6);
    SelectObject(pic.dc(), old);
    DeleteObject(pen);

    // The kit's check mark: both diagonals with a 2-pixel pen.
    HPEN wide = CreatePen(PS_SOLID, 2, kBlue);
    old = SelectObject(pic.dc(), wide);
    MoveToEx(pic.dc(), 2, 4, nullptr);
    LineTo(pic.dc(), 10, 4);
    // A 2-pixel pen on row 4 covers rows 3 and 4: the extra row falls above the line, not below
    // it.
    EXPECT_EQ(pic.At(5, 3), kBlue);
    EXPECT_EQ(pic.At(5, 4), kBlue);
    EXPECT_EQ(pic.At(5, 5), kWhite);
    EXPECT_EQ(pic.At(5, 2), kWhite);
    // This also takes the wide pen out of the context. The variable old still holds the pen from
    // before it and is selected back at the end, after which the wide pen can be deleted.
    SelectObject(pic.dc(), GetStockObject(NULL_PEN));
    MoveToEx(pic.dc(), 0, 8, nullptr);
    LineTo(pic.dc(), 10, 8);
    EXPECT_EQ(pic.At(3, 8), kWhite) << "the null pen draws nothing";
    SelectObject(pic.dc(), old);
    DeleteObject(wide);
}

TEST(Drawing, FiguresUsePenOutlineAndBrushInside) {
    Picture pic(20, 20);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ oldPen = SelectObject(pic.dc(), pen);
    HGDIOBJ oldBrush = SelectObject(pic.dc(), brush);
    // Right and bottom are exclusive, so the outline runs along 0 and 9 and the brush fills what
    // lies between.
    Rectangle(pic.dc(), 0, 0, 10, 10);
    EXPECT_EQ(pic.At(0, 0), kBlack);
    EXPECT_EQ(pic.At(9, 9), kBlack);
    EXPECT_EQ(pic.At(10, 10), kWhite);
    EXPECT_EQ(pic.At(5, 5), kRed);

    // Rounded corners: the corner pixel stays, the middle of each edge is
    // outlined.
    RoundRect(pic.dc(), 10, 10, 20, 20, 8, 8);
    // The corner rounding is 8 × 8, so the arcs cut off the outermost pixels, while the edge
    // middles at 15 stay on the outline.
    EXPECT_EQ(pic.At(10, 10), kWhite);
    EXPECT_EQ(pic.At(19, 19), kWhite);
    EXPECT_EQ(pic.At(15, 10), kBlack);
    EXPECT_EQ(pic.At(10, 15), kBlack);
    EXPECT_EQ(pic.At(15, 15), kRed);

    // The null brush leaves the inside; without a pen the figure is one pixel
    // smaller.
    SelectObject(pic.dc(), GetStockObject(NULL_BRUSH));
    Ellipse(pic.dc(), 0, 10, 10, 20);
    // The interior keeps the white it had; only the outline was drawn.
    EXPECT_EQ(pic.At(5, 15), kWhite);
    EXPECT_EQ(pic.At(0, 15), kBlack);
    EXPECT_EQ(pic.At(0, 10), kWhite);
    SelectObject(pic.dc(), GetStockObject(NULL_PEN));
    SelectObject(pic.dc(), brush);
    FillSolidRect(pic.dc(), RECT{10, 0, 20, 10}, kWhite);
    // With a pen this would reach column 14 and row 4. Without one it stops at 13 and 3, as the
    // three checks show.
    Rectangle(pic.dc(), 10, 0, 15, 5);
    EXPECT_EQ(pic.At(13, 3), kRed);
    EXPECT_EQ(pic.At(14, 3), kWhite);
    EXPECT_EQ(pic.At(13, 4), kWhite);
    // A penless ellipse of even size fills to an odd height: its middle row
    // belongs to it too.
    FillSolidRect(pic.dc(), RECT{0, 0, 20, 20}, kWhite);
    Ellipse(pic.dc(), 0, 0, 20, 20);
    // The figure fills rows 0 to 18, so row 9 is the middle of 19. A fill that handled only
    // mirrored pairs of rows could skip it.
    for (int x = 2; x < 17; ++x)
        EXPECT_EQ(pic.At(x, 9), kRed) << "x " << x;
    EXPECT_EQ(pic.At(9, 0), kRed);
    EXPECT_EQ(pic.At(9, 18), kRed);
    // Both objects have to leave the context before the deletions below.
    SelectObject(pic.dc(), oldPen);
    SelectObject(pic.dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Pairs a raster operation with the colour it must give for the one source and destination the
// test uses.
struct RopCase {
    DWORD rop;
    COLORREF expected;
};

TEST(Blit, RasterOperationsCombineSourceAndDestination) {
    const COLORREF src = RGB(0xF0, 0x0F, 0x33);
    const COLORREF dst = RGB(0x3C, 0xFF, 0x11);
    // The values follow channel by channel from the two colours. For SRCAND: F0 & 3C = 30, 0F & FF
    // = 0F, 33 & 11 = 11. For SRCINVERT: F0 ^ 3C = CC, 0F ^ FF = F0, 33 ^ 11 = 22. DSTINVERT uses
    // the destination alone, so 3C becomes C3.
    const RopCase cases[] = {
        {SRCCOPY, src},
        {SRCAND, RGB(0x30, 0x0F, 0x11)},
        {SRCPAINT, RGB(0xFC, 0xFF, 0x33)},
        {SRCINVERT, RGB(0xCC, 0xF0, 0x22)},
        {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xCC)},
        {BLACKNESS, kBlack},
        {WHITENESS, kWhite},
        {PATCOPY, kBlue},
        {DSTINVERT, RGB(0xC3, 0x00, 0xEE)},
    };
    Picture source(2, 2, src);
    for (const RopCase& c : cases) {
        // A new destination for each case, because the operations read what is already there.
        Picture dest(2, 2, dst);
        // PATCOPY paints with this brush; the other operations in the table don't use it.
        HBRUSH brush = CreateSolidBrush(kBlue);
        HGDIOBJ old = SelectObject(dest.dc(), brush);
        // Only one pixel of the 2 × 2 picture is copied, so (1, 1) shows whether the block stays
        // within its size.
        ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, c.rop));
        EXPECT_EQ(dest.At(0, 0), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dest.At(1, 1), dst) << "outside the block";
        SelectObject(dest.dc(), old);
        DeleteObject(brush);
    }
}

TEST(Blit, MonochromeToColourUsesTextAndBackgroundColours) {
    const BYTE rows[4] = {0x80, 0, 0x40, 0}; // 2 × 2: (0,0) and (1,1) white
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, mono);
    Picture dest(2, 2, RGB(9, 9, 9));
    // The colours are taken from the destination context, so they have to be set there and before
    // the copy.
    SetTextColor(dest.dc(), kRed);
    SetBkColor(dest.dc(), kBlue);
    BitBlt(dest.dc(), 0, 0, 2, 2, src, 0, 0, SRCCOPY);
    EXPECT_EQ(dest.At(0, 0), kBlue) << "white bits take the background colour";
    EXPECT_EQ(dest.At(1, 0), kRed) << "black bits take the text colour";
    EXPECT_EQ(dest.At(1, 1), kBlue);

    // The kit's glyph drawing: AND with black/white, then OR in the colour.
    Picture face(2, 2, RGB(0, 128, 0));
    SetBkColor(face.dc(), kBlack);
    SetTextColor(face.dc(), kWhite);
    // White bits turn black here and clear the pixel; black bits turn white and leave it as it is.
    BitBlt(face.dc(), 0, 0, 2, 2, src, 0, 0, SRCAND);
    SetBkColor(face.dc(), kRed);
    SetTextColor(face.dc(), kBlack);
    // Now white bits add red to the cleared pixels, and black bits add nothing. So (0, 0) ends up
    // red, while (1, 0) keeps its green.
    BitBlt(face.dc(), 0, 0, 2, 2, src, 0, 0, SRCPAINT);
    EXPECT_EQ(face.At(0, 0), kRed);
    EXPECT_EQ(face.At(1, 0), RGB(0, 128, 0));
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(mono);
}

TEST(Blit, ColourToMonochromeMakesTheSourceBackgroundWhite) {
    const COLORREF key = RGB(5, 0, 5);
    Picture src(3, 1, RGB(200, 10, 10));
    SetPixel(src.dc(), 1, 0, key);
    // In this direction the source context's background colour decides. Pixels equal to it become
    // white and others black, which makes a mask of the key colour.
    SetBkColor(src.dc(), key);
    MonoPicture mask(3, 1);
    BitBlt(mask.dc(), 0, 0, 3, 1, src.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(mask.At(0, 0), kBlack);
    EXPECT_EQ(mask.At(1, 0), kWhite);
    EXPECT_EQ(mask.At(2, 0), kBlack);
}

TEST(Blit, StretchBltScalesAndMirrors) {
    Picture src(2, 1, kRed);
    SetPixel(src.dc(), 1, 0, kBlue);
    Picture dest(4, 2);
    // Twice the size both ways, so the red pixel covers columns 0 and 1 and the blue one columns 2
    // and 3, on both rows.
    StretchBlt(dest.dc(), 0, 0, 4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dest.At(0, 0), kRed);
    EXPECT_EQ(dest.At(1, 1), kRed);
    EXPECT_EQ(dest.At(2, 0), kBlue);
    EXPECT_EQ(dest.At(3, 1), kBlue);
    // A negative width runs leftwards from column 3 to column 0. The first source pixel, red,
    // lands on the right and blue on the left.
    StretchBlt(dest.dc(), 3, 0, -4, 1, src.dc(), 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dest.At(0, 0), kBlue);
    EXPECT_EQ(dest.At(3, 0), kRed);
}

TEST(Clipping, ClipRectanglesAndRegionsLimitDrawing) {
    Picture pic(10, 10);
    EXPECT_EQ(IntersectClipRect(pic.dc(), 2, 2, 8, 8), SIMPLEREGION);
    // Cutting a hole out of the rectangle leaves an area that a single rectangle can't describe,
    // hence the complex result.
    EXPECT_EQ(ExcludeClipRect(pic.dc(), 4, 4, 6, 6), COMPLEXREGION);
    FillSolidRect(pic.dc(), RECT{0, 0, 10, 10}, kRed);
    // Reading goes through the clipped context too, so the clip has to be removed before the
    // pixels around it can be checked.
    EXPECT_EQ(pic.At(1, 1), CLR_INVALID) << "outside the clip, GetPixel fails";
    RECT box{};
    EXPECT_EQ(GetClipBox(pic.dc(), &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 8);
    // A null region removes the clip altogether, which makes the whole picture readable again.
    SelectClipRgn(pic.dc(), nullptr);
    EXPECT_EQ(pic.At(1, 1), kWhite);
    EXPECT_EQ(pic.At(2, 2), kRed);
    EXPECT_EQ(pic.At(5, 5), kWhite) << "excluded";
    EXPECT_EQ(pic.At(8, 8), kWhite);

    // Region modes combine with the clip there is.
    HRGN left = CreateRectRgn(0, 0, 5, 10);
    HRGN top = CreateRectRgn(0, 0, 10, 5);
    SelectClipRgn(pic.dc(), left);
    // Columns 0 to 4 and rows 0 to 4 remain, one rectangle.
    EXPECT_EQ(ExtSelectClipRgn(pic.dc(), top, RGN_AND), SIMPLEREGION);
    EXPECT_TRUE(PtVisible(pic.dc(), 4, 4));
    EXPECT_FALSE(PtVisible(pic.dc(), 4, 6));
    // The left half contains the current clip, so the union is that half again and is still a
    // single rectangle.
    EXPECT_EQ(ExtSelectClipRgn(pic.dc(), left, RGN_OR), SIMPLEREGION);
    EXPECT_TRUE(PtVisible(pic.dc(), 4, 6));
    // Taking away the top half leaves columns 0 to 4 of rows 5 to 9.
    EXPECT_EQ(ExtSelectClipRgn(pic.dc(), top, RGN_DIFF), SIMPLEREGION);
    EXPECT_FALSE(PtVisible(pic.dc(), 4, 4));
    SelectClipRgn(pic.dc(), nullptr);
    DeleteObject(left);
    DeleteObject(top);

    // A rounded clip region keeps its corners clear.
    HRGN round = CreateRoundRectRgn(0, 0, 10, 10, 6, 6);
    FillSolidRect(pic.dc(), RECT{0, 0, 10, 10}, kWhite);
    // The fill that follows covers the full square, so any white left in the corners is due to the
    // clip.
    SelectClipRgn(pic.dc(), round);
    FillSolidRect(pic.dc(), RECT{0, 0, 10, 10}, kBlue);
    SelectClipRgn(pic.dc(), nullptr);
    EXPECT_EQ(pic.At(0, 0), kWhite);
    EXPECT_EQ(pic.At(9, 9), kWhite);
    EXPECT_EQ(pic.At(5, 0), kBlue);
    EXPECT_EQ(pic.At(5, 5), kBlue);
    EXPECT_TRUE(DeleteObject(round)) << "a selected clip is a copy";

    // The viewport origin moves drawing, and clipping follows logical units.
    SetViewportOrgEx(pic.dc(), 3, 3, nullptr);
    FillSolidRect(pic.dc(), RECT{0, 0, 1, 1}, kRed);
    // Put back before the check, since a moved origin would shift the reading as well. Logical (0,
    // 0) was drawn at (3, 3).
    SetViewportOrgEx(pic.dc(), 0, 0, nullptr);
    EXPECT_EQ(pic.At(3, 3), kRed);
}

TEST(Regions, CombineOffsetAndHitTest) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that already exists, so an empty one is made first. It is
    // overwritten in each round of the loop.
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    // Holds a combine mode, the kind of region it must report, one point the result must contain
    // and one it must not.
    struct Case {
        int mode;
        int kind;
        POINT in;
        POINT out;
    };
    // The squares overlap from 5 to 9. So (7, 7) is in the intersection but in neither the
    // difference nor the exclusive-or, and (12, 2) is in neither square.
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},    {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
        {RGN_DIFF, COMPLEXREGION, {2, 2}, {7, 7}},  {RGN_XOR, COMPLEXREGION, {12, 12}, {7, 7}},
        {RGN_COPY, SIMPLEREGION, {2, 2}, {12, 12}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.kind) << c.mode;
        EXPECT_TRUE(PtInRegion(r, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(r, c.out.x, c.out.y)) << c.mode;
    }
    RECT box{};
    CombineRgn(r, a, b, RGN_OR);
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 15);
    // The union spans 0 to 15, so moving it by 10 gives the bounds 10 to 25 checked below. Its
    // shape doesn't change, and it stays complex.
    EXPECT_EQ(OffsetRgn(r, 10, 0), COMPLEXREGION);
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 25);
    // A region minus itself is empty, which is a valid result with its own code. A missing second
    // source, on the next line, is an error.
    EXPECT_EQ(CombineRgn(r, a, a, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(r, a, nullptr, RGN_AND), ERROR);

    HRGN e = CreateEllipticRgn(0, 0, 20, 10);
    EXPECT_TRUE(PtInRegion(e, 10, 5));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    // (19, 9) lies in the bounding box but outside the curve.
    EXPECT_FALSE(PtInRegion(e, 19, 9));
    for (HRGN h : {a, b, r, e})
        DeleteObject(h);
}

TEST(Regions, FillAndFrameRegion) {
    Picture pic(10, 10);
    HRGN rgn = CreateRectRgn(1, 1, 9, 9);
    HBRUSH red = CreateSolidBrush(kRed);
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRgn(pic.dc(), rgn, red);
    // The frame is drawn inside the region, 2 pixels wide on the left and right sides and 1 pixel
    // high at the top and bottom. It has to come after the fill, which would otherwise paint over
    // it.
    FrameRgn(pic.dc(), rgn, blue, 2, 1);
    EXPECT_EQ(pic.At(0, 0), kWhite);
    EXPECT_EQ(pic.At(1, 5), kBlue);
    EXPECT_EQ(pic.At(2, 5), kBlue);
    EXPECT_EQ(pic.At(3, 5), kRed);
    EXPECT_EQ(pic.At(5, 1), kBlue);
    EXPECT_EQ(pic.At(5, 2), kRed);
    // The region and brushes were passed as arguments and never selected, so they can be deleted
    // directly.
    DeleteObject(rgn);
    DeleteObject(red);
    DeleteObject(blue);
}

TEST(SurfaceContexts, DrawAtAnOriginInsideTheirVisibleRegion) {
    auto surface = std::make_shared<Surface>(20, 20, 32);
    surface->Fill(PixelFromColor(kWhite));
    // A child window at (5, 5) of its top-level picture, partly covered.
    Region visible = Region(RECT{0, 0, 10, 10}).Subtract(Region(RECT{0, 0, 10, 2}));
    // The visible region is in the context's own coordinates, and the origin shifts it on the
    // surface. Its first visible row, 2, is surface row 7, and its last pixel, (9, 9), is surface
    // (14, 14).
    HDC dc = CreateSurfaceDC(surface, POINT{5, 5}, visible);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), OBJ_DC);
    // Reaches beyond the window on every side, so the checks that follow show what the visible
    // region lets through.
    FillSolidRect(dc, RECT{-5, -5, 20, 20}, kRed);
    EXPECT_EQ(ColorFromPixel(surface->At(4, 8)), kWhite);
    EXPECT_EQ(ColorFromPixel(surface->At(5, 6)), kWhite) << "covered";
    EXPECT_EQ(ColorFromPixel(surface->At(5, 7)), kRed);
    EXPECT_EQ(ColorFromPixel(surface->At(14, 14)), kRed);
    EXPECT_EQ(ColorFromPixel(surface->At(15, 14)), kWhite);
    // Moved and re-clipped by the window system; attributes reset on release.
    SetTextColor(dc, kBlue);
    // Narrower than the new visible region below, so a clip that survived the reset would show up
    // in the box.
    IntersectClipRect(dc, 0, 0, 1, 1);
    // The same handle now draws at the surface's own origin and through a 3 × 3 visible region.
    ASSERT_TRUE(SetSurfaceDCTarget(dc, surface, POINT{0, 0}, Region(RECT{0, 0, 3, 3})));
    ASSERT_TRUE(ResetDCAttributes(dc));
    EXPECT_EQ(GetTextColor(dc), kBlack);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // The 1 × 1 clip is gone, but the visible region still holds: the box ends at 3, not at the
    // surface width of 20.
    EXPECT_EQ(box.right, 3);
    FillSolidRect(dc, RECT{0, 0, 20, 20}, kBlue);
    EXPECT_EQ(ColorFromPixel(surface->At(2, 2)), kBlue);
    EXPECT_EQ(ColorFromPixel(surface->At(3, 3)), kWhite);
    EXPECT_EQ(SurfaceOfDC(dc), surface);
    // Compatible with a 32-bit surface, so the bitmap has 32 bits, unlike one made from a new
    // memory context.
    HBITMAP bmp = CreateCompatibleBitmap(dc, 2, 2);
    EXPECT_EQ(SelectObject(dc, bmp), nullptr) << "no bitmaps in a window context";
    BITMAP bm{};
    GetObjectW(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(bmp);
    DeleteDC(dc);
}

} // namespace

namespace {

// Figures, lines and blits far larger than the picture draw what is visible
// of them, quickly, and regions that would need gigabytes are refused.
TEST(Drawing, HugeCoordinatesCostOnlyTheVisiblePart) {
    Picture pic(16, 16);
    HPEN pen = CreatePen(PS_SOLID, 1000000, kRed);
    HGDIOBJ old = SelectObject(pic.dc(), pen);
    LOGPEN lp{};
    GetObjectW(pen, sizeof lp, &lp);
    // The requested width of a million is cut down when the pen is made, and GetObjectW reports
    // the reduced one.
    EXPECT_LE(lp.lopnWidth.x, 256);
    // Takes the huge pen out in favour of the one-pixel stock pen. The original pen stays in old
    // for the end of the test.
    SelectObject(pic.dc(), GetStockObject(BLACK_PEN));
    // The line is 4,000,000,000 pixels long, more than a 32-bit int can hold, yet the pixel at (8,
    // 8) must be painted.
    MoveToEx(pic.dc(), -2000000000, 8, nullptr);
    LineTo(pic.dc(), 2000000000, 8);
    EXPECT_EQ(pic.At(8, 8), kBlack);
    Ellipse(pic.dc(), -1000000000, -1000000000, 1000000000, 1000000000);
    // Halving the limits makes the width exactly INT_MAX, the largest that still fits an int.
    Rectangle(pic.dc(), INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2);
    EXPECT_EQ(CreateRoundRectRgn(0, 0, INT_MAX, INT_MAX, INT_MAX, INT_MAX), nullptr);
    // From INT_MIN to INT_MAX the width itself no longer fits an int; the call must return null.
    EXPECT_EQ(CreateEllipticRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX), nullptr);
    Picture src(4, 4, kBlue);
    EXPECT_TRUE(StretchBlt(pic.dc(), 0, 0, INT_MAX, INT_MAX, src.dc(), 0, 0, 4, 4, SRCCOPY));
    // INT_MIN plus INT_MAX is -1, so this block ends left of and above the picture. Having nothing
    // to draw still counts as success.
    EXPECT_TRUE(BitBlt(pic.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, src.dc(), 0, 0, SRCCOPY));
    SelectObject(pic.dc(), old);
    DeleteObject(pen);
}

} // namespace
