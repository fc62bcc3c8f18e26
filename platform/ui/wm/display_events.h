// What a display backend tells the window manager: input, and what the
// user did to a native window through the display's own window manager.
// Input may be reported from any thread; it is queued for the thread of the
// window it goes to and turned into messages when that thread looks at its
// queue (hit testing, capture and double clicks are decided then).
#pragma once

#include "platform/base/win_types.h"

namespace zk3x::ui {

struct RawInput {
    enum class Kind { Move, Button, Wheel, Key };
    Kind kind = Kind::Move;
    POINT screen{};        // pointer position (mouse kinds)
    HWND window = nullptr; // the top-level window the display saw it in, or null
    int button = 0;        // 0 left, 1 right, 2 middle
    bool down = false;     // button or key pressed
    int wheel = 0;         // multiples of WHEEL_DELTA, positive away from the user
    UINT vk = 0;           // virtual key
    UINT scan = 0;
    wchar_t ch = 0; // the character the key makes, 0 for none
    DWORD time = 0; // GetTickCount time; 0 means now
};

void ReportInput(RawInput input);

// The user moved or resized the native window (new window rectangle).
void ReportWindowMoved(HWND hwnd, RECT window);
// The display's close button, or its minimise: WM_SYSCOMMAND for the program.
void ReportCloseRequest(HWND hwnd);
void ReportMinimizeRequest(HWND hwnd);
// The native window needs its picture shown again (window coordinates).
void ReportExposed(HWND hwnd, RECT area);
// The display gave the window the keyboard focus, or took it away.
void ReportActivated(HWND hwnd, bool active);
// Mouse activity on a notification-area icon: `mouseMessage` (WM_LBUTTONDOWN,
// WM_RBUTTONUP, WM_MOUSEMOVE, ...) at `screen`, posted to the icon's window
// as its callback message with the icon's identifier. The cursor position
// becomes `screen`, so a menu opened in answer appears at the icon.
void ReportNotifyIconMouse(HWND owner, UINT id, UINT callbackMessage, UINT mouseMessage,
                           POINT screen);

} // namespace zk3x::ui
