/*
 * Provides the parent window on which the control tests place their controls, and records the
 * notifications that window receives. The static window procedure finds its object through the
 * shared pointer current, so one TestParent can be served at a time. Tests read the record through
 * notices or Codes, and may install colorHandler to answer colour requests.
 */
#include "platform/ui/controls/tests/control_test_support.h"

#include "platform/ui/controls/standard_controls.h"
#include "tests/support/private_run.h"

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace zk3x::controls::testing {
namespace {

// Before any window.
const bool isolated = zk3x::testing::UsePrivateHeadlessRun("controls-test");

TestParent* current = nullptr;

} // namespace

TestParent::TestParent() {
    (void)isolated;
    EnsureStandardControls();
    // A class name can be registered once per process, while many tests construct this object; the
    // static makes the first one do it.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &TestParent::Procedure;
        wc.lpszClassName = L"ControlTestParent";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    // Set before the window exists. Messages sent during creation still go to DefWindowProcW, as
    // hwnd_ is null until CreateWindowExW returns.
    current = this;
    hwnd_ = CreateWindowExW(0, L"ControlTestParent", L"parent", WS_OVERLAPPED | WS_VISIBLE, 0, 0,
                            400, 300, nullptr, nullptr, nullptr, nullptr);
}

TestParent::~TestParent() {
    DestroyWindow(hwnd_);
    // Empties the queue so that leftover messages do not run into the next test, and does so while
    // current is still valid.
    PumpPending();
    current = nullptr;
}

HWND TestParent::Create(const wchar_t* className, DWORD style, int x, int y, int width, int height,
                        int id, const wchar_t* text) {
    return CreateWindowExW(0, className, text, WS_CHILD | style, x, y, width, height, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

std::vector<WORD> TestParent::Codes(UINT message) const {
    std::vector<WORD> codes;
    for (const auto& n : notices)
        if (n.message == message)
            codes.push_back(n.code);
    return codes;
}

LRESULT TestParent::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (current && current->hwnd_ == hwnd) {
        switch (message) {
        case WM_COMMAND:
            current->notices.push_back(
                Notice{message, HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), 0});
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The code is cut to 16 bits, so NM_CLICK, which is -2 as an unsigned value, is
            // recorded as 0xFFFE.
            current->notices.push_back(Notice{message, static_cast<WORD>(header->code), 0,
                                              header->hwndFrom, header->idFrom});
            return 0;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            current->notices.push_back(
                Notice{message, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam), 0});
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            if (current->colorHandler)
                return current->colorHandler(message, reinterpret_cast<HDC>(wParam),
                                             reinterpret_cast<HWND>(lParam));
            break;
        default:
            break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void PumpPending() {
    MSG msg;
    // There is no TranslateMessage here, so a dispatched WM_KEYDOWN does not produce a WM_CHAR.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

} // namespace zk3x::controls::testing
