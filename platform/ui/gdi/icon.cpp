/*
 * Makes, copies, measures, draws and frees icons and cursors, which are both IconObjects: a
 * picture, a 1-bit mask and a hot spot. Icons built here enter the handle table through
 * InsertIcon, and the other calls find them again with LookupAs. An icon without a colour picture
 * keeps a mask of double height, the AND half above the image half, and the code that reads masks
 * relies on that layout. LoadIconW and LoadCursorW answer known system ids from a cache and pass a
 * module's names to the installed loader. Cache and loader share one lock.
 */
#include "platform/ui/gdi/icon.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

using namespace zk3x::gdi;

namespace {

// Allocated once and never freed, as is the loader below, so both still work for calls made while
// static objects are being destroyed.
std::mutex& LoaderLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
ResourceImageLoader& Loader() {
    static auto* loader = new ResourceImageLoader;
    return *loader;
}

// An integer resource is a pointer value below 0x10000: 32512 is 0x7F00, which leaves 0 after the
// shift.
bool IsIntResource(LPCWSTR name) {
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

// White mask pixels let the background through. Only alpha 0 counts as see-through; a pixel of
// alpha 1 is already part of the shape.
std::shared_ptr<Surface> MaskFromAlpha(const Surface& color) {
    auto mask = std::make_shared<Surface>(color.Width(), color.Height(), 1);
    for (int y = 0; y < color.Height(); ++y)
        for (int x = 0; x < color.Width(); ++x)
            mask->Set(x, y, (color.At(x, y) >> 24) == 0 ? kWhitePixel : 0);
    return mask;
}

// `source` (straight alpha) at width × height, each pixel the average of
// the source pixels it covers, weighted by their alpha.
Surface AveragedDown(const Surface& source, int width, int height) {
    Surface out(width, height, 32);
    const int sw = source.Width(), sh = source.Height();
    for (int y = 0; y < height; ++y) {
        // The source rows for this output row, end excluded. From 32 rows to 16, row 5 covers 10
        // and 11. Where the height grows instead, max keeps at least one row: from 32 to 48, row 0
        // has y0 = 0 and y1 = 1.
        const int y0 = y * sh / height, y1 = std::max(y0 + 1, (y + 1) * sh / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * sw / width, x1 = std::max(x0 + 1, (x + 1) * sw / width);
            std::uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1 && sy < sh; ++sy)
                for (int sx = x0; sx < x1 && sx < sw; ++sx) {
                    const Pixel p = source.At(sx, sy);
                    const unsigned pa = p >> 24;
                    a += pa;
                    r += ((p >> 16) & 0xFF) * pa;
                    g += ((p >> 8) & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                }
            // Alpha is averaged over the pixels covered, but colours are divided by the alpha sum,
            // so see-through pixels don't darken an edge. One opaque red pixel among three
            // see-through ones gives alpha 255 / 4 = 63 and red still 255. A sum of 0 has to be
            // caught before that division.
            const auto count = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
            if (a == 0) {
                out.Set(x, y, 0);
                continue;
            }
            out.Set(x, y,
                    static_cast<Pixel>((a / count) << 24 | (r / a) << 16 | (g / a) << 8 | (b / a)));
        }
    }
    return out;
}

HICON InsertIcon(std::shared_ptr<IconObject> icon) {
    return static_cast<HICON>(InsertGdiObject(std::move(icon)));
}

// The pictures of the system's own icons and cursors: a small window for
// the application icon, a disc for the message icons, an arrow for cursors.
std::shared_ptr<IconObject> MakeSystemIcon(ULONG_PTR id, bool isIcon) {
    const int n = 32;
    auto color = std::make_shared<Surface>(n, n, 32);
    auto put = [&](int x, int y, COLORREF c) { color->Set(x, y, 0xFF000000u | PixelFromColor(c)); };
    if (isIcon && id == 32512) {
        for (int y = 3; y < 29; ++y)
            for (int x = 2; x < 30; ++x) {
                const bool edge = x == 2 || x == 29 || y == 3 || y == 28;
                put(x, y, edge ? RGB(0, 0, 0) : (y < 9 ? RGB(10, 36, 106) : RGB(255, 255, 255)));
            }
    } else if (isIcon) {
        const COLORREF c = id == 32513   ? RGB(200, 0, 0)
                           : id == 32515 ? RGB(230, 200, 0)
                                         : RGB(0, 70, 200);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Doubled coordinates put the centre between pixels 15 and 16. On row 15 dy is -1:
                // column 2 has dx = -27 and 730 is within 784, column 1 has dx = -29 and 842 is
                // not, so the disc is 28 pixels wide.
                const int dx = 2 * x + 1 - n, dy = 2 * y + 1 - n;
                if (dx * dx + dy * dy <= 28 * 28)
                    put(x, y, c);
            }
    } else {
        // The slanted edge is at y / 2 + y / 4, column 6 on row 8. Row 16 would reach column 12,
        // is cut at 11 and is drawn all black to close the shape.
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x <= y / 2 + y / 4 && x < 12; ++x)
                put(x, y,
                    (x == 0 || x == y / 2 + y / 4 || y == 16) ? RGB(0, 0, 0) : RGB(255, 255, 255));
    }
    auto icon = std::make_shared<IconObject>();
    icon->width = n;
    icon->height = n;
    icon->isIcon = isIcon;
    icon->color = color;
    icon->mask = MaskFromAlpha(*color);
    icon->shared = true;
    icon->systemId = id;
    return icon;
}

// Draws each system image on first use and hands out the same handle from then on. The lock isn't
// recursive, so this must not be called with it held.
HICON SystemImage(ULONG_PTR id, bool isIcon) {
    static auto* images = new std::map<std::pair<ULONG_PTR, bool>, HICON>;
    std::lock_guard<std::mutex> guard(LoaderLock());
    // The key needs isIcon because the id ranges overlap: 32512 is both a known icon and a known
    // cursor, with different pictures.
    auto& slot = (*images)[{id, isIcon}];
    if (slot == nullptr)
        slot = InsertIcon(MakeSystemIcon(id, isIcon));
    return slot;
}

bool KnownSystemIcon(ULONG_PTR id) {
    return id >= 32512 && id <= 32517;
}
bool KnownSystemCursor(ULONG_PTR id) {
    return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651);
}

std::shared_ptr<Surface> CopySurface(const std::shared_ptr<Surface>& s) {
    return s ? std::make_shared<Surface>(*s) : nullptr;
}

// The bitmap gets its own copy of the pixels, so drawing into it can't change the icon. No surface
// gives a null handle, which is how an icon without a colour picture is reported.
HBITMAP BitmapFrom(const std::shared_ptr<Surface>& s) {
    if (!s)
        return nullptr;
    return static_cast<HBITMAP>(InsertGdiObject(std::make_shared<BitmapObject>(CopySurface(s))));
}

} // namespace

namespace zk3x::gdi {

// Expects width * height pixels with no padding between rows. They are copied, so the caller may
// free the array afterwards.
HICON CreateIconFromPixels(int width, int height, const std::uint32_t* pixels, bool isIcon,
                           POINT hotSpot) {
    if (pixels == nullptr || !SurfaceSizeAllowed(width, height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto color = std::make_shared<Surface>(width, height, 32);
    // Rows are copied one at a time through Row(), so the picture's own row order doesn't matter.
    // The offsets are computed as size_t, so the product can't overflow an int.
    for (int y = 0; y < height; ++y)
        std::copy(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                  pixels + static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(width),
                  color->Row(y));
    auto icon = std::make_shared<IconObject>();
    icon->width = width;
    icon->height = height;
    icon->isIcon = isIcon;
    icon->hotSpot = hotSpot;
    // Has to come before the picture is moved into the icon, which leaves `color` null.
    icon->mask = MaskFromAlpha(*color);
    icon->color = std::move(color);
    return InsertIcon(icon);
}

ULONG_PTR SystemImageId(HICON icon) {
    auto i = LookupAs<IconObject>(icon);
    return i ? i->systemId : 0;
}

bool IconSize(HICON icon, SIZE* size) {
    auto i = LookupAs<IconObject>(icon);
    if (!i || size == nullptr)
        return false;
    *size = SIZE{i->width, i->height};
    return true;
}

// Works in two passes: the first looks for any alpha in the picture, the second writes the pixels.
// If one pixel has alpha, the picture's values are returned as they stand; otherwise alpha is made
// up from the mask, 0 where it is white and 255 elsewhere.
bool IconPixels(HICON icon, int* width, int* height, std::vector<std::uint32_t>* pixels) {
    auto i = LookupAs<IconObject>(icon);
    if (!i || width == nullptr || height == nullptr || pixels == nullptr)
        return false;
    *width = i->width;
    *height = i->height;
    pixels->assign(static_cast<std::size_t>(i->width) * static_cast<std::size_t>(i->height), 0);
    bool anyAlpha = false;
    if (i->color)
        for (int y = 0; y < i->height && !anyAlpha; ++y)
            for (int x = 0; x < i->width; ++x)
                if (i->color->At(x, y) >> 24) {
                    anyAlpha = true;
                    break;
                }
    for (int y = 0; y < i->height; ++y)
        for (int x = 0; x < i->width; ++x) {
            const bool through = (i->mask->At(x, y) & 0xFFFFFF) != 0;
            // Without a colour picture the image is the lower half of the mask: pixel (x, 0) of a
            // 32-pixel-high icon is read from mask row 32.
            Pixel p = i->color ? i->color->At(x, y) : (i->mask->At(x, y + i->height) & 0xFFFFFF);
            if (!anyAlpha)
                p = through ? 0 : (0xFF000000u | (p & 0xFFFFFF));
            (*pixels)[static_cast<std::size_t>(y) * static_cast<std::size_t>(i->width) + x] = p;
        }
    return true;
}

void SetResourceImageLoader(ResourceImageLoader loader) {
    std::lock_guard<std::mutex> guard(LoaderLock());
    Loader() = std::move(loader);
}

HANDLE LoadResourceImage(HINSTANCE module, LPCWSTR name, UINT type, int width, int height) {
    ResourceImageLoader loader;
    {
        // The loader is copied and then called without the lock. A loader that asks for a system
        // icon would otherwise wait for a lock its own thread holds.
        std::lock_guard<std::mutex> guard(LoaderLock());
        loader = Loader();
    }
    HANDLE h = loader ? loader(module, name, type, width, height) : nullptr;
    // Replaces any error code the loader has set, so callers see this one code for every failed
    // lookup.
    if (h == nullptr)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return h;
}

} // namespace zk3x::gdi

HICON CreateIconIndirect(PICONINFO info) {
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mask = LookupAs<BitmapObject>(info->hbmMask);
    auto color = LookupAs<BitmapObject>(info->hbmColor);
    if (!mask || (info->hbmColor != nullptr && !color)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_shared<IconObject>();
    icon->isIcon = info->fIcon != FALSE;
    icon->width = mask->surface->Width();
    // With no colour bitmap the mask holds both halves, so a 32 x 64 mask makes a 32 x 32 icon. A
    // mask one row high gives height 0 and is refused below.
    icon->height = color ? mask->surface->Height() : mask->surface->Height() / 2;
    if (color &&
        (color->surface->Width() != icon->width || color->surface->Height() != icon->height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (icon->height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The caller's hot spot counts for cursors only; a 32 x 32 icon gets (16, 16).
    icon->hotSpot =
        icon->isIcon ? POINT{icon->width / 2, icon->height / 2}
                     : POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
    // The icon keeps copies; the caller still owns and frees its bitmaps.
    auto maskCopy = std::make_shared<Surface>(mask->surface->Width(), mask->surface->Height(), 1);
    // Copied pixel by pixel because the caller's mask may have another depth, while the icon's
    // mask is always made 1-bit. The full height is kept, including the image half of an icon
    // without colour.
    for (int y = 0; y < maskCopy->Height(); ++y)
        for (int x = 0; x < maskCopy->Width(); ++x)
            maskCopy->Set(x, y, mask->surface->At(x, y));
    icon->mask = maskCopy;
    icon->color = color ? CopySurface(color->surface) : nullptr;
    return InsertIcon(icon);
}

// Each successful call makes new bitmaps, which the caller has to delete. On failure `info` is
// left untouched.
BOOL GetIconInfo(HICON icon, PICONINFO info) {
    auto i = LookupAs<IconObject>(icon);
    if (!i || info == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    info->fIcon = i->isIcon ? TRUE : FALSE;
    info->xHotspot = static_cast<DWORD>(i->hotSpot.x);
    info->yHotspot = static_cast<DWORD>(i->hotSpot.y);
    info->hbmMask = BitmapFrom(i->mask);
    info->hbmColor = BitmapFrom(i->color);
    return TRUE;
}

HICON CopyIcon(HICON icon) {
    auto i = LookupAs<IconObject>(icon);
    if (!i) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Copies every field first, so hot spot and system id carry over and SystemImageId gives the
    // same answer for the copy. The lines below undo what must not be shared: the handle, the
    // protection from DestroyIcon and the two surfaces.
    auto copy = std::make_shared<IconObject>(*i);
    copy->handle = nullptr;
    copy->shared = false;
    copy->color = CopySurface(i->color);
    copy->mask = CopySurface(i->mask);
    return InsertIcon(copy);
}

HCURSOR CopyCursor(HCURSOR cursor) {
    return CopyIcon(cursor);
}

BOOL DestroyIcon(HICON icon) {
    auto i = LookupAs<IconObject>(icon);
    if (!i) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // System images stay in the table because SystemImage goes on handing out the cached handle;
    // destroying one reports success and does nothing.
    if (!i->shared)
        RemoveGdiObject(icon);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) {
    return DestroyIcon(cursor);
}

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
    const auto id = reinterpret_cast<ULONG_PTR>(name);
    if (module == nullptr && IsIntResource(name) && KnownSystemIcon(id))
        return SystemImage(id, true);
    // With no module, a string or an unknown id fails here and never reaches the loader.
    if (module == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HICON>(LoadResourceImage(module, name, IMAGE_ICON, 0, 0));
}

HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
    const auto id = reinterpret_cast<ULONG_PTR>(name);
    if (module == nullptr && IsIntResource(name) && KnownSystemCursor(id))
        return SystemImage(id, false);
    if (module == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HCURSOR>(LoadResourceImage(module, name, IMAGE_CURSOR, 0, 0));
}

// Draws in one of two ways. A picture with alpha is blended and its mask ignored; any other icon
// is drawn by ANDing the mask into the target and then XORing the image over it.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH flickerFree,
                UINT flags) {
    auto dc = LookupDC(hdc);
    auto i = LookupAs<IconObject>(icon);
    if (!dc || !i) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (flickerFree != nullptr) {
        // Drawing through a buffer is how the flicker-free form looks: the
        // brush fills the area first.
        RECT r{x, y, x + (width ? width : i->width), y + (height ? height : i->height)};
        FillRect(hdc, &r, flickerFree);
    }
    if (width == 0)
        width = (flags & DI_DEFAULTSIZE) ? 32 : i->width;
    if (height == 0)
        height = (flags & DI_DEFAULTSIZE) ? 32 : i->height;
    // DI_NORMAL is DI_MASK and DI_IMAGE together, so flags that name neither part draw both.
    if ((flags & DI_NORMAL) == 0)
        flags |= DI_NORMAL;
    auto canvas = CanvasOf(*dc);
    // No surface or an empty clip leaves nothing to draw, which counts as success.
    if (!canvas)
        return TRUE;
    // Only the corner is mapped to device coordinates; width and height are used as device pixels.
    const POINT d = dc->ToDevice(x, y);
    const bool alpha = i->color && std::any_of(static_cast<const Pixel*>(i->color->Bits()),
                                               static_cast<const Pixel*>(i->color->Bits()) +
                                                   i->color->Width() * i->color->Height(),
                                               [](Pixel p) { return (p >> 24) != 0; });
    if (alpha && (flags & DI_IMAGE)) {
        // Smaller than its picture, an icon is averaged down: picking every
        // other pixel would drop its one-pixel lines.
        const bool shrink = width < i->width || height < i->height;
        // The 1 x 1 surface only gives the constant a value when nothing shrinks; the picture
        // itself is then used without a copy.
        const Surface smaller = shrink ? AveragedDown(*i->color, width, height) : Surface(1, 1, 32);
        const Surface& picture = shrink ? smaller : *i->color;
        StretchPixels(*canvas, d.x, d.y, width, height, picture, 0, 0, picture.Width(),
                      picture.Height(), [&](Pixel s, Pixel& out) {
                          // Blends each channel, with 127 added to round to nearest: source 200 at
                          // alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150. The
                          // target's top byte is kept.
                          const unsigned a = s >> 24;
                          Pixel r = out & 0xFF000000u;
                          for (int shift = 0; shift < 24; shift += 8) {
                              const unsigned sc = (s >> shift) & 0xFF, dc2 = (out >> shift) & 0xFF;
                              r |= static_cast<Pixel>((sc * a + dc2 * (255 - a) + 127) / 255)
                                   << shift;
                          }
                          canvas->Put(out, r);
                      });
        return TRUE;
    }
    const bool both = (flags & DI_NORMAL) == DI_NORMAL;
    // Must run before the image step. Black mask pixels clear the target's colour so that the XOR
    // leaves the image's own; white ones keep the target, which black image pixels then leave
    // alone and white ones invert.
    if (flags & DI_MASK)
        StretchPixels(*canvas, d.x, d.y, width, height, *i->mask, 0, 0, i->width, i->height,
                      [&](Pixel s, Pixel& out) {
                          canvas->Put(out, out & ((s & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u));
                      });
    if (flags & DI_IMAGE) {
        const Surface& image = i->color ? *i->color : *i->mask;
        const int top = i->color ? 0 : i->height;
        StretchPixels(*canvas, d.x, d.y, width, height, image, 0, top, i->width, i->height,
                      [&](Pixel s, Pixel& out) {
                          const Pixel v = s & 0xFFFFFF;
                          canvas->Put(out, both ? (out ^ v) : ((out & 0xFF000000u) | v));
                      });
    }
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
