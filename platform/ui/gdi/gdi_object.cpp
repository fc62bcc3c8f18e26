/*
 * Keeps the process-wide map from graphics handles to the objects they name. Insertion numbers an
 * object and gives the map a share in owning it. Lookup hands back a further owner, so an object
 * once found stays alive even if another thread removes its handle meanwhile. One mutex guards the
 * map and the counter.
 */
#include "platform/ui/gdi/gdi_object.h"

#include <mutex>
#include <unordered_map>

namespace zk3x::gdi {

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<ULONG_PTR, std::shared_ptr<GdiObject>> objects;
    // Handles are never reused within a process, so a stale handle can't
    // reach a newer object.
    ULONG_PTR next = 0x10000;
};

Table& TheTable() {
    static Table* table = new Table; // outlives static destructors that free objects
    return *table;
}

} // namespace

HGDIOBJ InsertGdiObject(std::shared_ptr<GdiObject> object) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    const ULONG_PTR value = t.next;
    t.next += 4;
    HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(value);
    object->handle = handle;
    t.objects.emplace(value, std::move(object));
    return handle;
}

std::shared_ptr<GdiObject> LookupGdiObject(HGDIOBJ handle) {
    if (handle == nullptr)
        return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveGdiObject(HGDIOBJ handle) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    // When the table holds the last owner, the object's destructor runs here with the lock held,
    // so it must not call back into the table.
    return t.objects.erase(reinterpret_cast<ULONG_PTR>(handle)) != 0;
}

std::size_t GdiObjectCount() {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    std::size_t n = 0;
    for (const auto& [value, object] : t.objects)
        if (!object->stock) {
            // Shared icons are left out along with stock objects, as neither is meant to be freed.
            auto* icon = dynamic_cast<IconObject*>(object.get());
            if (icon == nullptr || !icon->shared)
                ++n;
        }
    return n;
}

} // namespace zk3x::gdi
