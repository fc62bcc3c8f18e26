#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/gdi_object.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <memory>

using namespace zk3x::gdi;

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_shared<PenObject>();
    pen->style = style;
    // A width of zero draws one pixel, as on Windows; styled pens are thin.
    // Pens wider than kMaxPenWidth draw at that width, which covers any
    // picture this system draws and keeps the cost of a wide line bounded.
    constexpr int kMaxPenWidth = 256;
    const bool thin = width < 1 || (style >= PS_DASH && style <= PS_DASHDOTDOT);
    pen->width = thin ? 1 : std::min(width, kMaxPenWidth);
    pen->color = color & 0x00FFFFFF;
    return static_cast<HPEN>(InsertGdiObject(pen));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (pen == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_shared<BrushObject>();
    brush->style = BS_SOLID;
    brush->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(InsertGdiObject(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (brush == nullptr || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<BrushObject>();
    b->style = brush->lbStyle;
    b->color = brush->lbColor & 0x00FFFFFF;
    return static_cast<HBRUSH>(InsertGdiObject(b));
}
