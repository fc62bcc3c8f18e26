// The kit's device context: the framework context's drawing helpers plus the
// system image library's gradient, alpha and colour-key blits, each with a
// fallback of its own for systems where the library or an entry is missing,
// and the skin gradient that every background and face of the kit is made
// of. CCoolPaintDC is the paint-time variant that begins painting a window in
// its constructor and ends it in its destructor.
//
// The context owns its handle when it made it (CreateCompatibleDC) and only
// borrows it when attached (Attach, BeginPaint); a borrowed handle is never
// deleted here.
#pragma once

#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/os_version.h"
#include "platform/ui/wm/winuser.h"

#include <stdexcept>
#include <string>

// DrawGradient flags, bit 0: the pyramid form (four corner triangles) instead
// of the radial one (an eight-triangle fan).
inline constexpr UINT COOL_GRADIENT_RADIAL = 0x0;
inline constexpr UINT COOL_GRADIENT_PYRAMID = 0x1;

// Raised when painting cannot begin.
class CCoolResourceException : public std::runtime_error {
public:
    CCoolResourceException() : std::runtime_error("painting could not begin") {}
};

class CCoolDC {
public:
    CCoolDC();
    virtual ~CCoolDC();
    CCoolDC(const CCoolDC&) = delete;
    CCoolDC& operator=(const CCoolDC&) = delete;

    // The output context; null while none is attached.
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    BOOL Attach(HDC hdc);
    HDC Detach();
    // A memory context compatible with `other` (null: the screen), owned.
    BOOL CreateCompatibleDC(HDC other);
    // Deletes an owned context, detaches a borrowed one.
    BOOL DeleteDC();

    // Painting a window: BeginPaint stores the window and the PAINTSTRUCT and
    // attaches the returned context; EndPaint ends and detaches.
    BOOL BeginPaint(HWND hwnd);
    void EndPaint();
    HWND m_hPaintWnd = nullptr;
    PAINTSTRUCT m_ps{};

    // The framework context's helpers, acting on the output context.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    void FillSolidRect(const RECT& rect, COLORREF color);
    void FillSolidRect(int x, int y, int width, int height, COLORREF color);
    void Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);
    BOOL BitBlt(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                DWORD rop) {
        return ::BitBlt(m_hDC, x, y, width, height, source, xSource, ySource, rop);
    }
    BOOL StretchBlt(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                    int widthSource, int heightSource, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, width, height, source, xSource, ySource, widthSource,
                            heightSource, rop);
    }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    BOOL RectVisible(const RECT* rect) const { return ::RectVisible(m_hDC, rect); }
    BOOL TextOut(int x, int y, const std::wstring& text) {
        return ::TextOutW(m_hDC, x, y, text.c_str(), static_cast<int>(text.size()));
    }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::wstring& text) {
        return ::ExtTextOutW(m_hDC, x, y, options, rect, text.c_str(),
                             static_cast<UINT>(text.size()), nullptr);
    }
    int DrawText(const std::wstring& text, RECT* rect, UINT format) {
        return ::DrawTextW(m_hDC, text.c_str(), static_cast<int>(text.size()), rect, format);
    }
    SIZE GetTextExtent(const std::wstring& text) const;

    // The image library's entries, or their fallbacks.
    // Without the library only the two rectangle modes draw (one-pixel
    // strips); the triangle mode draws nothing.
    BOOL GradientFill(TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                      ULONG mode);
    // Source-over with the given constant alpha and alpha format; without the
    // library a plain copy.
    BOOL AlphaBlend(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                    int widthSource, int heightSource, BYTE alphaFormat, BYTE constantAlpha);
    // Copies without stretching, leaving `key` see-through. The library's
    // entry is used only on the NT family; elsewhere, and without the
    // library, the kit's own mask-based blit.
    BOOL TransparentBlt(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                        COLORREF key);

    // The skin gradient over `rect`: the outer colour at the rim, the centre
    // colour at the light point. A light point outside the rectangle is
    // clamped in place to 2 pixels inside its edge; without one the centre
    // sits near the top left. Without the gradient entry: two vertical
    // bands, outer → centre at the middle → outer, light point ignored.
    // FALSE for an empty rectangle.
    BOOL DrawGradient(const RECT& rect, COLORREF outer, COLORREF centre, POINT* light, UINT flags);

    // Whether the real gradient fill is in use (the library was found when
    // the first live context was made).
    static bool HasGradientFill();
    // 5 for the NT family; 2, 3 or 4 for the 9x family; 1 otherwise.
    static int WindowsLevel();

private:
    static BOOL FallbackGradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertexCount,
                                     const void* mesh, ULONG meshCount, ULONG mode);
    static BOOL MaskTransparentBlt(HDC dest, int x, int y, int width, int height, HDC source,
                                   int xSource, int ySource, COLORREF key);

    bool m_owned = false;
};

// Begins painting the window at construction (CCoolResourceException when
// it cannot) and ends it at destruction.
class CCoolPaintDC : public CCoolDC {
public:
    explicit CCoolPaintDC(HWND hwnd);
    ~CCoolPaintDC() override;
};

namespace zk3x::skin {

// The kit's Windows level for a version answer: 5 for the NT family
// (platform 2); for the 9x family (platform 1) 2 for 4.0, 3 for 4.1 to 4.10,
// 4 otherwise; 1 for any other platform.
int WindowsLevelOf(DWORD platform, DWORD major, DWORD minor);
// The level of this system, asked once with GetVersionExW.
int SystemWindowsLevel();

// Same rounding as the system's MulDiv: a·b/c to the nearest, halves away
// from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

namespace detail {
// The bitmaps' own copy of the level, read when the first one is made.
int BitmapWindowsLevel();
} // namespace detail

namespace testing {
// Makes the kit see another system version (the contexts and bitmaps read
// it again); ClearWindowsVersion goes back to the real answer.
void SetWindowsVersion(DWORD platform, DWORD major, DWORD minor);
void ClearWindowsVersion();
// Live kit contexts (the image library is held while any exists).
int LiveContextCount();
} // namespace testing

} // namespace zk3x::skin
