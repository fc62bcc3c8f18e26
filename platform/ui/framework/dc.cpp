/*
 * Wraps GDI device contexts as C++ objects whose drawing methods mostly forward to the global
 * function of the same name, hence the leading "::" that keeps a method from calling itself. The
 * owned_ flag decides the end of a handle's life: Attach and CreateCompatibleDC make the object
 * delete it, while Wrap only borrows it. The paint, client and window variants acquire a window's
 * DC in the constructor and return it in the destructor with the matching call, so they set the
 * handles directly and leave owned_ alone. They throw when no DC can be obtained.
 */
#include "platform/ui/framework/dc.h"

#include "platform/ui/framework/exceptions.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/gdi/dc_helpers.h"

#include <utility>

CDC::~CDC() {
    if (owned_ && m_hDC != nullptr)
        ::DeleteDC(m_hDC);
}

// Empties the source as it copies, so only one of the two objects can delete the handle.
CDC::CDC(CDC&& other) noexcept
    : m_hDC(std::exchange(other.m_hDC, nullptr)),
      m_hAttribDC(std::exchange(other.m_hAttribDC, nullptr)),
      owned_(std::exchange(other.owned_, false)) {}

// Borrows a handle that somebody else releases: owned_ is not set, so destroying the wrapper
// leaves dc usable. The wrapper must not outlive it.
CDC CDC::Wrap(HDC dc) {
    CDC wrapped;
    wrapped.m_hDC = dc;
    wrapped.m_hAttribDC = dc;
    return wrapped;
}

BOOL CDC::Attach(HDC dc) {
    if (dc == nullptr)
        return FALSE;
    // Deletes the DC owned so far, except when the same handle is attached again, which would
    // otherwise destroy the one being kept. A borrowed handle is simply replaced.
    if (owned_ && m_hDC != nullptr && m_hDC != dc)
        ::DeleteDC(m_hDC);
    m_hDC = m_hAttribDC = dc;
    owned_ = true;
    return TRUE;
}

// Hands the handle to the caller, who from now on has to release it; the destructor then finds
// nothing to delete.
HDC CDC::Detach() {
    m_hAttribDC = nullptr;
    owned_ = false;
    return std::exchange(m_hDC, nullptr);
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    // A null argument requests a memory DC compatible with the screen.
    return CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
}

BOOL CDC::CreateCompatibleDC(HDC dc) {
    // The new DC exists before Attach drops the old one, so an object may pass its own handle. If
    // creation fails, Attach gets null, returns FALSE and keeps the old DC.
    return Attach(::CreateCompatibleDC(dc));
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr)
        return FALSE;
    // Read before Detach, which clears the flag. A borrowed handle is only let go, and the call
    // still reports TRUE.
    const bool owned = owned_;
    HDC dc = Detach();
    return owned ? ::DeleteDC(dc) : TRUE;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
    return ::SelectObject(m_hDC, object);
}
HGDIOBJ CDC::SelectObject(CGdiObject* object) {
    // A null object leaves the current selection alone and returns null, so callers should not
    // select that result back as the previous object.
    return object ? ::SelectObject(m_hDC, object->m_hObject) : nullptr;
}
HGDIOBJ CDC::SelectStockObject(int index) {
    return ::SelectObject(m_hDC, ::GetStockObject(index));
}
int CDC::SaveDC() {
    // The returned level is meant for RestoreDC, which also accepts -1 for the most recent save.
    return ::SaveDC(m_hDC);
}
BOOL CDC::RestoreDC(int saved) {
    return ::RestoreDC(m_hDC, saved);
}
int CDC::GetDeviceCaps(int index) const {
    return ::GetDeviceCaps(m_hDC, index);
}
HGDIOBJ CDC::GetCurrentObject(UINT type) const {
    return ::GetCurrentObject(m_hDC, type);
}
HBITMAP CDC::GetCurrentBitmap() const {
    return static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP));
}
HFONT CDC::GetCurrentFont() const {
    return static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT));
}

COLORREF CDC::SetTextColor(COLORREF color) {
    return ::SetTextColor(m_hDC, color);
}
COLORREF CDC::GetTextColor() const {
    return ::GetTextColor(m_hDC);
}
COLORREF CDC::SetBkColor(COLORREF color) {
    return ::SetBkColor(m_hDC, color);
}
COLORREF CDC::GetBkColor() const {
    return ::GetBkColor(m_hDC);
}
int CDC::SetBkMode(int mode) {
    return ::SetBkMode(m_hDC, mode);
}
int CDC::GetBkMode() const {
    return ::GetBkMode(m_hDC);
}
UINT CDC::SetTextAlign(UINT align) {
    return ::SetTextAlign(m_hDC, align);
}
int CDC::SetROP2(int mode) {
    return ::SetROP2(m_hDC, mode);
}
int CDC::SetStretchBltMode(int mode) {
    return ::SetStretchBltMode(m_hDC, mode);
}
CPoint CDC::SetViewportOrg(int x, int y) {
    // Starts at zero so that a failed call returns (0, 0) instead of indeterminate values; the
    // other origin methods and MoveTo do the same.
    POINT previous{};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return previous;
}
CPoint CDC::GetViewportOrg() const {
    POINT origin{};
    ::GetViewportOrgEx(m_hDC, &origin);
    return origin;
}
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    POINT previous{};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &previous);
    return previous;
}
CPoint CDC::SetWindowOrg(int x, int y) {
    POINT previous{};
    ::SetWindowOrgEx(m_hDC, x, y, &previous);
    return previous;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
    return ::SetPixel(m_hDC, x, y, color);
}
COLORREF CDC::GetPixel(int x, int y) const {
    return ::GetPixel(m_hDC, x, y);
}
CPoint CDC::MoveTo(int x, int y) {
    POINT previous{};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}
BOOL CDC::LineTo(int x, int y) {
    return ::LineTo(m_hDC, x, y);
}
BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    return ::Rectangle(m_hDC, left, top, right, bottom);
}
BOOL CDC::Rectangle(const RECT* rect) {
    return rect ? ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}
BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    return ::RoundRect(m_hDC, left, top, right, bottom, width, height);
}
BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
    return ::Ellipse(m_hDC, left, top, right, bottom);
}
BOOL CDC::Polyline(const POINT* points, int count) {
    return ::Polyline(m_hDC, points, count);
}
void CDC::FillRect(const RECT* rect, HBRUSH brush) {
    ::FillRect(m_hDC, rect, brush);
}
void CDC::FillRect(const RECT* rect, CBrush* brush) {
    ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
}
void CDC::FrameRect(const RECT* rect, HBRUSH brush) {
    ::FrameRect(m_hDC, rect, brush);
}
void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
    if (rect)
        zk3x::gdi::FillSolidRect(m_hDC, *rect, color);
}
void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF color) {
    zk3x::gdi::FillSolidRect(m_hDC, x, y, width, height, color);
}
void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
    if (rect)
        zk3x::gdi::Draw3dRect(m_hDC, *rect, topLeft, bottomRight);
}
void CDC::Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight) {
    zk3x::gdi::Draw3dRect(m_hDC, x, y, width, height, topLeft, bottomRight);
}
BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
    return ::DrawEdge(m_hDC, rect, edge, flags);
}
void CDC::DrawFocusRect(const RECT* rect) {
    ::DrawFocusRect(m_hDC, rect);
}
void CDC::InvertRect(const RECT* rect) {
    ::InvertRect(m_hDC, rect);
}
BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    return ::PatBlt(m_hDC, x, y, width, height, rop);
}
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
                 DWORD rop) {
    // A null source is passed on as a null DC, which suits raster operations that use no source,
    // such as BLACKNESS.
    return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSource, ySource,
                    rop);
}
BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
                     int widthSource, int heightSource, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSource,
                        ySource, widthSource, heightSource, rop);
}
BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    return ::DrawIcon(m_hDC, x, y, icon);
}
BOOL CDC::DrawIconEx(int x, int y, HICON icon, int width, int height) {
    // DI_NORMAL draws image and mask together; the zero step picks the first frame of an animated
    // cursor, and the null brush means no off-screen background.
    return ::DrawIconEx(m_hDC, x, y, icon, width, height, 0, nullptr, DI_NORMAL);
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush) {
    // Both wrappers are dereferenced for their handles, so either being null ends the call with
    // FALSE.
    return region && brush ? ::FillRgn(m_hDC, *region, *brush) : FALSE;
}
BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
    return region && brush ? ::FrameRgn(m_hDC, *region, *brush, width, height) : FALSE;
}
int CDC::SelectClipRgn(CRgn* region) {
    // A null region removes the clipping region, so drawing is no longer limited by it.
    return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr);
}
int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
    return ::ExcludeClipRect(m_hDC, left, top, right, bottom);
}
int CDC::ExcludeClipRect(const RECT* rect) {
    // Zero is the ERROR result of the clipping functions, so a null rectangle reads as a failed
    // call.
    return rect ? ::ExcludeClipRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom) : 0;
}
int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
    return ::IntersectClipRect(m_hDC, left, top, right, bottom);
}
int CDC::GetClipBox(LPRECT rect) const {
    return ::GetClipBox(m_hDC, rect);
}
BOOL CDC::PtVisible(int x, int y) const {
    return ::PtVisible(m_hDC, x, y);
}
BOOL CDC::RectVisible(const RECT* rect) const {
    return ::RectVisible(m_hDC, rect);
}

BOOL CDC::TextOut(int x, int y, const wchar_t* text, int count) {
    return ::TextOutW(m_hDC, x, y, text, count);
}
BOOL CDC::TextOut(int x, int y, const std::wstring& text) {
    return TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
}
BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const wchar_t* text, UINT count,
                     const INT* widths) {
    return ::ExtTextOutW(m_hDC, x, y, options, rect, text, count, widths);
}
CSize CDC::TabbedTextOut(int x, int y, const wchar_t* text, int count, int tabCount,
                         const INT* tabStops, int tabOrigin) {
    const LONG packed = ::TabbedTextOutW(m_hDC, x, y, text, count, tabCount, tabStops, tabOrigin);
    // The extent comes packed in one LONG, width in the low word and height in the high word:
    // 0x00100040 becomes 64 by 16. The cast to unsigned keeps the sign bit out of the unpacking.
    return CSize(LOWORD(static_cast<DWORD>(packed)), HIWORD(static_cast<DWORD>(packed)));
}
int CDC::DrawText(const wchar_t* text, int count, LPRECT rect, UINT format) {
    return ::DrawTextW(m_hDC, text, count, rect, format);
}
int CDC::DrawText(const std::wstring& text, LPRECT rect, UINT format) {
    // Passes the stored length rather than -1, so the text is not measured again by searching for
    // a terminator.
    return DrawText(text.c_str(), static_cast<int>(text.size()), rect, format);
}
CSize CDC::GetTextExtent(const wchar_t* text, int count) const {
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(m_hDC, text, count, &size);
    return size;
}
CSize CDC::GetTextExtent(const std::wstring& text) const {
    return GetTextExtent(text.c_str(), static_cast<int>(text.size()));
}
BOOL CDC::GetTextMetrics(LPTEXTMETRICW metrics) const {
    return ::GetTextMetricsW(m_hDC, metrics);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    HDC dc = m_hWnd ? ::BeginPaint(m_hWnd, &m_ps) : nullptr;
    // A null wnd ends here too, since BeginPaint is not called without a window. When the
    // constructor throws, the destructor below does not run, so no EndPaint is sent for a paint
    // that never began.
    if (dc == nullptr)
        AfxThrowResourceException();
    m_hDC = m_hAttribDC = dc;
}

CPaintDC::~CPaintDC() {
    if (m_hDC != nullptr) {
        ::EndPaint(m_hWnd, &m_ps);
        // Clears the handle before the CDC destructor runs, so the DC that EndPaint has released
        // is not touched again.
        Detach();
    }
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    // Unlike CPaintDC, a null wnd is accepted: GetDC with a null window returns a DC for the whole
    // screen.
    HDC dc = ::GetDC(m_hWnd);
    if (dc == nullptr)
        AfxThrowResourceException();
    m_hDC = m_hAttribDC = dc;
}

CClientDC::~CClientDC() {
    if (m_hDC != nullptr)
        ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    // Covers the whole window including caption and borders, with the origin at the window's top
    // left corner instead of the client area's.
    HDC dc = ::GetWindowDC(m_hWnd);
    if (dc == nullptr)
        AfxThrowResourceException();
    m_hDC = m_hAttribDC = dc;
}

CWindowDC::~CWindowDC() {
    if (m_hDC != nullptr)
        ::ReleaseDC(m_hWnd, Detach());
}
