/*
 * Holds a set of pixels as half-open rectangles in bands: rectangles of one band share top and
 * bottom, run left to right without touching, and bands go from top to bottom. Curved shapes
 * become one span per row, which FromRowSpans sorts, joins and stacks. Combine cuts two regions at
 * their horizontal edges and works out the spans of each band. Both routes end in AppendBand,
 * which needs its bands in downward order and grows the last one where it can. The lookups and the
 * comparison at the end rely on that order and on that merging.
 */
#include "platform/ui/gdi/region.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace zk3x::gdi {

namespace {

using Spans = std::vector<std::pair<int, int>>;

// Sorted, merged x-spans of the rectangles of `rects` that cover the band
// [y0, y1). Rectangles of a banded region either cover a band of the
// combined edges completely or not at all.
Spans SpansInBand(const RectList& rects, int y0, int y1) {
    Spans spans;
    for (const RECT& r : rects)
        if (r.top <= y0 && r.bottom >= y1)
            spans.emplace_back(r.left, r.right);
    // The merge below looks only at the last span kept, so the spans must come from left to right.
    // Touching spans join too: 0-5 and 5-9 become 0-9.
    std::sort(spans.begin(), spans.end());
    Spans merged;
    for (const auto& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

// A span holds its left edge but not its right one. The answer for a cut position is therefore
// good for the whole piece up to the next cut.
bool Inside(const Spans& spans, int x) {
    for (const auto& s : spans)
        if (x >= s.first && x < s.second)
            return true;
    return false;
}

// Cuts the line at each edge of either operand, so that a piece between two cuts lies wholly in or
// out of each, and decides piece by piece. With a = 0-10 and b = 5-15 the cuts are 0, 5, 10 and
// 15; Diff keeps 0-5, Xor keeps 0-5 and 10-15.
Spans CombineSpans(const Spans& a, const Spans& b, Region::Op op) {
    std::vector<int> xs;
    for (const auto& s : a) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    for (const auto& s : b) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans out;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const bool ia = Inside(a, xs[i]);
        const bool ib = Inside(b, xs[i]);
        bool in = false;
        switch (op) {
        case Region::Op::And:
            in = ia && ib;
            break;
        case Region::Op::Or:
            in = ia || ib;
            break;
        case Region::Op::Xor:
            in = ia != ib;
            break;
        case Region::Op::Diff:
            in = ia && !ib;
            break;
        }
        if (!in)
            continue;
        // Rejoins pieces split only by a cut: Or of 0-10 and 5-15 yields three pieces but must
        // come out as the single span 0-15, or AppendBand would miss equal bands.
        if (!out.empty() && out.back().second == xs[i])
            out.back().second = xs[i + 1];
        else
            out.emplace_back(xs[i], xs[i + 1]);
    }
    return out;
}

// Builds banded rectangles from bands of spans, merging a band into the one
// above when it continues it with the same spans.
void AppendBand(RectList& rects, std::size_t& lastBandStart, int y0, int y1, const Spans& spans) {
    // An empty band leaves no rectangle. The gap shows later, when the next band's y0 differs from
    // the bottom of the last one stored.
    if (spans.empty())
        return;
    // lastBandStart is the index of the last band's first rectangle, kept by the caller between
    // calls and starting at 0 with an empty list. Span 2-8 on row 3 and again on row 4 gives one
    // rectangle from 3 to 5, not two.
    if (lastBandStart < rects.size()) {
        const std::size_t count = rects.size() - lastBandStart;
        bool same = rects[lastBandStart].bottom == y0 && count == spans.size();
        for (std::size_t i = 0; same && i < count; ++i)
            same = rects[lastBandStart + i].left == spans[i].first &&
                   rects[lastBandStart + i].right == spans[i].second;
        if (same) {
            for (std::size_t i = lastBandStart; i < rects.size(); ++i)
                rects[i].bottom = y1;
            return;
        }
    }
    lastBandStart = rects.size();
    for (const auto& s : spans)
        rects.push_back(RECT{s.first, y0, s.second, y1});
}

// Whether `outer` holds every pixel of `inner` (both not empty).
bool Covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// The horizontal inset of row y of a rounded rectangle (pixel centres at
// half coordinates), so that corners are quarter ellipses of the given size.
int CornerInset(int y, int top, int bottom, double rx, double ry) {
    // Square corners need no inset, and leaving here also keeps ry = 0 out of the division below.
    if (rx <= 0 || ry <= 0)
        return 0;
    const double cy = y + 0.5;
    double dy = 0;
    if (cy < top + ry)
        dy = top + ry - cy;
    else if (cy > bottom - ry)
        dy = cy - (bottom - ry);
    else
        return 0;
    // Ellipse equation solved for the half width at this height. For rows 0 to 10 with rx = ry =
    // 5, row 0 has dy = 4.5, t = 0.19 and dx = 2.18, so the inset is 2.82, rounded to 3; row 2
    // gets 1.
    const double t = 1.0 - (dy / ry) * (dy / ry);
    const double dx = t > 0 ? rx * std::sqrt(t) : 0.0;
    return static_cast<int>(std::lround(rx - dx));
}

} // namespace

// Any empty overlap comes back as the same zero rectangle, so an inverted one, with left beyond
// right, never reaches the caller.
RECT IntersectRects(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (RectEmpty(r))
        return RECT{0, 0, 0, 0};
    return r;
}

RECT NormalisedRect(const RECT& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

// An empty rectangle is not stored: an empty list is what marks the empty region in Kind, Bounds
// and Combine.
Region::Region(const RECT& rect) {
    if (!RectEmpty(rect))
        rects_.push_back(rect);
}

namespace {

// The normalised box with the half axes of its corner ellipses, worked out in one place so that
// CornerRows and RoundRect agree on the corner zones.
struct Corners {
    RECT box;
    double rx;
    double ry;
    long long rows; // rows of each corner zone
};

Corners CornersOf(int left, int top, int right, int bottom, int width, int height) {
    Corners c;
    c.box = NormalisedRect(RECT{left, top, right, bottom});
    // Widened first, since the distance between two far edges of opposite sign can exceed an int.
    const long long bw = static_cast<long long>(c.box.right) - c.box.left;
    const long long bh = static_cast<long long>(c.box.bottom) - c.box.top;
    // The sign of the corner size is dropped and the size capped at the box, so left and right
    // corners meet at most in the middle: width 40 on a box 30 wide gives rx = 15.
    c.rx = static_cast<double>(std::min<long long>(std::llabs(width), bw)) / 2.0;
    c.ry = static_cast<double>(std::min<long long>(std::llabs(height), bh)) / 2.0;
    // A partly curved row counts as a corner row: ry = 2.5 gives 3. Without a horizontal radius
    // there are none, and the box is all middle.
    c.rows = c.rx > 0 ? static_cast<long long>(std::ceil(c.ry)) : 0;
    return c;
}

} // namespace

long long Region::CornerRows(int left, int top, int right, int bottom, int width, int height) {
    return CornersOf(left, top, right, bottom, width, height).rows;
}

Region Region::RoundRect(int left, int top, int right, int bottom, int width, int height,
                         int rowFrom, int rowTo) {
    const Corners c = CornersOf(left, top, right, bottom, width, height);
    const RECT& box = c.box;
    // Only rows in [rowFrom, rowTo) are built, so a caller can limit a tall figure to the part it
    // needs.
    const long long from = std::max<long long>(rowFrom, box.top);
    const long long to = std::min<long long>(rowTo, box.bottom);
    if (from >= to || RectEmpty(box))
        return Region{};
    // Corner rows one by one, the straight middle as one rectangle.
    const long long middleTop = box.top + c.rows;
    const long long middleBottom = static_cast<long long>(box.bottom) - c.rows;
    std::vector<RowSpan> spans;
    // Adds the rows of [a, b) that lie in the wanted range, leaving out a row whose two insets
    // meet or cross.
    auto addRows = [&](long long a, long long b) {
        for (long long y = std::max(a, from); y < std::min(b, to); ++y) {
            const int inset = CornerInset(static_cast<int>(y), box.top, box.bottom, c.rx, c.ry);
            if (static_cast<long long>(box.left) + inset <
                static_cast<long long>(box.right) - inset)
                spans.push_back(RowSpan{static_cast<int>(y), static_cast<int>(box.left + inset),
                                        static_cast<int>(box.right - inset)});
        }
    };
    // With an odd height the two corner bands overlap by one row; that row
    // still belongs to the figure.
    if (middleTop >= middleBottom) {
        // At height 5 with ry = 2.5 the zones are rows 0-3 and 2-5. One pass over the box takes
        // row 2 once, and the middle below comes out empty.
        addRows(box.top, box.bottom);
    } else {
        addRows(box.top, middleTop);
        addRows(middleBottom, box.bottom);
    }
    Region out = FromRowSpans(spans);
    const long long mt = std::max(middleTop, from), mb = std::min(middleBottom, to);
    if (mt < mb)
        out = out.Unite(
            Region(RECT{box.left, static_cast<LONG>(mt), box.right, static_cast<LONG>(mb)}));
    return out;
}

// An ellipse is a rounded rectangle whose corners are as large as its box. For 10 by 6, rx = 5, ry
// = 3 and the corner zones of 3 rows each leave no straight middle.
Region Region::Ellipse(int left, int top, int right, int bottom, int rowFrom, int rowTo) {
    const RECT box = NormalisedRect(RECT{left, top, right, bottom});
    const long long w = static_cast<long long>(box.right) - box.left;
    const long long h = static_cast<long long>(box.bottom) - box.top;
    return RoundRect(box.left, box.top, box.right, box.bottom,
                     static_cast<int>(std::min<long long>(w, INT_MAX)),
                     static_cast<int>(std::min<long long>(h, INT_MAX)), rowFrom, rowTo);
}

// Accepts spans in any order, overlapping or empty.
Region Region::FromRowSpans(const std::vector<RowSpan>& spans) {
    std::vector<RowSpan> sorted = spans;
    // Sorting by row groups the spans of a row and feeds AppendBand downwards; sorting by left
    // within it lets the join below compare with the last span only.
    std::sort(sorted.begin(), sorted.end(), [](const RowSpan& a, const RowSpan& b) {
        return a.y != b.y ? a.y < b.y : a.left < b.left;
    });
    Region out;
    std::size_t lastBand = 0;
    std::size_t i = 0;
    while (i < sorted.size()) {
        const int y = sorted[i].y;
        Spans row;
        // Shares i with the outer loop, so each round consumes one whole row. A row of nothing but
        // empty spans passes an empty list on and adds nothing.
        for (; i < sorted.size() && sorted[i].y == y; ++i) {
            if (sorted[i].right <= sorted[i].left)
                continue;
            if (!row.empty() && sorted[i].left <= row.back().second)
                row.back().second = std::max(row.back().second, sorted[i].right);
            else
                row.emplace_back(sorted[i].left, sorted[i].right);
        }
        AppendBand(out.rects_, lastBand, y, y + 1, row);
    }
    return out;
}

RECT Region::Bounds() const {
    if (rects_.empty())
        return RECT{0, 0, 0, 0};
    RECT b = rects_.front();
    // Tops are sorted, but left and right edges vary from band to band, so the whole list is
    // scanned.
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

// Counts rectangles, which works because bands with equal spans are merged: a plain rectangle
// built row by row is still simple.
int Region::Kind() const {
    if (rects_.empty())
        return NULLREGION;
    return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::Contains(int x, int y) const {
    for (const RECT& r : rects_) {
        // Tops never decrease along the list, so no later rectangle can reach up to y.
        if (r.top > y)
            break;
        if (y < r.bottom && x >= r.left && x < r.right)
            return true;
    }
    return false;
}

// Tests the rectangles and not the bounds, so a rectangle lying wholly in a hole or gap of the
// region gives false.
bool Region::Intersects(const RECT& rect) const {
    for (const RECT& r : rects_)
        if (!RectEmpty(IntersectRects(r, rect)))
            return true;
    return false;
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
    // Clipping mostly meets two rectangles, or nothing: those give the
    // banded result at once.
    const bool single = a.rects_.size() == 1 && b.rects_.size() == 1;
    // Cases that leave the switch by break take the general way below, such as Or of two
    // rectangles where neither covers the other.
    switch (op) {
    case Op::And:
        if (a.rects_.empty() || b.rects_.empty())
            return Region{};
        if (single)
            return Region(IntersectRects(a.rects_.front(), b.rects_.front()));
        break;
    case Op::Or:
        if (a.rects_.empty())
            return b;
        if (b.rects_.empty())
            return a;
        if (single) {
            const RECT& ra = a.rects_.front();
            const RECT& rb = b.rects_.front();
            if (Covers(ra, rb))
                return a;
            if (Covers(rb, ra))
                return b;
        }
        break;
    case Op::Diff:
        if (a.rects_.empty())
            return Region{};
        if (b.rects_.empty())
            return a;
        if (single) {
            const RECT& ra = a.rects_.front();
            const RECT& rb = b.rects_.front();
            if (RectEmpty(IntersectRects(ra, rb)))
                return a;
            if (Covers(rb, ra))
                return Region{};
        }
        break;
    case Op::Xor:
        break;
    }
    // The horizontal edges of both operands become the band limits, so no rectangle covers a band
    // only in part, as SpansInBand requires. Or of the squares 0-10 and 5-15 (both axes) gives
    // bands 0-5 with span 0-10, 5-10 with 0-15, and 10-15 with 5-15.
    std::vector<int> ys;
    for (const RECT& r : a.rects_) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    for (const RECT& r : b.rects_) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    // A repeated edge would make a band of no height, which SpansInBand would fill with the
    // rectangles ending or starting there.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    std::size_t lastBand = 0;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const Spans sa = SpansInBand(a.rects_, ys[i], ys[i + 1]);
        const Spans sb = SpansInBand(b.rects_, ys[i], ys[i + 1]);
        AppendBand(out.rects_, lastBand, ys[i], ys[i + 1], CombineSpans(sa, sb, op));
    }
    return out;
}

// Moving the rectangles by one common amount keeps their order and bands, so nothing needs
// rebuilding.
void Region::Offset(int dx, int dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

// Comparing the lists in order is enough because touching spans and matching bands are joined when
// a region is built, so equal pixel sets give equal lists.
bool Region::operator==(const Region& other) const {
    if (rects_.size() != other.rects_.size())
        return false;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        const RECT& a = rects_[i];
        const RECT& b = other.rects_[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
            return false;
    }
    return true;
}

} // namespace zk3x::gdi
