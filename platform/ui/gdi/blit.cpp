/*
 * Copies, stretches, blends and shades rectangles of pixels from one device context to another.
 * The exported calls look up their contexts, reject bad arguments, turn logical points into device
 * points and ask CanvasOf for the clipped target; no canvas means nothing to draw and counts as
 * success. BitBlt and StretchBlt share Blit, while AlphaBlend and TransparentBlt follow the same
 * path with their own pixel step. On that path SourcePicture must come before any write, because
 * it detaches the source when both contexts draw on one surface, and MappedSource or the mapping
 * itself then converts between monochrome and colour. GradientFill takes no source and
 * interpolates vertex colours instead.
 */
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/raster_blend.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace zk3x::gdi;

namespace {

// Lets a failed check set the last error and return FALSE in one statement. The default suits bad
// arguments; bad handles pass ERROR_INVALID_HANDLE.
BOOL Invalid(DWORD error = ERROR_INVALID_PARAMETER) {
    SetLastError(error);
    return FALSE;
}

// The columns or rows [first, last) a source extent covers (a negative
// extent covers the given point and those before it).
std::pair<long long, long long> SourceExtent(long long at, long long extent) {
    // For example at 10 with extent -3 gives [8, 11), the columns 8, 9 and 10; with extent 3 it
    // gives [10, 13). The arithmetic is in long long so that a large start plus a large extent
    // does not overflow.
    if (extent < 0)
        return {at + extent + 1, at + 1};
    return {at, at + extent};
}

// The source picture of a blit and where the block starts in it. When source
// and destination are the same picture, the source block is copied first, so
// that overlapping blocks copy as if through a buffer.
struct SourceBlock {
    std::shared_ptr<Surface> picture;
    // The start is relative to `picture` and may be negative or past its edge when the requested
    // block hangs over the source.
    int x;
    int y;
};
// Different surfaces, or no source surface at all, are passed through without a copy. The extents
// ws and hs keep their sign and are not returned, so the caller goes on using its own values with
// the new start.
SourceBlock SourcePicture(const DeviceContext& src, const DeviceContext& dst, int xs, int ys,
                          int ws, int hs) {
    if (src.surface != dst.surface || !src.surface)
        return SourceBlock{src.surface, xs, ys};
    const Surface& whole = *src.surface;
    const auto [left, right] = SourceExtent(xs, ws);
    const auto [top, bottom] = SourceExtent(ys, hs);
    // Clamping both ends to the picture keeps the row copies below within bounds. A block wholly
    // outside gives l == r or t == b, hence an empty copy and no rows read.
    const int l = static_cast<int>(std::clamp<long long>(left, 0, whole.Width()));
    const int r = static_cast<int>(std::clamp<long long>(right, 0, whole.Width()));
    const int t = static_cast<int>(std::clamp<long long>(top, 0, whole.Height()));
    const int b = static_cast<int>(std::clamp<long long>(bottom, 0, whole.Height()));
    // Only the part inside the picture is kept; what falls outside the copy
    // falls outside the picture, and is left alone either way.
    auto copy =
        std::make_shared<Surface>(std::max(r - l, 0), std::max(b - t, 0), whole.BitsPerPixel());
    for (int row = t; row < b; ++row)
        std::copy(whole.Row(row) + l, whole.Row(row) + r, copy->Row(row - t));
    // The start is moved by as much as was cut off in front, so the caller's coordinates still
    // name the same pixels. With xs = -2 and ws = 5 on a picture 10 wide, l is 0, r is 3 and x
    // stays -2; with xs = 10 and ws = -3 on a wider picture, l is 8 and x becomes 2.
    return SourceBlock{std::move(copy), xs - l, ys - t};
}

// The source of a run as the destination sees it: the pixels themselves, or
// mapped between monochrome and colour into a buffer.
class MappedSource {
public:
    explicit MappedSource(const SourceMapping& map) : map_(map) {}
    // Returns n pixels ready for the destination. In the direct case this is the caller's own
    // pointer; otherwise it points into buffer_, which the next call overwrites, so a result must
    // be used up before another run is mapped.
    const Pixel* operator()(const Pixel* s, int n) {
        if (map_.kind == SourceMapping::Kind::Direct)
            return s;
        // The buffer lives as long as the blit, so runs after the longest one need no new
        // allocation.
        buffer_.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            buffer_[static_cast<std::size_t>(i)] = map_.Map(s[i]);
        return buffer_.data();
    }

private:
    SourceMapping map_;
    std::vector<Pixel> buffer_;
};

// Applies one raster operation to a run, in place over the destination. The operation's type and
// the monochrome choice are template parameters, so neither is decided again for each pixel.
template <bool Mono, class Op>
void RopRun(Pixel* d, const Pixel* s, int n, Pixel pattern, const Op& op) {
    for (int i = 0; i < n; ++i) {
        const Pixel v = op(pattern, s[i], d[i]);
        // The operation works on whole pixel values, so its result must be brought back to one of
        // the two monochrome values before it is stored in such a surface.
        d[i] = Mono ? MonoFromPixel(v) : v;
    }
}

// Common body of BitBlt and StretchBlt. It goes from the cheapest case to the most general: no
// source needed, a same-size copy by blocks, a stretched or mapped copy by rows, and last any
// other raster operation by rows.
BOOL Blit(HDC dest, int x, int y, int w, int h, HDC source, int xs, int ys, int ws, int hs,
          DWORD rop) {
    auto dst = LookupDC(dest);
    if (!dst)
        return Invalid(ERROR_INVALID_HANDLE);
    const unsigned index = RopIndex(rop);
    const POINT d = dst->ToDevice(x, y);
    // Operations that ignore the source are handed on before the source handle is looked up, so it
    // may be null for them. PatBlt gets the logical x and y, not the device point d, since it
    // takes the context and does its own conversion.
    if (!RopUsesSource(index))
        return PatBlt(dest, x, y, w, h, rop);
    auto src = LookupDC(source);
    if (!src || !src->surface)
        return Invalid(ERROR_INVALID_HANDLE);
    auto canvas = CanvasOf(*dst);
    if (!canvas)
        return TRUE;
    const POINT s = src->ToDevice(xs, ys);
    // Adding the context's origin turns device coordinates into coordinates of the source surface.
    // The destination point stays in device coordinates, because it is given to the canvas.
    const SourceBlock block =
        SourcePicture(*src, *dst, s.x + src->origin.x, s.y + src->origin.y, ws, hs);
    const SourceMapping map = MappingBetween(*src->surface, src->attr, *dst->surface, dst->attr);
    Pixel pattern = 0;
    if (RopUsesPattern(index)) {
        // The brush is looked at just for operations that read the pattern. A brush that yields no
        // pixel counts as 0, and on a monochrome canvas the pattern is reduced first, so that all
        // operands are in the destination's form.
        const auto brush = BrushPixel(*dst->attr.brush);
        pattern = brush.value_or(0);
        if (canvas->Mono())
            pattern = MonoFromPixel(pattern);
    }
    const bool mono = canvas->Mono();
    // A plain copy of the source's size and orientation is a block at a time.
    if (index == 0xCC && !mono && map.kind == SourceMapping::Kind::Direct && w == ws && h == hs &&
        w > 0 && h > 0) {
        // Negative extents mirror the picture even when w equals ws, which is why the test above
        // also asks for positive sizes and leaves the rest to the row path.
        ForEachBlock(*canvas, d.x, d.y, w, h, *block.picture, block.x, block.y, CopyBlock);
        return TRUE;
    }
    MappedSource mapped(map);
    // Walks the destination rows with stretching and clipping, and gives rowFn a source run that
    // is already mapped. Both remaining cases go through it and differ in rowFn alone.
    auto run = [&](auto&& rowFn) {
        StretchRows(*canvas, d.x, d.y, w, h, *block.picture, block.x, block.y, ws, hs,
                    [&](Pixel* out, const Pixel* in, int n) { rowFn(out, mapped(in, n), n); });
    };
    if (index == 0xCC && !mono) {
        run([](Pixel* out, const Pixel* in, int n) {
            // Plain memcpy needs runs that do not overlap; this holds when both contexts share a
            // surface because block.picture is then a copy.
            std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(Pixel));
        });
        return TRUE;
    }
    // WithRop3 turns the run-time index into a concrete operation once per blit, and the generic
    // lambda then builds the matching RopRun loop around it.
    WithRop3(index, [&](const auto& op) {
        if (mono)
            run([&](Pixel* out, const Pixel* in, int n) { RopRun<true>(out, in, n, pattern, op); });
        else
            run([&](Pixel* out, const Pixel* in, int n) {
                RopRun<false>(out, in, n, pattern, op);
            });
    });
    return TRUE;
}

// A blit source rectangle of AlphaBlend must lie inside the source picture.
bool SourceInside(const DeviceContext& src, POINT s, int ws, int hs) {
    const long long l = static_cast<long long>(s.x) + src.origin.x;
    const long long t = static_cast<long long>(s.y) + src.origin.y;
    return l >= 0 && t >= 0 && l + ws <= src.surface->Width() && t + hs <= src.surface->Height();
}

struct Color16 {
    double r, g, b, a;
};

Color16 VertexColor(const TRIVERTEX& v) {
    return Color16{double(v.Red), double(v.Green), double(v.Blue), double(v.Alpha)};
}

// Turns 16-bit channels into an 0xAARRGGBB pixel by rounding to a whole number and keeping the
// high byte: 65535 gives 255, 255.5 rounds to 256 and gives 1.
Pixel PixelFrom16(double r, double g, double b, double a) {
    // Rounded half away from zero, as lround does, without its call: the
    // fraction of a value in [0, 65535] is exact.
    auto c = [](double v) {
        // Interpolation may stray slightly outside the range; without the clamp the cast of a
        // negative value to an unsigned pixel would be undefined.
        v = std::clamp(v, 0.0, 65535.0);
        const auto whole = static_cast<Pixel>(v);
        return (whole + (v - whole >= 0.5 ? 1u : 0u)) >> 8;
    };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Shades between two opposite corners along one axis. The position is measured from the unclipped
// rectangle r, so clipping to the canvas hides part of the gradient without shifting it.
void GradientRect(const DeviceContext& dc, const Canvas& canvas, const TRIVERTEX& a,
                  const TRIVERTEX& b, bool vertical) {
    const POINT pa = dc.ToDevice(a.x, a.y);
    const POINT pb = dc.ToDevice(b.x, b.y);
    // The corners are put in order; the colours go with their corners.
    const bool aFirst = vertical ? pa.y <= pb.y : pa.x <= pb.x;
    const TRIVERTEX& first = aFirst ? a : b;
    const TRIVERTEX& last = aFirst ? b : a;
    const RECT r = NormalisedRect(RECT{pa.x, pa.y, pb.x, pb.y});
    if (RectEmpty(r))
        return;
    const int n = vertical ? r.bottom - r.top : r.right - r.left;
    const Color16 c0 = VertexColor(first), c1 = VertexColor(last);
    auto colorAt = [&](int i) {
        // Step i runs from 0 to n - 1, so the first line has the first colour exactly and the last
        // stops one step short of the other. With n = 4 and a channel going from 0 to 65280, the
        // results are 0, 63, 127 and 191.
        const double t = static_cast<double>(i) / n;
        return PixelFrom16(c0.r + (c1.r - c0.r) * t, c0.g + (c1.g - c0.g) * t,
                           c0.b + (c1.b - c0.b) * t, c0.a + (c1.a - c0.a) * t);
    };
    const RECT box = IntersectRects(r, canvas.Bounds());
    if (vertical) {
        for (int y = box.top; y < box.bottom; ++y)
            canvas.FillSpan(y, box.left, box.right, colorAt(y - r.top));
    } else {
        // In a horizontal gradient all rows are alike, so one row is computed, already in the
        // surface's stored form, and then copied to each line.
        std::vector<Pixel> row(static_cast<std::size_t>(box.right - box.left));
        for (int x = box.left; x < box.right; ++x)
            row[static_cast<std::size_t>(x - box.left)] =
                canvas.surface->Store(colorAt(x - r.left));
        for (int y = box.top; y < box.bottom; ++y)
            canvas.ForEachPixel(y, box.left, box.right, [&](int x, Pixel& out) {
                out = row[static_cast<std::size_t>(x - box.left)];
            });
    }
}

// A triangle covers the pixels whose centres lie inside it; each covered
// pixel takes the colour interpolated at its own corner point, so a vertex's
// pixel has the vertex's colour exactly.
void GradientTriangle(const DeviceContext& dc, const Canvas& canvas, const TRIVERTEX& v0,
                      const TRIVERTEX& v1, const TRIVERTEX& v2) {
    const POINT p0 = dc.ToDevice(v0.x, v0.y), p1 = dc.ToDevice(v1.x, v1.y),
                p2 = dc.ToDevice(v2.x, v2.y);
    // Twice the signed area; its sign depends on the order of the vertices. Zero means the points
    // lie on one line, and returning here also avoids dividing by zero in the weights.
    const double area = double(p1.x - p0.x) * (p2.y - p0.y) - double(p2.x - p0.x) * (p1.y - p0.y);
    if (area == 0)
        return;
    // Right and bottom are exclusive, hence the + 1 that keeps the outermost vertex columns and
    // rows in the box.
    RECT box{std::min({p0.x, p1.x, p2.x}), std::min({p0.y, p1.y, p2.y}),
             std::max({p0.x, p1.x, p2.x}) + 1, std::max({p0.y, p1.y, p2.y}) + 1};
    box = IntersectRects(box, canvas.Bounds());
    if (RectEmpty(box))
        return;
    const Color16 c0 = VertexColor(v0), c1 = VertexColor(v1), c2 = VertexColor(v2);
    // Barycentric weights of a point: each is 1 at its own vertex and 0 on the opposite side.
    // Dividing by the signed area makes them positive inside for either vertex order. For (0,0),
    // (4,0), (0,4) the area is 16, and the point (0.5, 0.5) gets 0.75, 0.125 and 0.125.
    auto weights = [&](double px, double py, double& w0, double& w1, double& w2) {
        w0 = ((p1.x - px) * (p2.y - py) - (p2.x - px) * (p1.y - py)) / area;
        w1 = ((p2.x - px) * (p0.y - py) - (p0.x - px) * (p2.y - py)) / area;
        w2 = 1.0 - w0 - w1;
    };
    // A small tolerance, so that a centre lying exactly on an edge is not lost to rounding.
    constexpr double kEdge = -1e-9;
    for (int y = box.top; y < box.bottom; ++y) {
        canvas.ForEachPixel(y, box.left, box.right, [&](int x, Pixel& out) {
            double w0, w1, w2;
            weights(x + 0.5, y + 0.5, w0, w1, w2);
            if (w0 < kEdge || w1 < kEdge || w2 < kEdge)
                return;
            // The centre can be inside while the pixel's corner is outside, which makes a weight
            // negative. Such weights are cut to 0 and the rest scaled to add up to 1 again; the
            // sum cannot be 0, because the weights added up to 1 before the cut.
            weights(x, y, w0, w1, w2);
            w0 = std::max(w0, 0.0);
            w1 = std::max(w1, 0.0);
            w2 = std::max(w2, 0.0);
            const double sum = w0 + w1 + w2;
            w0 /= sum;
            w1 /= sum;
            w2 /= sum;
            canvas.Put(out, PixelFrom16(c0.r * w0 + c1.r * w1 + c2.r * w2,
                                        c0.g * w0 + c1.g * w1 + c2.g * w2,
                                        c0.b * w0 + c1.b * w1 + c2.b * w2,
                                        c0.a * w0 + c1.a * w1 + c2.a * w2));
        });
    }
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
            DWORD rop) {
    return Blit(dest, x, y, width, height, source, xSource, ySource, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, DWORD rop) {
    return Blit(dest, x, y, width, height, source, xSource, ySource, widthSource, heightSource,
                rop);
}

// The mode chooses how `mesh` is read: as index triples for triangles, as index pairs for
// rectangles. A bad index anywhere fails the whole call with nothing drawn, and an empty mesh
// succeeds.
BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                  ULONG mode) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return Invalid(ERROR_INVALID_HANDLE);
    if (vertices == nullptr || mesh == nullptr || mode > GRADIENT_FILL_TRIANGLE)
        return Invalid();
    // Every index is checked before anything is drawn.
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i)
            if (tris[i].Vertex1 >= vertexCount || tris[i].Vertex2 >= vertexCount ||
                tris[i].Vertex3 >= vertexCount)
                return Invalid();
    } else {
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i)
            if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
                return Invalid();
    }
    auto canvas = CanvasOf(*dc);
    if (!canvas)
        return TRUE;
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i)
            GradientTriangle(*dc, *canvas, vertices[tris[i].Vertex1], vertices[tris[i].Vertex2],
                             vertices[tris[i].Vertex3]);
    } else {
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i)
            GradientRect(*dc, *canvas, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight],
                         mode == GRADIENT_FILL_RECT_V);
    }
    return TRUE;
}

// Unlike StretchBlt it refuses mirrored extents and a source block that leaves the source picture.
// These checks come before the canvas test, so bad arguments fail even when nothing would be
// drawn.
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, BLENDFUNCTION blend) {
    auto dst = LookupDC(dest);
    auto src = LookupDC(source);
    if (!dst || !src || !src->surface)
        return Invalid(ERROR_INVALID_HANDLE);
    if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 ||
        (blend.AlphaFormat & ~AC_SRC_ALPHA) != 0 || width < 0 || height < 0 || widthSource < 0 ||
        heightSource < 0)
        return Invalid();
    const POINT s = src->ToDevice(xSource, ySource);
    if (!SourceInside(*src, s, widthSource, heightSource))
        return Invalid();
    auto canvas = CanvasOf(*dst);
    if (!canvas)
        return TRUE;
    const SourceBlock block = SourcePicture(*src, *dst, s.x + src->origin.x, s.y + src->origin.y,
                                            widthSource, heightSource);
    const SourceMapping map = MappingBetween(*src->surface, src->attr, *dst->surface, dst->attr);
    // Source pixels are premultiplied by their alpha when they carry one.
    const BlendMode mode{blend.SourceConstantAlpha, (blend.AlphaFormat & AC_SRC_ALPHA) != 0};
    const POINT d = dst->ToDevice(x, y);
    const bool mono = canvas->Mono();
    if (!mono && map.kind == SourceMapping::Kind::Direct && width == widthSource &&
        height == heightSource) {
        ForEachBlock(*canvas, d.x, d.y, width, height, *block.picture, block.x, block.y,
                     [&](const RowBlock& b) { BlendBlock(b, mode); });
        return TRUE;
    }
    MappedSource mapped(map);
    // Blending a monochrome destination yields in-between colours, so each run is reduced to the
    // two monochrome values afterwards.
    StretchRows(*canvas, d.x, d.y, width, height, *block.picture, block.x, block.y, widthSource,
                heightSource, [&](Pixel* out, const Pixel* in, int n) {
                    BlendRun(out, mapped(in, n), n, mode);
                    if (mono)
                        for (int i = 0; i < n; ++i)
                            out[i] = MonoFromPixel(out[i]);
                });
    return TRUE;
}

// Copies the pixels whose colour differs from `transparent`. All four extents must be positive, so
// there is no mirroring here.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource,
                    int ySource, int widthSource, int heightSource, UINT transparent) {
    auto dst = LookupDC(dest);
    auto src = LookupDC(source);
    if (!dst || !src || !src->surface)
        return Invalid(ERROR_INVALID_HANDLE);
    if (width <= 0 || height <= 0 || widthSource <= 0 || heightSource <= 0)
        return Invalid();
    auto canvas = CanvasOf(*dst);
    if (!canvas)
        return TRUE;
    const SourceMapping map = MappingBetween(*src->surface, src->attr, *dst->surface, dst->attr);
    const Pixel key = PixelFromColor(transparent & 0x00FFFFFF);
    const POINT s = src->ToDevice(xSource, ySource);
    const POINT d = dst->ToDevice(x, y);
    const SourceBlock block = SourcePicture(*src, *dst, s.x + src->origin.x, s.y + src->origin.y,
                                            widthSource, heightSource);
    // The key is compared with the raw source pixel, before mapping, and the mask leaves alpha out
    // of the comparison. Skipped pixels keep what the destination had.
    StretchPixels(*canvas, d.x, d.y, width, height, *block.picture, block.x, block.y, widthSource,
                  heightSource, [&](Pixel raw, Pixel& out) {
                      if (((raw ^ key) & 0xFFFFFF) != 0)
                          canvas->Put(out, map.Map(raw));
                  });
    return TRUE;
}
