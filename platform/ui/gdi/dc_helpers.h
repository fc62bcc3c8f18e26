// Drawing helpers that the framework's device-context class offers as members
// and the skinned controls use all the time.
#pragma once

#include "platform/ui/gdi/gdi_types.h"

namespace zk3x::gdi {

// Fills the rectangle with a colour. Like the framework's member it does so
// through the background colour, which it leaves set to that colour.
void FillSolidRect(HDC hdc, const RECT& rect, COLORREF color);
void FillSolidRect(HDC hdc, int x, int y, int width, int height, COLORREF color);
// A one-pixel frame: top and left edges in the first colour, right and bottom
// edges in the second.
void Draw3dRect(HDC hdc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
void Draw3dRect(HDC hdc, int x, int y, int width, int height, COLORREF topLeft,
                COLORREF bottomRight);

} // namespace zk3x::gdi
