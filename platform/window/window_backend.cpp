#include "platform/window/window_backend.h"

#include "platform/window/thread_queue.h"
#include "platform/window/window_table.h"

namespace zk3x::window {

using namespace detail;

bool FilterTakes(const MessageFilter& filter, HWND hwnd, UINT message) {
    return PreparedFilter(filter).Takes(hwnd, message);
}

void SetWindowBackend(std::shared_ptr<WindowBackend> backend) {
    std::lock_guard guard(State().lock);
    State().backend = std::move(backend);
}

std::shared_ptr<WindowBackend> CurrentWindowBackend() {
    std::lock_guard guard(State().lock);
    return State().backend;
}

bool SetWindowExtension(HWND hwnd, std::shared_ptr<WindowExtension> extension) {
    if (!extension)
        return false;
    std::shared_ptr<WindowExtension> previous;
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window)
        return false;
    auto& slot = window->extensions[std::type_index(typeid(*extension))];
    previous = std::move(slot); // dropped after the lock, below
    slot = std::move(extension);
    return true;
}

std::shared_ptr<WindowExtension> GetWindowExtension(HWND hwnd, std::type_index type) {
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window)
        return nullptr;
    auto it = window->extensions.find(type);
    return it == window->extensions.end() ? nullptr : it->second;
}

bool GetCreationRect(HWND hwnd, RECT* rect) {
    std::lock_guard guard(State().lock);
    auto window = LocalWindowLocked(HandleValue(hwnd));
    if (!window || rect == nullptr)
        return false;
    *rect = window->creationRect;
    return true;
}

} // namespace zk3x::window
