/*
 * The pixel-level base for drawing: it finds what a context may draw on, copies blocks and fills
 * areas. CanvasOf pairs a context's surface with its origin and clip, and the fills take that
 * canvas. Region fills go rectangle by rectangle through FillDeviceRect, which cuts each to the
 * canvas bounds and then to the clip. Colours are given as Pixel values and turned into the
 * surface's stored form before they are written directly.
 */
#include "platform/ui/gdi/raster.h"

#include <algorithm>
#include <cstring>

namespace zk3x::gdi {

// Nothing is returned when there is nothing to draw on. The canvas holds plain pointers to the
// surface and the clip, so it must not outlive either.
std::optional<Canvas> CanvasOf(DeviceContext& dc) {
    if (!dc.surface)
        return std::nullopt;
    const Region& clip = dc.EffectiveClip();
    if (clip.Empty())
        return std::nullopt;
    return Canvas{dc.surface.get(), dc.origin, &clip};
}

// Between surfaces of different depth, white and black of a 1-bit source become the target's
// background and text colours; the other way, the source's background colour becomes the key.
// Equal kinds keep the default mapping.
SourceMapping MappingBetween(const Surface& source, const DcAttributes& sourceAttr,
                             const Surface& dest, const DcAttributes& destAttr) {
    SourceMapping m;
    if (source.IsMonochrome() && !dest.IsMonochrome()) {
        m.kind = SourceMapping::Kind::MonoToColor;
        m.white = PixelFromColor(destAttr.bkColor);
        m.black = PixelFromColor(destAttr.textColor);
    } else if (!source.IsMonochrome() && dest.IsMonochrome()) {
        m.kind = SourceMapping::Kind::ColorToMono;
        m.key = PixelFromColor(sourceAttr.bkColor);
    }
    return m;
}

namespace {

// A few pixels a row are moved in place: the setup of a wide fill or a call
// to memcpy per row would cost more than the pixels. The block is taken by
// value, so that stores through its pointers can't be taken to change it.
template <int N> void CopyNarrow(RowBlock b) {
    for (; b.rows > 0; --b.rows, b.d += b.dStep, b.s += b.sStep)
        for (int i = 0; i < N; ++i)
            b.d[i] = b.s[i];
}
template <int N> void FillNarrow(Pixel* row, std::ptrdiff_t step, int rows, Pixel v) {
    for (; rows > 0; --rows, row += step)
        for (int i = 0; i < N; ++i)
            row[i] = v;
}

} // namespace

void CopyBlock(const RowBlock& block) {
    switch (block.width) {
    case 1:
        return CopyNarrow<1>(block);
    case 2:
        return CopyNarrow<2>(block);
    case 3:
        return CopyNarrow<3>(block);
    case 4:
        return CopyNarrow<4>(block);
    default:
        break;
    }
    // Also keeps a negative width from becoming a huge byte count in the cast below.
    if (block.width <= 0)
        return;
    const std::size_t bytes = static_cast<std::size_t>(block.width) * sizeof(Pixel);
    // Steps are counted in pixels and may be negative. memcpy requires that a row's source and
    // target don't overlap.
    for (RowBlock b = block; b.rows > 0; --b.rows, b.d += b.dStep, b.s += b.sStep)
        std::memcpy(b.d, b.s, bytes);
}

void FillRowSpans(const Canvas& canvas, const std::vector<Region::RowSpan>& spans, Pixel v) {
    for (const auto& s : spans)
        canvas.FillSpan(s.y, s.left, s.right, v);
}

void FillDeviceRect(const Canvas& canvas, const RECT& rect, Pixel v) {
    const RECT box = IntersectRects(rect, canvas.Bounds());
    if (RectEmpty(box))
        return;
    Surface& picture = *canvas.surface;
    // Converted once here, because the fills below write straight to memory.
    const Pixel stored = picture.Store(v);
    const std::ptrdiff_t step = picture.RowStep();
    ForEachClipped(*canvas.clip, box, [&](const RECT& r) {
        const int width = r.right - r.left, rows = r.bottom - r.top;
        // Clip rectangles are relative to the canvas origin, so the origin is added to reach the
        // surface's own rows and columns.
        Pixel* first = picture.Row(r.top + canvas.origin.y) + canvas.origin.x + r.left;
        if (width == picture.Width()) {
            // Whole rows lie one after the other: one span of all of them.
            Pixel* lowest = step > 0 ? first : first + step * (rows - 1);
            // With a negative step the last row has the lowest address: for a width of 100, a step
            // of -100 and 3 rows, the fill starts 200 pixels before `first` and covers 300.
            FillPixels(lowest, static_cast<std::size_t>(width) * rows, stored);
            return;
        }
        switch (width) {
        case 1:
            FillNarrow<1>(first, step, rows, stored);
            break;
        case 2:
            FillNarrow<2>(first, step, rows, stored);
            break;
        case 3:
            FillNarrow<3>(first, step, rows, stored);
            break;
        case 4:
            FillNarrow<4>(first, step, rows, stored);
            break;
        default:
            // Compares with != because the rows may run towards lower addresses, where < would end
            // the loop at once.
            for (Pixel* row = first; row != first + step * rows; row += step)
                FillPixels(row, static_cast<std::size_t>(width), stored);
            break;
        }
    });
}

void FillDeviceRegion(const Canvas& canvas, const Region& region, Pixel v) {
    for (const RECT& r : region.Rects())
        FillDeviceRect(canvas, r, v);
}

void Rop2Region(const Canvas& canvas, const Region& region, int mode, Pixel pen) {
    // Plain copying doesn't depend on what is already there, so it can use the fast fill. The
    // other modes must read each target pixel.
    if (mode == R2_COPYPEN) {
        FillDeviceRegion(canvas, region, pen);
        return;
    }
    for (const RECT& r : region.Rects()) {
        const RECT box = IntersectRects(r, canvas.Bounds());
        for (int y = box.top; y < box.bottom; ++y)
            canvas.ForEachPixel(y, box.left, box.right,
                                [&](int, Pixel& d) { canvas.Put(d, Rop2(mode, pen, d)); });
    }
}

// No value means the brush paints nothing, which callers must keep apart from painting black, a
// pixel value like any other.
std::optional<Pixel> BrushPixel(const BrushObject& brush) {
    if (brush.style == BS_NULL)
        return std::nullopt;
    return PixelFromColor(brush.color);
}

} // namespace zk3x::gdi
