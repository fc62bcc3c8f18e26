// The kit's device context: the framework's context plus the system image
// library's gradient, alpha and colour-key blits, each with a fallback of its
// own for systems where the library or an entry is missing, and the skin
// gradient that every background and face of the kit is made of. The
// framework's text and visibility operations already act on the output
// context alone, as the kit's drawing needs. CCoolPaintDC is the paint-time
// variant that begins painting a window in its constructor and ends it in
// its destructor.
#pragma once

#include "platform/ui/framework/dc.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/os_version.h"
#include "platform/ui/wm/winuser.h"

// DrawGradient flags, bit 0: the pyramid form (four corner triangles) instead
// of the radial one (an eight-triangle fan).
inline constexpr UINT COOL_GRADIENT_RADIAL = 0x0;
inline constexpr UINT COOL_GRADIENT_PYRAMID = 0x1;

class CCoolDC : public CDC {
public:
    CCoolDC();
    ~CCoolDC() override;
    CCoolDC(const CCoolDC&) = delete;
    CCoolDC& operator=(const CCoolDC&) = delete;

    // Painting a window: BeginPaint stores the window and the PAINTSTRUCT and
    // attaches the returned context; EndPaint ends and detaches. A context
    // that goes while painting ends the paint first.
    BOOL BeginPaint(HWND hwnd);
    void EndPaint();
    HWND m_hPaintWnd = nullptr;
    PAINTSTRUCT m_ps{};

    // The image library's entries, or their fallbacks.
    // Without the library only the two rectangle modes draw (one-pixel
    // strips); the triangle mode draws nothing.
    BOOL GradientFill(TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                      ULONG mode);
    // Source-over with the given constant alpha and alpha format; without the
    // library a plain copy.
    BOOL AlphaBlend(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                    int widthSource, int heightSource, BYTE alphaFormat, BYTE constantAlpha);
    BOOL AlphaBlend(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
                    int widthSource, int heightSource, BYTE alphaFormat, BYTE constantAlpha) {
        return AlphaBlend(x, y, width, height, source ? source->m_hDC : nullptr, xSource, ySource,
                          widthSource, heightSource, alphaFormat, constantAlpha);
    }
    // Copies without stretching, leaving `key` see-through. The library's
    // entry is used only on the NT family; elsewhere, and without the
    // library, the kit's own mask-based blit.
    BOOL TransparentBlt(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                        COLORREF key);
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
                        COLORREF key) {
        return TransparentBlt(x, y, width, height, source ? source->m_hDC : nullptr, xSource,
                              ySource, key);
    }

    // The skin gradient over `rect`: the outer colour at the rim, the centre
    // colour at the light point. A light point outside the rectangle is
    // clamped in place to 2 pixels inside its edge; without one the centre
    // sits near the top left. Without the gradient entry: two vertical
    // bands, outer → centre at the middle → outer, light point ignored.
    // FALSE for an empty rectangle.
    BOOL DrawGradient(const RECT& rect, COLORREF outer, COLORREF centre, POINT* light, UINT flags);
    BOOL DrawGradient(const RECT* rect, COLORREF outer, COLORREF centre, POINT* light, UINT flags) {
        return rect != nullptr && DrawGradient(*rect, outer, centre, light, flags);
    }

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
};

// Begins painting the window at construction (the framework's resource
// exception when it cannot) and ends it at destruction.
class CCoolPaintDC : public CCoolDC {
public:
    explicit CCoolPaintDC(HWND hwnd);
    explicit CCoolPaintDC(CWnd* wnd);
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
