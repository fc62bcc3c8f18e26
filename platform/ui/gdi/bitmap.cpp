/*
 * Creates bitmaps and copies their pixels in and out. A surface holds one Pixel for each pixel
 * even when it is monochrome, while callers of the device-bitmap functions use packed rows, so
 * UnpackRows and PackRows convert between the two. The creating functions check their arguments,
 * wrap a new Surface in a BitmapObject and return its handle; the others look the object up by
 * handle and work on its surface. A DIB section skips the conversion by giving the caller a
 * pointer to the surface's own memory.
 */
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/surface_dc.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace zk3x::gdi;

namespace {

// Bytes in a row of a device bitmap: whole 16-bit words.
LONG DeviceRowBytes(const Surface& s) {
    // A monochrome row of 17 pixels takes (17 + 15) / 16 = 2 words, so 4 bytes; 32-bit rows need
    // no padding.
    return s.IsMonochrome() ? ((s.Width() + 15) / 16) * 2 : s.Width() * 4;
}

// The row length is a parameter because CreateBitmapIndirect passes the caller's own, which may
// differ from DeviceRowBytes. In monochrome rows the leftmost pixel is the highest bit: pixel 10
// is bit 0x20 of byte 1.
void UnpackRows(Surface& s, const BYTE* bits, LONG rowBytes) {
    for (int y = 0; y < s.Height(); ++y) {
        const BYTE* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes);
        Pixel* out = s.Row(y);
        if (s.IsMonochrome()) {
            for (int x = 0; x < s.Width(); ++x)
                out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? kWhitePixel : 0;
        } else {
            std::memcpy(out, row, static_cast<std::size_t>(s.Width()) * 4);
        }
    }
}

// The reverse of UnpackRows. A monochrome pixel becomes a 1 bit when any of its colour bits is
// set; its top byte is ignored.
void PackRows(const Surface& s, BYTE* bits, LONG rowBytes) {
    for (int y = 0; y < s.Height(); ++y) {
        BYTE* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes);
        const Pixel* in = s.Row(y);
        if (s.IsMonochrome()) {
            // Bits are only ORed in below, so the row must start at zero; this also clears the
            // padding bits.
            std::memset(row, 0, static_cast<std::size_t>(rowBytes));
            for (int x = 0; x < s.Width(); ++x)
                if (in[x] & 0xFFFFFF)
                    row[x / 8] = static_cast<BYTE>(row[x / 8] | (0x80 >> (x % 8)));
        } else {
            std::memcpy(row, in, static_cast<std::size_t>(s.Width()) * 4);
        }
    }
}

HBITMAP Insert(std::shared_ptr<Surface> surface, bool dibSection = false) {
    auto b = std::make_shared<BitmapObject>(std::move(surface));
    b->dibSection = dibSection;
    return static_cast<HBITMAP>(InsertGdiObject(b));
}

HBITMAP Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

} // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32))
        return Fail(ERROR_INVALID_PARAMETER);
    // An empty size is not an error: it yields the shared stock bitmap instead of a new object.
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(StockBitmap()->handle);
    if (!SurfaceSizeAllowed(width, height))
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    auto s = std::make_shared<Surface>(width, height, static_cast<int>(bitsPerPixel));
    if (bits != nullptr)
        UnpackRows(*s, static_cast<const BYTE*>(bits), DeviceRowBytes(*s));
    return Insert(std::move(s));
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
    if (bitmap == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (bitmap->bmWidth > 0 && bitmap->bmHeight > 0 && bitmap->bmBits != nullptr) {
        // The row length given must hold a row; a shorter one would read past
        // the caller's rows.
        const LONG need =
            bitmap->bmBitsPixel == 1 ? (bitmap->bmWidth + 7) / 8 : bitmap->bmWidth * 4;
        if (bitmap->bmWidthBytes < need)
            return Fail(ERROR_INVALID_PARAMETER);
        // The bits are not passed on, because CreateBitmap would assume word-aligned rows. A
        // monochrome row of 17 pixels may be 3 bytes long here, where DeviceRowBytes gives 4.
        HBITMAP h = CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes,
                                 bitmap->bmBitsPixel, nullptr);
        if (h != nullptr)
            UnpackRows(*SurfaceOfBitmap(h), static_cast<const BYTE*>(bitmap->bmBits),
                       bitmap->bmWidthBytes);
        return h;
    }
    // Reached without bits or with a size that is not positive; CreateBitmap refuses negative
    // sizes and answers zero ones.
    return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel,
                        nullptr);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    // The screen's depth stands for a null context and for one that is not a memory context; an
    // unknown handle fails instead.
    int bits = ScreenBitsPerPixel();
    if (hdc != nullptr) {
        auto dc = LookupDC(hdc);
        if (!dc)
            return Fail(ERROR_INVALID_HANDLE);
        // Compatible with a memory context means like its selected bitmap.
        if (dc->memory && dc->attr.bitmap)
            bits = dc->attr.bitmap->surface->BitsPerPixel();
    }
    if (width < 0 || height < 0)
        return Fail(ERROR_INVALID_PARAMETER);
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(StockBitmap()->handle);
    if (!SurfaceSizeAllowed(width, height))
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    return Insert(std::make_shared<Surface>(width, height, bits));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
    // Cleared before any check, so a caller sees null after a refused request.
    if (bits != nullptr)
        *bits = nullptr;
    if (info == nullptr || section != nullptr || usage != DIB_RGB_COLORS)
        return Fail(ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32 ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
        return Fail(ERROR_INVALID_PARAMETER);
    if (h.biCompression == BI_BITFIELDS) {
        DWORD masks[3];
        std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + h.biSize, sizeof masks);
        // Only the masks that match the surface's own pixel layout pass, since the caller shares
        // that memory and nothing converts it.
        if (masks[0] != 0x00FF0000 || masks[1] != 0x0000FF00 || masks[2] != 0x000000FF)
            return Fail(ERROR_INVALID_PARAMETER);
    }
    // Widened first, because negating the lowest 32-bit height would overflow; the size check then
    // sees the true height before it is narrowed to int.
    const std::int64_t height = h.biHeight;
    const std::int64_t absHeight = height < 0 ? -height : height;
    if (!SurfaceSizeAllowed(h.biWidth, absHeight))
        return Fail(ERROR_INVALID_PARAMETER);
    // A positive height means bottom-up rows in a DIB, and the last argument tells the surface so.
    auto s = std::make_shared<Surface>(h.biWidth, static_cast<int>(absHeight), 32, height > 0);
    // Taken before the move below, which leaves s empty. The memory belongs to the surface, not to
    // the caller.
    void* memory = s->Bits();
    HBITMAP handle = Insert(std::move(s), true);
    if (bits != nullptr)
        *bits = memory;
    return handle;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
    auto b = LookupAs<BitmapObject>(bitmap);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const Surface& s = *b->surface;
    const LONG rowBytes = DeviceRowBytes(s);
    const LONG total = rowBytes * s.Height();
    // A null buffer asks for the size needed: 12 bytes for a monochrome bitmap of 17 × 3.
    if (bits == nullptr)
        return total;
    if (size <= 0)
        return 0;
    // Everything is packed first, so the copy can stop at any byte, even inside a row.
    std::vector<BYTE> packed(static_cast<std::size_t>(total));
    PackRows(s, packed.data(), rowBytes);
    const LONG n = std::min(size, total);
    std::memcpy(bits, packed.data(), static_cast<std::size_t>(n));
    return n;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
    auto b = LookupAs<BitmapObject>(bitmap);
    if (!b || bits == nullptr || b->stock) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    Surface& s = *b->surface;
    const LONG rowBytes = DeviceRowBytes(s);
    const LONG total = rowBytes * s.Height();
    // The size is capped before the cast, as a large DWORD would turn negative.
    const LONG n = std::min<LONG>(static_cast<LONG>(std::min<DWORD>(size, 0x7FFFFFFF)), total);
    // Whole rows only, so a short buffer is never read past its end.
    const int rows = n / rowBytes;
    // The present pixels are packed first so that rows not supplied keep their content. With
    // 4-byte rows and a size of 10, two rows are replaced and 8 is returned.
    std::vector<BYTE> packed(static_cast<std::size_t>(total));
    PackRows(s, packed.data(), rowBytes);
    std::memcpy(packed.data(), bits,
                static_cast<std::size_t>(rows) * static_cast<std::size_t>(rowBytes));
    UnpackRows(s, packed.data(), rowBytes);
    return rows * rowBytes;
}

// The dimension is not the size in pixels; every valid bitmap reports 0 by 0.
BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size) {
    if (!LookupAs<BitmapObject>(bitmap) || size == nullptr)
        return FALSE;
    *size = SIZE{0, 0};
    return TRUE;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info,
              UINT usage) {
    auto b = LookupAs<BitmapObject>(bitmap);
    if (!b || info == nullptr || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const Surface& s = *b->surface;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // Without a buffer this is a query: the header is filled in, its positive height describing
    // bottom-up rows. With a buffer the header is input and is left unchanged.
    if (bits == nullptr) {
        h.biWidth = s.Width();
        h.biHeight = s.Height();
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(s.Width()) * static_cast<DWORD>(s.Height()) * 4;
        return s.Height();
    }
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth != s.Width())
        return 0;
    // Only the sign of the height is used; the number of rows comes from the surface.
    const bool topDown = h.biHeight < 0;
    const UINT height = static_cast<UINT>(s.Height());
    if (start >= height)
        return 0;
    // start is below height here, so the subtraction cannot wrap. For height 10, start 2 and 20
    // lines, count is 8, and a bottom-up request begins at row 10 - 1 - 2 = 7, written at the
    // start of the buffer.
    const UINT count = std::min(lines, height - start);
    auto* out = static_cast<Pixel*>(bits);
    for (UINT i = 0; i < count; ++i) {
        // Scan line numbers count from the bottom in a bottom-up request.
        const UINT line = start + i;
        const int y = topDown ? static_cast<int>(line) : static_cast<int>(height - 1 - line);
        const Pixel* in = s.Row(y);
        for (int x = 0; x < s.Width(); ++x)
            out[static_cast<std::size_t>(i) * static_cast<std::size_t>(s.Width()) + x] =
                s.IsMonochrome() ? (in[x] & 0xFFFFFF) : in[x];
    }
    return static_cast<int>(count);
}
