// The window classes of the standard controls. A class is registered once
// for the process: registering it again keeps the class as it is, so that a
// control whose class a program replaced stays replaced.
#pragma once

#include "platform/ui/wm/winuser.h"

namespace zk3x::controls::detail {

// Registers `name` with `style` and `procedure` unless it exists; `cursor`
// is a system cursor's identifier (IDC_ARROW and the like), or null for the
// window system's default.
void RegisterControlClass(const wchar_t* name, UINT style, WNDPROC procedure,
                          const wchar_t* cursor = nullptr);

} // namespace zk3x::controls::detail
