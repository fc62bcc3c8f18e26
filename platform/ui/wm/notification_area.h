// The notification area as the shell sees it: the shell keeps the record of
// every icon (Shell_NotifyIconW) and hands each change on here, and the
// display shows the icons in its system tray when it has one.
#pragma once

#include "platform/ui/backend/display_backend.h"

namespace zk3x::ui {

// A display serves only the thread that opened it, so an icon whose change
// comes from another thread stays in the shell's record only. A thread that
// owns the icon's window and has no display yet opens it.
void ShowNotifyIcon(const TrayIconInfo& icon);
void RemoveNotifyIcon(HWND owner, UINT id);

} // namespace zk3x::ui
