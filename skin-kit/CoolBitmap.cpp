/*
 * Holds a picture as a GDI bitmap, as a copy of its pixels in ordinary memory, or as both, and
 * draws from it. Acquire rebuilds the handle from the copy and Release deletes it again; the
 * drawing methods go through BlitFrom, which puts that pair around each copy. Release takes the
 * pixels out the first time and afterwards only on request, so code that draws into a parking
 * bitmap must release it with TRUE or the change is lost at the next rebuild.
 */
#include "skin-kit/CoolBitmap.h"

#include "platform/ui/gdi/owned.h"
#include "skin-kit/CoolDC.h"

namespace {

int BitmapWindowsLevel() {
    return zk3x::skin::detail::BitmapWindowsLevel();
}

// A memory context holding the bitmap for the length of one blit.
class SourceContext {
public:
    SourceContext(HDC dest, HBITMAP bitmap)
        : dc_(::CreateCompatibleDC(dest)),
          previous_(dc_ ? ::SelectObject(dc_.Get(), bitmap) : nullptr) {}
    // The old object goes back before the context is destroyed, which leaves the bitmap unselected
    // so that Release can delete it.
    ~SourceContext() {
        if (previous_ != nullptr)
            ::SelectObject(dc_.Get(), previous_);
    }
    // Null also when the bitmap could not be selected, for example because another context still
    // holds it.
    HDC Get() const { return previous_ != nullptr ? dc_.Get() : nullptr; }

private:
    zk3x::gdi::Owned<HDC> dc_;
    HGDIOBJ previous_;
};

// What every copy out of a kit bitmap does around the copy itself: the
// parked pixels come back first and are parked again afterwards, and
// `blit` (given a context holding the bitmap, its width and height) runs
// only while there is a GDI bitmap and the context could be made.
template <typename Blit> BOOL BlitFrom(CCoolBitmap& bitmap, HDC dest, Blit&& blit) {
    // Must come before the size is read and the context is made, since a parked bitmap has no
    // handle to select.
    bitmap.Acquire();
    BOOL done = FALSE;
    if (bitmap.m_hObject != nullptr) {
        const int width = bitmap.Width();
        const int height = bitmap.Height();
        // Lives only inside this block: its destructor deselects the bitmap before the Release
        // below.
        SourceContext source(dest, bitmap);
        if (source.Get() != nullptr)
            done = blit(source.Get(), width, height);
    }
    bitmap.Release(FALSE);
    return done;
}

} // namespace

CCoolBitmap::CCoolBitmap(BOOL keepHandle) : m_keepHandle(keepHandle) {
    BitmapWindowsLevel();
}

bool CCoolBitmap::Parks() const {
    return !m_keepHandle && BitmapWindowsLevel() != 5;
}

BOOL CCoolBitmap::LoadImage(LPCWSTR name, UINT flags) {
    // Both the GDI bitmap and any parked pixels go.
    Delete();
    // Delete drops one thing per call, the handle first and then the parked pixels with the
    // description, hence the second call.
    Delete();
    auto* loaded = static_cast<HBITMAP>(::LoadImageW(nullptr, name, IMAGE_BITMAP, 0, 0, flags));
    if (loaded == nullptr)
        return FALSE;
    return Attach(loaded);
}

void CCoolBitmap::ReadDescription() {
    // While pixels are parked the stored description belongs to them and must stay as it is.
    if (m_parked != nullptr || m_hObject == nullptr)
        return;
    BITMAP description{};
    if (::GetObjectW(m_hObject, sizeof(description), &description) != 0) {
        // GetObject may report a pointer into the GDI bitmap's own memory; it is cleared so that
        // bmBits only ever refers to the parked buffer.
        description.bmBits = nullptr;
        m_description = description;
    }
}

int CCoolBitmap::Width() {
    ReadDescription();
    return m_description.bmWidth;
}

int CCoolBitmap::Height() {
    ReadDescription();
    return m_description.bmHeight;
}

int CCoolBitmap::BitsPixel() {
    ReadDescription();
    return m_description.bmBitsPixel;
}

int CCoolBitmap::GetBitmap(BITMAP* description) {
    if (description == nullptr)
        return 0;
    ReadDescription();
    if (m_hObject == nullptr && m_parked == nullptr)
        return 0;
    *description = m_description;
    // The caller gets a pointer into the parked buffer, which this object still owns; it is null
    // while nothing is parked.
    description->bmBits = m_parked.get();
    return static_cast<int>(sizeof(BITMAP));
}

void CCoolBitmap::Acquire() {
    if (!Parks())
        return;
    if (m_hObject == nullptr && m_parked != nullptr) {
        BITMAP description = m_description;
        description.bmBits = m_parked.get();
        // The parked pixels are kept, so a Release without refresh can simply delete this handle
        // again.
        m_hObject = ::CreateBitmapIndirect(&description);
    }
}

void CCoolBitmap::Release(BOOL refreshPixels) {
    if (!Parks() || m_hObject == nullptr)
        return;
    if (m_parked == nullptr || refreshPixels) {
        BITMAP description{};
        if (::GetObjectW(m_hObject, sizeof(description), &description) == 0)
            return;
        // The size in bytes is row width times height: 40 bytes per row and 10 rows make 400.
        const LONG size = description.bmWidthBytes * description.bmHeight;
        auto pixels = std::make_unique<BYTE[]>(static_cast<std::size_t>(size > 0 ? size : 1));
        if (::GetBitmapBits(static_cast<HBITMAP>(m_hObject), size, pixels.get()) != size)
            return; // keep the GDI bitmap rather than lose the picture
        m_parked = std::move(pixels);
        description.bmBits = m_parked.get();
        m_description = description;
    }
    // The handle is forgotten only when the deletion worked; otherwise it stays usable and owned.
    if (::DeleteObject(m_hObject))
        m_hObject = nullptr;
}

void CCoolBitmap::Delete() {
    if (m_hObject != nullptr) {
        ::DeleteObject(m_hObject);
        m_hObject = nullptr;
        // Any parked pixels survive this call, so the picture can still be rebuilt from them.
        return;
    }
    m_parked.reset();
    m_description = BITMAP{};
}

BOOL CCoolBitmap::Draw(HDC dest, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc,
                       DWORD rop) {
    return BlitFrom(*this, dest, [&](HDC source, int width, int height) -> BOOL {
        if (w == 0 && h == 0 && xSrc == 0 && ySrc == 0 && wSrc == 0 && hSrc == 0)
            return ::BitBlt(dest, x, y, width, height, source, 0, 0, rop);
        // A zero extent is filled in from the offset: a bitmap 100 wide drawn at x 20 gets w 80.
        if (w == 0)
            w = width - x;
        if (h == 0)
            h = height - y;
        if (wSrc == 0)
            wSrc = width - xSrc;
        if (hSrc == 0)
            hSrc = height - ySrc;
        if (w != wSrc || h != hSrc)
            return ::StretchBlt(dest, x, y, w, h, source, xSrc, ySrc, wSrc, hSrc, rop);
        return ::BitBlt(dest, x, y, w, h, source, xSrc, ySrc, rop);
    });
}

BOOL CCoolBitmap::DrawTransparent(HDC dest, int x, int y, COLORREF key) {
    return BlitFrom(*this, dest, [&](HDC source, int width, int height) -> BOOL {
        CCoolDC target;
        // The context belongs to the caller, so the handle is taken out again below before the
        // wrapper is destroyed.
        target.m_hDC = dest; // borrowed
        const BOOL done = target.TransparentBlt(x, y, width, height, source, 0, 0, key);
        target.m_hDC = nullptr;
        return done;
    });
}

BOOL CCoolBitmap::DrawAlpha(HDC dest, BYTE constantAlpha, int x, int y, int w, int h, int xSrc,
                            int ySrc, int wSrc, int hSrc, BYTE alphaFormat) {
    return BlitFrom(*this, dest, [&](HDC source, int width, int height) -> BOOL {
        // Unlike in Draw, a zero extent here means the full bitmap size, whatever the offsets are.
        if (w == 0)
            w = width;
        if (h == 0)
            h = height;
        if (wSrc == 0)
            wSrc = width;
        if (hSrc == 0)
            hSrc = height;
        CCoolDC target;
        target.Attach(dest);
        const BOOL done = target.AlphaBlend(x, y, w, h, source, xSrc, ySrc, wSrc, hSrc, alphaFormat,
                                            constantAlpha);
        target.Detach();
        return done;
    });
}
