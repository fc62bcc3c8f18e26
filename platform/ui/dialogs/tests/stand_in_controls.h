// Small stand-ins for the standard button, edit, static and tab control
// classes, registered under the standard names before anything else can, so
// that dialog tests depend only on what the dialog manager asks of a control.
#pragma once

#include "platform/ui/wm/winuser.h"

#include <string>
#include <vector>

namespace zk3x::dialogs::test {

// Before the first window: headless display, private folders, stand-ins.
void PrepareUiTests();

// A stand-in tab control: this message selects tab wParam as a click does
// (TCN_SELCHANGING to the parent, then the change and TCN_SELCHANGE).
inline constexpr UINT kClickTab = WM_USER + 900;
int TabItemCount(HWND tab);
int TabSelection(HWND tab);

// Messages the stand-ins received, as (control id, message).
struct ControlMessage {
    int id;
    UINT message;
    WPARAM wParam;
};
std::vector<ControlMessage>& ControlLog();

// Runs the thread's message loop for a moment (paints, timers, input).
void Pump();
// Reports keys as the display would: down and up (with the character).
void Press(UINT vk, wchar_t ch = 0);
// Calls `action` from the message loop that runs next on this thread, once.
void AtNextIdle(void (*action)());

} // namespace zk3x::dialogs::test
