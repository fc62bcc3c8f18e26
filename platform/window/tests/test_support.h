// Shared pieces of the windows-core tests: private XDG folders for the test
// process (a peer process started by a test inherits them), and a window
// class whose procedure records what it receives.
#pragma once

#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zk3x::window::testing {

// Points XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_STATE_HOME at a fresh
// folder, once per process, before the first test runs.
void IsolateUserFolders();

struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The procedure of windows of the "Recorder" class logs every message and
// asks `handler` (when set) for the result, else DefWindowProcW.
class Recorder {
public:
    using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

    static Recorder& Instance();
    static constexpr const wchar_t* kClass = L"Recorder";

    void Reset();
    void SetHandler(Handler handler);
    std::vector<Received> Log();
    std::vector<UINT> Messages(HWND hwnd); // of one window, in order

    static LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    std::mutex lock_;
    std::vector<Received> log_;
    Handler handler_;
};

// Registers the Recorder class once.
void RegisterRecorderClass();
HWND CreateRecorder(const wchar_t* title = L"", HWND parent = nullptr, DWORD style = 0);

// Runs the calling thread's message loop until WM_QUIT; returns its code.
int RunLoop();
// Dispatches every message in the queue without waiting.
int PumpPending();

} // namespace zk3x::window::testing
