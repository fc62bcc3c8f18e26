// Owners of graphics objects: each wrapper frees its object when it goes
// (DeleteObject), unless the handle was given away with Detach.
#pragma once

#include "platform/ui/framework/framework_types.h"
#include "platform/ui/framework/object.h"
#include "platform/ui/gdi/wingdi.h"

// Owns one GDI handle and frees it in the destructor, while the derived classes add the ways to
// create, query and change a particular kind of object. A handle has a single owner: copying is
// deleted, and moving takes the handle out of the source with Detach, leaving it empty. Creating a
// second object in the same wrapper frees the first through Attach. The handle is not checked
// against the wrapper's kind, so whoever attaches one must pass the right type.
class CGdiObject : public CObject {
public:
    CGdiObject() = default;
    ~CGdiObject() override { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    // Only construction can move: the deleted copy assignment also rules out assigning from a
    // temporary.
    CGdiObject(CGdiObject&& other) noexcept : m_hObject(other.Detach()) {}

    // Assigning this field directly bypasses Attach, so the old object would not be freed.
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }

    // Takes ownership of `object` (freeing the one held before).
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, LPVOID buffer) const;
    BOOL CreateStockObject(int index);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor has no result to return, so test GetSafeHandle for null to learn whether the
    // pen was made.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush);
    BOOL CreateSysColorBrush(int index);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTW* font);
    // pointSize in tenths of a point, on a 96-dpi display.
    BOOL CreatePointFont(int pointSize, const wchar_t* face, HDC dc = nullptr);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const wchar_t* face);
    // Returns the number of bytes written, or 0 when no font is held.
    int GetLogFont(LOGFONTW* font) const;
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateBitmapIndirect(const BITMAP* bitmap);
    // The bitmap takes its colour format from dc; a fresh memory DC would give a monochrome one.
    BOOL CreateCompatibleBitmap(HDC dc, int width, int height);
    // A bitmap resource of the program.
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(const wchar_t* name);
    int GetBitmap(BITMAP* bitmap) const;
    CSize GetBitmapDimension() const;
    LONG GetBitmapBits(LONG size, LPVOID bits) const;
    LONG SetBitmapBits(DWORD size, const void* bits);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
    BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int OffsetRgn(int dx, int dy);
    int GetRgnBox(LPRECT rect) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL SetRectRgn(int left, int top, int right, int bottom);
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};
