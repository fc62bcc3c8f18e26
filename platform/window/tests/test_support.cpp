/*
 * Provides private folders for the process, a window class that logs what it receives, and two
 * ways to pump messages. The folders are set while namespace constants are initialised, ahead of
 * main. The procedure runs on whichever thread owns the window, but they all write to the one
 * Recorder, hence its lock.
 */
#include "platform/window/tests/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace zk3x::window::testing {

void IsolateUserFolders() {
    static const bool done = [] {
        // A writable array, since mkdtemp replaces the X characters in place.
        char folder[] = "/tmp/zk3x-window-test-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            std::abort();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"})
            ::setenv(name, folder, 1);
        // atexit takes a plain function, so the lambda cannot capture the path. The string is
        // built before the registration and is therefore destroyed after the handler has used it.
        static std::string made = folder;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return true;
    }();
    (void)done;
}

namespace {
// Before any test, and before any window (handle blocks live in the folder).
const bool isolated = (IsolateUserFolders(), true);
} // namespace

Recorder& Recorder::Instance() {
    static Recorder recorder;
    return recorder;
}

void Recorder::Reset() {
    std::lock_guard guard(lock_);
    log_.clear();
    handler_ = nullptr;
}

void Recorder::SetHandler(Handler handler) {
    std::lock_guard guard(lock_);
    handler_ = std::move(handler);
}

std::vector<Received> Recorder::Log() {
    std::lock_guard guard(lock_);
    return log_;
}

std::vector<UINT> Recorder::Messages(HWND hwnd) {
    std::vector<UINT> messages;
    // Log takes the lock and returns a copy. Holding lock_ here as well would lock the same mutex
    // twice.
    for (const auto& r : Log())
        if (r.hwnd == hwnd)
            messages.push_back(r.message);
    return messages;
}

LRESULT Recorder::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& self = Instance();
    Handler handler;
    {
        std::lock_guard guard(self.lock_);
        self.log_.push_back({hwnd, message, wParam, lParam});
        // The handler is copied and the lock released before the call, because handlers send
        // messages that re-enter this procedure, on this thread or another, and would block on
        // lock_.
        handler = self.handler_;
    }
    LRESULT result = 0;
    // The result counts only if the handler returns true; otherwise the default procedure decides.
    if (handler && handler(hwnd, message, wParam, lParam, &result))
        return result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterRecorderClass() {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Recorder::Procedure;
        wc.cbWndExtra = 16;
        wc.lpszClassName = Recorder::kClass;
        return RegisterClassW(&wc);
    }();
    (void)atom;
}

HWND CreateRecorder(const wchar_t* title, HWND parent, DWORD style) {
    RegisterRecorderClass();
    return CreateWindowExW(0, Recorder::kClass, title, style, 0, 0, 100, 100, parent, nullptr,
                           nullptr, nullptr);
}

int RunLoop() {
    MSG msg;
    BOOL result;
    while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // GetMessageW ends the loop with 0 for quit or -1 for an error. Only quit carries an exit code
    // in wParam.
    return result == 0 ? static_cast<int>(msg.wParam) : -1;
}

int PumpPending() {
    MSG msg;
    int count = 0;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit is removed but not counted, and a later loop will not see it.
        if (msg.message == WM_QUIT)
            break;
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

} // namespace zk3x::window::testing
