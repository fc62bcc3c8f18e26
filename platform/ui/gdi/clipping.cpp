/*
 * Implements the region and clipping calls on top of the Region class. Handles are resolved to
 * shared RegionObjects, and a Region is assigned by value from there, so changing a region later
 * does not alter a clip made from it. The clip calls work on a context's attr.clip, which is in
 * device coordinates, and those that change it end in SetClip, so the kind they return reflects
 * the new state. FillRgn and FrameRgn instead turn a region and a brush colour into pixels on the
 * context's canvas.
 */
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/surface_dc.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <memory>

using namespace zk3x::gdi;

namespace zk3x::gdi {

// The caller owns the returned handle and gives it up with DeleteObject.
HRGN CreateRegionObject(const Region& region) {
    auto r = std::make_shared<RegionObject>();
    r->region = region;
    return static_cast<HRGN>(InsertGdiObject(r));
}

// A handle that does not resolve gives a default-constructed Region, so the caller cannot tell a
// bad handle from a region with that value.
Region RegionOf(HRGN region) {
    auto r = LookupAs<RegionObject>(region);
    return r ? r->region : Region{};
}

// Replaces the contents in place: the handle stays the same and its other users see the new shape.
bool SetRegionObject(HRGN handle, const Region& region) {
    auto r = LookupAs<RegionObject>(handle);
    if (!r)
        return false;
    r->region = region;
    return true;
}

} // namespace zk3x::gdi

namespace {

// On null the last error is already set, so callers only have to return their own failure value.
std::shared_ptr<RegionObject> RegionOrFail(HRGN region) {
    auto r = LookupAs<RegionObject>(region);
    if (!r)
        SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

// The clip of a context as the application sees it: its own clip region, or
// the whole device when it has none.
Region ClipOrDevice(DeviceContext& dc) {
    if (dc.attr.clip)
        return *dc.attr.clip;
    return dc.visible;
}

// An empty optional removes the application's clip. ClipChanged has to run between the assignment
// and EffectiveClip, or the kind returned could come from the clip cached before.
int SetClip(DeviceContext& dc, std::optional<Region> clip) {
    dc.attr.clip = std::move(clip);
    dc.ClipChanged();
    return dc.EffectiveClip().Kind();
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return CreateRegionObject(Region(NormalisedRect(RECT{left, top, right, bottom})));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (rect == nullptr)
        return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// Regions with curved edges keep a rectangle per row of arc; beyond this many
// rows a region is refused rather than allowed to take gigabytes.
constexpr long long kMaxArcRows = 1 << 20;

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
    // Counted from the arguments before the region is built, because building it is what takes the
    // memory.
    if (Region::CornerRows(left, top, right, bottom, width, height) > kMaxArcRows) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return CreateRegionObject(Region::RoundRect(left, top, right, bottom, width, height));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    const RECT box = NormalisedRect(RECT{left, top, right, bottom});
    // Top and bottom halves mirror each other, so half the height is counted; heights up to
    // 2097153 pass. The subtraction is done in long long because edges at -2000000000 and
    // 2000000000 are further apart than an int can hold.
    if ((static_cast<long long>(box.bottom) - box.top) / 2 > kMaxArcRows) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return CreateRegionObject(Region::Ellipse(left, top, right, bottom));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    if (rect == nullptr)
        return nullptr;
    return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    auto r = RegionOrFail(region);
    if (!r)
        return FALSE;
    r->region = Region(NormalisedRect(RECT{left, top, right, bottom}));
    return TRUE;
}

// The destination must already exist and may also be one of the sources, since the result is
// complete before it is assigned. When ERROR is returned the destination is unchanged.
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode) {
    auto d = RegionOrFail(dest);
    auto a = RegionOrFail(source1);
    if (!d || !a)
        return ERROR;
    // Handled before source2 is looked up, because a copy does not use it and callers may pass
    // null there.
    if (mode == RGN_COPY) {
        d->region = a->region;
        return d->region.Kind();
    }
    auto b = RegionOrFail(source2);
    if (!b)
        return ERROR;
    Region::Op op;
    switch (mode) {
    case RGN_AND:
        op = Region::Op::And;
        break;
    case RGN_OR:
        op = Region::Op::Or;
        break;
    case RGN_XOR:
        op = Region::Op::Xor;
        break;
    case RGN_DIFF:
        op = Region::Op::Diff;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    d->region = Region::Combine(a->region, b->region, op);
    return d->region.Kind();
}

int OffsetRgn(HRGN region, int dx, int dy) {
    auto r = RegionOrFail(region);
    if (!r)
        return ERROR;
    r->region.Offset(dx, dy);
    return r->region.Kind();
}

int GetRgnBox(HRGN region, LPRECT rect) {
    auto r = RegionOrFail(region);
    if (!r || rect == nullptr)
        return ERROR;
    *rect = r->region.Bounds();
    return r->region.Kind();
}

BOOL PtInRegion(HRGN region, int x, int y) {
    auto r = RegionOrFail(region);
    return r && r->region.Contains(x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    auto r = RegionOrFail(region);
    return r && rect != nullptr && r->region.Intersects(NormalisedRect(*rect));
}

BOOL EqualRgn(HRGN a, HRGN b) {
    // A handle that does not resolve also gives FALSE, so FALSE alone does not prove that two
    // regions differ.
    auto ra = RegionOrFail(a);
    auto rb = RegionOrFail(b);
    return ra && rb && ra->region == rb->region;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    auto dc = LookupDC(hdc);
    auto r = RegionOrFail(region);
    if (!dc || !r)
        return FALSE;
    COLORREF color = 0;
    // A brush without a colour to paint counts as success as long as its handle names an object;
    // just an unknown handle gives FALSE.
    if (!ResolveBrushColor(brush, &color))
        return LookupGdiObject(brush) != nullptr;
    // A context without a canvas has nowhere to draw, which is not treated as an error.
    auto canvas = CanvasOf(*dc);
    if (!canvas)
        return TRUE;
    FillDeviceRegion(*canvas, r->region, PixelFromColor(color));
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN region) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // Goes through FillRgn with the selected brush's handle, so colourless brushes and missing
    // canvases are treated alike in both calls.
    return FillRgn(hdc, region, static_cast<HBRUSH>(dc->attr.brush->handle));
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    auto dc = LookupDC(hdc);
    auto r = RegionOrFail(region);
    if (!dc || !r || width < 0 || height < 0)
        return FALSE;
    COLORREF color = 0;
    if (!ResolveBrushColor(brush, &color))
        return LookupGdiObject(brush) != nullptr;
    // The frame is what the region loses when it is shrunk by the frame's
    // width and height from every side.
    Region inner = r->region;
    // Each pass keeps the points that also lie in a shifted copy. For a 10 by 10 square at 0,0
    // with width 2 and height 1, the shifts leave columns 2 to 7 and rows 1 to 8, and the rest is
    // the frame. With both at 0 the inner part equals the region and nothing is painted.
    for (auto [dx, dy] :
         {std::pair{width, 0}, std::pair{-width, 0}, std::pair{0, height}, std::pair{0, -height}}) {
        Region moved = r->region;
        moved.Offset(dx, dy);
        inner = inner.Intersect(moved);
    }
    auto canvas = CanvasOf(*dc);
    if (!canvas)
        return TRUE;
    FillDeviceRegion(*canvas, r->region.Subtract(inner), PixelFromColor(color));
    return TRUE;
}

int SelectClipRgn(HDC hdc, HRGN region) {
    return ExtSelectClipRgn(hdc, region, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    auto dc = LookupDC(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    // Null means "no clip", which makes sense only as a copy. The other modes have nothing to
    // combine with and leave the clip as it was.
    if (region == nullptr) {
        if (mode != RGN_COPY)
            return ERROR;
        return SetClip(*dc, std::nullopt);
    }
    auto r = RegionOrFail(region);
    if (!r)
        return ERROR;
    // Copied before SetClip replaces the original. Without a clip the combining modes start from
    // the visible region, so RGN_DIFF on a fresh context cuts a hole in the whole device area.
    const Region current = ClipOrDevice(*dc);
    switch (mode) {
    case RGN_COPY:
        return SetClip(*dc, r->region);
    case RGN_AND:
        return SetClip(*dc, current.Intersect(r->region));
    case RGN_OR:
        return SetClip(*dc, current.Unite(r->region));
    case RGN_XOR:
        return SetClip(*dc, Region::Combine(current, r->region, Region::Op::Xor));
    case RGN_DIFF:
        return SetClip(*dc, current.Subtract(r->region));
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
}

// Returns 1 with the clip copied, 0 with the region untouched when the application has set none,
// and -1 for a bad handle. The visible region is not mixed in, unlike in GetClipBox.
int GetClipRgn(HDC hdc, HRGN region) {
    auto dc = LookupDC(hdc);
    auto r = RegionOrFail(region);
    if (!dc || !r)
        return -1;
    if (!dc->attr.clip)
        return 0;
    r->region = *dc->attr.clip;
    return 1;
}

int GetClipBox(HDC hdc, LPRECT rect) {
    auto dc = LookupDC(hdc);
    if (!dc || rect == nullptr)
        return ERROR;
    const Region& clip = dc->EffectiveClip();
    const RECT b = clip.Bounds();
    // The clip is in device coordinates but the caller expects logical ones. An empty clip is
    // reported as all zeros, because the origins could otherwise move its box away from zero.
    const POINT a = dc->ToLogical(b.left, b.top);
    const POINT c = dc->ToLogical(b.right, b.bottom);
    *rect = clip.Empty() ? RECT{0, 0, 0, 0} : RECT{a.x, a.y, c.x, c.y};
    return clip.Kind();
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // The arguments are logical while the clip is in device coordinates, so they are converted
    // before the two meet. A context that had no clip has one afterwards, cut from its visible
    // region.
    const RECT r = NormalisedRect(dc->ToDevice(RECT{left, top, right, bottom}));
    return SetClip(*dc, ClipOrDevice(*dc).Intersect(r));
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    const RECT r = NormalisedRect(dc->ToDevice(RECT{left, top, right, bottom}));
    return SetClip(*dc, ClipOrDevice(*dc).Subtract(Region(r)));
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // With no clip of its own there is nothing to move; the visible region stays where it is.
    if (!dc->attr.clip)
        return dc->EffectiveClip().Kind();
    Region moved = *dc->attr.clip;
    moved.Offset(dx, dy);
    return SetClip(*dc, std::move(moved));
}

BOOL PtVisible(HDC hdc, int x, int y) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // Tests against the effective clip, so a point off the surface is invisible even when no clip
    // is set.
    const POINT p = dc->ToDevice(x, y);
    return dc->EffectiveClip().Contains(p.x, p.y);
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    auto dc = LookupDC(hdc);
    if (!dc || rect == nullptr)
        return FALSE;
    // One shared pixel is enough; the rectangle need not be wholly inside the clip.
    return dc->EffectiveClip().Intersects(NormalisedRect(dc->ToDevice(*rect)));
}
