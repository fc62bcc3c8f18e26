// Shared pieces of the standard-control tests: private XDG folders, and a
// parent window that records the notifications its controls send.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/gdi/gdi_types.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <functional>
#include <vector>

namespace zk3x::controls::testing {

struct Notice {
    UINT message; // WM_COMMAND, WM_NOTIFY, WM_HSCROLL, WM_VSCROLL
    WORD code;    // notification or scroll code
    WORD value;   // WM_COMMAND: the control id; scroll: the position word
    HWND from;
    UINT_PTR id; // WM_NOTIFY: idFrom
};

// A top-level window of the class "ControlTestParent" that records what its
// children tell it. Only one exists at a time.
class TestParent {
public:
    TestParent();
    ~TestParent();
    TestParent(const TestParent&) = delete;
    TestParent& operator=(const TestParent&) = delete;

    HWND hwnd() const { return hwnd_; }
    HWND Create(const wchar_t* className, DWORD style, int x, int y, int width, int height, int id,
                const wchar_t* text = L"");

    std::vector<Notice> notices;
    // Answers WM_CTLCOLOR*; null lets the control choose.
    std::function<LRESULT(UINT message, HDC, HWND)> colorHandler;
    void Clear() { notices.clear(); }
    std::vector<WORD> Codes(UINT message) const;

private:
    static LRESULT Procedure(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
};

// Dispatches every message in the queue without waiting.
void PumpPending();

} // namespace zk3x::controls::testing
