/*
 * Turns meter levels into pixel rectangles and works out which copies bring the meter from one set
 * of levels to another. ChangesBetween runs LitRectangles and PeakLineRectangle for both sets,
 * compares each track's lit span along the meter's axis, emits the strips that differ, and then
 * mends the peak line. Results depend on the arguments alone; no state is kept between calls.
 * Rectangles exclude their right and bottom edges, as in the Windows API.
 */
#include "skin-kit/SliderMeter.h"

#include "platform/ui/wm/winuser.h"

#include <algorithm>

namespace zk3x::skin {

namespace {

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

RECT Clipped(RECT r, const RECT& to) {
    RECT out{};
    ::IntersectRect(&out, &r, &to);
    return out;
}

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// A rectangle's extent along the meter's axis, and the same rectangle with
// another extent there.
struct Span {
    int from;
    int to;
};
Span Along(const RECT& r, bool vertical) {
    if (Empty(r))
        return Span{0, 0};
    return vertical ? Span{r.top, r.bottom} : Span{r.left, r.right};
}
RECT WithSpan(const RECT& cross, bool vertical, int from, int to) {
    return vertical ? RECT{cross.left, from, cross.right, to}
                    : RECT{from, cross.top, to, cross.bottom};
}

// The columns (or rows) of a two-column meter, and the whole meter for one
// bar: the cross extent each lit rectangle keeps whatever the levels.
std::array<RECT, 2> Tracks(const SliderMeterLayout& layout) {
    const RECT& m = layout.meter;
    if (!layout.columns)
        return {m, RECT{}};
    // One pixel stays free between the columns. A meter 11 wide from 0 gives 0 to 5 and 6 to 11,
    // leaving pixel 5. LitRectangles splits the same way and must keep doing so, or partial copies
    // would not match the lit pixels.
    const int w = Width(m);
    const int h = Height(m);
    if (layout.vertical)
        return {RECT{m.left, m.top, m.right - w / 2 - 1, m.bottom},
                RECT{m.right - w / 2, m.top, m.right, m.bottom}};
    return {RECT{m.left, m.top, m.right, m.bottom - h / 2 - 1},
            RECT{m.left, m.bottom - h / 2, m.right, m.bottom}};
}

void Add(MeterChanges& changes, const RECT& rect, MeterSource from) {
    if (Empty(rect) || changes.count == changes.copies.size())
        return;
    changes.copies[changes.count++] = MeterCopy{rect, from};
    if (Empty(changes.bounds))
        changes.bounds = rect;
    else
        ::UnionRect(&changes.bounds, &changes.bounds, &rect);
}

} // namespace

std::array<RECT, 2> LitRectangles(const SliderMeterLayout& layout, int level1, int level2) {
    const RECT& meter = layout.meter;
    const int w = Width(meter);
    const int h = Height(meter);
    const int minimum = layout.minimum;
    const int maximum = layout.maximum;
    // An empty range would divide by zero below; it lights nothing.
    if (maximum == minimum)
        return {};
    if (layout.columns) {
        // Lit from the level to the scale's far end, scaled from 0.
        if (layout.vertical) {
            // With a range of 0 to 100 and a height of 200, scale is 2: level 30 lights from 60 to
            // 200 below the meter's top, so a lower level lights more.
            const float scale = static_cast<float>(h) / static_cast<float>(maximum - minimum);
            const int bottom = meter.top + static_cast<int>(maximum * scale);
            return {Clipped(RECT{meter.left, meter.top + static_cast<int>(level1 * scale),
                                 meter.right - w / 2 - 1, bottom},
                            meter),
                    Clipped(RECT{meter.right - w / 2, meter.top + static_cast<int>(level2 * scale),
                                 meter.right, bottom},
                            meter)};
        }
        const float scale = static_cast<float>(w) / static_cast<float>(maximum - minimum);
        const int end = meter.left + static_cast<int>(maximum * scale);
        return {Clipped(RECT{meter.left + static_cast<int>(level1 * scale), meter.top, end,
                             meter.bottom - h / 2 - 1},
                        meter),
                Clipped(RECT{meter.left + static_cast<int>(level2 * scale), meter.bottom - h / 2,
                             end, meter.bottom},
                        meter)};
    }
    const int length = layout.vertical ? h : w;
    const float scale = static_cast<float>(length) / static_cast<float>(maximum - minimum);
    const int start = layout.vertical ? meter.top : meter.left;
    // The bar runs between the two levels, whichever is larger. With a range of 10 to 110 over 200
    // pixels, levels 60 and 35 give 100 and 50, swapped to 50 and 100; clipping then cuts off what
    // lies outside the meter.
    int a = start + static_cast<int>((level1 - minimum) * scale);
    int b = start + static_cast<int>((level2 - minimum) * scale);
    if (a > b)
        std::swap(a, b);
    const RECT bar =
        layout.vertical ? RECT{meter.left, a, meter.right, b} : RECT{a, meter.top, b, meter.bottom};
    return {Clipped(bar, meter), RECT{}};
}

RECT PeakLineRectangle(const SliderMeterLayout& layout, const SliderMeterLevels& levels) {
    const int minimum = layout.minimum;
    const int maximum = layout.maximum;
    if (!levels.peakLine || !layout.vertical || maximum == minimum || levels.peak < minimum ||
        levels.peak > maximum)
        return RECT{};
    const RECT& c = layout.channel;
    // Multiplying before dividing keeps the integer precision. A channel from 10 with height 100,
    // range 0 to 50 and peak 25 gives 10 + 50 - 1 = 59, so rows 59 and 60 lie on either side of
    // coordinate 60.
    const int top = c.top + Height(c) * (levels.peak - minimum) / (maximum - minimum) - 1;
    const int width = Width(c) - 2;
    if (width <= 0)
        return RECT{};
    return RECT{c.left + 1, top, c.left + 1 + width, top + 2};
}

MeterChanges ChangesBetween(const SliderMeterLayout& layout, const SliderMeterLevels& before,
                            const SliderMeterLevels& after) {
    MeterChanges changes;
    const bool vertical = layout.vertical;
    const auto tracks = Tracks(layout);
    const auto was = LitRectangles(layout, before.level1, before.level2);
    const auto now = LitRectangles(layout, after.level1, after.level2);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Span a = Along(was[i], vertical);
        const Span b = Along(now[i], vertical);
        const bool hadAny = a.to > a.from;
        const bool hasAny = b.to > b.from;
        if (!hadAny && !hasAny)
            continue;
        // Spans that do not overlap, touching ones included, are replaced whole: the old one goes
        // dark, the new one is lit.
        if (!hasAny || !hadAny || a.to <= b.from || b.to <= a.from) {
            if (hadAny)
                Add(changes, was[i], MeterSource::Dark);
            if (hasAny)
                Add(changes, now[i], MeterSource::Lit);
            continue;
        }
        // Overlapping: only the two ends differ.
        if (a.from != b.from)
            Add(changes,
                WithSpan(tracks[i], vertical, std::min(a.from, b.from), std::max(a.from, b.from)),
                b.from < a.from ? MeterSource::Lit : MeterSource::Dark);
        // For 20 to 80 becoming 30 to 90, the step above darkens 20 to 30 and this one lights 80
        // to 90; 30 to 80 is left alone.
        if (a.to != b.to)
            Add(changes, WithSpan(tracks[i], vertical, std::min(a.to, b.to), std::max(a.to, b.to)),
                b.to > a.to ? MeterSource::Lit : MeterSource::Dark);
    }

    const RECT oldPeak = PeakLineRectangle(layout, before);
    const RECT newPeak = PeakLineRectangle(layout, after);
    const bool peakMoved = !::EqualRect(&oldPeak, &newPeak);
    if (!Empty(oldPeak) && peakMoved) {
        // The dark copy wipes the old line; the lit copies over it bring back the parts that lie
        // on the new bars, so this order matters.
        Add(changes, oldPeak, MeterSource::Dark);
        for (const RECT& lit : now)
            Add(changes, Clipped(oldPeak, lit), MeterSource::Lit);
    }
    if (!Empty(newPeak)) {
        // The line lies over the bars: draw it again wherever they changed
        // under it.
        bool covered = peakMoved;
        // An unmoved line costs a copy only when an earlier copy touches it. It is added last,
        // since later copies lie on top.
        for (std::size_t i = 0; i < changes.count && !covered; ++i)
            covered = !Empty(Clipped(newPeak, changes.copies[i].rect));
        if (covered)
            Add(changes, newPeak, MeterSource::Peak);
    }
    return changes;
}

} // namespace zk3x::skin
