// The layered-window entry as code that must run where it is missing looks
// it up (by name, at run time, on Windows): null while switched off, so that
// the kit's fallback (a rounded window region instead of the colour key) can
// be tested. While switched off SetLayeredWindowAttributes fails too.
#pragma once

#include "platform/ui/wm/winuser.h"

namespace zk3x::ui {

using SetLayeredWindowAttributesFunction = BOOL (*)(HWND, COLORREF, BYTE, DWORD);
SetLayeredWindowAttributesFunction LayeredWindowEntry();

namespace testing {
void SetLayeredWindowsAvailable(bool available);
} // namespace testing

} // namespace zk3x::ui
