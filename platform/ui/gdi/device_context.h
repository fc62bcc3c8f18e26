// The device context behind an HDC: a target picture with an origin and a
// visible region, and the drawing attributes that SaveDC and RestoreDC keep.
// Memory contexts draw into their selected bitmap; a window context (made by
// the window system through surface_dc.h) draws into the window's picture.
#pragma once

#include "platform/ui/gdi/gdi_object.h"

#include <memory>
#include <optional>
#include <vector>

namespace zk3x::gdi {

struct DcAttributes {
    std::shared_ptr<BitmapObject> bitmap; // memory contexts only
    std::shared_ptr<PenObject> pen;
    std::shared_ptr<BrushObject> brush;
    std::shared_ptr<FontObject> font;
    std::shared_ptr<PaletteObject> palette;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_TOP | TA_LEFT;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    POINT position{0, 0};
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    // The application's clip region in device units; none means unclipped.
    std::optional<Region> clip;
};

class DeviceContext : public GdiObject {
public:
    DWORD Type() const override { return memory ? OBJ_MEMDC : OBJ_DC; }

    // Logical to device units (MM_TEXT: a translation only).
    POINT ToDevice(int x, int y) const {
        return POINT{x - attr.windowOrg.x + attr.viewportOrg.x,
                     y - attr.windowOrg.y + attr.viewportOrg.y};
    }
    RECT ToDevice(const RECT& r) const {
        const POINT a = ToDevice(r.left, r.top);
        const POINT b = ToDevice(r.right, r.bottom);
        return RECT{a.x, a.y, b.x, b.y};
    }
    POINT ToLogical(int x, int y) const {
        return POINT{x + attr.windowOrg.x - attr.viewportOrg.x,
                     y + attr.windowOrg.y - attr.viewportOrg.y};
    }

    // The pixels a drawing call may touch, in device units: the visible
    // region, the application's clip and the picture's extent. Empty when
    // nothing can be drawn.
    const Region& EffectiveClip();
    void ClipChanged() { clipCache_.reset(); }

    void SetTarget(std::shared_ptr<Surface> s, POINT o, Region v) {
        surface = std::move(s);
        origin = o;
        visible = std::move(v);
        ClipChanged();
    }

    bool memory = true;
    std::shared_ptr<Surface> surface;
    POINT origin{0, 0}; // where device (0, 0) lies in the picture
    Region visible;     // device units
    int deviceBits = 32;
    DcAttributes attr;
    std::vector<DcAttributes> saved;

private:
    std::optional<Region> clipCache_;
};

std::shared_ptr<DeviceContext> LookupDC(HDC hdc);

// Selection bookkeeping shared by SelectObject, RestoreDC and DeleteDC.
void SelectInto(DeviceContext& dc, DcAttributes& attr, const std::shared_ptr<GdiObject>& object);
void ReleaseSelections(DeviceContext& dc, DcAttributes& attr);

// The stock objects, made on first use.
std::shared_ptr<GdiObject> StockObject(int index);
std::shared_ptr<BitmapObject> StockBitmap(); // the 1 × 1 monochrome default of memory contexts

// The display: its size and depth, for screen-compatible objects and device
// capabilities. The backends set the size.
int ScreenBitsPerPixel();
SIZE ScreenSize();
void SetScreenSize(SIZE size);

} // namespace zk3x::gdi
