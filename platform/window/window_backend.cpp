/*
 * Gives a windowing backend and its layers access to the window table: installing the backend,
 * attaching typed per-window state, and reading or changing z-order, styles and class data.
 * Functions that touch the table do so under State().lock, and GetWindowExtension tries a
 * per-thread cache first. Two counters tie this together. The generation counter empties that
 * cache when an extension is set, and the layout counter tells outside readers that styles, order
 * or extensions may have changed. Lists and pointers are handed out as copies, so callers work on
 * them after the lock is released.
 */
#include "platform/window/window_backend.h"

#include "platform/window/thread_cache.h"
#include "platform/window/thread_queue.h"
#include "platform/window/window_table.h"

#include <algorithm>

namespace zk3x::window {

using namespace detail;

bool FilterTakes(const MessageFilter& filter, HWND hwnd, UINT message) {
    return PreparedFilter(filter).Takes(hwnd, message);
}

void SetWindowBackend(std::shared_ptr<WindowBackend> backend) {
    std::lock_guard guard(State().lock);
    State().backend = std::move(backend);
}

// Returns a counted reference, so the backend stays alive for a caller that runs its hooks after
// the lock is released, even if another thread replaces it meanwhile.
std::shared_ptr<WindowBackend> CurrentWindowBackend() {
    std::lock_guard guard(State().lock);
    return State().backend;
}

bool SetWindowExtension(HWND hwnd, std::shared_ptr<WindowExtension> extension) {
    // Null is refused, so this call cannot be used to remove an extension.
    if (!extension)
        return false;
    // Keyed by the object's dynamic type: an object of a class derived from T is stored under the
    // derived type, and GetWindowExtension<T> won't find it.
    const std::type_index type(typeid(*extension));
    // Declared before the guard because locals are destroyed in reverse order: the lock is
    // released first, then the old extension's destructor runs.
    std::shared_ptr<WindowExtension> previous;
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window)
        return false;
    for (auto& [kind, slot] : window->extensions)
        if (kind == type) {
            previous = std::move(slot); // dropped after the lock, below
            slot = std::move(extension);
            // Raised while the lock is held, so GetWindowExtension can recheck it under the same
            // lock before it caches what it found.
            State().generation.fetch_add(1, std::memory_order_release);
            LayoutChanged();
            return true;
        }
    window->extensions.emplace_back(type, std::move(extension));
    State().generation.fetch_add(1, std::memory_order_release);
    LayoutChanged(); // a window system's state of the window came or went
    return true;
}

namespace {

// Extensions asked for lately by the calling thread. Every paint asks for a
// window's extension many times; the entries keep nothing alive, and a
// change of any window's extensions or a window leaving the table (a newer
// generation) empties the cache.
struct ExtensionCache {
    static constexpr std::size_t kSlots = 64;
    struct Slot {
        std::uint32_t handle = 0;
        const char* type = nullptr; // the type's name, unique to it
        std::weak_ptr<WindowExtension> extension;
    };
    std::uint64_t generation = 0;
    Slot slots[kSlots];
};
using Extensions = ThreadCache<ExtensionCache>;

} // namespace

namespace {

// The extension of that type, from the table (State().lock held).
std::shared_ptr<WindowExtension> FindExtensionLocked(std::uint32_t handle, std::type_index type) {
    const auto& windows = State().windows;
    auto it = windows.find(handle);
    if (it == windows.end() || it->second->state == Window::State::Gone)
        return nullptr;
    for (const auto& [kind, extension] : it->second->extensions)
        if (kind == type)
            return extension;
    return nullptr;
}

} // namespace

std::shared_ptr<WindowExtension> GetWindowExtension(HWND hwnd, std::type_index type) {
    const auto handle = HandleValue(hwnd);
    if (handle == 0)
        return nullptr;
    auto& state = State();
    auto* cache = Extensions::Get();
    if (cache == nullptr) { // the thread is ending
        std::lock_guard guard(state.lock);
        return FindExtensionLocked(handle, type);
    }
    // Read before the table lookup: a change that comes in between makes the check under the lock
    // fail, so an outdated result is never stored under the new generation.
    const std::uint64_t generation = state.generation.load(std::memory_order_acquire);
    if (cache->generation != generation) {
        for (auto& slot : cache->slots)
            slot = {};
        cache->generation = generation;
    }
    const char* name = type.name();
    // Seven shares no factor with 64, so 64 consecutive handles asked for one type use 64
    // different slots. With handle 10 and a shifted name address of 100, the slot is 170 % 64 =
    // 42. Colliding entries simply overwrite each other.
    auto& slot = cache->slots[(handle * 7u + (reinterpret_cast<std::uintptr_t>(name) >> 4)) %
                              ExtensionCache::kSlots];
    // A slot whose object has already been released fails lock() and falls through to the table.
    if (slot.handle == handle && slot.type == name)
        if (auto extension = slot.extension.lock())
            return extension;
    std::shared_ptr<WindowExtension> found;
    {
        std::lock_guard guard(state.lock);
        found = FindExtensionLocked(handle, type);
        // Misses are not cached, so asking for an extension a window lacks takes the lock each
        // time. A result found after the generation moved is returned but not kept.
        if (!found || state.generation.load(std::memory_order_relaxed) != generation)
            return found;
    }
    slot.handle = handle;
    slot.type = name;
    slot.extension = found;
    return found;
}

std::uint64_t WindowLayoutGeneration() {
    return State().layout.load(std::memory_order_acquire);
}

// The result is a snapshot: windows may be created, moved or destroyed once the lock is released.
// An unknown parent gives an empty list.
std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> out;
    std::lock_guard guard(State().lock);
    const std::vector<std::uint32_t>* list = &State().topLevels;
    if (parent != nullptr) {
        auto window = LocalWindowLocked(HandleValue(parent));
        if (!window)
            return out;
        list = &window->children;
    }
    for (auto handle : *list)
        out.push_back(ToHwnd(handle));
    return out;
}

bool SetZOrder(HWND hwnd, ZPlace place, HWND after) {
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window || window->messageOnly)
        return false;
    // Counted before the checks below, so the number can change even when the call then returns
    // false.
    LayoutChanged(); // under the lock, so readers of the order see it with the count
    std::vector<std::uint32_t>* list = &State().topLevels;
    if (window->parent != 0) {
        auto parent = LocalWindowLocked(window->parent);
        if (!parent)
            return false;
        list = &parent->children;
    }
    auto self = std::find(list->begin(), list->end(), window->handle);
    if (self == list->end())
        return false;
    if (place == ZPlace::After) {
        const auto target = HandleValue(after);
        if (target == window->handle)
            return true;
        // The target is checked before anything is erased, so a failed call leaves the order as it
        // was.
        if (std::find(list->begin(), list->end(), target) == list->end())
            return false;
        list->erase(self);
        // Searched again because erase invalidated the iterators and may have shifted the target.
        // Moving 1 after 3 in {1, 2, 3} leaves {2, 3}, then gives {2, 3, 1}.
        list->insert(std::find(list->begin(), list->end(), target) + 1, window->handle);
        return true;
    }
    list->erase(self);
    if (place == ZPlace::Top)
        list->insert(list->begin(), window->handle);
    else
        list->push_back(window->handle);
    return true;
}

bool SetStyleQuietly(HWND hwnd, int index, DWORD value) {
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window || (index != GWL_STYLE && index != GWL_EXSTYLE))
        return false;
    (index == GWL_STYLE ? window->style : window->exStyle) = value;
    // Only the layout count moves; cached extensions don't depend on styles, so their generation
    // is left alone.
    LayoutChanged();
    return true;
}

// A window's class and the class's fields are set once, at creation and
// registration: no lock is needed to read them.
UINT ClassStyleOf(HWND hwnd) {
    std::shared_ptr<Window> holder;
    Window* window = FindWindowFast(HandleValue(hwnd), holder);
    return window ? window->windowClass->style : 0;
}

HBRUSH ClassBackgroundOf(HWND hwnd) {
    std::shared_ptr<Window> holder;
    Window* window = FindWindowFast(HandleValue(hwnd), holder);
    return window ? window->windowClass->background : nullptr;
}

HICON ClassIconOf(HWND hwnd, bool small) {
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window)
        return nullptr;
    return small ? window->windowClass->smallIcon : window->windowClass->icon;
}

HCURSOR ClassCursorOf(HWND hwnd) {
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    return window ? window->windowClass->cursor : nullptr;
}

// On failure *rect is left untouched.
bool GetCreationRect(HWND hwnd, RECT* rect) {
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window || rect == nullptr)
        return false;
    *rect = window->creationRect;
    return true;
}

} // namespace zk3x::window
