/*
 * Draws gradients, alpha blends and colour-key copies through the system image library when it is
 * there and through plain GDI otherwise. The library's entries are shared by the live contexts:
 * looked up when their count leaves zero and cleared when it returns there. Each drawing method
 * tests its entry at the call, and DrawGradient also picks its mesh by that test, since the
 * fallback cannot draw triangles. The Windows level is worked out once and then cached separately
 * for contexts and bitmaps. The count, entries and caches are unlocked globals, so contexts must
 * be made and destroyed on one thread.
 */
#include "skin-kit/CoolDC.h"

#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/image_library.h"
#include "platform/ui/gdi/owned.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace zk3x::skin {

namespace {

struct InjectedVersion {
    DWORD platform;
    DWORD major;
    DWORD minor;
};
// Consulted ahead of g_systemLevel, which holds only the real answer, so clearing this one is
// enough to get the real level back.
std::optional<InjectedVersion> g_injectedVersion;
std::optional<int> g_systemLevel;
std::optional<int> g_bitmapLevel;

// Shared by every live context: the library is looked up when the first one
// is made and let go with the last.
int g_liveContexts = 0;
// Filled only while g_liveContexts is above zero, so HasGradientFill gives a useful answer only
// while some context lives.
gdi::ImageLibraryEntries g_entries;
std::optional<int> g_contextLevel;

// 255 becomes 0xFF00, not 0xFFFF; shifting right by 8 in FallbackGradientFill gives the exact byte
// back.
COLOR16 Channel16(BYTE channel) {
    return static_cast<COLOR16>(channel << 8);
}

} // namespace

// Colours go into the vertices as channel × 256.
static TRIVERTEX Vertex(LONG x, LONG y, COLORREF color) {
    TRIVERTEX v{};
    v.x = x;
    v.y = y;
    v.Red = Channel16(GetRValue(color));
    v.Green = Channel16(GetGValue(color));
    v.Blue = Channel16(GetBValue(color));
    v.Alpha = 0;
    return v;
}

int WindowsLevelOf(DWORD platform, DWORD major, DWORD minor) {
    if (platform == VER_PLATFORM_WIN32_NT)
        return 5;
    if (platform == VER_PLATFORM_WIN32_WINDOWS) {
        if (major == 4 && minor == 0)
            return 2;
        // 4.0 has been dealt with above, so 4.10 gives 3, while 4.90 falls through to 4.
        if (major == 4 && minor >= 1 && minor <= 10)
            return 3;
        return 4;
    }
    return 1;
}

int SystemWindowsLevel() {
    if (g_injectedVersion)
        return WindowsLevelOf(g_injectedVersion->platform, g_injectedVersion->major,
                              g_injectedVersion->minor);
    if (!g_systemLevel) {
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof(info);
        // A failed query is cached as level 1 and not asked again.
        if (::GetVersionExW(&info))
            g_systemLevel =
                WindowsLevelOf(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
        else
            g_systemLevel = 1;
    }
    return *g_systemLevel;
}

int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    // The product is formed in 64 bits so that it cannot overflow. Signs are then set aside and
    // half the divisor is added, which makes the truncating division round halves away from zero:
    // 7 · 1 / 2 becomes (7 + 1) / 2 = 4, and -7 gives -4.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t num = product < 0 ? -product : product;
    const std::int64_t den = c < 0 ? -static_cast<std::int64_t>(c) : c;
    const std::int64_t q = (num + den / 2) / den;
    return static_cast<int>(negative ? -q : q);
}

namespace detail {
int BitmapWindowsLevel() {
    if (!g_bitmapLevel)
        g_bitmapLevel = SystemWindowsLevel();
    return *g_bitmapLevel;
}
} // namespace detail

namespace testing {
void SetWindowsVersion(DWORD platform, DWORD major, DWORD minor) {
    // Both caches are dropped, or a level read earlier would stay in force. The library entries
    // are left alone, so another version can change which path TransparentBlt takes but not
    // whether gradients are available.
    g_injectedVersion = InjectedVersion{platform, major, minor};
    g_contextLevel.reset();
    g_bitmapLevel.reset();
}
void ClearWindowsVersion() {
    g_injectedVersion.reset();
    g_contextLevel.reset();
    g_bitmapLevel.reset();
}
int LiveContextCount() {
    return g_liveContexts;
}
} // namespace testing

} // namespace zk3x::skin

using namespace zk3x;
using zk3x::skin::Vertex;

CCoolDC::CCoolDC() {
    if (skin::g_liveContexts++ == 0)
        skin::g_entries = gdi::ImageLibrary();
}

CCoolDC::~CCoolDC() {
    // Runs for contexts that never began a paint too. A context from BeginPaint has to go back
    // through EndPaint, so this comes before the base class destructor.
    EndPaint();
    if (--skin::g_liveContexts == 0)
        skin::g_entries = gdi::ImageLibraryEntries{};
}

bool CCoolDC::HasGradientFill() {
    return skin::g_entries.gradientFill != nullptr;
}

int CCoolDC::WindowsLevel() {
    if (!skin::g_contextLevel)
        skin::g_contextLevel = skin::SystemWindowsLevel();
    return *skin::g_contextLevel;
}

BOOL CCoolDC::GradientFill(TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                           ULONG mode) {
    // The entry's presence alone decides: when the library's call fails, its result goes to the
    // caller and the strips are not tried.
    if (skin::g_entries.gradientFill != nullptr)
        return skin::g_entries.gradientFill(m_hDC, vertices, vertexCount, mesh, meshCount, mode);
    return FallbackGradientFill(m_hDC, vertices, vertexCount, mesh, meshCount, mode);
}

BOOL CCoolDC::FallbackGradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertexCount,
                                   const void* mesh, ULONG meshCount, ULONG mode) {
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)
        return FALSE;
    if (vertices == nullptr || mesh == nullptr)
        return FALSE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG m = 0; m < meshCount; ++m) {
        // A rectangle naming a vertex beyond the array is skipped; the others are still drawn and
        // the result stays TRUE.
        if (rects[m].UpperLeft >= vertexCount || rects[m].LowerRight >= vertexCount)
            continue;
        const TRIVERTEX& a = vertices[rects[m].UpperLeft];
        const TRIVERTEX& b = vertices[rects[m].LowerRight];
        const int left = std::min(a.x, b.x);
        const int right = std::max(a.x, b.x);
        const int top = std::min(a.y, b.y);
        const int bottom = std::max(a.y, b.y);
        const int r0 = a.Red >> 8, g0 = a.Green >> 8, b0 = a.Blue >> 8;
        const int dr = (b.Red >> 8) - r0, dg = (b.Green >> 8) - g0, db = (b.Blue >> 8) - b0;
        const bool horizontal = mode == GRADIENT_FILL_RECT_H;
        const int n = horizontal ? right - left : bottom - top;
        // Each strip takes the colour at its own start, so the end colour is not reached: 0 to 100
        // over 4 strips gives 0, 25, 50, 75. A following band that starts with the end colour
        // therefore continues smoothly. An empty rectangle has n = 0 and never reaches the
        // division.
        for (int i = 0; i < n; ++i) {
            const COLORREF color = RGB(static_cast<BYTE>(r0 + skin::MulDiv(i, dr, n)),
                                       static_cast<BYTE>(g0 + skin::MulDiv(i, dg, n)),
                                       static_cast<BYTE>(b0 + skin::MulDiv(i, db, n)));
            if (horizontal)
                gdi::FillSolidRect(hdc, left + i, top, 1, bottom - top, color);
            else
                gdi::FillSolidRect(hdc, left, top + i, right - left, 1, color);
        }
    }
    return TRUE;
}

BOOL CCoolDC::AlphaBlend(int x, int y, int width, int height, HDC source, int xSource, int ySource,
                         int widthSource, int heightSource, BYTE alphaFormat, BYTE constantAlpha) {
    if (skin::g_entries.alphaBlend != nullptr) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, alphaFormat};
        return skin::g_entries.alphaBlend(m_hDC, x, y, width, height, source, xSource, ySource,
                                          widthSource, heightSource, blend);
    }
    // Copies width x height pixels one to one; the source size and both alpha arguments play no
    // part here.
    return ::BitBlt(m_hDC, x, y, width, height, source, xSource, ySource, SRCCOPY);
}

BOOL CCoolDC::TransparentBlt(int x, int y, int width, int height, HDC source, int xSource,
                             int ySource, COLORREF key) {
    if (skin::g_entries.transparentBlt != nullptr && WindowsLevel() == 5)
        return skin::g_entries.transparentBlt(m_hDC, x, y, width, height, source, xSource, ySource,
                                              width, height, key);
    return MaskTransparentBlt(m_hDC, x, y, width, height, source, xSource, ySource, key);
}

// Systems without a colour-key blit get one from plain raster operations: a
// monochrome mask that is white where the source has the key, the image with
// black there, the background with black elsewhere, ORed together.
BOOL CCoolDC::MaskTransparentBlt(HDC dest, int x, int y, int width, int height, HDC source,
                                 int xSource, int ySource, COLORREF key) {
    // The mask is made as large as the whole source bitmap, so xSource and ySource address the
    // same pixel in both.
    auto* selected = static_cast<HBITMAP>(::GetCurrentObject(source, OBJ_BITMAP));
    BITMAP info{};
    if (selected == nullptr || ::GetObjectW(selected, sizeof(info), &info) == 0)
        return FALSE;

    gdi::Owned<HBITMAP> mask(::CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr));
    gdi::Owned<HDC> maskDC(::CreateCompatibleDC(dest));
    if (!mask || !maskDC)
        return FALSE;
    gdi::SelectedObject maskSelected(maskDC.Get(), mask.Get());
    // A blit from colour to monochrome turns pixels of the source's background colour white and
    // the rest black, so the key is made that colour. The context is the caller's, hence the old
    // colour is put back at the end.
    const COLORREF oldBack = ::SetBkColor(source, key);
    ::BitBlt(maskDC.Get(), 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);

    gdi::Owned<HBITMAP> image(::CreateCompatibleBitmap(dest, width, height));
    gdi::Owned<HBITMAP> back(::CreateCompatibleBitmap(dest, width, height));
    gdi::Owned<HDC> imageDC(::CreateCompatibleDC(dest));
    gdi::Owned<HDC> backDC(::CreateCompatibleDC(dest));
    BOOL done = FALSE;
    // For a key pixel the mask is white: the image gets black, the background keeps the
    // destination, and ORing gives the destination. For another pixel the mask is black: the image
    // keeps the source, the background gets black, and ORing gives the source. Expanding the mask
    // to colour relies on the new contexts' default black text and white background.
    if (image && back && imageDC && backDC) {
        gdi::SelectedObject imageSelected(imageDC.Get(), image.Get());
        gdi::SelectedObject backSelected(backDC.Get(), back.Get());
        ::BitBlt(imageDC.Get(), 0, 0, width, height, maskDC.Get(), xSource, ySource, NOTSRCCOPY);
        ::BitBlt(imageDC.Get(), 0, 0, width, height, source, xSource, ySource, SRCAND);
        ::BitBlt(backDC.Get(), 0, 0, width, height, maskDC.Get(), xSource, ySource, SRCCOPY);
        ::BitBlt(backDC.Get(), 0, 0, width, height, dest, x, y, SRCAND);
        ::BitBlt(imageDC.Get(), 0, 0, width, height, backDC.Get(), 0, 0, SRCPAINT);
        // The result is put together off screen and arrives in one copy, so no half-finished state
        // shows. Only this copy decides the return value.
        done = ::BitBlt(dest, x, y, width, height, imageDC.Get(), 0, 0, SRCCOPY);
    }
    ::SetBkColor(source, oldBack);
    return done;
}

BOOL CCoolDC::DrawGradient(const RECT& rect, COLORREF outer, COLORREF centre, POINT* light,
                           UINT flags) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return FALSE;

    if (!HasGradientFill()) {
        // Both bands share the middle line: for a height of 11 from 0 they cover 0 to 5 and 5 to
        // 11. At a height of 1 the first is empty and the second paints the centre colour.
        const LONG middle = rect.top + height / 2;
        TRIVERTEX v[4] = {Vertex(rect.left, rect.top, outer), Vertex(rect.right, middle, centre),
                          Vertex(rect.left, middle, centre),
                          Vertex(rect.right, rect.bottom, outer)};
        GRADIENT_RECT bands[2] = {{0, 1}, {2, 3}};
        return GradientFill(v, 4, bands, 2, GRADIENT_FILL_RECT_V);
    }

    POINT centrePoint;
    if (light != nullptr) {
        // The lower bound is applied before the upper one, which wins where they cross, below 4
        // pixels: over 0 to 3, x = 0 becomes 2 and then 1. The caller's point is changed.
        if (light->x < rect.left + 2)
            light->x = rect.left + 2;
        if (light->x > rect.right - 2)
            light->x = rect.right - 2;
        if (light->y < rect.top + 2)
            light->y = rect.top + 2;
        if (light->y > rect.bottom - 2)
            light->y = rect.bottom - 2;
        centrePoint = *light;
    } else {
        // A 160 x 80 rectangle at the origin gives (11, 6).
        centrePoint = POINT{rect.left + width / 16 + 1, rect.top + height / 16 + 1};
    }

    if (flags & COOL_GRADIENT_PYRAMID) {
        TRIVERTEX v[5] = {Vertex(rect.left, rect.top, outer), Vertex(rect.right, rect.top, outer),
                          Vertex(rect.right, rect.bottom, outer),
                          Vertex(rect.left, rect.bottom, outer),
                          Vertex(centrePoint.x, centrePoint.y, centre)};
        // Index 4 is the light point; each triangle joins it to one side of the rectangle.
        GRADIENT_TRIANGLE mesh[4] = {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 0}};
        return GradientFill(v, 5, mesh, 4, GRADIENT_FILL_TRIANGLE);
    }

    const LONG midX = rect.left + width / 2;
    const LONG midY = rect.top + height / 2;
    // Listed in order around the edge, since the fan below joins each point to the next.
    const POINT rim[8] = {{rect.left, rect.top},     {midX, rect.top},
                          {rect.right, rect.top},    {rect.right, midY},
                          {rect.right, rect.bottom}, {midX, rect.bottom},
                          {rect.left, rect.bottom},  {rect.left, midY}};
    // The distance at which the outer colour is reached in full. For 80 x 60 it is 50: with the
    // light in the middle the corners get the outer colour, while the top midpoint, 30 away, has d
    // = 0.6, so a channel with outer 0 and centre 200 becomes 80.
    const double halfDiagonal =
        std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height) / 2;
    TRIVERTEX v[9];
    for (int i = 0; i < 8; ++i) {
        const double dx = rim[i].x - centrePoint.x;
        const double dy = rim[i].y - centrePoint.y;
        // Capped because an off-centre light can lie further than half the diagonal from a corner,
        // and a negative centre share could push a channel outside 0 to 255.
        const double d = std::min(1.0, std::sqrt(dx * dx + dy * dy) / halfDiagonal);
        auto mix = [d](BYTE o, BYTE c) { return static_cast<BYTE>(o * d + c * (1 - d)); };
        v[i] = Vertex(rim[i].x, rim[i].y,
                      RGB(mix(GetRValue(outer), GetRValue(centre)),
                          mix(GetGValue(outer), GetGValue(centre)),
                          mix(GetBValue(outer), GetBValue(centre))));
    }
    v[8] = Vertex(centrePoint.x, centrePoint.y, centre);
    GRADIENT_TRIANGLE mesh[8];
    for (ULONG i = 0; i < 7; ++i)
        mesh[i] = {8, i, i + 1};
    // Closes the fan from the last rim point to the first; the loop's i + 1 would give 8 here, the
    // light point itself.
    mesh[7] = {8, 7, 0};
    return GradientFill(v, 9, mesh, 8, GRADIENT_FILL_TRIANGLE);
}
