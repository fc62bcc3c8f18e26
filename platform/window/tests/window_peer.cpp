// The other process of the cross-process window tests. It makes one
// top-level window titled by its first argument, prints "ready <hwnd>" and
// runs its message loop; what it receives it reports on stdout, one line each.
//
//   WM_COPYDATA        "copydata <dwData> <cbData> <byte sum>", returns
//                      dwData * 1000000 + byte sum
//   WM_APP + 1        returns wParam * 2
//   WM_APP + 2        sends WM_COPYDATA {dwData 9, "back"} to the window in
//                      lParam, returns that send's result + 1
//   WM_APP + 3        sleeps wParam ms, returns 1
//   WM_SYSCOMMAND      "syscommand <wParam>", then the default (SC_CLOSE closes)
//   WM_DESTROY         "destroyed", ends the loop
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

void Say(const char* format, unsigned long long a = 0, unsigned long long b = 0,
         unsigned long long c = 0) {
    std::printf(format, a, b, c);
    std::printf("\n");
    std::fflush(stdout);
}

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        unsigned long long sum = 0;
        for (DWORD i = 0; i < data->cbData; ++i)
            sum += static_cast<const unsigned char*>(data->lpData)[i];
        Say("copydata %llu %llu %llu", data->dwData, data->cbData, sum);
        return static_cast<LRESULT>(data->dwData * 1000000 + sum);
    }
    case WM_APP + 1:
        return static_cast<LRESULT>(wParam * 2);
    case WM_APP + 2: {
        char text[] = "back";
        COPYDATASTRUCT data{9, 4, text};
        const LRESULT result =
            SendMessageA(reinterpret_cast<HWND>(lParam), WM_COPYDATA,
                         reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&data));
        return result + 1;
    }
    case WM_APP + 3:
        std::this_thread::sleep_for(std::chrono::milliseconds(wParam));
        return 1;
    case WM_SYSCOMMAND:
        Say("syscommand %llu", wParam);
        break;
    case WM_DESTROY:
        Say("destroyed");
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    WNDCLASSA wc{};
    wc.lpfnWndProc = Procedure;
    wc.lpszClassName = "WindowPeer";
    if (RegisterClassA(&wc) == 0)
        return 3;
    HWND hwnd = CreateWindowExA(0, "WindowPeer", argv[1], WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
    if (hwnd == nullptr)
        return 4;
    Say("ready %llu", reinterpret_cast<ULONG_PTR>(hwnd));
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
