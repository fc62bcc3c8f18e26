/*
 * Exercises a bitmap that can give up its GDI handle and keep its pixels parked, along with its
 * drawing calls and their default extents. Several tests paint a red and green picture with
 * PaintHalves, call Release, draw into a Picture and read single pixels back. The ParkingTest
 * fixture sets a Windows version under which Release gives the handle up, while tests placed
 * directly on SkinTest run where the handle stays. Acquire has to come before any painting on a
 * parked bitmap, and the flag passed to Release decides whether that painting reaches the parked
 * copy.
 */
#include "platform/ui/gdi/surface_dc.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/tests/kit_test_support.h"

namespace {

using namespace zk3x::skin::testing;

// A 16 × 8 bitmap, left half red and right half green, with its own context
// for painting it.
void PaintHalves(CCoolBitmap& bitmap) {
    CCoolDC dc;
    dc.CreateCompatibleDC(static_cast<CDC*>(nullptr));
    HGDIOBJ previous = dc.SelectObject(bitmap);
    dc.FillSolidRect(0, 0, 8, 8, RGB(255, 0, 0));
    dc.FillSolidRect(8, 0, 8, 8, RGB(0, 255, 0));
    // GDI refuses to delete a bitmap, or to select it into a second context, while it is still
    // selected here, so the old object goes back before dc ends.
    dc.SelectObject(previous);
}

class ParkingTest : public SkinTest {
protected:
    void SetUp() override { zk3x::skin::testing::SetWindowsVersion(1, 4, 10); }
};

TEST_F(ParkingTest, ParkedBitmapsLeaveNoGraphicsObjectsBehind) {
    // Counted before the bitmap exists, so that both later comparisons are against a state with
    // nothing of this test in it.
    const std::size_t objects = zk3x::gdi::GdiObjectCount();
    {
        CCoolBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 8));
        PaintHalves(bitmap);
        bitmap.Release(TRUE);
        // Checked before Picture is created, because its own graphics objects would raise the
        // count.
        EXPECT_EQ(zk3x::gdi::GdiObjectCount(), objects);
        Picture dest(16, 8);
        // Three rounds through each of the three drawing calls, so an object left behind by any
        // one of them shows in the final count.
        for (int i = 0; i < 3; ++i) {
            bitmap.Draw(dest.dc, 0, 0);
            bitmap.DrawTransparent(dest.dc, 0, 0, COOL_COLOR_KEY);
            bitmap.DrawAlpha(dest.dc, 128, 0, 0);
        }
        EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    }
    EXPECT_EQ(zk3x::gdi::GdiObjectCount(), objects);
}

TEST_F(ParkingTest, ReleaseParksThePixelsAndDrawingBringsThemBack) {
    CCoolBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 8));
    PaintHalves(bitmap);
    bitmap.Release(TRUE);
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    EXPECT_TRUE(bitmap.HasParkedPixels());
    // Size and depth have to be answered without a handle to ask.
    EXPECT_EQ(bitmap.Width(), 16);
    EXPECT_EQ(bitmap.Height(), 8);
    EXPECT_EQ(bitmap.BitsPixel(), 32);

    Picture dest(16, 8);
    EXPECT_TRUE(bitmap.Draw(dest.dc, 0, 0));
    EXPECT_EQ(dest.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(dest.At(12, 5), RGB(0, 255, 0));
    // Drawing gives the GDI bitmap back up.
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
}

TEST_F(ParkingTest, RefreshCopiesChangedPixelsOutAgain) {
    CCoolBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 8));
    PaintHalves(bitmap);
    bitmap.Release(TRUE);

    // Acquire makes a GDI bitmap again from the parked pixels, which gives the painting below
    // something to select.
    bitmap.Acquire();
    ASSERT_NE(bitmap.GetSafeHandle(), nullptr);
    {
        CCoolDC dc;
        dc.CreateCompatibleDC(static_cast<CDC*>(nullptr));
        HGDIOBJ previous = dc.SelectObject(bitmap);
        dc.FillSolidRect(0, 0, 16, 8, RGB(0, 0, 255));
        dc.SelectObject(previous);
    }
    bitmap.Release(FALSE); // the parked copy stays as it was
    Picture stale(16, 8);
    bitmap.Draw(stale.dc, 0, 0);
    // Red, although the handle was painted blue: Release(FALSE) threw that handle away and Draw
    // worked from the older copy.
    EXPECT_EQ(stale.At(2, 2), RGB(255, 0, 0));

    // The handle made here is red again, so the blue has to be painted a second time before it can
    // be parked.
    bitmap.Acquire();
    {
        CCoolDC dc;
        dc.CreateCompatibleDC(static_cast<CDC*>(nullptr));
        HGDIOBJ previous = dc.SelectObject(bitmap);
        dc.FillSolidRect(0, 0, 16, 8, RGB(0, 0, 255));
        dc.SelectObject(previous);
    }
    bitmap.Release(TRUE);
    Picture fresh(16, 8);
    bitmap.Draw(fresh.dc, 0, 0);
    EXPECT_EQ(fresh.At(2, 2), RGB(0, 0, 255));
}

TEST_F(ParkingTest, KeepHandleBitmapsNeverPark) {
    // TRUE asks for a bitmap that keeps its handle, even on the version where others give it up.
    CCoolBitmap bitmap(TRUE);
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 8));
    HBITMAP handle = bitmap;
    bitmap.Release(TRUE);
    EXPECT_EQ(bitmap.GetSafeHandle(), handle);
    EXPECT_FALSE(bitmap.HasParkedPixels());
}

TEST_F(ParkingTest, DeleteDropsTheHandleFirstAndThePixelsSecond) {
    CCoolBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 8));
    bitmap.Release(TRUE);
    // The bitmap now has a live handle and parked pixels at once, the only state in which two
    // Delete calls have separate work to do.
    bitmap.Acquire();
    bitmap.Delete();
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    EXPECT_TRUE(bitmap.HasParkedPixels());
    // The size lasts as long as the parked pixels do and falls to 0 only with the second Delete.
    EXPECT_EQ(bitmap.Width(), 16);
    bitmap.Delete();
    EXPECT_FALSE(bitmap.HasParkedPixels());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
}

// Runs without ParkingTest's version, so the same Release and Acquire pair must leave the very
// same handle in place and park nothing.
TEST_F(SkinTest, OnTheNtFamilyBitmapsKeepTheirHandle) {
    const std::size_t objects = zk3x::gdi::GdiObjectCount();
    {
        CCoolBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 8));
        HBITMAP handle = bitmap;
        bitmap.Release(TRUE);
        bitmap.Acquire();
        EXPECT_EQ(bitmap.GetSafeHandle(), handle);
        EXPECT_FALSE(bitmap.HasParkedPixels());
        EXPECT_EQ(bitmap.Width(), 16);
    }
    EXPECT_EQ(zk3x::gdi::GdiObjectCount(), objects);
}

TEST_F(SkinTest, DrawExtentsDefaultFromTheBitmap) {
    CCoolBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 8));
    PaintHalves(bitmap);

    // All zero: the whole bitmap at (x, y).
    Picture whole(24, 12, RGB(9, 9, 9));
    bitmap.Draw(whole.dc, 4, 2);
    EXPECT_EQ(whole.At(4, 2), RGB(255, 0, 0));
    // Drawn at (4, 2), the 16 × 8 bitmap covers columns 4 to 19 and rows 2 to 9, so this is its
    // last pixel and (20, 9) is just outside.
    EXPECT_EQ(whole.At(19, 9), RGB(0, 255, 0));
    EXPECT_EQ(whole.At(20, 9), RGB(9, 9, 9));

    // Zero w and h are bitmap size − x and − y; the source part from xSrc
    // to the bitmap's right edge; same extents, so no stretching.
    Picture part(24, 12, RGB(9, 9, 9));
    bitmap.Draw(part.dc, 4, 2, 0, 0, 4, 0, 0, 0);
    // 12 × 6 copied from (4, 0): red 4 columns, then green.
    EXPECT_EQ(part.At(4, 2), RGB(255, 0, 0));
    // Source columns 4 to 7 are red and land on 4 to 7, so green starts at column 8. The copy ends
    // at column 15 and row 7.
    EXPECT_EQ(part.At(8, 2), RGB(0, 255, 0));
    EXPECT_EQ(part.At(15, 7), RGB(0, 255, 0));
    EXPECT_EQ(part.At(16, 2), RGB(9, 9, 9));
    EXPECT_EQ(part.At(10, 8), RGB(9, 9, 9));

    // Different extents stretch: the 16 × 8 bitmap over 8 × 4.
    Picture small(8, 4, RGB(9, 9, 9));
    // Halving the width puts red on columns 0 to 3 and green on 4 to 7; the samples keep away from
    // the seam.
    bitmap.Draw(small.dc, 0, 0, 8, 4, 0, 0, 16, 8);
    EXPECT_EQ(small.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(small.At(6, 2), RGB(0, 255, 0));
}

TEST_F(SkinTest, DrawTransparentAndDrawAlphaUseTheWholeBitmap) {
    CCoolBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 8));
    PaintHalves(bitmap);
    {
        CCoolDC dc;
        dc.CreateCompatibleDC(static_cast<CDC*>(nullptr));
        HGDIOBJ previous = dc.SelectObject(bitmap);
        // Columns 0 to 3 become the key, leaving 4 to 7 red and 8 to 15 green.
        dc.FillSolidRect(0, 0, 4, 8, COOL_COLOR_KEY);
        dc.SelectObject(previous);
    }
    Picture keyed(20, 10, RGB(0, 0, 200));
    EXPECT_TRUE(bitmap.DrawTransparent(keyed.dc, 2, 1, COOL_COLOR_KEY));
    // With the bitmap at (2, 1), the key falls on columns 2 to 5, red on 6 to 9 and green on 10 to
    // 17. Column 3 therefore shows the destination's blue, and column 18 is past the edge.
    EXPECT_EQ(keyed.At(3, 3), RGB(0, 0, 200));
    EXPECT_EQ(keyed.At(7, 3), RGB(255, 0, 0));
    EXPECT_EQ(keyed.At(17, 8), RGB(0, 255, 0));
    EXPECT_EQ(keyed.At(18, 8), RGB(0, 0, 200));

    Picture blended(16, 8, RGB(0, 0, 0));
    // At 255 the bitmap covers the black completely, so the green comes out unmixed.
    EXPECT_TRUE(bitmap.DrawAlpha(blended.dc, 255, 0, 0));
    EXPECT_EQ(blended.At(12, 4), RGB(0, 255, 0));
}

TEST_F(SkinTest, LoadImageFailureLeavesTheBitmapEmpty) {
    CCoolBitmap bitmap;
    // Starting from a valid bitmap shows that a failed load also drops what was there before.
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 8));
    EXPECT_FALSE(bitmap.LoadImage(L"Skinz\\no-such-picture.bmp", LR_LOADFROMFILE));
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    EXPECT_EQ(bitmap.Width(), 0);
    Picture dest(4, 4, RGB(7, 7, 7));
    // With neither handle nor parked pixels, Draw reports failure and leaves the destination as it
    // was.
    EXPECT_FALSE(bitmap.Draw(dest.dc, 0, 0));
    EXPECT_EQ(dest.At(0, 0), RGB(7, 7, 7));
}

} // namespace
