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

// The objects the calling thread looked up lately, by handle. An entry is
// good while its object has not left the table: handles are never reused.
struct LookupCache {
    static constexpr std::size_t kSlots = 64;
    struct Slot {
        ULONG_PTR handle = 0;
        std::shared_ptr<GdiObject> object;
    };
    Slot slots[kSlots];

    Slot& For(ULONG_PTR value) { return slots[(value >> 2) % kSlots]; }
};
// Made on the thread's first lookup and freed when the thread ends; null from
// then on, so that objects freed later in the thread's end (by other
// thread-local objects or static destructors) go without it.
thread_local LookupCache* t_lookups = nullptr;
thread_local bool t_lookupsEnded = false;

LookupCache* Lookups() {
    if (t_lookups == nullptr && !t_lookupsEnded) {
        t_lookups = new LookupCache;
        struct Reaper {
            ~Reaper() {
                delete t_lookups;
                t_lookups = nullptr;
                t_lookupsEnded = true;
            }
        };
        thread_local Reaper reaper;
        (void)reaper;
    }
    return t_lookups;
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
    const auto value = reinterpret_cast<ULONG_PTR>(handle);
    LookupCache* cache = Lookups();
    if (cache != nullptr) {
        auto& slot = cache->For(value);
        if (slot.handle == value && !slot.object->removed.IsSet())
            return slot.object;
    }
    std::shared_ptr<GdiObject> object;
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.objects.find(value);
        if (it == t.objects.end())
            return nullptr;
        object = it->second;
    }
    if (cache != nullptr)
        cache->For(value) = {value, object};
    return object;
}

bool RemoveGdiObject(HGDIOBJ handle) {
    const auto value = reinterpret_cast<ULONG_PTR>(handle);
    std::shared_ptr<GdiObject> object;
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.objects.find(value);
        if (it == t.objects.end())
            return false;
        object = std::move(it->second);
        object->removed.Set();
        t.objects.erase(it);
    }
    // The thread that frees an object mostly made and used it: it lets go
    // of it here, as before.
    if (LookupCache* cache = t_lookups) {
        auto& slot = cache->For(value);
        if (slot.handle == value)
            slot = {};
    }
    return true;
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
