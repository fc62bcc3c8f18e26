// A client process of the test class with a notification window.
//
//   automation_test_client [--hang]
//
// Creates the object, registers its window and prints "ready", then calls
// the server over and over while it prints every notification as
// "note KIND DEVICE VALUE". Ends on the terminating notification (kind 0,
// value 4). With --hang it sleeps in the first notification's handler, so
// that the test can kill it while the server waits on it.
#include "platform/automation/dispatch_driver.h"
#include "platform/automation/tests/test_class.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unistd.h>

using namespace zk3x::automation;

namespace {

bool hang = false;
bool done = false;

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::uint32_t payload[2] = {0, 0};
        if (data->cbData == 8)
            std::memcpy(payload, data->lpData, 8);
        std::printf("note %lu %u %u %u\n", static_cast<unsigned long>(wParam),
                    static_cast<unsigned>(data->dwData), payload[0], payload[1]);
        std::fflush(stdout);
        if (hang)
            ::sleep(30);
        if (wParam == 0 && payload[1] == 4)
            done = true;
        return 1;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    hang = argc > 1 && std::string_view(argv[1]) == "--hang";
    WNDCLASSA wc{};
    wc.lpfnWndProc = Procedure;
    wc.lpszClassName = "AutomationTestClient";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "AutomationTestClient", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
    DispatchDriver d;
    if (hwnd == nullptr || !d.CreateDispatch(test::kTestProgId))
        return 2;
    d.Call<std::uint32_t>(test::dispid::SetNotificationHandle,
                          static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(hwnd)));
    std::printf("ready\n");
    std::fflush(stdout);
    try {
        std::int32_t n = 0;
        while (!done) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            if (!done && d.Call<std::int32_t>(test::dispid::Add, n, std::int32_t{1}) != n + 1)
                return 3;
            ++n;
            ::usleep(500);
        }
    } catch (const DispatchError&) {
        // The server ended between the notification and the next call.
    }
    return 0;
}
