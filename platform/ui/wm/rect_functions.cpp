// The rectangle helpers of the window manager. Rectangles exclude their
// right and bottom edges; an empty rectangle has no pixels.
#include "platform/ui/wm/winuser.h"

#include <algorithm>

namespace {
bool Empty(const RECT& r) {
    // Reversed edges count as empty too, not just equal ones.
    return r.right <= r.left || r.bottom <= r.top;
}
} // namespace

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect == nullptr)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT to, const RECT* from) {
    if (to == nullptr || from == nullptr)
        return FALSE;
    *to = *from;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) {
    // A null pointer counts as an empty rectangle.
    return rect == nullptr || Empty(*rect) ? TRUE : FALSE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    if (a == nullptr || b == nullptr)
        return FALSE;
    // Compares edges, not pixels, so the empty rectangles {0, 0, 0, 0} and {5, 5, 5, 5} differ.
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rect, POINT p) {
    if (rect == nullptr)
        return FALSE;
    // {0, 0, 10, 10} contains (0, 0) and (9, 9) but not (10, 9).
    return p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr)
        return FALSE;
    // Negative amounts shrink and can reverse the edges: {0, 0, 10, 10} by -6 becomes {6, 6, 4,
    // 4}, which is empty.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    if (out == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    // Working in a local lets `out` be the same object as `a` or `b`. Rectangles that only touch
    // do not intersect: {0, 0, 10, 10} and {10, 0, 20, 10} give a width of 0, so `out` is zeroed.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (Empty(*a) || Empty(*b) || Empty(r)) {
        *out = RECT{};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
    if (out == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    if (Empty(*a) && Empty(*b)) {
        *out = RECT{};
        return FALSE;
    }
    // An empty rectangle must not stretch the union: {0, 0, 0, 0} with {50, 50, 60, 60} gives {50,
    // 50, 60, 60}, not a box from the origin.
    if (Empty(*a)) {
        *out = *b;
        return TRUE;
    }
    if (Empty(*b)) {
        *out = *a;
        return TRUE;
    }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(LPRECT out, const RECT* a, const RECT* b) {
    if (out == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    RECT r = *a;
    RECT both;
    if (IntersectRect(&both, a, b)) {
        // Only a cut that leaves a rectangle shrinks it.
        if (both.top == r.top && both.bottom == r.bottom) {
            // {0, 0, 10, 10} minus {6, 0, 20, 10} has the overlap {6, 0, 10, 10} and leaves {0, 0,
            // 6, 10}. If `b` covers `a`, left moves to the right edge and the result is empty. A
            // cut from a corner or the middle leaves `a` whole.
            if (both.left == r.left)
                r.left = both.right;
            else if (both.right == r.right)
                r.right = both.left;
        } else if (both.left == r.left && both.right == r.right) {
            if (both.top == r.top)
                r.top = both.bottom;
            else if (both.bottom == r.bottom)
                r.bottom = both.top;
        }
    }
    *out = r;
    return Empty(r) ? FALSE : TRUE;
}
