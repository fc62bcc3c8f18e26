// The raster's operations beside pixman's, the raster library of the X
// server and cairo, on the same pixels: a solid fill, a copy, constant and
// per-pixel alpha blends of 1000 × 1000 pixels, the 3 × 140 column blend of
// a meter, and a fill and a copy of such a column in a slider-wide picture.
// Each result is checked against pixman's.
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <pixman.h>
#include <string>
#include <vector>

namespace zk3x::bench {
namespace {

// A top-down 32-bit DIB section selected into a memory context, and the
// same pixels as a pixman image of its own.
struct Picture {
    int width = 0, height = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint32_t* bits = nullptr;
    std::vector<std::uint32_t> theirs;
    pixman_image_t* image = nullptr;

    Picture(int w, int h) : width(w), height(h), theirs(static_cast<std::size_t>(w) * h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        previous = SelectObject(dc, bitmap);
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, theirs.data(), w * 4);
    }
    ~Picture() {
        pixman_image_unref(image);
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Premultiplied pixels of varying alpha (0 and 255 among them), in both.
    void Pattern(unsigned seed) {
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            unsigned x = static_cast<unsigned>(i) * 2654435761u + seed;
            const unsigned a = (i % 7 == 0) ? 0 : (i % 5 == 0) ? 255 : (x >> 24);
            auto c = [&](unsigned shift) { return ((x >> shift) & 0xFF) * a / 255; };
            theirs[i] = (a << 24) | (c(16) << 16) | (c(8) << 8) | c(0);
        }
        std::copy(theirs.begin(), theirs.end(), bits);
    }
    // The largest difference of one channel between our pixels and pixman's.
    int Difference() const {
        int most = 0;
        for (std::size_t i = 0; i < theirs.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = static_cast<int>((bits[i] >> shift) & 0xFF);
                const int b = static_cast<int>((theirs[i] >> shift) & 0xFF);
                most = std::max(most, std::abs(a - b));
            }
        return most;
    }
};

// Median time of one run of `fn` in microseconds.
double Time(int runs, const std::function<void()>& fn) {
    std::vector<double> us;
    for (int i = -runs / 10 - 1; i < runs; ++i) {
        const auto start = NowNs();
        fn();
        const auto end = NowNs();
        if (i >= 0)
            us.push_back(static_cast<double>(end - start) / 1000.0);
    }
    return Percentile(us, 50);
}

struct Figure {
    std::string name;
    double ours, theirs;
    int difference;
};

} // namespace

int RunRaster(int runs) {
    constexpr int kSide = 1000;
    std::vector<Figure> figures;

    // A w × h block at the left of pictures `side` pixels wide and h + 20
    // high, 10 rows down: the narrow ones lie inside a wider picture, as a
    // slider's columns do.
    auto fill = [&](const char* name, int w, int h, int side) {
        const int height = side == w ? h : h + 20, top = side == w ? 0 : 10;
        Picture dst(side, height);
        HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x40, 0x80));
        const RECT block{0, top, w, top + h};
        const double ours = Time(runs, [&] { FillRect(dst.dc, &block, brush); });
        const double theirs =
            Time(runs, [&] { pixman_fill(dst.theirs.data(), side, 32, 0, top, w, h, 0x00204080); });
        DeleteObject(brush);
        figures.push_back({name, ours, theirs, dst.Difference()});
    };
    auto copy = [&](const char* name, int w, int h, int side) {
        const int height = side == w ? h : h + 20, top = side == w ? 0 : 10;
        Picture src(side, height), dst(side, height);
        src.Pattern(1);
        dst.Pattern(2);
        const double ours =
            Time(runs, [&] { BitBlt(dst.dc, 0, top, w, h, src.dc, 0, top, SRCCOPY); });
        const double theirs = Time(runs, [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, top, 0, 0, 0,
                                     top, w, h);
        });
        figures.push_back({name, ours, theirs, dst.Difference()});
    };
    fill("fill", kSide, kSide, kSide);
    copy("copy", kSide, kSide, kSide);
    auto blend = [&](const char* name, int w, int h, bool perPixel, unsigned alpha) {
        Picture src(w, h), dst(w, h);
        src.Pattern(3);
        dst.Pattern(4);
        const BLENDFUNCTION f{AC_SRC_OVER, 0, static_cast<BYTE>(alpha),
                              static_cast<BYTE>(perPixel ? AC_SRC_ALPHA : 0)};
        // One blend of each for the check, from the same start.
        AlphaBlend(dst.dc, 0, 0, w, h, src.dc, 0, 0, w, h, f);
        pixman_color_t maskColor{0, 0, 0, static_cast<std::uint16_t>(alpha * 257)};
        pixman_image_t* mask = alpha == 255 ? nullptr : pixman_image_create_solid_fill(&maskColor);
        // Without per-pixel alpha every channel, alpha too, is mixed by the
        // constant: the source as if opaque, under the constant as mask.
        pixman_image_t* source = src.image;
        if (!perPixel)
            source = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, src.theirs.data(), w * 4);
        auto theirsOnce = [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, source, mask, dst.image, 0, 0, 0, 0, 0, 0, w,
                                     h);
        };
        theirsOnce();
        // pixman has no operator that mixes alpha by a constant as this blend
        // does: no check for that one.
        const int difference = perPixel ? dst.Difference() : -1;
        const double ours =
            Time(runs, [&] { AlphaBlend(dst.dc, 0, 0, w, h, src.dc, 0, 0, w, h, f); });
        const double theirs = Time(runs, theirsOnce);
        if (!perPixel)
            pixman_image_unref(source);
        if (mask != nullptr)
            pixman_image_unref(mask);
        figures.push_back({name, ours, theirs, difference});
    };
    blend("constant_alpha", kSide, kSide, false, 128);
    blend("pixel_alpha", kSide, kSide, true, 255);
    blend("meter_column", 3, 140, true, 255);
    // The narrow pieces a slider copies and fills many times a second.
    fill("narrow_fill", 3, 140, 50);
    copy("narrow_copy", 3, 140, 50);

    std::printf("%-16s %12s %12s %10s\n", "operation", "ours us", "pixman us", "max diff");
    for (const auto& f : figures)
        std::printf("%-16s %12.2f %12.2f %10d\n", f.name.c_str(), f.ours, f.theirs, f.difference);
    // Goal: each at most 1.1 (our time over pixman's).
    for (const auto& f : figures)
        std::printf("%s_vs_pixman=%.2f\n", f.name.c_str(), f.ours / f.theirs);
    return 0;
}

} // namespace zk3x::bench
