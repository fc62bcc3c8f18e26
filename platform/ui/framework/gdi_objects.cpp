/*
 * Makes GDI pens, brushes, fonts, bitmaps and regions and keeps the resulting handle in a wrapper
 * that owns it. The creating methods pass the new handle to Attach, which swaps it in for the old
 * one and reports failure when it gets null. Queries and in-place changes work on the held handle
 * instead, so an object has to be created or attached first. Calls to Windows carry a leading ::
 * because many methods bear the name of the function they call.
 */
#include "platform/ui/framework/gdi_objects.h"

#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/shell/resource.h"

#include <cwchar>
#include <utility>

// A failed creation arrives here as null and leaves the object held before untouched. Attaching
// the handle already held must not delete it, hence the comparison.
BOOL CGdiObject::Attach(HGDIOBJ object) {
    if (object == nullptr)
        return FALSE;
    if (object != m_hObject)
        DeleteObject();
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    return std::exchange(m_hObject, nullptr);
}

// Clears the field before the call, so a second call finds null and returns FALSE instead of
// freeing the handle twice.
BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr)
        return FALSE;
    return ::DeleteObject(std::exchange(m_hObject, nullptr));
}

int CGdiObject::GetObject(int size, LPVOID buffer) const {
    return m_hObject ? ::GetObjectW(m_hObject, size, buffer) : 0;
}

BOOL CGdiObject::CreateStockObject(int index) {
    // Stock objects are never deleted; DeleteObject ignores them.
    return Attach(::GetStockObject(index));
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    return Attach(::CreatePen(style, width, color));
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    return Attach(::CreateSolidBrush(color));
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush) {
    return Attach(::CreateBrushIndirect(brush));
}

// Copies the colour as it is now into a brush of its own; a later change of the system colours
// does not reach it.
BOOL CBrush::CreateSysColorBrush(int index) {
    return Attach(::CreateSolidBrush(::GetSysColor(index)));
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* font) {
    return Attach(::CreateFontIndirectW(font));
}

BOOL CFont::CreatePointFont(int pointSize, const wchar_t* face, HDC /*dc*/) {
    // Zeroed fields leave the other font attributes at their defaults and keep the face name
    // terminated, since at most LF_FACESIZE - 1 characters are copied. For pointSize 80 the height
    // is -((7680 + 360) / 720) = -11; the minus sign asks for character height rather than cell
    // height.
    LOGFONTW font{};
    // Tenths of a point at 96 pixels per inch, rounded.
    font.lfHeight = -((pointSize * 96 + 360) / 720);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    if (face)
        std::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const wchar_t* face) {
    return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline,
                                strikeOut, charSet, outPrecision, clipPrecision, quality,
                                pitchAndFamily, face));
}

int CFont::GetLogFont(LOGFONTW* font) const {
    return GetObject(sizeof(LOGFONTW), font);
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                           const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* bitmap) {
    return Attach(::CreateBitmapIndirect(bitmap));
}

BOOL CBitmap::CreateCompatibleBitmap(HDC dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc, width, height));
}

BOOL CBitmap::LoadBitmap(UINT id) {
    return LoadBitmap(MAKEINTRESOURCEW(static_cast<WORD>(id)));
}

BOOL CBitmap::LoadBitmap(const wchar_t* name) {
    return Attach(::LoadImageW(nullptr, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

int CBitmap::GetBitmap(BITMAP* bitmap) const {
    return GetObject(sizeof(BITMAP), bitmap);
}

// Reports the size stored with SetBitmapDimensionEx, not the pixel size, which GetBitmap gives;
// without a bitmap it is 0 by 0.
CSize CBitmap::GetBitmapDimension() const {
    SIZE size{0, 0};
    if (m_hObject)
        ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &size);
    return CSize(size);
}

LONG CBitmap::GetBitmapBits(LONG size, LPVOID bits) const {
    return ::GetBitmapBits(static_cast<HBITMAP>(m_hObject), size, bits);
}

LONG CBitmap::SetBitmapBits(DWORD size, const void* bits) {
    return ::SetBitmapBits(static_cast<HBITMAP>(m_hObject), size, bits);
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    return Attach(::CreateRectRgn(left, top, right, bottom));
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect) {
    return Attach(::CreateRectRgnIndirect(rect));
}

BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
    return Attach(::CreateRoundRectRgn(left, top, right, bottom, width, height));
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
    return Attach(::CreateEllipticRgn(left, top, right, bottom));
}

// Overwrites the region already held and keeps its handle, so this object must hold one
// beforehand. With RGN_COPY the second source is not used and b may be null. The result is the
// kind of region, or ERROR.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? static_cast<HRGN>(a->m_hObject) : nullptr,
                        b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
}

int CRgn::OffsetRgn(int dx, int dy) {
    return ::OffsetRgn(static_cast<HRGN>(m_hObject), dx, dy);
}

int CRgn::GetRgnBox(LPRECT rect) const {
    return ::GetRgnBox(static_cast<HRGN>(m_hObject), rect);
}

BOOL CRgn::PtInRegion(int x, int y) const {
    return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y);
}

// Reshapes the held region in place, where CreateRectRgn would replace its handle.
BOOL CRgn::SetRectRgn(int left, int top, int right, int bottom) {
    return ::SetRectRgn(static_cast<HRGN>(m_hObject), left, top, right, bottom);
}
