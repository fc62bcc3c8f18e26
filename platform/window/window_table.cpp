// The window table of the process: lookups (with the per-thread cache of a
// thread's own windows), z-order lists, publication of top-level windows and
// the windows a finished thread leaves behind.
#include "platform/window/window_table.h"

#include "platform/base/thread.h"
#include "platform/window/thread_cache.h"
#include "platform/window/thread_queue.h"
#include "platform/window/top_level_registry.h"
#include "platform/window/window_backend.h"

#include <algorithm>
#include <pthread.h>

namespace zk3x::window::detail {

ProcessState& State() {
    static ProcessState& state = *new ProcessState; // outlives every thread's exit
    return state;
}

std::shared_ptr<Window> LocalWindowLocked(std::uint32_t handle) {
    auto& windows = State().windows;
    auto it = windows.find(handle);
    if (it == windows.end() || it->second->state == Window::State::Gone)
        return nullptr;
    return it->second;
}

std::shared_ptr<Window> LocalWindow(HWND hwnd) {
    const auto handle = HandleValue(hwnd);
    if (handle == 0)
        return nullptr;
    std::lock_guard guard(State().lock);
    return LocalWindowLocked(handle);
}

namespace {

// The calling thread's own windows that it asked for lately, by handle. A
// window that leaves the table bumps the generation, which empties every
// thread's cache at its next lookup.
struct OwnWindowCache {
    static constexpr std::size_t kSlots = 32;
    struct Slot {
        std::uint32_t handle = 0;
        std::shared_ptr<Window> window;
    };
    std::uint64_t generation = 0;
    DWORD thread = 0; // the calling thread's id, asked once (0 again in a forked child)
    Slot slots[kSlots];
};
using OwnWindows = zk3x::window::ThreadCache<OwnWindowCache>;

thread_local DWORD t_threadId = 0; // asked once; 0 again in a forked child

DWORD CachedThreadId(OwnWindowCache& cache) {
    if (cache.thread == 0)
        cache.thread = zk3x::window::CallingThreadId();
    return cache.thread;
}

} // namespace

Window* FindWindowFast(std::uint32_t handle, std::shared_ptr<Window>& holder) {
    if (handle == 0)
        return nullptr;
    auto* made = OwnWindows::Get();
    if (made == nullptr) { // the thread is ending
        holder = LocalWindow(ToHwnd(handle));
        return holder.get();
    }
    auto& cache = *made;
    auto& state = State();
    const std::uint64_t generation = state.generation.load(std::memory_order_acquire);
    if (cache.generation != generation) {
        for (auto& slot : cache.slots)
            slot = {};
        cache.generation = generation;
    }
    auto& slot = cache.slots[handle % OwnWindowCache::kSlots];
    if (slot.handle == handle)
        return slot.window.get();
    const DWORD self = CachedThreadId(cache);
    bool own;
    {
        std::lock_guard guard(state.lock);
        holder = LocalWindowLocked(handle);
        if (!holder)
            return nullptr;
        // Read under the lock, so that a removal made since shows as a
        // newer generation at the next call.
        own = holder->threadId == self &&
              state.generation.load(std::memory_order_relaxed) == generation;
    }
    if (own) {
        slot.handle = handle;
        slot.window = holder;
    }
    return holder.get();
}

TopLevelChange RecheckTopLevelLocked(Window& window) {
    const bool topLevel = window.IsTopLevel() && window.state == Window::State::Alive;
    const bool was = window.published;
    window.published = topLevel;
    if (topLevel == was)
        return TopLevelChange::None;
    return topLevel ? TopLevelChange::Publish : TopLevelChange::Withdraw;
}

void FollowTopLevel(const Window& window, TopLevelChange change) {
    if (change == TopLevelChange::Withdraw)
        WithdrawTopLevel(window.handle);
    else if (change == TopLevelChange::Publish)
        Publish(window);
}

void Publish(const Window& window) {
    TopLevelRecord record;
    {
        std::lock_guard guard(State().lock);
        if (!window.published || window.state != Window::State::Alive)
            return;
        record.hwnd = window.handle;
        record.process = SelfIdentity();
        record.threadId = window.threadId;
        record.className = window.windowClass->name;
        record.title = window.text;
    }
    PublishTopLevel(record);
}

void UnlinkZOrderLocked(Window& window) {
    auto& state = State();
    LayoutChanged(); // the lock is held: readers see the change with the count
    std::erase(state.topLevels, window.handle);
    if (window.parent != 0) {
        auto it = state.windows.find(window.parent);
        if (it != state.windows.end())
            std::erase(it->second->children, window.handle);
    }
}

void LinkZOrderLocked(Window& window, bool onTop) {
    auto& state = State();
    LayoutChanged();
    if (window.messageOnly)
        return;
    std::vector<std::uint32_t>* list = &state.topLevels;
    if (window.parent != 0) {
        auto it = state.windows.find(window.parent);
        if (it == state.windows.end())
            return;
        list = &it->second->children;
    }
    if (onTop)
        list->insert(list->begin(), window.handle);
    else
        list->push_back(window.handle);
}

void ForgetWindowsOfThread(DWORD threadId) {
    std::vector<std::shared_ptr<Window>> gone;
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        for (auto it = state.windows.begin(); it != state.windows.end();) {
            if (it->second->threadId == threadId) {
                UnlinkZOrderLocked(*it->second);
                it->second->state = Window::State::Gone;
                it->second->windowClass->windows--;
                gone.push_back(it->second);
                it = state.windows.erase(it);
                state.generation.fetch_add(1, std::memory_order_release);
            } else {
                ++it;
            }
        }
    }
    for (auto& window : gone) {
        ExtensionList extensions;
        bool published;
        {
            std::lock_guard guard(State().lock);
            extensions.swap(window->extensions);
            published = window->published;
            window->published = false;
        }
        if (published)
            WithdrawTopLevel(window->handle);
    }
}

} // namespace zk3x::window::detail

DWORD zk3x::window::CallingThreadId() {
    using namespace zk3x::window::detail;
    static const bool registered = [] {
        ::pthread_atfork(nullptr, nullptr, [] {
            t_threadId = 0;
            if (auto* own = OwnWindows::IfMade()) {
                own->thread = 0;
                own->generation = 0;
            }
        });
        return true;
    }();
    (void)registered;
    if (t_threadId == 0)
        t_threadId = GetCurrentThreadId();
    return t_threadId;
}
