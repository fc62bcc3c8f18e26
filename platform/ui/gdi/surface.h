// A picture of 32-bit pixels that device contexts draw into: the pixels of a
// bitmap, or of a top-level window (the window system keeps one per window and
// the backends show it). A pixel is laid out in memory as a 32-bit DIB pixel:
// blue, green, red and alpha bytes, that is 0xAARRGGBB as a number.
//
// Monochrome pictures keep one 32-bit pixel per point too, each either black
// (0) or white (0x00FFFFFF); they report one bit per pixel and are packed only
// at the interface (GetBitmapBits, CreateBitmap).
#pragma once

#include "platform/ui/gdi/gdi_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zk3x::gdi {

using Pixel = std::uint32_t;

inline constexpr Pixel kWhitePixel = 0x00FFFFFFu;

inline constexpr Pixel PixelFromColor(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline constexpr COLORREF ColorFromPixel(Pixel p) {
    return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}
// The nearest of black and white, as a monochrome picture stores a colour.
inline constexpr Pixel MonoFromPixel(Pixel p) {
    const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return (r * 30 + g * 59 + b * 11) >= 128 * 100 ? kWhitePixel : 0;
}

// Zeroed pixel memory. Large blocks are mapped from the system, whose zero
// pages take no memory until they are written: a screen-sized picture that
// nobody draws into (the screen context's) costs nothing.
class PixelBuffer {
public:
    explicit PixelBuffer(std::size_t count = 0);
    ~PixelBuffer();
    PixelBuffer(const PixelBuffer& other);
    PixelBuffer& operator=(const PixelBuffer& other);
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;

    Pixel* data() { return data_; }
    const Pixel* data() const { return data_; }
    std::size_t size() const { return count_; }
    Pixel* begin() { return data_; }
    Pixel* end() { return data_ + count_; }
    const Pixel* begin() const { return data_; }
    const Pixel* end() const { return data_ + count_; }

private:
    void Free();

    Pixel* data_ = nullptr;
    std::size_t count_ = 0;
    bool mapped_ = false;
};

class Surface {
public:
    // A picture of width × height pixels, all zero (black, alpha 0). A
    // bottom-up picture keeps its last row first in memory, as bottom-up DIB
    // sections do, so that the bits handed out match their header.
    Surface(int width, int height, int bitsPerPixel, bool bottomUp = false);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    bool IsMonochrome() const { return bitsPerPixel_ == 1; }
    bool BottomUp() const { return bottomUp_; }

    Pixel* Row(int y) { return pixels_.data() + MemoryRow(y) * static_cast<std::size_t>(width_); }
    const Pixel* Row(int y) const {
        return pixels_.data() + MemoryRow(y) * static_cast<std::size_t>(width_);
    }
    // Pixels from one row to the next in memory: negative in a bottom-up
    // picture.
    std::ptrdiff_t RowStep() const { return bottomUp_ ? -std::ptrdiff_t{width_} : width_; }
    Pixel At(int x, int y) const { return Row(y)[x]; }
    // Stores a pixel as this picture can hold it (monochrome pictures take
    // the nearest of black and white).
    void Set(int x, int y, Pixel p) { Row(y)[x] = Store(p); }
    Pixel Store(Pixel p) const { return IsMonochrome() ? MonoFromPixel(p) : p; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // The pixel memory in its memory order (what a DIB section hands out).
    void* Bits() { return pixels_.data(); }
    std::size_t SizeInBytes() const { return pixels_.size() * sizeof(Pixel); }

    void Fill(Pixel p);

private:
    std::size_t MemoryRow(int y) const {
        return static_cast<std::size_t>(bottomUp_ ? height_ - 1 - y : y);
    }

    int width_;
    int height_;
    int bitsPerPixel_;
    bool bottomUp_;
    PixelBuffer pixels_;
};

// The largest picture side accepted anywhere (bitmaps, files, windows), and
// the largest number of pixels of one picture; both keep a hostile size from
// turning into an allocation of gigabytes.
inline constexpr int kMaxSurfaceSide = 16384;
inline constexpr std::int64_t kMaxSurfacePixels = 64ll * 1024 * 1024;
bool SurfaceSizeAllowed(std::int64_t width, std::int64_t height);

} // namespace zk3x::gdi
