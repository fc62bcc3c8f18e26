// The kit's bitmap. On the 9x family, where graphics memory is scarce, a
// bitmap that is not marked keep-handle parks its pixels in ordinary memory
// between paints and owns a GDI bitmap only while drawing (Acquire before,
// Release after). Elsewhere Acquire and Release do nothing.
#pragma once

#include "platform/ui/framework/dc.h"
#include "platform/ui/framework/gdi_objects.h"
#include "platform/ui/gdi/wingdi.h"

#include <memory>

// The GDI bitmap is the framework bitmap's handle, owned; it is null while
// none exists, also while the pixels are parked.
class CCoolBitmap : public CBitmap {
public:
    explicit CCoolBitmap(BOOL keepHandle = FALSE);
    ~CCoolBitmap() override = default;
    CCoolBitmap(const CCoolBitmap&) = delete;
    CCoolBitmap& operator=(const CCoolBitmap&) = delete;
    // Drops the current picture, then loads one with LoadImageW from the
    // program's resources; with LR_LOADFROMFILE the name is a file path
    // (relative paths against the current folder). FALSE leaves it empty.
    BOOL LoadImage(LPCWSTR name, UINT flags);

    // From the description; read from the GDI bitmap while nothing is parked.
    int Width();
    int Height();
    int BitsPixel();
    // The description, also while parked (its bits pointer then points to
    // the parked pixels); 0 when there is no picture.
    int GetBitmap(BITMAP* description);

    // Rebuilds the GDI bitmap from parked pixels.
    void Acquire();
    // Parks the pixels (copying them out when none are parked yet, or again
    // with refresh) and deletes the GDI bitmap. The bitmap must not be
    // selected into a context.
    void Release(BOOL refreshPixels);
    // With a GDI bitmap, deletes it; without one, frees the parked pixels and
    // forgets the description.
    void Delete();

    // Copies to the destination. All extents zero: the whole bitmap with
    // BitBlt. Otherwise a zero w is bitmap width − x, h bitmap height − y,
    // wSrc bitmap width − xSrc, hSrc bitmap height − ySrc, and the copy
    // stretches when the extents differ.
    BOOL Draw(HDC dest, int x, int y, int w = 0, int h = 0, int xSrc = 0, int ySrc = 0,
              int wSrc = 0, int hSrc = 0, DWORD rop = SRCCOPY);
    // The whole bitmap at (x, y) with `key` see-through.
    BOOL DrawTransparent(HDC dest, int x, int y, COLORREF key);
    // Blended with the constant alpha and format; zero extents are the
    // bitmap's width and height.
    BOOL DrawAlpha(HDC dest, BYTE constantAlpha, int x, int y, int w = 0, int h = 0, int xSrc = 0,
                   int ySrc = 0, int wSrc = 0, int hSrc = 0, BYTE alphaFormat = 0);

    bool KeepsHandle() const { return m_keepHandle != 0; }
    bool HasParkedPixels() const { return m_parked != nullptr; }
    // Whether this bitmap parks its pixels between paints.
    bool Parks() const;

private:
    void ReadDescription();

    BOOL m_keepHandle;
    // The description; its bits pointer is the parked-pixel buffer.
    BITMAP m_description{};
    std::unique_ptr<BYTE[]> m_parked;
};
