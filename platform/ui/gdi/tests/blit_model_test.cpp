// Blits and blends against a plain model that works pixel by pixel: the
// copies, raster operations and blends run on whole rows, and must give the
// same picture for every clip, overlap, mirror and source edge.
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/raster_blend.h"
#include "platform/ui/gdi/tests/gdi_fixture.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace zk3x::gdi;

namespace {

// A 32-bit top-down or bottom-up DIB section, its pixels readable as they lie.
class Dib {
public:
    // A negative biHeight asks for top-down rows, a positive one for bottom-up. The object the
    // context held before is kept for the destructor to put back.
    Dib(int width, int height, bool bottomUp)
        : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                          width,
                                          bottomUp ? height : -height,
                                          1,
                                          32,
                                          BI_RGB,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0};
        void* bits = nullptr;
        bitmap_ =
            Owned<HBITMAP>(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<std::uint32_t*>(bits);
        bottomUp_ = bottomUp;
        previous_ = SelectObject(dc_.Get(), bitmap_.Get());
    }
    // Members are destroyed after this body, bitmap_ before dc_, so the bitmap has to leave the
    // context here, before it is released.
    ~Dib() { SelectObject(dc_.Get(), previous_); }
    HDC dc() const { return dc_.Get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // Takes picture coordinates, y = 0 at the top, whatever the row order in memory. In a
    // bottom-up picture 17 wide and 13 high, At(0, 0) is bits_[12 * 17], the start of the last row
    // in memory. Coordinates are not checked.
    std::uint32_t& At(int x, int y) {
        return bits_[(bottomUp_ ? height_ - 1 - y : y) * width_ + x];
    }
    // A snapshot in memory order, so index y * width + x names pixel (x, y) only in a top-down
    // picture; for a bottom-up one the caller has to flip the row.
    std::vector<std::uint32_t> Pixels() const {
        return std::vector<std::uint32_t>(bits_, bits_ + width_ * height_);
    }
    void Randomise(std::mt19937& rng) {
        for (int i = 0; i < width_ * height_; ++i)
            bits_[i] = rng();
    }

private:
    int width_;
    int height_;
    bool bottomUp_ = false;
    Owned<HDC> dc_;
    Owned<HBITMAP> bitmap_;
    std::uint32_t* bits_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// The ternary operation straight from its truth table.
Pixel TruthTable(unsigned code, Pixel p, Pixel s, Pixel d) {
    Pixel r = 0;
    for (int bit = 0; bit < 32; ++bit) {
        // The three bits form a row number, pattern 4, source 2, destination 1, and that bit of
        // the code is the result. 0xCC is 11001100 in binary, with bits 2, 3, 6 and 7 set: the
        // rows whose source bit is 1, so it copies the source.
        const unsigned i = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
        r |= static_cast<Pixel>((code >> i) & 1) << bit;
    }
    return r;
}

// The source pixel that lands on destination offset i of an extent of n
// destination pixels over ns source pixels: nearest, pixel centres.
int SourceIndex(int i, int n, int ns) {
    // The centre i + 1/2 is scaled by ns / n and rounded down, all in whole numbers. For n = 2 and
    // ns = 5, i = 0 gives 5 / 4 = 1 and i = 1 gives 15 / 4 = 3; for n = ns it gives i back. n must
    // not be zero.
    return static_cast<int>((static_cast<long long>(i) * 2 + 1) * ns / (2LL * n));
}

struct Extent {
    int first; // lowest covered coordinate
    int size;
    bool mirrored;
};
// A negative size runs backwards from at and includes it: at = 10, size = -3 covers 8, 9 and 10,
// so first is 8. A size of zero stays zero, which callers must test before dividing by it.
Extent Normalised(int at, int size) {
    return size < 0 ? Extent{at + size + 1, -size, true} : Extent{at, size, false};
}

// A clip of a few random rectangles, some subtracted, in device units.
HRGN RandomClip(std::mt19937& rng, int width, int height) {
    // From -4 to limit + 3, so edges fall on both sides of the picture's border and rectangles may
    // come out empty.
    auto coord = [&](int limit) { return static_cast<int>(rng() % (limit + 8)) - 4; };
    HRGN clip = CreateRectRgn(coord(width), coord(height), coord(width), coord(height));
    for (int i = 0; i < 3; ++i) {
        HRGN part = CreateRectRgn(coord(width), coord(height), coord(width), coord(height));
        CombineRgn(clip, clip, part, i == 2 ? RGN_DIFF : RGN_OR);
        DeleteObject(part);
    }
    return clip;
}

TEST(BlitModel, RasterOperationsOfTheWholeBlockMatchTheirTruthTable) {
    std::mt19937 rng(7);
    for (unsigned code = 0; code < 256; ++code) {
        // WithRop3 passes the operation for the code to the lambda, and Rop3 takes the code as an
        // argument; both are held to the same table. A failed ASSERT leaves only the lambda, so
        // the loop goes on to the next code.
        WithRop3(code, [&](const auto& op) {
            for (int i = 0; i < 8; ++i) {
                const Pixel p = rng(), s = rng(), d = rng();
                ASSERT_EQ(op(p, s, d), TruthTable(code, p, s, d)) << std::hex << code;
                ASSERT_EQ(Rop3(code, p, s, d), TruthTable(code, p, s, d)) << std::hex << code;
            }
        });
    }
}

TEST(BlitModel, StretchAndBitBltMatchThePixelModelUnderClipsOverlapsAndMirrors) {
    std::mt19937 rng(2024);
    // 0x5A and 0xF0 give the same result for either source bit, so they exercise the branch
    // without a source below, which random codes would seldom reach.
    const unsigned common[] = {0xCC, 0x66, 0x88, 0xEE, 0x33, 0x5A, 0xF0, 0x22, 0xB8, 0xE2, 0x1D};
    Dib dest(23, 19, false);
    Dib other(17, 13, true);
    for (int round = 0; round < 400; ++round) {
        dest.Randomise(rng);
        other.Randomise(rng);
        // The remainders of round mix the cases. Blits within one picture fall on multiples of
        // four, which are even, so they are never stretched or flipped: ws and hs equal w and h
        // there, sign included.
        const bool same = round % 4 == 0;
        Dib& source = same ? dest : other;
        const unsigned code = round % 3 == 0 ? rng() % 256 : common[rng() % std::size(common)];
        auto range = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
        const int x = range(-6, 20), y = range(-6, 16);
        // Sizes may be negative, which mirrors, or zero, for which the call must still succeed and
        // draw nothing.
        int w = range(-14, 24), h = range(-14, 24);
        const int xs = range(-6, 16), ys = range(-6, 12);
        int ws = w, hs = h;
        if (round % 2 == 1) {
            ws = range(-14, 24);
            hs = range(-14, 24);
        }
        // The origin moves logical coordinates only; the clip region is in device units, so the
        // model tests it with plain picture coordinates.
        const POINT viewport{range(-3, 3), range(-3, 3)};
        HRGN clip = round % 5 == 0 ? nullptr : RandomClip(rng, dest.width(), dest.height());
        SelectClipRgn(dest.dc(), clip);
        SetViewportOrgEx(dest.dc(), viewport.x, viewport.y, nullptr);
        const COLORREF brushColor = rng() & 0xFFFFFF;
        Owned<HBRUSH> brush(CreateSolidBrush(brushColor));
        HGDIOBJ previous = SelectObject(dest.dc(), brush.Get());

        // Both snapshots are taken before the call. When source and destination are one picture,
        // the model thus reads the pixels as they were, and the blit must not pick up pixels it
        // has already written.
        const std::vector<std::uint32_t> before = dest.Pixels();
        const std::vector<std::uint32_t> sourceBefore = source.Pixels();
        auto sourceAt = [&](int sx, int sy) {
            const Dib& s = source;
            const int row = &s == &dest ? sy : s.height() - 1 - sy; // other is bottom-up
            return sourceBefore[static_cast<std::size_t>(row * s.width() + sx)];
        };
        std::vector<std::uint32_t> expected = before;
        const Extent ex = Normalised(x + viewport.x, w), ey = Normalised(y + viewport.y, h);
        // Within one picture both ends go through the same context, so its viewport origin shifts
        // the source as well; the other picture's context keeps its origin at zero.
        const int sourceX = same ? xs + viewport.x : xs, sourceY = same ? ys + viewport.y : ys;
        const Extent esx = Normalised(sourceX, ws), esy = Normalised(sourceY, hs);
        // Two mirrored extents cancel out: only a difference in sign turns the picture around.
        const bool flipX = ex.mirrored != esx.mirrored, flipY = ey.mirrored != esy.mirrored;
        if (!RopUsesSource(code)) {
            // Without a source the block is a rectangle filled with the
            // pattern, as PatBlt draws it.
            const int left = std::min(x, x + w) + viewport.x,
                      right = std::max(x, x + w) + viewport.x;
            // These edges are half open, unlike Normalised: y = 10, h = -3 fills rows 7 to 9 here,
            // where a copy with a source covers 8 to 10.
            const int top = std::min(y, y + h) + viewport.y,
                      bottom = std::max(y, y + h) + viewport.y;
            for (int py = std::max(top, 0); py < std::min(bottom, dest.height()); ++py)
                for (int px = std::max(left, 0); px < std::min(right, dest.width()); ++px)
                    if (clip == nullptr || PtInRegion(clip, px, py)) {
                        std::uint32_t& out =
                            expected[static_cast<std::size_t>(py * dest.width() + px)];
                        out = TruthTable(code, PixelFromColor(brushColor), 0, out);
                    }
        } else if (ex.size > 0 && ey.size > 0 && esx.size > 0 && esy.size > 0) {
            for (int py = 0; py < dest.height(); ++py)
                for (int px = 0; px < dest.width(); ++px) {
                    const int i = px - ex.first, j = py - ey.first;
                    if (i < 0 || j < 0 || i >= ex.size || j >= ey.size)
                        continue;
                    if (clip != nullptr && !PtInRegion(clip, px, py))
                        continue;
                    int si = SourceIndex(i, ex.size, esx.size);
                    int sj = SourceIndex(j, ey.size, esy.size);
                    // Counted from the other end: in a source run of 5, offset 0 becomes 4.
                    if (flipX)
                        si = esx.size - 1 - si;
                    if (flipY)
                        sj = esy.size - 1 - sj;
                    const int sx = esx.first + si, sy = esy.first + sj;
                    // Where the source block reaches past its picture there is nothing to copy,
                    // and the destination pixel has to stay as it was.
                    if (sx < 0 || sy < 0 || sx >= source.width() || sy >= source.height())
                        continue;
                    std::uint32_t& out = expected[static_cast<std::size_t>(py * dest.width() + px)];
                    out = TruthTable(code, PixelFromColor(brushColor), sourceAt(sx, sy), out);
                }
        }
        // The operation code sits in bits 16 to 23, so 0xCC gives 0x00CC0020, which is SRCCOPY.
        const DWORD rop = (code << 16) | 0x0020;
        ASSERT_TRUE(StretchBlt(dest.dc(), x, y, w, h, source.dc(), xs, ys, ws, hs, rop));
        const std::vector<std::uint32_t> after = dest.Pixels();
        for (std::size_t k = 0; k < after.size(); ++k)
            ASSERT_EQ(after[k], expected[k])
                << "round " << round << " pixel " << k % dest.width() << "," << k / dest.width()
                << " rop " << std::hex << code << std::dec << " same " << same << " " << w << "x"
                << h << " from " << ws << "x" << hs;
        // The context lives on into the next round, so its state is put back; the brush must be
        // out of it before Owned releases the brush at the end of the round.
        SelectObject(dest.dc(), previous);
        SelectClipRgn(dest.dc(), nullptr);
        SetViewportOrgEx(dest.dc(), 0, 0, nullptr);
        if (clip != nullptr)
            DeleteObject(clip);
    }
}

TEST(BlitModel, AlphaBlendMatchesTheRoundedFormulaForEveryAlpha) {
    std::mt19937 rng(99);
    Dib dest(13, 7, false);
    Dib source(11, 5, false);
    // Rounds to the nearest whole number: 127 gives 254 / 255 = 0 and 128 gives 255 / 255 = 1. An
    // exact half cannot occur, as 255 is odd.
    auto div255 = [](unsigned v) { return (v + 127) / 255; };
    for (unsigned ca = 0; ca < 256; ++ca) {
        for (const bool perPixel : {false, true}) {
            dest.Randomise(rng);
            source.Randomise(rng);
            // Extreme channels too: full, empty and half.
            source.At(0, 0) = 0xFFFFFFFF;
            source.At(1, 0) = 0;
            // The block starts at (1, 1), so this white pixel lies under the empty source pixel
            // (1, 0).
            dest.At(2, 1) = 0xFFFFFFFF;
            const std::vector<std::uint32_t> before = dest.Pixels();
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(ca),
                                      static_cast<BYTE>(perPixel ? AC_SRC_ALPHA : 0)};
            // The block ends in the middle of a group of four and of a row.
            ASSERT_TRUE(AlphaBlend(dest.dc(), 1, 1, 11, 5, source.dc(), 0, 0, 11, 5, blend));
            for (int y = 0; y < dest.height(); ++y)
                for (int x = 0; x < dest.width(); ++x) {
                    const std::uint32_t d = before[static_cast<std::size_t>(y * dest.width() + x)];
                    std::uint32_t want = d;
                    if (x >= 1 && x < 12 && y >= 1 && y < 6) {
                        const std::uint32_t s = source.At(x - 1, y - 1);
                        want = 0;
                        // With per-pixel alpha the two terms are rounded apart, and the sum needs
                        // a cap because the random source is not premultiplied: a channel of 255
                        // with alpha 0, over 255 and at full constant alpha, gives 510. The
                        // constant blend rounds once, and its weights ca and 255 - ca keep it
                        // within 255. The alpha byte is blended like the colours.
                        const unsigned sa = div255((s >> 24) * ca);
                        for (int shift = 0; shift < 32; shift += 8) {
                            const unsigned sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                            const unsigned v =
                                perPixel ? std::min(255u, div255(sc * ca) + div255(dc * (255 - sa)))
                                         : div255(sc * ca + dc * (255 - ca));
                            want |= static_cast<std::uint32_t>(v) << shift;
                        }
                    }
                    ASSERT_EQ(dest.At(x, y), want)
                        << "alpha " << ca << (perPixel ? " per pixel" : " constant") << " at " << x
                        << "," << y;
                }
        }
    }
}

TEST(BlitModel, FullAlphaBlendOfOpaqueEmptyAndNarrowRunsMatchesTheFormula) {
    // Runs of four opaque or four empty pixels take short cuts, and runs
    // narrower than four go two and one at a time; all must give the formula.
    std::mt19937 rng(7);
    auto div255 = [](unsigned v) { return (v + 127) / 255; };
    for (int width = 1; width <= 14; ++width) {
        Dib dest(width, 3, false);
        Dib source(width, 3, false);
        dest.Randomise(rng);
        source.Randomise(rng);
        for (int x = 0; x < width; ++x) {
            // Row 0: groups of four opaque then four empty; row 1 random; row
            // 2: premultiplied random.
            source.At(x, 0) = (x / 4) % 2 == 0 ? (source.At(x, 0) | 0xFF000000u) : 0;
            // Scaling by alpha keeps each colour at or below it: 200 at alpha 128 becomes 25600 /
            // 255 = 100. Over a channel of 255 that gives 100 + 127 = 227, and the cap of 255 is
            // never needed in this row.
            const std::uint32_t p = source.At(x, 2);
            const unsigned a = p >> 24;
            std::uint32_t premultiplied = a << 24;
            for (int shift = 0; shift < 24; shift += 8)
                premultiplied |= (((p >> shift) & 0xFF) * a / 255) << shift;
            source.At(x, 2) = premultiplied;
        }
        const std::vector<std::uint32_t> before = dest.Pixels();
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ASSERT_TRUE(AlphaBlend(dest.dc(), 0, 0, width, 3, source.dc(), 0, 0, width, 3, blend));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t s = source.At(x, y);
                const std::uint32_t d = before[static_cast<std::size_t>(y * width + x)];
                std::uint32_t want = 0;
                // With a constant alpha of 255 the scaling of the source drops out, as div255(c *
                // 255) is c. An opaque pixel thus replaces the destination and an all-zero one
                // leaves it alone.
                for (int shift = 0; shift < 32; shift += 8) {
                    const unsigned v =
                        std::min(255u, ((s >> shift) & 0xFF) +
                                           div255(((d >> shift) & 0xFF) * (255 - (s >> 24))));
                    want |= static_cast<std::uint32_t>(v) << shift;
                }
                ASSERT_EQ(dest.At(x, y), want) << "width " << width << " at " << x << "," << y;
            }
    }
}

TEST(BlitModel, AlphaBlendMatchesTheFormulaUnderClipsOffsetsAndEveryWidth) {
    // Blocks of one to fourteen pixels' width, into and out of bottom-up
    // pictures and within one picture, under clips of several rectangles.
    std::mt19937 rng(31);
    auto div255 = [](unsigned v) { return (v + 127) / 255; };
    auto blended = [&](std::uint32_t s, std::uint32_t d, unsigned ca, bool perPixel) {
        const unsigned sa = div255((s >> 24) * ca);
        std::uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const unsigned sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            const unsigned c = perPixel ? std::min(255u, div255(sc * ca) + div255(dc * (255 - sa)))
                                        : div255(sc * ca + dc * (255 - ca));
            v |= static_cast<std::uint32_t>(c) << shift;
        }
        return v;
    };
    Dib top(23, 19, false);
    Dib bottom(17, 13, true);
    for (int round = 0; round < 300; ++round) {
        const bool intoBottomUp = round % 3 == 1;
        Dib& dest = intoBottomUp ? bottom : top;
        Dib& other = intoBottomUp ? top : bottom;
        const bool same = round % 5 == 0;
        Dib& source = same ? dest : other;
        dest.Randomise(rng);
        other.Randomise(rng);
        auto range = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
        // The block always lies inside the source, since w and h are at most its sides and the
        // offsets at most what is left over. AlphaBlend on Windows refuses a source rectangle that
        // reaches outside.
        const int w = range(1, std::min(14, source.width())), h = range(1, source.height());
        const int xs = range(0, source.width() - w), ys = range(0, source.height() - h);
        // The destination may hang over an edge, or miss the picture when x equals its width; the
        // call must still succeed.
        const int x = range(-4, dest.width()), y = range(-4, dest.height());
        // Even rounds use full alpha and are per-pixel blends too, as constant blends fall only on
        // rounds 3, 7, 11 and so on; those always have a random alpha.
        const unsigned ca = round % 2 == 0 ? 255 : rng() % 256;
        const bool perPixel = round % 4 != 3;
        HRGN clip = round % 6 == 0 ? nullptr : RandomClip(rng, dest.width(), dest.height());
        SelectClipRgn(dest.dc(), clip);

        // Copied out before the call, since a blend within one picture may overwrite its own
        // source.
        std::vector<std::uint32_t> sourceAt(static_cast<std::size_t>(w * h));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                sourceAt[static_cast<std::size_t>(j * w + i)] = source.At(xs + i, ys + j);
        // Filled and compared through At, so the row order is top-down here whichever way dest
        // lies in memory.
        std::vector<std::uint32_t> want(static_cast<std::size_t>(dest.width() * dest.height()));
        for (int py = 0; py < dest.height(); ++py)
            for (int px = 0; px < dest.width(); ++px) {
                std::uint32_t& out = want[static_cast<std::size_t>(py * dest.width() + px)];
                out = dest.At(px, py);
                const int i = px - x, j = py - y;
                if (i >= 0 && j >= 0 && i < w && j < h &&
                    (clip == nullptr || PtInRegion(clip, px, py)))
                    out = blended(sourceAt[static_cast<std::size_t>(j * w + i)], out, ca, perPixel);
            }
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(ca),
                                  static_cast<BYTE>(perPixel ? AC_SRC_ALPHA : 0)};
        ASSERT_TRUE(AlphaBlend(dest.dc(), x, y, w, h, source.dc(), xs, ys, w, h, blend));
        for (int py = 0; py < dest.height(); ++py)
            for (int px = 0; px < dest.width(); ++px)
                ASSERT_EQ(dest.At(px, py), want[static_cast<std::size_t>(py * dest.width() + px)])
                    << "round " << round << " at " << px << "," << py << ": " << w << "x" << h
                    << " alpha " << ca << (perPixel ? " per pixel" : " constant") << " same "
                    << same << " into bottom-up " << intoBottomUp;
        SelectClipRgn(dest.dc(), nullptr);
        if (clip != nullptr)
            DeleteObject(clip);
    }
}

TEST(BlitModel, TheOnePixelFormulasGiveTheRoundedBlend) {
    // The loop of machines without SSE2, two channels a word.
    std::mt19937 rng(5);
    auto div255 = [](unsigned v) { return (v + 127) / 255; };
    for (unsigned ca = 0; ca < 256; ++ca)
        for (int i = 0; i < 64; ++i) {
            // The first two pairs hold a source and then a destination of all ones, the largest
            // channel values, where a carry from one channel into its neighbour would show.
            const Pixel s = i == 0 ? 0xFFFFFFFFu : rng(), d = i == 1 ? 0xFFFFFFFFu : rng();
            const unsigned sa = div255((s >> 24) * ca);
            Pixel constant = 0, premultiplied = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const unsigned sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                constant |= div255(sc * ca + dc * (255 - ca)) << shift;
                premultiplied |= std::min(255u, div255(sc * ca) + div255(dc * (255 - sa))) << shift;
            }
            ASSERT_EQ(BlendPixel(s, d, BlendMode{ca, false}), constant) << ca;
            ASSERT_EQ(BlendPixel(s, d, BlendMode{ca, true}), premultiplied) << ca;
        }
}

TEST(BlitModel, FillsOfWholeRowsAndNarrowColumnsStayInsideRectangleAndClip) {
    // Whole rows are filled as one span, columns of a few pixels row by row;
    // both in top-down and bottom-up pictures.
    std::mt19937 rng(17);
    for (int round = 0; round < 200; ++round) {
        // Four rounds in a row give both widths in both row orders.
        Dib dest(round % 4 < 2 ? 9 : 23, 15, round % 2 == 1);
        dest.Randomise(rng);
        auto range = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
        // Every third round covers all columns, with up to three to spare on each side; the others
        // make a column one to six pixels wide that may cross either edge.
        const int left = round % 3 == 0 ? range(-3, 0) : range(-2, dest.width());
        const int right = round % 3 == 0 ? dest.width() + range(0, 3) : left + range(1, 6);
        // The bottom may come out at or above the top. Such a rectangle contains no pixel, and
        // FillRect must still return true and draw nothing.
        const RECT rect{left, range(-3, 10), right, range(4, 18)};
        HRGN clip = round % 5 == 0 ? nullptr : RandomClip(rng, dest.width(), dest.height());
        SelectClipRgn(dest.dc(), clip);
        const COLORREF color = rng() & 0xFFFFFF;
        std::vector<std::uint32_t> want(static_cast<std::size_t>(dest.width() * dest.height()));
        for (int y = 0; y < dest.height(); ++y)
            for (int x = 0; x < dest.width(); ++x) {
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top &&
                                    y < rect.bottom && (clip == nullptr || PtInRegion(clip, x, y));
                // The fill writes the whole pixel: PixelFromColor has a zero top byte, so the
                // random alpha inside becomes 0.
                want[static_cast<std::size_t>(y * dest.width() + x)] =
                    inside ? PixelFromColor(color) : dest.At(x, y);
            }
        Owned<HBRUSH> brush(CreateSolidBrush(color));
        ASSERT_TRUE(FillRect(dest.dc(), &rect, brush.Get()));
        for (int y = 0; y < dest.height(); ++y)
            for (int x = 0; x < dest.width(); ++x)
                ASSERT_EQ(dest.At(x, y), want[static_cast<std::size_t>(y * dest.width() + x)])
                    << "round " << round << " at " << x << "," << y;
        SelectClipRgn(dest.dc(), nullptr);
        if (clip != nullptr)
            DeleteObject(clip);
    }
}

} // namespace
