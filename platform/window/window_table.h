// The windows and classes of this process, and the table that finds them by
// handle. Fields of a Window are guarded by ProcessState::lock; procedures
// are never called with it held.
#pragma once

#include "platform/window/window.h"
#include "platform/window/window_backend.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zk3x::window::detail {

class ThreadQueue;

using ExtensionList = std::vector<std::pair<std::type_index, std::shared_ptr<WindowExtension>>>;

struct WindowClass {
    std::wstring name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    bool unicode = false;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::wstring menuName;
    ULONG_PTR menuId = 0; // a menu named by number
    int windows = 0;      // windows of the class that exist
};

// A field that the owning thread reads without the lock while others may
// change it under the lock: a plain number, so relaxed order is enough.
template <class T> class SharedField {
public:
    explicit SharedField(T value = T{}) : value_(value) {}
    SharedField(const SharedField&) = delete;
    SharedField& operator=(const SharedField&) = delete;
    operator T() const { return value_.load(std::memory_order_relaxed); }
    SharedField& operator=(T value) {
        value_.store(value, std::memory_order_relaxed);
        return *this;
    }

private:
    std::atomic<T> value_;
};

struct Window {
    enum class State { Alive, Destroying, Gone };

    std::uint32_t handle = 0;
    std::shared_ptr<WindowClass> windowClass;
    std::shared_ptr<ThreadQueue> queue;
    DWORD threadId = 0;
    WNDPROC proc = nullptr;
    bool unicode = false;
    SharedField<DWORD> style;
    SharedField<DWORD> exStyle;
    std::wstring text;
    SharedField<std::uint32_t> parent;
    std::uint32_t owner = 0;
    bool messageOnly = false;
    bool published = false; // in the list of top-level windows
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    std::vector<std::byte> extra;
    std::map<std::wstring, HANDLE> properties;
    // A window has few extensions and every paint asks for them: a short
    // list searched by type is cheaper than a map ordered by type names.
    ExtensionList extensions;
    RECT creationRect{};
    State state = State::Alive;
    // Child windows in z-order, the top one first (creation order: the
    // first child is on top, as dialog templates expect).
    std::vector<std::uint32_t> children;

    bool IsTopLevel() const { return parent == 0 && !messageOnly && !(style & WS_CHILD); }
};

struct ProcessState {
    std::mutex lock;
    std::map<std::uint32_t, std::shared_ptr<Window>> windows; // in handle (creation) order
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    std::unordered_map<WNDPROC, bool> procedureIsUnicode;
    std::atomic<std::uint64_t> procedures{1}; // bumped by every change of that map
    std::shared_ptr<WindowBackend> backend;
    // Top-level windows (also owned pop-ups) in z-order, the top one first.
    std::vector<std::uint32_t> topLevels;
    // Bumped (under the lock) whenever a window leaves `windows` or its
    // extensions change: the per-thread caches of windows and extensions
    // are good while it stays the same.
    std::atomic<std::uint64_t> generation{1};
    // Bumped after every change of a style, a parent, a z-order or the set
    // of windows, so a window system may keep what it derives from them.
    std::atomic<std::uint64_t> layout{1};
};

ProcessState& State();

inline std::uint32_t HandleValue(HWND hwnd) {
    const auto value = reinterpret_cast<ULONG_PTR>(hwnd);
    return value > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(value);
}
inline HWND ToHwnd(std::uint32_t handle) {
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(handle));
}

// A window of this process that is alive or being destroyed.
std::shared_ptr<Window> LocalWindow(HWND hwnd);
// LocalWindow for the hot paths: a window of the calling thread comes from a
// small per-thread cache without the lock (`holder` stays empty then); any
// other is looked up and kept in `holder`. The pointer is good until the thread's next call (or
// while `holder` keeps it). Only SharedFields and what is set at creation may be read without the
// lock.
Window* FindWindowFast(std::uint32_t handle, std::shared_ptr<Window>& holder);
// Records a change of what `layout` stands for, once the change is made.
inline void LayoutChanged() {
    State().layout.fetch_add(1, std::memory_order_release);
}
std::shared_ptr<Window> LocalWindowLocked(std::uint32_t handle); // State().lock held

// Calls a procedure with parameters given in the caller's character set,
// converting the text messages when the procedure uses the other one.
LRESULT CallProcedure(WNDPROC proc, bool procUnicode, HWND hwnd, UINT message, WPARAM wParam,
                      LPARAM lParam, bool callerUnicode);
// Calls the window's current procedure (on its own thread).
LRESULT CallWindow(Window& window, UINT message, WPARAM wParam, LPARAM lParam, bool callerUnicode);
LRESULT CallWindow(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam,
                   LPARAM lParam, bool callerUnicode);

// Takes a window out of its parent's (or the top-level) z-order list and
// puts it into the list its parent now says (State().lock held).
void UnlinkZOrderLocked(Window& window);
void LinkZOrderLocked(Window& window, bool onTop);

// Removes, without messages, the windows of a thread that has ended.
void ForgetWindowsOfThread(DWORD threadId);

// Records a top-level window (or its new title) for other processes.
void Publish(const Window& window);
// After a change of style or parent (ProcessState::lock held): whether the
// window now belongs in the top-level registry, marked on it; what that asks
// of the registry is done by FollowTopLevel once the lock is released.
enum class TopLevelChange { None, Publish, Withdraw };
TopLevelChange RecheckTopLevelLocked(Window& window);
void FollowTopLevel(const Window& window, TopLevelChange change);
// A window of this process; sets the error (access denied for another
// process's window) and gives null otherwise.
std::shared_ptr<Window> RequireLocal(HWND hwnd);

std::wstring ToWide(LPCSTR text);
std::string ToNarrow(const std::wstring& text);

} // namespace zk3x::window::detail
