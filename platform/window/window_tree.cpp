// The window tree: parents and owners, siblings in z-order, and walking the
// windows of the process.
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/window/window.h"
#include "platform/window/window_table.h"

#include <algorithm>
#include <vector>

using namespace zk3x::window::detail;
using zk3x::window::CurrentWindowBackend;

BOOL IsChild(HWND parent, HWND hwnd) {
    const auto parentHandle = HandleValue(parent);
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    while (window && window->parent != 0) {
        if (window->parent == parentHandle)
            return TRUE;
        window = LocalWindowLocked(window->parent);
    }
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window)
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    if (window->style & WS_CHILD)
        return ToHwnd(window->parent);
    if (window->style & WS_POPUP)
        return ToHwnd(window->owner);
    return nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
    auto window = RequireLocal(hwnd);
    if (!window)
        return nullptr;
    TopLevelChange topLevel;
    std::uint32_t previous;
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        std::uint32_t parent = 0;
        bool messageOnly = newParent == HWND_MESSAGE;
        if (newParent != nullptr && !messageOnly) {
            auto p = LocalWindowLocked(HandleValue(newParent));
            if (!p)
                return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
            // No cycles: the new parent may not be the window or below it.
            for (auto up = p; up; up = up->parent ? LocalWindowLocked(up->parent) : nullptr)
                if (up == window)
                    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
            parent = p->handle;
        }
        previous = window->parent;
        UnlinkZOrderLocked(*window);
        window->parent = parent;
        window->messageOnly = messageOnly;
        LinkZOrderLocked(*window, true);
        topLevel = RecheckTopLevelLocked(*window);
    }
    FollowTopLevel(*window, topLevel);
    if (auto backend = CurrentWindowBackend())
        backend->WindowParentChanged(hwnd, ToHwnd(previous));
    return ToHwnd(previous);
}

namespace {
// The z-order list a window is in (State().lock held).
const std::vector<std::uint32_t>* SiblingListLocked(const Window& window) {
    if (window.messageOnly)
        return nullptr;
    if (window.parent == 0)
        return &State().topLevels;
    auto parent = LocalWindowLocked(window.parent);
    return parent ? &parent->children : nullptr;
}
} // namespace

HWND GetWindow(HWND hwnd, UINT command) {
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window)
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    switch (command) {
    case GW_OWNER:
        return ToHwnd(window->owner);
    case GW_CHILD:
        return window->children.empty() ? nullptr : ToHwnd(window->children.front());
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        const auto* list = SiblingListLocked(*window);
        if (list == nullptr || list->empty())
            return nullptr;
        if (command == GW_HWNDFIRST)
            return ToHwnd(list->front());
        if (command == GW_HWNDLAST)
            return ToHwnd(list->back());
        auto it = std::find(list->begin(), list->end(), window->handle);
        if (it == list->end())
            return nullptr;
        if (command == GW_HWNDNEXT)
            return ++it == list->end() ? nullptr : ToHwnd(*it);
        return it == list->begin() ? nullptr : ToHwnd(*--it);
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    if (hwnd == nullptr) {
        std::lock_guard guard(State().lock);
        return State().topLevels.empty() ? nullptr : ToHwnd(State().topLevels.front());
    }
    return GetWindow(hwnd, GW_CHILD);
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    if (flags == GA_PARENT) {
        std::shared_ptr<Window> holder;
        if (Window* window = FindWindowFast(HandleValue(hwnd), holder))
            return ToHwnd(window->parent);
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    }
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window)
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    if (flags == GA_PARENT)
        return ToHwnd(window->parent);
    while (window->parent != 0) {
        auto up = LocalWindowLocked(window->parent);
        if (!up)
            break;
        window = up;
    }
    if (flags == GA_ROOTOWNER) {
        while (window->owner != 0) {
            auto up = LocalWindowLocked(window->owner);
            if (!up)
                break;
            window = up;
        }
    }
    return ToHwnd(window->handle);
}

namespace {
void CollectDescendants(std::uint32_t handle, std::vector<HWND>& out) {
    auto window = LocalWindowLocked(handle);
    if (!window)
        return;
    for (auto child : window->children) {
        out.push_back(ToHwnd(child));
        CollectDescendants(child, out);
    }
}
} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (proc == nullptr)
        return FALSE;
    std::vector<HWND> windows;
    {
        std::lock_guard guard(State().lock);
        if (parent == nullptr) {
            for (auto top : State().topLevels)
                CollectDescendants(top, windows);
        } else {
            CollectDescendants(HandleValue(parent), windows);
        }
    }
    for (HWND hwnd : windows) {
        if (!LocalWindow(hwnd))
            continue; // destroyed by an earlier call
        if (!proc(hwnd, lParam))
            return FALSE;
    }
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (proc == nullptr)
        return FALSE;
    std::vector<HWND> windows;
    {
        std::lock_guard guard(State().lock);
        for (auto top : State().topLevels)
            windows.push_back(ToHwnd(top));
    }
    for (HWND hwnd : windows) {
        if (!LocalWindow(hwnd))
            continue;
        if (!proc(hwnd, lParam))
            return FALSE;
    }
    return TRUE;
}
