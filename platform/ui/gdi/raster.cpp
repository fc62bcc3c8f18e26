#include "platform/ui/gdi/raster.h"

#include <cstring>

namespace zk3x::gdi {

std::optional<Canvas> CanvasOf(DeviceContext& dc) {
    if (!dc.surface)
        return std::nullopt;
    const Region& clip = dc.EffectiveClip();
    if (clip.Empty())
        return std::nullopt;
    return Canvas{dc.surface.get(), dc.origin, &clip};
}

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

template <int N> void CopyNarrow(const RowBlock& b) {
    Pixel* d = b.d;
    const Pixel* s = b.s;
    for (int r = b.rows; r > 0; --r, d += b.dStep, s += b.sStep)
        for (int i = 0; i < N; ++i)
            d[i] = s[i];
}

} // namespace

void CopyBlock(const RowBlock& b) {
    // A few pixels a row are copied in place: a call to memcpy per row would
    // cost more than the pixels.
    switch (b.width) {
    case 1:
        return CopyNarrow<1>(b);
    case 2:
        return CopyNarrow<2>(b);
    case 3:
        return CopyNarrow<3>(b);
    case 4:
        return CopyNarrow<4>(b);
    default:
        break;
    }
    if (b.width <= 0)
        return;
    const std::size_t bytes = static_cast<std::size_t>(b.width) * sizeof(Pixel);
    Pixel* d = b.d;
    const Pixel* s = b.s;
    for (int r = b.rows; r > 0; --r, d += b.dStep, s += b.sStep)
        std::memcpy(d, s, bytes);
}

void FillRowSpans(const Canvas& canvas, const std::vector<Region::RowSpan>& spans, Pixel v) {
    for (const auto& s : spans)
        canvas.FillSpan(s.y, s.left, s.right, v);
}

void FillDeviceRect(const Canvas& canvas, const RECT& rect, Pixel v) {
    const RECT box = IntersectRects(rect, canvas.Bounds());
    const Pixel stored = canvas.surface->Store(v);
    canvas.ForEachSpanIn(box, [stored](int, Pixel* row, int left, int right) {
        FillPixels(row + left, static_cast<std::size_t>(right - left), stored);
    });
}

void FillDeviceRegion(const Canvas& canvas, const Region& region, Pixel v) {
    for (const RECT& r : region.Rects())
        FillDeviceRect(canvas, r, v);
}

void Rop2Region(const Canvas& canvas, const Region& region, int mode, Pixel pen) {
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

std::optional<Pixel> BrushPixel(const BrushObject& brush) {
    if (brush.style == BS_NULL)
        return std::nullopt;
    return PixelFromColor(brush.color);
}

} // namespace zk3x::gdi
