/*
 * Draws single pixels, lines, outlined figures, fills and pattern operations into the picture
 * behind an HDC. A call looks up its context, turns logical coordinates into device units, and
 * asks CanvasOf for something to draw on; for lines, figures and fills, having no canvas still
 * counts as success. Lines and figures take pen, brush and raster mode from the context's
 * attributes, while rectangle fills get their colour from the caller. Wide lines, figures and
 * focus rectangles are first gathered as regions and then combined with the picture in one pass.
 * The current position carries over from MoveToEx to LineTo, and FillSolidRect leaves its colour
 * behind as the background colour.
 */
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

using namespace zk3x::gdi;

namespace {

// Sets the last error for an unknown handle, so callers need only return their own failure value.
// A null rectangle or point pointer fails in those callers without setting an error.
std::shared_ptr<DeviceContext> DcOrFail(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// On-off lengths of the styled pens, in pixels.
bool DashOn(int style, int step) {
    // The step number wraps at the pattern length. For PS_DASHDOT, steps 0 to 8 draw, 9 to 14
    // skip, 15 to 17 draw and 18 to 23 skip, then step 24 starts again. Styles without a case here
    // draw solid.
    switch (style) {
    case PS_DASH:
        return step % 24 < 18;
    case PS_DOT:
        return step % 6 < 3;
    case PS_DASHDOT: {
        const int s = step % 24;
        return s < 9 || (s >= 15 && s < 18);
    }
    case PS_DASHDOTDOT: {
        const int s = step % 24;
        return s < 9 || (s >= 12 && s < 15) || (s >= 18 && s < 21);
    }
    default:
        return true;
    }
}

// Cuts a line to the rectangle grown by `margin` so that a line running far
// outside the picture costs no more than its visible part. The ends of a
// line inside stay exactly as given. False when nothing of it is inside.
bool ClipLine(const RECT& bounds, int margin, POINT& a, POINT& b) {
    // Doubles keep the differences below from overflowing when the ends lie near the limits of
    // LONG.
    const double l = static_cast<double>(bounds.left) - margin;
    const double t = static_cast<double>(bounds.top) - margin;
    const double r = static_cast<double>(bounds.right) + margin;
    const double btm = static_cast<double>(bounds.bottom) + margin;
    auto inside = [&](const POINT& p) { return p.x >= l && p.x <= r && p.y >= t && p.y <= btm; };
    if (inside(a) && inside(b))
        return true;
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    // The line is a + t * (b - a), and t0 to t1 is the part still inside. With bounds 0 to 100 and
    // margin 3, a line from (-103, 10) to (97, 10) has dx 200; the left edge gives u = -100 / -200
    // = 0.5, so the new start is (-3, 10).
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - l, r - a.x, a.y - t, btm - a.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the line is either wholly beyond it or not limited by it, and
        // dividing by zero is avoided.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double u = q[i] / p[i];
        // A negative p means the line enters across this edge, so it can only raise the start; a
        // positive one means it leaves, so it can only lower the end.
        if (p[i] < 0)
            t0 = std::max(t0, u);
        else
            t1 = std::min(t1, u);
    }
    if (t0 > t1)
        return false;
    // Both cut points are measured from the original start, which the next assignment may
    // overwrite.
    const POINT a0 = a;
    if (t0 > 0)
        a = POINT{static_cast<LONG>(std::lround(a0.x + t0 * dx)),
                  static_cast<LONG>(std::lround(a0.y + t0 * dy))};
    if (t1 < 1)
        b = POINT{static_cast<LONG>(std::lround(a0.x + t1 * dx)),
                  static_cast<LONG>(std::lround(a0.y + t1 * dy))};
    return true;
}

// A line from a to b in device units, without its last point, in the pen of
// the context.
void StrokeLine(DeviceContext& dc, POINT a, POINT b) {
    // The pen is used without a null check, so a context must have one selected before it gets
    // here.
    const PenObject& pen = *dc.attr.pen;
    if (pen.style == PS_NULL)
        return;
    auto canvas = CanvasOf(dc);
    if (!canvas)
        return;
    const Pixel color = PixelFromColor(pen.color);
    const int mode = dc.attr.rop2;
    const int w = pen.width;
    // The margin exceeds the reach of the pen's square, so a cut end and the point omitted there
    // fall outside the picture.
    if (!ClipLine(canvas->Bounds(), w + 2, a, b))
        return;
    const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    // Bresenham's error term decides whether x, y or both advance. From (0, 0) to (4, 2) it starts
    // at 4 - 2 = 2 and the loop visits (0, 0), (1, 0), (2, 1) and (3, 1). Equal ends draw nothing.
    int err = dx - dy;
    int x = a.x, y = a.y;
    std::vector<Region::RowSpan> spans;
    for (int step = 0; x != b.x || y != b.y; ++step) {
        if (DashOn(pen.style, step)) {
            if (w <= 1) {
                canvas->ForEachPixel(y, x, x + 1,
                                     [&](int, Pixel& d) { canvas->Put(d, Rop2(mode, color, d)); });
            } else {
                // A wide pen stamps a w by w square at each step. Neighbouring squares overlap, so
                // they are collected and drawn as one region; drawn singly, a mode such as
                // R2_XORPEN would undo itself where they meet. For w = 3 at x = 10 the columns are
                // 9 to 11.
                for (int r = 0; r < w; ++r)
                    spans.push_back(Region::RowSpan{y - w / 2 + r, x - w / 2, x - w / 2 + w});
            }
        }
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    if (!spans.empty())
        Rop2Region(*canvas, Region::FromRowSpans(spans), mode, color);
}

// Rectangle, RoundRect and Ellipse: the outline in the pen (inside the
// bounds), the inside in the brush. Without a pen the figure is one pixel
// smaller to the right and bottom, as on Windows.
BOOL DrawFigure(HDC hdc, int left, int top, int right, int bottom, int ew, int eh, bool ellipse) {
    auto dc = DcOrFail(hdc);
    if (!dc)
        return FALSE;
    const RECT box = NormalisedRect(dc->ToDevice(RECT{left, top, right, bottom}));
    auto canvas = CanvasOf(*dc);
    if (!canvas || RectEmpty(box))
        return TRUE;
    const RECT bounds = canvas->Bounds();
    if (RectEmpty(IntersectRects(box, bounds)))
        return TRUE;
    const auto clampInt = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, 0, INT_MAX));
    };
    // Widths are taken in 64 bits because the distance between two valid int coordinates can
    // exceed an int.
    const long long bw = static_cast<long long>(box.right) - box.left;
    const long long bh = static_cast<long long>(box.bottom) - box.top;
    // An ellipse is a rounded rectangle whose corner ellipse is as large as the box itself.
    if (ellipse) {
        ew = clampInt(bw);
        eh = clampInt(bh);
    }
    // Only the rows that can be seen are made.
    auto shape = [&](long long l, long long t, long long r, long long b, int w, int h) {
        return Region::RoundRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r),
                                 static_cast<int>(b), w, h, bounds.top, bounds.bottom);
    };
    const PenObject& pen = *dc->attr.pen;
    const auto brush = BrushPixel(*dc->attr.brush);
    const int mode = dc->attr.rop2;
    if (pen.style == PS_NULL) {
        if (brush) {
            // The corner size shrinks along with the box for an ellipse, so that it still spans
            // the whole figure.
            const int w2 = ellipse ? clampInt(bw - 1) : ew, h2 = ellipse ? clampInt(bh - 1) : eh;
            Rop2Region(*canvas, shape(box.left, box.top, box.right - 1LL, box.bottom - 1LL, w2, h2),
                       mode, *brush);
        }
        return TRUE;
    }
    const int w = pen.width;
    const Region outer = shape(box.left, box.top, box.right, box.bottom, ew, eh);
    Region inner;
    // The inside exists only if the pen leaves room on both axes. A 10 by 10 box with a pen of 3
    // keeps a 4 by 4 inside; with a pen of 5 the test 10 > 10 fails, inner stays empty and the pen
    // covers the whole figure.
    if (bw > 2LL * w && bh > 2LL * w)
        inner = shape(box.left + static_cast<long long>(w), box.top + static_cast<long long>(w),
                      box.right - static_cast<long long>(w), box.bottom - static_cast<long long>(w),
                      std::max(0, ew - 2 * w), std::max(0, eh - 2 * w));
    if (brush)
        Rop2Region(*canvas, inner, mode, *brush);
    // Taking inner out of outer keeps pen and brush apart, so no pixel goes through the raster
    // mode twice.
    Rop2Region(*canvas, outer.Subtract(inner), mode, PixelFromColor(pen.color));
    return TRUE;
}

} // namespace

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = DcOrFail(hdc);
    if (!dc)
        return CLR_INVALID;
    const POINT p = dc->ToDevice(x, y);
    auto canvas = CanvasOf(*dc);
    // The clip is tested in device units before the origin is added, and the write below relies on
    // it to stay within the picture.
    if (!canvas || !canvas->clip->Contains(p.x, p.y))
        return CLR_INVALID;
    Pixel& d = canvas->surface->Row(p.y + canvas->origin.y)[p.x + canvas->origin.x];
    canvas->Put(d, PixelFromColor(color));
    // Reads back the stored pixel, which can differ from the requested colour when the picture
    // cannot hold it.
    return ColorFromPixel(d);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    // A point outside the clip therefore gives FALSE, just like a bad handle.
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = DcOrFail(hdc);
    if (!dc)
        return CLR_INVALID;
    const POINT p = dc->ToDevice(x, y);
    // Reading obeys the clip too: a pixel that exists but is clipped away gives CLR_INVALID.
    if (!dc->surface || !dc->EffectiveClip().Contains(p.x, p.y))
        return CLR_INVALID;
    return ColorFromPixel(dc->surface->At(p.x + dc->origin.x, p.y + dc->origin.y));
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    auto dc = DcOrFail(hdc);
    if (!dc)
        return FALSE;
    if (previous != nullptr)
        *previous = dc->attr.position;
    // The position is kept in logical units, so a later change of origin also moves where the next
    // LineTo starts.
    dc->attr.position = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT position) {
    auto dc = DcOrFail(hdc);
    if (!dc || position == nullptr)
        return FALSE;
    *position = dc->attr.position;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = DcOrFail(hdc);
    if (!dc)
        return FALSE;
    const POINT from = dc->attr.position;
    StrokeLine(*dc, dc->ToDevice(from.x, from.y), dc->ToDevice(x, y));
    // The position advances even if nothing was drawn, for instance with a PS_NULL pen.
    dc->attr.position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = DcOrFail(hdc);
    if (!dc || points == nullptr || count < 2)
        return FALSE;
    // Each segment omits its last point and the next one starts there, so the final point of the
    // whole line stays undrawn. Dash patterns restart at each segment, and the current position is
    // neither used nor changed.
    for (int i = 1; i < count; ++i)
        StrokeLine(*dc, dc->ToDevice(points[i - 1].x, points[i - 1].y),
                   dc->ToDevice(points[i].x, points[i].y));
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return DrawFigure(hdc, left, top, right, bottom, 0, 0, false);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    return DrawFigure(hdc, left, top, right, bottom, width, height, false);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return DrawFigure(hdc, left, top, right, bottom, 0, 0, true);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = DcOrFail(hdc);
    if (!dc || rect == nullptr)
        return 0;
    COLORREF color = 0;
    // When no colour can be resolved, a handle that still names a GDI object counts as success
    // with nothing drawn; any other handle fails.
    if (!ResolveBrushColor(brush, &color))
        return LookupGdiObject(brush) ? 1 : 0;
    auto canvas = CanvasOf(*dc);
    if (!canvas)
        return 1;
    FillDeviceRect(*canvas, dc->ToDevice(*rect), PixelFromColor(color));
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = DcOrFail(hdc);
    if (!dc || rect == nullptr)
        return 0;
    COLORREF color = 0;
    if (!ResolveBrushColor(brush, &color))
        return LookupGdiObject(brush) ? 1 : 0;
    const RECT r = dc->ToDevice(*rect);
    auto canvas = CanvasOf(*dc);
    if (!canvas || RectEmpty(r))
        return 1;
    const Pixel v = PixelFromColor(color);
    // The frame is one pixel thick on each side and lies inside the rectangle. The edges share
    // their corners, which does no harm because they are all filled with the same colour.
    FillDeviceRect(*canvas, RECT{r.left, r.top, r.right, r.top + 1}, v);
    FillDeviceRect(*canvas, RECT{r.left, r.bottom - 1, r.right, r.bottom}, v);
    FillDeviceRect(*canvas, RECT{r.left, r.top, r.left + 1, r.bottom}, v);
    FillDeviceRect(*canvas, RECT{r.right - 1, r.top, r.right, r.bottom}, v);
    return 1;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    auto dc = DcOrFail(hdc);
    if (!dc)
        return FALSE;
    const unsigned index = RopIndex(rop);
    // There is no source picture here, so an operation that needs one is refused before anything
    // is drawn.
    if (RopUsesSource(index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Negative sizes extend left or up: x = 10 with width -3 covers columns 7 to 9.
    const RECT r = NormalisedRect(dc->ToDevice(RECT{x, y, x + width, y + height}));
    auto canvas = CanvasOf(*dc);
    if (!canvas || RectEmpty(r))
        return TRUE;
    const auto brush = BrushPixel(*dc->attr.brush);
    // Without a brush colour, only operations that ignore the pattern go on, such as DSTINVERT;
    // the zero used for p below then has no effect.
    if (!brush && RopUsesPattern(index))
        return TRUE;
    const bool mono = canvas->Mono();
    const Pixel p = mono ? MonoFromPixel(brush.value_or(0)) : brush.value_or(0);
    const RECT box = IntersectRects(r, canvas->Bounds());
    // The operations that only set pixels are fills.
    if (index == 0xF0 || index == 0x00 || index == 0xFF) {
        FillDeviceRect(*canvas, box, index == 0xF0 ? p : index == 0x00 ? 0 : 0xFFFFFFFFu);
        return TRUE;
    }
    // The operation is chosen once for the whole call, not per pixel. On a monochrome picture each
    // result is turned back into a monochrome value before it is stored.
    WithRop3(index, [&](const auto& op) {
        canvas->ForEachSpanIn(box, [&](int, Pixel* row, int left, int right) {
            if (mono)
                for (int x = left; x < right; ++x)
                    row[x] = MonoFromPixel(op(p, 0, row[x]));
            else
                for (int x = left; x < right; ++x)
                    row[x] = op(p, 0, row[x]);
        });
    });
    return TRUE;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    if (rect == nullptr)
        return FALSE;
    // DSTINVERT ignores the selected brush, and a second call on the same rectangle restores the
    // pixels.
    return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                  DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    auto dc = DcOrFail(hdc);
    if (!dc || rect == nullptr)
        return FALSE;
    const RECT r = NormalisedRect(dc->ToDevice(*rect));
    auto canvas = CanvasOf(*dc);
    if (!canvas || RectEmpty(r))
        return TRUE;
    // Every other pixel along the edge, counted from the top-left corner.
    std::vector<Region::RowSpan> dots;
    for (LONG x = r.left; x < r.right; x += 2) {
        dots.push_back(Region::RowSpan{r.top, x, x + 1});
        // In a rectangle one pixel high the bottom row is the top row, so it is not added again.
        if (r.bottom - 1 > r.top)
            dots.push_back(Region::RowSpan{r.bottom - 1, x, x + 1});
    }
    // The sides start two rows down to continue the spacing and stop before the bottom row. A 5 by
    // 5 rectangle at (0, 0) gets dots at x = 0, 2 and 4 in rows 0 and 4, and at x = 0 and 4 in row
    // 2.
    for (LONG y = r.top + 2; y < r.bottom - 1; y += 2) {
        dots.push_back(Region::RowSpan{y, r.left, r.left + 1});
        dots.push_back(Region::RowSpan{y, r.right - 1, r.right});
    }
    // XOR with white inverts the dots, so drawing the same rectangle again removes it.
    Rop2Region(*canvas, Region::FromRowSpans(dots), R2_XORPEN, kWhitePixel);
    return TRUE;
}

namespace zk3x::gdi {

// What an opaque ExtTextOut without text does, in one step: frames and
// thumbs are drawn from dozens of these per paint. The background colour
// stays set, as callers of the framework's form expect.
void FillSolidRect(HDC hdc, const RECT& rect, COLORREF color) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return;
    // The top byte is dropped, and the colour is set even if there is no canvas to fill.
    dc->attr.bkColor = color & 0x00FFFFFF;
    if (auto canvas = CanvasOf(*dc))
        FillDeviceRect(*canvas, NormalisedRect(dc->ToDevice(rect)),
                       PixelFromColor(dc->attr.bkColor));
}

void FillSolidRect(HDC hdc, int x, int y, int width, int height, COLORREF color) {
    FillSolidRect(hdc, RECT{x, y, x + width, y + height}, color);
}

void Draw3dRect(HDC hdc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    // The top and left edges stop one pixel short, leaving the top-right and bottom-left corners
    // to bottomRight.
    FillSolidRect(hdc, x, y, cx - 1, 1, topLeft);
    FillSolidRect(hdc, x, y, 1, cy - 1, topLeft);
    // The width of -1 relies on FillSolidRect normalising its rectangle: with x = 10 and cx = 20
    // it spans 30 to 29, which becomes column 29, the last one inside. The bottom edge works the
    // same way with its height.
    FillSolidRect(hdc, x + cx, y, -1, cy, bottomRight);
    FillSolidRect(hdc, x, y + cy, cx, -1, bottomRight);
}

void Draw3dRect(HDC hdc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight) {
    Draw3dRect(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, topLeft,
               bottomRight);
}

} // namespace zk3x::gdi
