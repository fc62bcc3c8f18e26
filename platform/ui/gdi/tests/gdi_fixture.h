// A memory context with a colour bitmap selected, for pixel tests.
#pragma once

#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/surface_dc.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>

// Rectangles compare member by member in the tests.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// gtest prints rectangles through this when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace zk3x::gdi::test {

// The bitmap is filled before the test draws. The default is white, so a pixel left untouched can
// be told from a drawn one.
class Picture {
public:
    Picture(int width, int height, COLORREF fill = RGB(255, 255, 255))
        : dc_(CreateCompatibleDC(nullptr)),
          bitmap_(CreateCompatibleBitmap(nullptr, width, height)) {
        previous_ = SelectObject(dc_.Get(), bitmap_.Get());
        RECT all{0, 0, width, height};
        // Needed only for the fill; it is passed to FillRect and never selected, so it can be
        // freed when the constructor ends.
        Owned<HBRUSH> brush(CreateSolidBrush(fill));
        FillRect(dc_.Get(), &all, brush.Get());
    }
    // bitmap_ is destroyed before dc_, so it must be selected out of the context first.
    ~Picture() { SelectObject(dc_.Get(), previous_); }
    HDC dc() const { return dc_.Get(); }
    HBITMAP bitmap() const { return bitmap_.Get(); }
    COLORREF At(int x, int y) const { return GetPixel(dc_.Get(), x, y); }

private:
    Owned<HDC> dc_;
    Owned<HBITMAP> bitmap_;
    HGDIOBJ previous_ = nullptr;
};

// A monochrome memory context: its bitmap is 1 bit per pixel.
class MonoPicture {
public:
    // No initial bits are given, so a test should draw before it reads a pixel.
    MonoPicture(int width, int height)
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateBitmap(width, height, 1, 1, nullptr)) {
        previous_ = SelectObject(dc_.Get(), bitmap_.Get());
    }
    ~MonoPicture() { SelectObject(dc_.Get(), previous_); }
    HDC dc() const { return dc_.Get(); }
    COLORREF At(int x, int y) const { return GetPixel(dc_.Get(), x, y); }

private:
    Owned<HDC> dc_;
    Owned<HBITMAP> bitmap_;
    HGDIOBJ previous_ = nullptr;
};

// The largest difference in any one channel, not the sum: (100, 0, 100) against (99, 0, 102) gives
// 2. The channels become int first so that differences can be negative.
inline int ChannelDistance(COLORREF a, COLORREF b) {
    const int dr = std::abs(int(GetRValue(a)) - int(GetRValue(b)));
    const int dg = std::abs(int(GetGValue(a)) - int(GetGValue(b)));
    const int db = std::abs(int(GetBValue(a)) - int(GetBValue(b)));
    return std::max({dr, dg, db});
}

} // namespace zk3x::gdi::test
