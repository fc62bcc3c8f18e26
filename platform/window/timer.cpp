/*
 * Routes timer calls to the queue of the thread that owns the window, or to the calling thread's
 * queue under window 0 when no window is given.
 */
#include "platform/window/timer.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/window/thread_queue.h"
#include "platform/window/window_table.h"

using namespace zk3x::window::detail;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    if (hwnd == nullptr)
        return CurrentQueue()->SetTimer(0, id, elapseMs, proc);
    auto window = LocalWindow(hwnd);
    // A window that has begun to be destroyed takes no new timer, while KillTimer still reaches it
    // until it is gone.
    if (!window || window->state != Window::State::Alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return window->queue->SetTimer(window->handle, id, elapseMs, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    bool killed = false;
    if (hwnd == nullptr) {
        killed = CurrentQueue()->KillTimer(0, id);
    } else if (auto window = LocalWindow(hwnd)) {
        killed = window->queue->KillTimer(window->handle, id);
    } else {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!killed)
        SetLastError(ERROR_INVALID_PARAMETER);
    return killed ? TRUE : FALSE;
}
