/*
 * Holds the state behind device contexts: the stock objects, what is selected into each context,
 * its drawing attributes, saved states and target surface. Handles are resolved through the object
 * table on each call, and the shared_ptr obtained keeps the object alive while the call runs.
 * Selecting keeps two records in step, a count on each object and, for bitmaps that are not stock,
 * the context that holds them; DeleteObject relies on both. Code that replaces a whole attribute
 * set must therefore release the old selections first and count the new ones afterwards. Memory
 * contexts draw on their selected bitmap, the others on a surface given by the caller.
 */
#include "platform/ui/gdi/device_context.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/surface_dc.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

namespace zk3x::gdi {

namespace {

// Shared by the whole process; changed through SetScreenSize and reported by GetDeviceCaps.
SIZE g_screenSize{1024, 768};

// Copies at most LF_FACESIZE - 1 characters, so there is room for the terminating zero however
// long the name is.
void SetFace(LOGFONTW& lf, const wchar_t* face) {
    std::size_t i = 0;
    for (; face[i] != 0 && i + 1 < LF_FACESIZE; ++i)
        lf.lfFaceName[i] = face[i];
    lf.lfFaceName[i] = 0;
}

// Builds a fresh object for a stock index, or null for an index with none. TheStock calls it once
// per index and does the marking and registering.
std::shared_ptr<GdiObject> MakeStock(int index) {
    auto brush = [](UINT style, COLORREF c) {
        auto b = std::make_shared<BrushObject>();
        b->style = style;
        b->color = c;
        return b;
    };
    auto pen = [](int style, COLORREF c) {
        auto p = std::make_shared<PenObject>();
        p->style = style;
        p->color = c;
        return p;
    };
    auto font = [](const wchar_t* face, LONG height, LONG weight, BYTE pitch) {
        auto f = std::make_shared<FontObject>();
        f->logFont.lfHeight = height;
        f->logFont.lfWeight = weight;
        f->logFont.lfPitchAndFamily = pitch;
        SetFace(f->logFont, face);
        return f;
    };
    switch (index) {
    case WHITE_BRUSH:
        return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH:
        return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH:
        return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH:
        return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH:
        return brush(BS_NULL, 0);
    case WHITE_PEN:
        return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN:
        return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN:
        return pen(PS_NULL, 0);
    case OEM_FIXED_FONT:
        return font(L"Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    case ANSI_FIXED_FONT:
        return font(L"Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    case ANSI_VAR_FONT:
        return font(L"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        return font(L"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    case DEFAULT_PALETTE:
        return std::make_shared<PaletteObject>();
    case SYSTEM_FIXED_FONT:
        return font(L"Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    case DEFAULT_GUI_FONT:
        // The negative height follows the LOGFONT convention: it asks for a character height of
        // 11, where the positive heights above are cell heights.
        return font(L"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    default:
        return nullptr;
    }
}

// DEFAULT_GUI_FONT is the highest index MakeStock knows, so the array can be indexed by the stock
// constants directly. Unused numbers in between stay null.
constexpr int kStockCount = DEFAULT_GUI_FONT + 1;

struct Stock {
    std::array<std::shared_ptr<GdiObject>, kStockCount> objects;
    // Kept apart from the array because GetStockObject has no index for it. It is what a memory
    // context holds until a real bitmap is selected.
    std::shared_ptr<BitmapObject> bitmap;
};

// Built on first use and not destroyed at exit, so stock handles stay valid even for code that
// runs during static destruction. Each object is marked as stock before it enters the table.
Stock& TheStock() {
    static Stock* stock = [] {
        auto* s = new Stock;
        for (int i = 0; i < kStockCount; ++i) {
            s->objects[i] = MakeStock(i);
            if (s->objects[i]) {
                s->objects[i]->stock = true;
                InsertGdiObject(s->objects[i]);
            }
        }
        // One monochrome pixel, shared by all memory contexts that have no bitmap of their own.
        s->bitmap = std::make_shared<BitmapObject>(std::make_shared<Surface>(1, 1, 1));
        s->bitmap->stock = true;
        InsertGdiObject(s->bitmap);
        return s;
    }();
    return *stock;
}

// Every context starts with these; made once, since every paint makes one.
const DcAttributes& InitialPrototype() {
    // Copying the prototype copies shared pointers to the stock objects without counting a
    // selection; whoever installs the copy in a context must call CountSelections. It has no
    // bitmap, which the caller adds for memory contexts.
    static const DcAttributes* prototype = [] {
        auto* attr = new DcAttributes;
        attr->pen = std::static_pointer_cast<PenObject>(StockObject(BLACK_PEN));
        attr->brush = std::static_pointer_cast<BrushObject>(StockObject(WHITE_BRUSH));
        attr->font = std::static_pointer_cast<FontObject>(StockObject(SYSTEM_FONT));
        attr->palette = std::static_pointer_cast<PaletteObject>(StockObject(DEFAULT_PALETTE));
        return attr;
    }();
    return *prototype;
}

void InitialAttributes(DcAttributes& attr) {
    attr = InitialPrototype();
}

// Adds delta to the count of each object in the set. An object selected into two contexts counts
// 2, and DeleteObject refuses it until the count is back to 0.
void CountSelections(DcAttributes& attr, int delta) {
    for (GdiObject* o :
         std::initializer_list<GdiObject*>{attr.bitmap.get(), attr.pen.get(), attr.brush.get(),
                                           attr.font.get(), attr.palette.get()})
        if (o != nullptr)
            o->selections += delta;
}

// Points a memory context at its selected bitmap, with the whole bitmap visible. It must follow
// any change of attr.bitmap, or drawing would go on in the old one; for other contexts it does
// nothing.
void TargetBitmap(DeviceContext& dc) {
    if (!dc.memory || !dc.attr.bitmap)
        return;
    const auto& s = dc.attr.bitmap->surface;
    dc.SetTarget(s, POINT{0, 0}, Region(RECT{0, 0, s->Width(), s->Height()}));
}

// Makes a context that is not yet in the table; the caller inserts it to get a handle. The stock
// bitmap goes in before the count, so that its selection is counted with the rest.
std::shared_ptr<DeviceContext> NewContext(bool memory, int bits) {
    auto dc = std::make_shared<DeviceContext>();
    dc->memory = memory;
    dc->deviceBits = bits;
    InitialAttributes(dc->attr);
    if (memory) {
        dc->attr.bitmap = StockBitmap();
        TargetBitmap(*dc);
    }
    CountSelections(dc->attr, +1);
    return dc;
}

// Returns false after setting the error, so that BOOL and bool functions can both return its
// result directly.
bool BadHandle() {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

} // namespace

// Works out on demand where drawing may land, in device coordinates: the visible region, cut to
// the surface and then to the clip region if one is set. Without a surface the result is empty.
// The result is cached, so code that replaces attr.clip must call ClipChanged, as RestoreDC does.
const Region& DeviceContext::EffectiveClip() {
    if (!clipCache_) {
        Region r;
        if (surface) {
            // The surface's rectangle seen from the context: with origin (10, 20) and a surface of
            // 100 x 50 it is (-10, -20, 90, 30).
            r = visible.Intersect(RECT{-origin.x, -origin.y, surface->Width() - origin.x,
                                       surface->Height() - origin.y});
            if (attr.clip)
                r = r.Intersect(*attr.clip);
        }
        clipCache_ = std::move(r);
    }
    return *clipCache_;
}

std::shared_ptr<DeviceContext> LookupDC(HDC hdc) {
    return LookupAs<DeviceContext>(hdc);
}

std::shared_ptr<GdiObject> StockObject(int index) {
    if (index < 0 || index >= kStockCount)
        return nullptr;
    return TheStock().objects[index];
}

std::shared_ptr<BitmapObject> StockBitmap() {
    return TheStock().bitmap;
}

int ScreenBitsPerPixel() {
    return 32;
}
SIZE ScreenSize() {
    return g_screenSize;
}
// A size with either side zero or negative is ignored and the former one stays.
void SetScreenSize(SIZE size) {
    if (size.cx > 0 && size.cy > 0)
        g_screenSize = size;
}

// Replaces one object in attr and keeps the counts right. The object's own type picks the slot,
// which is what makes the pointer casts valid; types without a slot are ignored.
void SelectInto(DeviceContext& dc, DcAttributes& attr, const std::shared_ptr<GdiObject>& object) {
    // The old object is uncounted before the new one is counted, so selecting the same object
    // again goes from 1 to 0 and back to 1.
    auto swap = [&](auto& slot, auto next) {
        if (slot)
            slot->selections -= 1;
        slot = std::move(next);
        if (slot)
            slot->selections += 1;
    };
    switch (object->Type()) {
    case OBJ_BITMAP: {
        auto bmp = std::static_pointer_cast<BitmapObject>(object);
        // The old bitmap's owner is cleared before the new one's is set. In the other order,
        // reselecting the same bitmap would leave it without an owner.
        if (attr.bitmap && attr.bitmap->selectedInto == dc.handle)
            attr.bitmap->selectedInto = nullptr;
        swap(attr.bitmap, bmp);
        // The stock bitmap may be in many contexts at once, so it gets no owner.
        if (!bmp->stock)
            bmp->selectedInto = static_cast<HDC>(dc.handle);
        break;
    }
    case OBJ_PEN:
        swap(attr.pen, std::static_pointer_cast<PenObject>(object));
        break;
    case OBJ_BRUSH:
        swap(attr.brush, std::static_pointer_cast<BrushObject>(object));
        break;
    case OBJ_FONT:
        swap(attr.font, std::static_pointer_cast<FontObject>(object));
        break;
    case OBJ_PAL:
        swap(attr.palette, std::static_pointer_cast<PaletteObject>(object));
        break;
    default:
        break;
    }
}

// Takes back the counts and the bitmap's owner but leaves the pointers in attr. The caller must
// then overwrite or drop the set; releasing it twice would take the counts too low.
void ReleaseSelections(DeviceContext& dc, DcAttributes& attr) {
    if (attr.bitmap && attr.bitmap->selectedInto == dc.handle)
        attr.bitmap->selectedInto = nullptr;
    CountSelections(attr, -1);
}

// Makes a context for drawing on a given surface. It has no bitmap selected, and `visible` is in
// the device coordinates that `origin` shifts onto the surface.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const Region& visible) {
    if (!surface) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = NewContext(false, 32);
    dc->SetTarget(std::move(surface), origin, visible);
    return static_cast<HDC>(InsertGdiObject(dc));
}

// Moves an existing context to another surface and keeps its attributes. Memory contexts are
// refused, since their surface follows the selected bitmap; a null surface is reported as a bad
// handle too.
bool SetSurfaceDCTarget(HDC hdc, std::shared_ptr<Surface> surface, POINT origin,
                        const Region& visible) {
    auto dc = LookupDC(hdc);
    if (!dc || dc->memory || !surface)
        return BadHandle();
    dc->SetTarget(std::move(surface), origin, visible);
    return true;
}

// Puts pen, brush, font, palette and the other attributes back to their initial values and forgets
// saved states. The target surface stays, and so does a memory context's bitmap.
bool ResetDCAttributes(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return BadHandle();
    dc->saved.clear(); // saved states hold no selections
    ReleaseSelections(*dc, dc->attr);
    // The bitmap must be taken aside here, because the prototype copied next has none and would
    // drop it.
    auto bitmap = dc->attr.bitmap;
    InitialAttributes(dc->attr);
    dc->attr.bitmap = dc->memory ? bitmap : nullptr;
    // ReleaseSelections cleared the owner, so a bitmap that stays selected has to be claimed
    // again.
    if (dc->attr.bitmap && !dc->attr.bitmap->stock)
        dc->attr.bitmap->selectedInto = hdc;
    CountSelections(dc->attr, +1);
    dc->ClipChanged();
    return true;
}

std::shared_ptr<Surface> SurfaceOfDC(HDC hdc) {
    auto dc = LookupDC(hdc);
    return dc ? dc->surface : nullptr;
}

std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap) {
    auto b = LookupAs<BitmapObject>(bitmap);
    return b ? b->surface : nullptr;
}

} // namespace zk3x::gdi

using namespace zk3x::gdi;

HGDIOBJ GetStockObject(int index) {
    auto o = StockObject(index);
    return o ? o->handle : nullptr;
}

// A null hdc stands for the screen. The depth is just recorded in the context: until a bitmap is
// selected it draws on the one-pixel monochrome stock bitmap.
HDC CreateCompatibleDC(HDC hdc) {
    int bits = ScreenBitsPerPixel();
    if (hdc != nullptr) {
        auto other = LookupDC(hdc);
        if (!other) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        bits = other->deviceBits;
    }
    return static_cast<HDC>(InsertGdiObject(NewContext(true, bits)));
}

// Releasing the selections first is what lets the caller delete its pens, brushes and bitmaps
// afterwards; without it their counts would never fall.
BOOL DeleteDC(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return BadHandle();
    ReleaseSelections(*dc, dc->attr);
    dc->saved.clear();
    RemoveGdiObject(hdc);
    return TRUE;
}

// Returns the handle that was selected before, so that the caller can put it back, and null on
// failure. Regions are the exception: there the result of SelectClipRgn is returned as a number in
// the handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    auto dc = LookupDC(hdc);
    auto o = LookupGdiObject(object);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    switch (o->Type()) {
    case OBJ_REGION:
        return reinterpret_cast<HGDIOBJ>(
            static_cast<ULONG_PTR>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    case OBJ_BITMAP: {
        auto bmp = std::static_pointer_cast<BitmapObject>(o);
        // Bitmaps go into memory contexts alone, and into one context at a time. Selecting a
        // bitmap again where it already is passes. Both refusals return null without setting the
        // last error.
        if (!dc->memory)
            return nullptr;
        if (bmp->selectedInto != nullptr && bmp->selectedInto != hdc)
            return nullptr;
        // The handle has to be read before SelectInto replaces the slot.
        previous = dc->attr.bitmap->handle;
        SelectInto(*dc, dc->attr, o);
        TargetBitmap(*dc);
        return previous;
    }
    case OBJ_PEN:
        previous = dc->attr.pen->handle;
        break;
    case OBJ_BRUSH:
        previous = dc->attr.brush->handle;
        break;
    case OBJ_FONT:
        previous = dc->attr.font->handle;
        break;
    // Palettes end up here as well; they are selected with SelectPalette.
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SelectInto(*dc, dc->attr, o);
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto o = LookupGdiObject(object);
    if (!o)
        return BadHandle();
    // Stock objects report success but stay, so code that deletes whatever it got back from
    // SelectObject does no harm.
    if (o->stock)
        return TRUE;
    const DWORD type = o->Type();
    // Contexts are objects in the same table, but they need DeleteDC, which releases their
    // selections.
    if (type == OBJ_DC || type == OBJ_MEMDC || type == 0)
        return FALSE;
    // An object that a context still uses stays, as on Windows.
    if (o->selections > 0)
        return FALSE;
    if (type == OBJ_BITMAP && std::static_pointer_cast<BitmapObject>(o)->selectedInto != nullptr)
        return FALSE;
    RemoveGdiObject(object);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
    auto o = LookupGdiObject(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return o->Type();
}

// Gives null for an unknown type or a bad handle, without setting the last error. The bitmap is
// the one slot tested for null, because contexts on a caller's surface have none.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->attr.pen->handle;
    case OBJ_BRUSH:
        return dc->attr.brush->handle;
    case OBJ_FONT:
        return dc->attr.font->handle;
    case OBJ_PAL:
        return dc->attr.palette->handle;
    case OBJ_BITMAP:
        return dc->attr.bitmap ? dc->attr.bitmap->handle : nullptr;
    default:
        return nullptr;
    }
}

namespace {

// Answers in the manner of GetObject: a null buffer asks for the size needed, a short buffer gets
// the leading part of the structure, and a size of zero or less copies nothing and returns 0. T
// must be plain data, as its bytes are copied.
template <class T> int CopyOut(const T& value, int size, LPVOID buffer) {
    if (buffer == nullptr)
        return static_cast<int>(sizeof(T));
    const int n = std::min(size, static_cast<int>(sizeof(T)));
    if (n <= 0)
        return 0;
    std::memcpy(buffer, &value, static_cast<std::size_t>(n));
    return n;
}

BITMAP DescribeBitmap(const BitmapObject& b) {
    BITMAP bm{};
    const Surface& s = *b.surface;
    bm.bmWidth = s.Width();
    bm.bmHeight = s.Height();
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(s.BitsPerPixel());
    // Device bitmaps have rows of whole 16-bit words; DIB sections of whole
    // 32-bit words, which is the same for 32 bits per pixel.
    bm.bmWidthBytes = s.IsMonochrome() ? ((s.Width() + 15) / 16) * 2 : s.Width() * 4;
    if (b.dibSection) {
        bm.bmWidthBytes = s.IsMonochrome() ? ((s.Width() + 31) / 32) * 4 : s.Width() * 4;
        // The address of the pixels is given for DIB sections alone; for other bitmaps bmBits
        // stays null.
        bm.bmBits = b.surface->Bits();
    }
    return bm;
}

} // namespace

// Builds the structure that belongs to the object's type and lets CopyOut handle null or short
// buffers.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
    auto o = LookupGdiObject(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->Type()) {
    case OBJ_BITMAP: {
        const auto& b = static_cast<const BitmapObject&>(*o);
        // The larger structure is filled in when the caller has room for all of it. A smaller
        // size, such as that of BITMAP, gets the plain description instead.
        if (b.dibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = DescribeBitmap(b);
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b.surface->Width();
            // By the DIB convention a negative height says that the rows run from the top down.
            ds.dsBmih.biHeight = b.surface->BottomUp() ? b.surface->Height() : -b.surface->Height();
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = 32;
            ds.dsBmih.biCompression = BI_RGB;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b.surface->SizeInBytes());
            return CopyOut(ds, size, buffer);
        }
        return CopyOut(DescribeBitmap(b), size, buffer);
    }
    case OBJ_FONT:
        return CopyOut(static_cast<const FontObject&>(*o).logFont, size, buffer);
    case OBJ_PEN: {
        const auto& p = static_cast<const PenObject&>(*o);
        // LOGPEN carries the width in the x of a POINT; y is unused and set to 0.
        LOGPEN lp{static_cast<UINT>(p.style), POINT{p.width, 0}, p.color};
        return CopyOut(lp, size, buffer);
    }
    case OBJ_BRUSH: {
        const auto& b = static_cast<const BrushObject&>(*o);
        LOGBRUSH lb{b.style, b.color, 0};
        return CopyOut(lb, size, buffer);
    }
    case OBJ_PAL:
        return CopyOut(WORD{0}, size, buffer);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// Fonts are the one type here whose structure contains text. Everything else, bad handles
// included, goes to the wide version, which also sets the error.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    auto o = LookupGdiObject(object);
    if (!o || o->Type() != OBJ_FONT)
        return GetObjectW(object, size, buffer);
    const LOGFONTW& w = static_cast<const FontObject&>(*o).logFont;
    LOGFONTA a{};
    // The fields before the face name have the same layout in both structures, so they are copied
    // as one block.
    std::memcpy(&a, &w, offsetof(LOGFONTA, lfFaceName));
    // Characters below 0x100 keep their value and others become a question mark: 0xE9 stays 0xE9,
    // 0x4E2D turns into '?'.
    for (int i = 0; i < LF_FACESIZE; ++i)
        a.lfFaceName[i] = static_cast<CHAR>(w.lfFaceName[i] < 0x100 ? w.lfFaceName[i] : '?');
    a.lfFaceName[LF_FACESIZE - 1] = 0;
    return CopyOut(a, size, buffer);
}

// Pushes a copy of the attributes and returns the new depth, which is also the index RestoreDC
// takes for this state; 0 means failure. The copy adds no selections, but its shared pointers keep
// the objects alive even if their handles are deleted meanwhile.
int SaveDC(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc) {
        BadHandle();
        return 0;
    }
    dc->saved.push_back(dc->attr);
    return static_cast<int>(dc->saved.size());
}

// Goes back to a saved state and discards it together with all later ones. An index outside the
// stack fails and leaves the context as it was.
BOOL RestoreDC(HDC hdc, int savedIndex) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return BadHandle();
    const int depth = static_cast<int>(dc->saved.size());
    // Negative: relative to the current state (-1 is the latest).
    const int index = savedIndex < 0 ? depth + savedIndex + 1 : savedIndex;
    // With three states saved, -1 means 3 and -3 means 1, while 2 restores the second and leaves
    // one on the stack. An index of 0, or -1 on an empty stack, comes out as 0 and is refused
    // here.
    if (index < 1 || index > depth)
        return FALSE;
    // Copied out before the resize, which destroys the saved entry.
    DcAttributes restored = dc->saved[static_cast<std::size_t>(index - 1)];
    dc->saved.resize(static_cast<std::size_t>(index - 1));
    // The current objects are uncounted while attr still names them; the restored ones are counted
    // once they are in place.
    ReleaseSelections(*dc, dc->attr);
    dc->attr = std::move(restored);
    if (!dc->memory)
        dc->attr.bitmap = nullptr;
    CountSelections(dc->attr, +1);
    if (dc->attr.bitmap && !dc->attr.bitmap->stock)
        dc->attr.bitmap->selectedInto = hdc;
    // The restored bitmap may be another one than before, so the target has to follow it, and the
    // clip region came back with the attributes.
    TargetBitmap(*dc);
    dc->ClipChanged();
    return TRUE;
}

// Unknown indexes and bad handles both give 0, without an error being set. The screen's size is
// reported whatever surface or bitmap the context draws on.
int GetDeviceCaps(HDC hdc, int index) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    const SIZE screen = ScreenSize();
    switch (index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        return screen.cx;
    case VERTRES:
        return screen.cy;
    case HORZSIZE:
        // Millimetres at 96 dots per inch, 25.4 / 96 written in whole numbers: 1024 pixels give
        // 270 and 768 give 203.
        return screen.cx * 254 / 960;
    case VERTSIZE:
        return screen.cy * 254 / 960;
    case BITSPIXEL:
        return dc->deviceBits;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // The GDI convention for a device with more than 8 bits per pixel.
        return -1;
    case NUMBRUSHES:
    case NUMPENS:
        return -1;
    case NUMFONTS:
        return 0;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
        return 0;
    case SHADEBLENDCAPS:
        return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_GRAD_RECT | SB_GRAD_TRI;
    default:
        return 0;
    }
}

namespace {

// The answer of an attribute call on a handle that names no context.
template <class T> T NoContext(T value) {
    SetLastError(ERROR_INVALID_HANDLE);
    return value;
}

} // namespace

// Like the other setters below it returns the former value, so a caller can restore it. The top
// byte is dropped: 0x02112233 is stored as 0x00112233.
COLORREF SetTextColor(HDC hdc, COLORREF color) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(CLR_INVALID);
    return std::exchange(dc->attr.textColor, color & 0x00FFFFFF);
}
COLORREF GetTextColor(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(CLR_INVALID);
    return dc->attr.textColor;
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(CLR_INVALID);
    return std::exchange(dc->attr.bkColor, color & 0x00FFFFFF);
}
COLORREF GetBkColor(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(CLR_INVALID);
    return dc->attr.bkColor;
}
int SetBkMode(HDC hdc, int mode) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(0);
    // Unlike SetROP2 and SetStretchBltMode, a bad mode here also sets the last error. In all three
    // the mode in force stays and 0 is returned.
    if (mode != OPAQUE && mode != TRANSPARENT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->attr.bkMode, mode);
}
int GetBkMode(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(0);
    return dc->attr.bkMode;
}
UINT SetTextAlign(HDC hdc, UINT align) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(GDI_ERROR);
    return std::exchange(dc->attr.textAlign, align);
}
UINT GetTextAlign(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(GDI_ERROR);
    return dc->attr.textAlign;
}
// Valid modes start at R2_BLACK, which is 1, so a result of 0 cannot be mistaken for a former
// mode.
int SetROP2(HDC hdc, int mode) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(0);
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return std::exchange(dc->attr.rop2, mode);
}
int GetROP2(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(0);
    return dc->attr.rop2;
}
int SetStretchBltMode(HDC hdc, int mode) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(0);
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return std::exchange(dc->attr.stretchMode, mode);
}
int GetStretchBltMode(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(0);
    return dc->attr.stretchMode;
}

// The origins move logical coordinates alone. EffectiveClip works in device coordinates and uses
// neither origin, so no ClipChanged is needed here or in the other origin setters.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(FALSE);
    if (previous != nullptr)
        *previous = dc->attr.viewportOrg;
    dc->attr.viewportOrg = POINT{x, y};
    return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(FALSE);
    if (origin != nullptr)
        *origin = dc->attr.viewportOrg;
    return TRUE;
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(FALSE);
    if (previous != nullptr)
        *previous = dc->attr.viewportOrg;
    dc->attr.viewportOrg.x += dx;
    dc->attr.viewportOrg.y += dy;
    return TRUE;
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(FALSE);
    if (previous != nullptr)
        *previous = dc->attr.windowOrg;
    dc->attr.windowOrg = POINT{x, y};
    return TRUE;
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(FALSE);
    if (origin != nullptr)
        *origin = dc->attr.windowOrg;
    return TRUE;
}
// Converts the points in place. A null array or a count of zero or less changes nothing and still
// succeeds.
BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(FALSE);
    for (int i = 0; points != nullptr && i < count; ++i)
        points[i] = dc->ToDevice(points[i].x, points[i].y);
    return TRUE;
}
BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(FALSE);
    for (int i = 0; points != nullptr && i < count; ++i)
        points[i] = dc->ToLogical(points[i].x, points[i].y);
    return TRUE;
}

// The last argument, background or foreground, is ignored. A handle that is not a palette returns
// null and leaves the selected one in place.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(nullptr);
    auto p = LookupAs<PaletteObject>(palette);
    if (!p)
        return nullptr;
    HGDIOBJ previous = dc->attr.palette->handle;
    SelectInto(*dc, dc->attr, p);
    return static_cast<HPALETTE>(previous);
}

// Reports that no palette entries were remapped, which fits the SIZEPALETTE of 0 in GetDeviceCaps;
// the call has no other effect than checking the handle.
UINT RealizePalette(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return NoContext(GDI_ERROR);
    return 0;
}
