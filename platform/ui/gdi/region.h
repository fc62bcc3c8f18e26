// A set of pixels kept as non-overlapping rectangles in bands: rows of equal
// top and bottom, sorted top to bottom and left to right, with neighbouring
// bands of identical spans merged. Regions of the interface (HRGN), clip
// regions and a window's visible region are all of this kind.
#pragma once

#include "platform/ui/gdi/gdi_types.h"

#include <climits>
#include <vector>

namespace zk3x::gdi {

// The rectangles of a region. Most regions are one rectangle (a window's
// client area, a paint's update area, a clip): that one lives inside the
// object, so making and copying it takes no heap.
class RectList {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const RECT* begin() const { return data(); }
    const RECT* end() const { return data() + size_; }
    RECT* begin() { return data(); }
    RECT* end() { return data() + size_; }
    const RECT& operator[](std::size_t i) const { return data()[i]; }
    RECT& operator[](std::size_t i) { return data()[i]; }
    const RECT& front() const { return data()[0]; }
    const RECT& back() const { return data()[size_ - 1]; }
    void push_back(const RECT& rect) {
        if (heap_.empty()) {
            if (size_ == 0) {
                one_ = rect;
                size_ = 1;
                return;
            }
            heap_.reserve(4);
            heap_.push_back(one_);
        }
        heap_.push_back(rect);
        ++size_;
    }
    void clear() {
        heap_.clear();
        size_ = 0;
    }

private:
    const RECT* data() const { return heap_.empty() ? &one_ : heap_.data(); }
    RECT* data() { return heap_.empty() ? &one_ : heap_.data(); }

    std::size_t size_ = 0;
    RECT one_{};
    std::vector<RECT> heap_; // all of them, from the second on
};

class Region {
public:
    Region() = default;
    explicit Region(const RECT& rect);
    // A rectangle with corners of quarter ellipses width × height. Only rows
    // in [rowFrom, rowTo) are made, so that drawing a huge figure costs only
    // what is visible of it.
    static Region RoundRect(int left, int top, int right, int bottom, int width, int height,
                            int rowFrom = INT_MIN, int rowTo = INT_MAX);
    static Region Ellipse(int left, int top, int right, int bottom, int rowFrom = INT_MIN,
                          int rowTo = INT_MAX);
    // Rows of corner arcs that RoundRect would make for this figure.
    static long long CornerRows(int left, int top, int right, int bottom, int width, int height);
    // From spans of single rows: one [left, right) span per entry at row y.
    struct RowSpan {
        int y;
        int left;
        int right;
    };
    static Region FromRowSpans(const std::vector<RowSpan>& spans);

    bool Empty() const { return rects_.empty(); }
    const RectList& Rects() const { return rects_; }
    RECT Bounds() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Kind() const;
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& rect) const;

    enum class Op { And, Or, Xor, Diff };
    static Region Combine(const Region& a, const Region& b, Op op);
    Region Intersect(const Region& other) const { return Combine(*this, other, Op::And); }
    Region Intersect(const RECT& rect) const { return Combine(*this, Region(rect), Op::And); }
    Region Unite(const Region& other) const { return Combine(*this, other, Op::Or); }
    Region Subtract(const Region& other) const { return Combine(*this, other, Op::Diff); }
    void Offset(int dx, int dy);

    // Calls fn(left, right) for each span of row y that overlaps [x0, x1),
    // cut to that range. Inline, as it runs for every row of every drawing.
    template <class F> void ForEachSpan(int y, int x0, int x1, F&& fn) const {
        for (const RECT& r : rects_) {
            if (r.top > y)
                break;
            if (y >= r.bottom)
                continue;
            const int l = x0 > r.left ? x0 : static_cast<int>(r.left);
            const int rr = x1 < r.right ? x1 : static_cast<int>(r.right);
            if (l < rr)
                fn(l, rr);
        }
    }

    bool operator==(const Region& other) const;

private:
    RectList rects_;
};

// Rectangle helpers in the manner of the interface: an empty rectangle has
// no pixels; a rectangle with right < left is not normalised by them.
inline bool RectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
RECT IntersectRects(const RECT& a, const RECT& b);
RECT NormalisedRect(const RECT& r);

} // namespace zk3x::gdi
