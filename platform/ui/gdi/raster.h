// The pixel engine under every drawing call: a canvas (a picture, the device
// origin in it and the clip), raster operations, and the copying of pixels
// between pictures with the monochrome conversions. Callers translate to
// device units and return early on an empty clip before touching pixels.
#pragma once

#include "platform/ui/gdi/device_context.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zk3x::gdi {

// Sets n pixels to v, sixteen bytes a store (a pixel a store is four times
// slower on a large fill).
inline void FillPixels(Pixel* p, std::size_t n, Pixel v) {
#if defined(__SSE2__)
    // Pixels are 4-byte aligned; reach a 16-byte boundary first.
    while (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0) {
        *p++ = v;
        --n;
    }
    const __m128i four = _mm_set1_epi32(static_cast<int>(v));
    for (; n >= 16; n -= 16, p += 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), four);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), four);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 8), four);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 12), four);
    }
    for (; n >= 4; n -= 4, p += 4)
        _mm_store_si128(reinterpret_cast<__m128i*>(p), four);
#endif
    for (; n > 0; --n)
        *p++ = v;
}

struct Canvas {
    Surface* surface = nullptr;
    POINT origin{0, 0};
    const Region* clip = nullptr; // device units, never empty

    bool Mono() const { return surface->IsMonochrome(); }
    void Put(Pixel& d, Pixel v) const { d = Mono() ? MonoFromPixel(v) : v; }

    // Calls fn(x, pixel) for each pixel of device row y in [x0, x1) that the
    // clip lets through.
    template <class F> void ForEachPixel(int y, int x0, int x1, F&& fn) const {
        clip->ForEachSpan(y, x0, x1, [&](int l, int r) {
            Pixel* row = surface->Row(y + origin.y) + origin.x;
            for (int x = l; x < r; ++x)
                fn(x, row[x]);
        });
    }
    // Calls fn(y, row, left, right) for each span of the clip inside box,
    // with row the pixels of device row y (indexed by device x). The spans
    // come band by band, not row by row: for work where each pixel depends
    // only on itself.
    template <class F> void ForEachSpanIn(const RECT& box, F&& fn) const {
        for (const RECT& c : clip->Rects()) {
            if (c.top >= box.bottom)
                break;
            const int top = std::max<int>(c.top, box.top);
            const int bottom = std::min<int>(c.bottom, box.bottom);
            const int left = std::max<int>(c.left, box.left);
            const int right = std::min<int>(c.right, box.right);
            if (top >= bottom || left >= right)
                continue;
            for (int y = top; y < bottom; ++y)
                fn(y, surface->Row(y + origin.y) + origin.x, left, right);
        }
    }
    void FillSpan(int y, int x0, int x1, Pixel v) const {
        const Pixel stored = surface->Store(v);
        clip->ForEachSpan(y, x0, x1, [&](int l, int r) {
            Pixel* row = surface->Row(y + origin.y) + origin.x;
            FillPixels(row + l, static_cast<std::size_t>(r - l), stored);
        });
    }
    // Bounds of the clip, for early outs.
    RECT Bounds() const { return clip->Bounds(); }
};

// The canvas of a context; none when nothing could be drawn.
std::optional<Canvas> CanvasOf(DeviceContext& dc);

// Ternary raster operation (the index byte of a raster-operation code) on
// pattern, source and destination.
inline Pixel Rop3(unsigned code, Pixel p, Pixel s, Pixel d) {
    switch (code & 0xFF) {
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFFFFu;
    case 0xCC:
        return s;
    case 0xF0:
        return p;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x66:
        return s ^ d;
    case 0x33:
        return ~s;
    case 0x55:
        return ~d;
    case 0x5A:
        return p ^ d;
    default:
        break;
    }
    Pixel r = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (code & (1u << i))
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}
inline unsigned RopIndex(DWORD rop) {
    return (rop >> 16) & 0xFF;
}
inline bool RopUsesSource(unsigned i) {
    return ((i >> 2) & 0x33) != (i & 0x33);
}
inline bool RopUsesPattern(unsigned i) {
    return ((i >> 4) & 0x0F) != (i & 0x0F);
}

// Calls fn with a function object (pattern, source, destination) -> pixel
// for the ternary operation `code`, chosen once for a whole block so that the
// common operations run without the general formula in their inner loops.
template <class F> void WithRop3(unsigned code, F&& fn) {
    switch (code & 0xFF) {
    case 0x00:
        return fn([](Pixel, Pixel, Pixel) -> Pixel { return 0; });
    case 0xFF:
        return fn([](Pixel, Pixel, Pixel) -> Pixel { return 0xFFFFFFFFu; });
    case 0xCC:
        return fn([](Pixel, Pixel s, Pixel) -> Pixel { return s; });
    case 0xF0:
        return fn([](Pixel p, Pixel, Pixel) -> Pixel { return p; });
    case 0x88:
        return fn([](Pixel, Pixel s, Pixel d) -> Pixel { return s & d; });
    case 0xEE:
        return fn([](Pixel, Pixel s, Pixel d) -> Pixel { return s | d; });
    case 0x66:
        return fn([](Pixel, Pixel s, Pixel d) -> Pixel { return s ^ d; });
    case 0x33:
        return fn([](Pixel, Pixel s, Pixel) -> Pixel { return ~s; });
    case 0x55:
        return fn([](Pixel, Pixel, Pixel d) -> Pixel { return ~d; });
    case 0x5A:
        return fn([](Pixel p, Pixel, Pixel d) -> Pixel { return p ^ d; });
    case 0x22:
        return fn([](Pixel, Pixel s, Pixel d) -> Pixel { return ~s & d; });
    case 0x44:
        return fn([](Pixel, Pixel s, Pixel d) -> Pixel { return s & ~d; });
    case 0x11:
        return fn([](Pixel, Pixel s, Pixel d) -> Pixel { return ~(s | d); });
    case 0xBB:
        return fn([](Pixel, Pixel s, Pixel d) -> Pixel { return ~s | d; });
    case 0xC0:
        return fn([](Pixel p, Pixel s, Pixel) -> Pixel { return p & s; });
    case 0xB8:
        return fn([](Pixel p, Pixel s, Pixel d) -> Pixel { return (s & d) | (~s & p); });
    case 0xE2:
        return fn([](Pixel p, Pixel s, Pixel d) -> Pixel { return (s & p) | (~s & d); });
    default:
        return fn([code](Pixel p, Pixel s, Pixel d) { return Rop3(code, p, s, d); });
    }
}

// Binary raster operation of a pen (R2_ codes) on pen and destination.
inline Pixel Rop2(int mode, Pixel pen, Pixel d) {
    const unsigned table = static_cast<unsigned>(mode - 1) & 0x0F;
    if (table == 12)
        return pen;
    Pixel r = 0;
    for (unsigned i = 0; i < 4; ++i)
        if (table & (1u << i))
            r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? d : ~d);
    return r;
}

// How source pixels become destination pixels between a monochrome and a
// colour picture: monochrome to colour turns white into the destination's
// background colour and black into its text colour; colour to monochrome
// turns the source's background colour into white and all else into black.
struct SourceMapping {
    enum class Kind { Direct, MonoToColor, ColorToMono } kind = Kind::Direct;
    Pixel white = kWhitePixel; // MonoToColor
    Pixel black = 0;           // MonoToColor
    Pixel key = 0;             // ColorToMono, compared without alpha
    Pixel Map(Pixel s) const {
        switch (kind) {
        case Kind::MonoToColor:
            return (s & 0xFFFFFF) ? white : black;
        case Kind::ColorToMono:
            return ((s ^ key) & 0xFFFFFF) == 0 ? kWhitePixel : 0;
        default:
            return s;
        }
    }
};
SourceMapping MappingBetween(const Surface& source, const DcAttributes& sourceAttr,
                             const Surface& dest, const DcAttributes& destAttr);

// Rows of one width in a destination and a source picture: the first pixel
// of each, the steps from one row to the next (RowStep), the width and the
// number of rows. Work on a block runs one loop over its rows, whose setup
// would cost more than three pixels' blend if paid on every row.
struct RowBlock {
    Pixel* d;
    std::ptrdiff_t dStep;
    const Pixel* s;
    std::ptrdiff_t sStep;
    int width;
    int rows;
};

// fn(RECT) for each rectangle of the clip within `box`, top to bottom (the
// clip's rectangles are sorted by their tops).
template <class F> void ForEachClipped(const Region& clip, const RECT& box, F&& fn) {
    for (const RECT& c : clip.Rects()) {
        if (c.top >= box.bottom)
            break;
        const RECT r{std::max<int>(c.left, box.left), std::max<int>(c.top, box.top),
                     std::min<int>(c.right, box.right), std::min<int>(c.bottom, box.bottom)};
        if (r.top < r.bottom && r.left < r.right)
            fn(r);
    }
}

// StretchRows for a block of the source's size and orientation (w and h
// positive), a rectangle of the clip at a time: fn(RowBlock) for each one
// inside the block and the source picture, with as many calls as the clip
// has rectangles there (one for a rectangular clip).
template <class F>
void ForEachBlock(const Canvas& dst, int x, int y, int w, int h, const Surface& src, int xs, int ys,
                  F&& fn) {
    // As in StretchRows: these keep the sums below inside int.
    constexpr long long kLimit = 1LL << 29;
    for (long long v : {x, y, w, h, xs, ys})
        if (v > kLimit || v < -kLimit)
            return;
    if (w <= 0 || h <= 0)
        return;
    const int dxs = xs - x, dys = ys - y;
    const RECT block{std::max(x, -dxs), std::max(y, -dys), std::min(x + w, src.Width() - dxs),
                     std::min(y + h, src.Height() - dys)};
    if (RectEmpty(block))
        return;
    const std::ptrdiff_t dStep = dst.surface->RowStep(), sStep = src.RowStep();
    ForEachClipped(*dst.clip, block, [&](const RECT& r) {
        fn(RowBlock{dst.surface->Row(r.top + dst.origin.y) + dst.origin.x + r.left, dStep,
                    src.Row(r.top + dys) + r.left + dxs, sStep, r.right - r.left,
                    r.bottom - r.top});
    });
}

// Copies the source rows of a block onto its destination rows.
void CopyBlock(const RowBlock& block);

// Copies a source block onto a destination block (device units; extents may
// be negative to mirror; the source in picture coordinates), nearest pixel
// when the sizes differ. Calls fn(destination, source, n) for each run of n
// destination pixels the clip lets through, with source[i] the pixel (as
// stored) that lands on destination[i]. Pixels whose source lies outside the
// source picture are left alone. The source must not be the destination's
// picture. Runs come in no promised order: each pixel depends on its own
// source and itself only.
template <class F>
void StretchRows(const Canvas& dst, int x, int y, int w, int h, const Surface& src, int xs, int ys,
                 int ws, int hs, F&& fn) {
    // Coordinates this far out are no picture's; refusing them keeps the
    // sums below inside int.
    constexpr long long kLimit = 1LL << 29;
    for (long long v : {x, y, w, h, xs, ys, ws, hs})
        if (v > kLimit || v < -kLimit)
            return;
    // A negative extent mirrors about the given point, which stays covered:
    // x = 9, w = -10 covers columns 0 to 9.
    bool flipX = false, flipY = false;
    if (w < 0) {
        x += w + 1;
        w = -w;
        flipX = !flipX;
    }
    if (h < 0) {
        y += h + 1;
        h = -h;
        flipY = !flipY;
    }
    if (ws < 0) {
        xs += ws + 1;
        ws = -ws;
        flipX = !flipX;
    }
    if (hs < 0) {
        ys += hs + 1;
        hs = -hs;
        flipY = !flipY;
    }
    if (w == 0 || h == 0 || ws == 0 || hs == 0)
        return;
    RECT box = IntersectRects(dst.Bounds(), RECT{x, y, x + w, y + h});
    if (RectEmpty(box))
        return;
    auto sourceColumn = [&](int dx) {
        long long j = (static_cast<long long>(dx - x) * 2 + 1) * ws / (2LL * w);
        if (flipX)
            j = ws - 1 - j;
        return static_cast<int>(xs + j);
    };
    // The source column only grows (or, mirrored, only falls) along a row,
    // so the columns that land inside the source picture are one run.
    const bool direct = ws == w && !flipX;
    const int columnBase = static_cast<int>(box.left);
    std::vector<int> columns;
    if (direct) {
        box.left = std::max<LONG>(box.left, x - xs);
        box.right = std::min<LONG>(box.right, x - xs + src.Width());
    } else {
        LONG left = box.right, right = box.left;
        columns.resize(static_cast<std::size_t>(box.right - box.left));
        for (int dx = box.left; dx < box.right; ++dx) {
            const int sx = sourceColumn(dx);
            columns[static_cast<std::size_t>(dx - box.left)] = sx;
            if (sx >= 0 && sx < src.Width()) {
                left = std::min<LONG>(left, dx);
                right = std::max<LONG>(right, dx + 1);
            }
        }
        if (left >= right)
            return;
        box.left = left;
        box.right = right;
    }
    if (RectEmpty(box))
        return;
    std::vector<Pixel> line(direct ? 0 : static_cast<std::size_t>(box.right - box.left));
    auto columnAt = [&](int dx) { return columns[static_cast<std::size_t>(dx - columnBase)]; };
    const bool rowsDirect = hs == h && !flipY;
    if (direct && rowsDirect) {
        // A plain copy: the clip's bands straight over the source rows.
        ForEachBlock(dst, x, y, w, h, src, xs, ys, [&](const RowBlock& b) {
            Pixel* d = b.d;
            const Pixel* s = b.s;
            for (int i = 0; i < b.rows; ++i, d += b.dStep, s += b.sStep)
                fn(d, s, b.width);
        });
        return;
    }
    for (int dy = box.top; dy < box.bottom; ++dy) {
        int sy;
        if (rowsDirect) {
            sy = ys + (dy - y);
        } else {
            long long k = (static_cast<long long>(dy - y) * 2 + 1) * hs / (2LL * h);
            if (flipY)
                k = hs - 1 - k;
            sy = static_cast<int>(ys + k);
        }
        if (sy < 0 || sy >= src.Height())
            continue;
        const Pixel* srow = src.Row(sy);
        Pixel* drow = dst.surface->Row(dy + dst.origin.y) + dst.origin.x;
        dst.clip->ForEachSpan(dy, box.left, box.right, [&](int l, int r) {
            if (direct) {
                fn(drow + l, srow + (l - x + xs), r - l);
                return;
            }
            for (int dx = l; dx < r; ++dx)
                line[static_cast<std::size_t>(dx - l)] = srow[columnAt(dx)];
            fn(drow + l, static_cast<const Pixel*>(line.data()), r - l);
        });
    }
}

// StretchRows pixel by pixel: fn(source pixel as stored, destination pixel).
template <class F>
void StretchPixels(const Canvas& dst, int x, int y, int w, int h, const Surface& src, int xs,
                   int ys, int ws, int hs, F&& fn) {
    StretchRows(dst, x, y, w, h, src, xs, ys, ws, hs, [&](Pixel* d, const Pixel* s, int n) {
        for (int i = 0; i < n; ++i)
            fn(s[i], d[i]);
    });
}

// Fills each row span of a shape, given in device units.
void FillRowSpans(const Canvas& canvas, const std::vector<Region::RowSpan>& spans, Pixel v);
// Fills a rectangle (device units, normalised by the caller) or a region.
void FillDeviceRect(const Canvas& canvas, const RECT& rect, Pixel v);
void FillDeviceRegion(const Canvas& canvas, const Region& region, Pixel v);
// Applies a pen's binary raster operation over a region.
void Rop2Region(const Canvas& canvas, const Region& region, int mode, Pixel pen);

// The pixel a brush paints on the canvas; none for the null brush.
std::optional<Pixel> BrushPixel(const BrushObject& brush);

} // namespace zk3x::gdi
