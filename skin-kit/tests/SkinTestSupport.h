// Pictures to draw on without windows, and the kit's switches put back
// after every test.
#pragma once

#include "platform/ui/gdi/image_library.h"
#include "platform/ui/gdi/owned.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolDC.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace skin_test {

// A 32-bit picture with a memory context of the kit selected onto it.
class Picture {
public:
    Picture(int width, int height, COLORREF fill = RGB(0, 0, 0)) : width_(width), height_(height) {
        dc.CreateCompatibleDC(static_cast<CDC*>(nullptr));
        bitmap_.Reset(::CreateCompatibleBitmap(nullptr, width, height));
        previous_ = dc.SelectObject(bitmap_.Get());
        dc.FillSolidRect(0, 0, width, height, fill);
    }
    ~Picture() { dc.SelectObject(previous_); }
    COLORREF At(int x, int y) const { return ::GetPixel(dc, x, y); }
    HBITMAP Bitmap() const { return bitmap_.Get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    CCoolDC dc;

private:
    int width_;
    int height_;
    zk3x::gdi::Owned<HBITMAP> bitmap_;
    HGDIOBJ previous_ = nullptr;
};

inline int ChannelDistance(COLORREF a, COLORREF b) {
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

// Every test starts with the library present, the real system version and
// the real layered-window entry.
class SkinTest : public ::testing::Test {
protected:
    void TearDown() override {
        zk3x::gdi::testing::SetImageLibraryAvailable(true);
        zk3x::skin::testing::ClearWindowsVersion();
        zk3x::skin::testing::ClearLayeredWindowEntry();
    }
};

} // namespace skin_test
