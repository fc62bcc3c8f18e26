/*
 * Keeps the table of 31 system colours and hands out one shared brush for each, made when it is
 * first asked for. One mutex guards both the colours and the brushes, and SetSysColors recolours
 * brushes already handed out, so that table and brushes agree. ResolveBrushColor takes the mutex
 * through GetSysColor when its argument is an index, so it must not be called with the mutex held.
 */
#include "platform/ui/gdi/system_colors.h"

#include "platform/ui/gdi/gdi_object.h"

#include <array>
#include <memory>
#include <mutex>

namespace zk3x::gdi {

namespace {

constexpr int kColorCount = 31;

// The classic Windows scheme.
constexpr std::array<COLORREF, kColorCount> kClassic = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
    RGB(192, 192, 192), RGB(49, 106, 197),  RGB(236, 233, 216),
};

struct SystemColors {
    std::mutex lock;
    std::array<COLORREF, kColorCount> colors = kClassic;
    std::array<std::shared_ptr<BrushObject>, kColorCount> brushes;
};

SystemColors& Colors() {
    // Allocated once and never freed, so the table can still be used while static objects are
    // being destroyed.
    static SystemColors* colors = new SystemColors;
    return *colors;
}

} // namespace

bool ResolveBrushColor(HBRUSH brush, COLORREF* color) {
    const auto value = reinterpret_cast<ULONG_PTR>(brush);
    // The value 6 stands for index 5, which is white until SetSysColors changes it.
    if (value >= 1 && value <= kColorCount) {
        *color = GetSysColor(static_cast<int>(value - 1));
        return true;
    }
    auto b = LookupAs<BrushObject>(brush);
    if (!b || b->style == BS_NULL)
        return false;
    *color = b->color;
    return true;
}

} // namespace zk3x::gdi

using namespace zk3x::gdi;

DWORD GetSysColor(int index) {
    if (index < 0 || index >= kColorCount)
        return 0;
    SystemColors& c = Colors();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.colors[static_cast<std::size_t>(index)];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kColorCount)
        return nullptr;
    SystemColors& c = Colors();
    std::lock_guard<std::mutex> guard(c.lock);
    auto& slot = c.brushes[static_cast<std::size_t>(index)];
    // The slot keeps the brush alive, so later calls for the same index return the same handle.
    if (!slot) {
        slot = std::make_shared<BrushObject>();
        slot->stock = true; // never deleted, as on Windows
        slot->color = c.colors[static_cast<std::size_t>(index)];
        InsertGdiObject(slot);
    }
    return static_cast<HBRUSH>(slot->handle);
}

BOOL SetSysColors(int count, const INT* indices, const COLORREF* colors) {
    if (count < 0 || (count > 0 && (indices == nullptr || colors == nullptr)))
        return FALSE;
    SystemColors& c = Colors();
    std::lock_guard<std::mutex> guard(c.lock);
    for (int i = 0; i < count; ++i) {
        // A bad index is skipped; the other pairs still take effect and the call still succeeds.
        if (indices[i] < 0 || indices[i] >= kColorCount)
            continue;
        const auto k = static_cast<std::size_t>(indices[i]);
        // Drops the top byte: 0x02FF8000 is stored as 0x00FF8000.
        c.colors[k] = colors[i] & 0x00FFFFFF;
        if (c.brushes[k])
            c.brushes[k]->color = c.colors[k];
    }
    return TRUE;
}
