// Graphics objects and their handle table. Graphics handles are not kernel
// handles: they live in a table of their own, are freed with DeleteObject
// (DeleteDC, DestroyIcon), and a handle that was freed names nothing again.
// The table is guarded by a lock so that any thread may create and free
// objects; drawing on one context is the business of one thread at a time.
// Each thread keeps the objects it looked up lately in a small cache of its
// own, so drawing takes no lock; handles are never reused, and an object
// knows when it left the table.
#pragma once

#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"

#include <atomic>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace zk3x::gdi {

class FontFace;

// Set when the object leaves the handle table; a copy of an object starts
// anew.
class RemovedFlag {
public:
    RemovedFlag() = default;
    RemovedFlag(const RemovedFlag&) {}
    RemovedFlag& operator=(const RemovedFlag&) { return *this; }
    bool IsSet() const { return value_.load(std::memory_order_acquire); }
    void Set() { value_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> value_{false};
};

class GdiObject {
public:
    virtual ~GdiObject() = default;
    virtual DWORD Type() const = 0;

    HGDIOBJ handle = nullptr;
    RemovedFlag removed;
    bool stock = false;
    // Number of device contexts that have the object selected now; a selected
    // object can't be deleted.
    int selections = 0;
};

class BitmapObject : public GdiObject {
public:
    explicit BitmapObject(std::shared_ptr<Surface> s) : surface(std::move(s)) {}
    DWORD Type() const override { return OBJ_BITMAP; }

    std::shared_ptr<Surface> surface;
    bool dibSection = false;
    // The context the bitmap is selected into; a bitmap is in one at most.
    HDC selectedInto = nullptr;
};

class PenObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_PEN; }
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

class BrushObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_BRUSH; }
    UINT style = BS_SOLID;
    COLORREF color = 0;
};

class FontObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_FONT; }
    LOGFONTW logFont{};
    std::shared_ptr<FontFace> face; // made when the font is first used
};

class RegionObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_REGION; }
    Region region;
};

class PaletteObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_PAL; }
};

struct IconPicture; // icon.h

// Icons and cursors share one kind, as on Windows.
class IconObject : public GdiObject {
public:
    DWORD Type() const override { return 0; }
    int width = 0;
    int height = 0;
    bool isIcon = true;
    POINT hotSpot{0, 0};
    std::shared_ptr<Surface> color; // 32 bits, may carry alpha; null for a monochrome icon
    std::shared_ptr<Surface> mask;  // monochrome; twice as high for a monochrome icon
    bool shared = false;            // a system icon or cursor: DestroyIcon leaves it alone
    ULONG_PTR systemId = 0;         // the IDI_/IDC_ value of a system icon or cursor
    // Every size of the resource it was loaded from (icon.h), shared by copies.
    std::shared_ptr<const std::vector<IconPicture>> sizes;
};

// Puts an object into the table and returns its new handle.
HGDIOBJ InsertGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle);
template <class T> std::shared_ptr<T> LookupAs(HGDIOBJ handle) {
    auto object = LookupGdiObject(handle);
    // Nearly every lookup names the object's own class, and every drawing
    // call makes one: the exact test is far cheaper than the cast.
    if (object && typeid(*object) == typeid(T))
        return std::static_pointer_cast<T>(std::move(object));
    return std::dynamic_pointer_cast<T>(std::move(object));
}
// Takes the handle out of the table; false when it named nothing.
bool RemoveGdiObject(HGDIOBJ handle);
// Objects in the table other than stock objects, for leak checks.
std::size_t GdiObjectCount();

} // namespace zk3x::gdi
