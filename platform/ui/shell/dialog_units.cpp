/*
 * Scales dialog units to pixels with a 64-bit multiply and divide that works on magnitudes and
 * puts the sign back last.
 */
#include "platform/ui/shell/dialog_units.h"

#include <cstdint>

namespace zk3x::shell {

int MulDivRounded(int a, int b, int c) {
    if (c == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = (c < 0 ? -c : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = (product < 0 ? -product : product) + half;
    const std::int64_t quotient = magnitude / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -quotient : quotient);
}

RECT MapDialogUnits(const RECT& du, DialogBaseUnits base) {
    return RECT{DialogXToPixels(du.left, base), DialogYToPixels(du.top, base),
                DialogXToPixels(du.right, base), DialogYToPixels(du.bottom, base)};
}

RECT DialogRectToPixels(int x, int y, int cx, int cy, DialogBaseUnits base) {
    // Far edges are converted, not sizes: at 6 x 13, x = 1 and cx = 1 give edges 2 and 3, one
    // pixel wide.
    return MapDialogUnits(RECT{x, y, x + cx, y + cy}, base);
}

} // namespace zk3x::shell
