// The seam between the graphics layer and the window system: a context onto
// any picture, with an origin and a visible region, and access to the
// pictures behind bitmaps and contexts. A window or paint context is such a
// context onto the window's picture: its origin is the client area's place in
// the picture and its visible region the part of the client area that may be
// drawn (for a paint context, the update region).
#pragma once

#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"

#include <memory>

namespace zk3x::gdi {

// A context that draws into `surface` with device point (0, 0) at `origin` in
// the picture, clipped to `visible` (device units). It is freed with DeleteDC
// and reports OBJ_DC; selecting a bitmap into it fails, as for window
// contexts. Its attributes start as those of a new memory context.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const Region& visible);
// Moves or re-clips such a context (a window that moved inside its top-level
// window, a new update region). False for an unknown context.
bool SetSurfaceDCTarget(HDC hdc, std::shared_ptr<Surface> surface, POINT origin,
                        const Region& visible);
// Puts every attribute back to its initial state and drops the saved states,
// as a window's common context is when it is released.
bool ResetDCAttributes(HDC hdc);

// The picture a context draws into (a memory context's selected bitmap), the
// picture of a bitmap, and copies of region contents. Null or empty when the
// handle names nothing of the kind.
std::shared_ptr<Surface> SurfaceOfDC(HDC hdc);
std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap);
Region RegionOf(HRGN region);
HRGN CreateRegionObject(const Region& region);
bool SetRegionObject(HRGN handle, const Region& region);

// The display the contexts stand for: 32 bits deep; the backends give its
// size (1024 × 768 until they do).
void SetScreenSize(SIZE size);

// Objects in the graphics table other than stock objects and system icons,
// for leak checks in tests.
std::size_t GdiObjectCount();

} // namespace zk3x::gdi
