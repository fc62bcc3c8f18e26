// Where painting, input and a windowing system attach to the windows core.
// The core keeps windows, queues and messages; a backend (X11, headless, the
// drawing layer) installs one WindowBackend for the process and keeps its
// per-window state in extensions. Every hook runs on the window's thread,
// with no lock of the core held, so a hook may call any window function.
#pragma once

#include "platform/base/win_types.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_handles.h"

#include <memory>
#include <typeindex>
#include <vector>

namespace zk3x::window {

// The filter of one GetMessage / PeekMessage call.
struct MessageFilter {
    HWND hwnd = nullptr; // null, (HWND)-1 or a window, as GetMessage takes it
    UINT min = 0;
    UINT max = 0;
};
// Whether the filter takes a message of `hwnd` with the number `message`
// (child windows of the filter window count as the window).
bool FilterTakes(const MessageFilter& filter, HWND hwnd, UINT message);

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // After WM_NCCREATE accepted the window, before WM_CREATE.
    virtual void WindowCreated(HWND) {}
    // After WM_CREATE accepted the window, before CreateWindowEx returns.
    virtual void WindowCreateDone(HWND) {}
    // SetParent moved the window (the previous parent is given).
    virtual void WindowParentChanged(HWND, HWND /*previous*/) {}
    // After WM_NCDESTROY; the handle is still valid during the call.
    virtual void WindowDestroyed(HWND) {}
    // GWL_STYLE / GWL_EXSTYLE / text changed.
    virtual void WindowChanged(HWND, int /*index: GWL_STYLE, GWL_EXSTYLE, 0 for text or icons*/) {}

    // DefWindowProc asks the backend first; true means handled, with *result.
    virtual bool DefaultProcedure(HWND, UINT, WPARAM, LPARAM, bool /*unicode*/,
                                  LRESULT* /*result*/) {
        return false;
    }
    // Asked when no sent or posted message matches: input messages (before
    // WM_QUIT), then paint messages (after WM_QUIT, before WM_TIMER). Fill
    // *msg and return true to deliver one; remove it only when `remove`.
    virtual bool NextInputMessage(const MessageFilter&, bool /*remove*/, MSG*) { return false; }
    virtual bool NextPaintMessage(const MessageFilter&, bool /*remove*/, MSG*) { return false; }
    virtual BOOL TranslateMessage(const MSG*) { return FALSE; }
};

// Installs the backend of the process (null removes it).
void SetWindowBackend(std::shared_ptr<WindowBackend> backend);
std::shared_ptr<WindowBackend> CurrentWindowBackend();

// Per-window state of a backend or layer, one object per type, dropped when
// the window is destroyed.
class WindowExtension {
public:
    virtual ~WindowExtension() = default;
};
bool SetWindowExtension(HWND hwnd, std::shared_ptr<WindowExtension> extension);
std::shared_ptr<WindowExtension> GetWindowExtension(HWND hwnd, std::type_index type);
template <class T> std::shared_ptr<T> GetWindowExtension(HWND hwnd) {
    return std::static_pointer_cast<T>(GetWindowExtension(hwnd, std::type_index(typeid(T))));
}

// The calling thread's id, as GetCurrentThreadId gives it, asked of the
// system once per thread: every invalidation and every turn of the loop asks.
DWORD CallingThreadId();

// A count that changes after every change of a window's styles, parent,
// z-order place or extensions, and when windows come or go: what is derived
// from those alone stays good while it stays the same.
std::uint64_t WindowLayoutGeneration();

// The children of `parent` in z-order, the top one first; of null, the
// top-level windows of this process.
std::vector<HWND> ChildWindows(HWND parent);
// Moves a window within its siblings' z-order: to the top, to the bottom or
// just below `after`. False for an unknown window or a sibling it hasn't.
enum class ZPlace { Top, Bottom, After };
bool SetZOrder(HWND hwnd, ZPlace place, HWND after = nullptr);

// Sets GWL_STYLE or GWL_EXSTYLE without any message or hook, as the window
// system does when it shows, hides or minimises a window.
bool SetStyleQuietly(HWND hwnd, int index, DWORD value);
// The class style and background brush of a window's class.
UINT ClassStyleOf(HWND hwnd);
HBRUSH ClassBackgroundOf(HWND hwnd);
HCURSOR ClassCursorOf(HWND hwnd);
// The class's icon (hIcon), or its small icon (hIconSm).
HICON ClassIconOf(HWND hwnd, bool small);

// The position and size CreateWindowEx was given (CW_USEDEFAULT as given).
bool GetCreationRect(HWND hwnd, RECT* rect);

} // namespace zk3x::window
