/*
 * Passes tray icon changes to the display when the calling thread may use it, and turns mouse
 * events on an icon into messages posted to the window that owns it.
 */
#include "platform/ui/wm/notification_area.h"

#include "platform/base/thread.h"
#include "platform/ui/wm/winuser.h"
#include "platform/ui/wm/wm_state.h"

namespace zk3x::ui {
namespace {

DisplayBackend* DisplayForIconsOf(HWND owner) {
    const DWORD self = GetCurrentThreadId();
    if (detail::DisplayIfOpen() == nullptr) {
        // Only the thread that owns the icon's window gets past this check; for others the null
        // result makes the change a no-op.
        if (GetWindowThreadProcessId(owner, nullptr) != self)
            return nullptr;
        return detail::Display();
    }
    return detail::OnDisplayThread() ? detail::DisplayIfOpen() : nullptr;
}

} // namespace

void ShowNotifyIcon(const TrayIconInfo& icon) {
    if (auto* display = DisplayForIconsOf(icon.owner))
        display->ShowTrayIcon(icon);
}

void RemoveNotifyIcon(HWND owner, UINT id) {
    if (auto* display = DisplayForIconsOf(owner))
        display->RemoveTrayIcon(owner, id);
}

void ReportNotifyIconMouse(HWND owner, UINT id, UINT callbackMessage, UINT mouseMessage,
                           POINT screen) {
    {
        std::lock_guard guard(detail::Wm().lock);
        detail::Wm().pointer = screen;
    }
    PostMessageW(owner, callbackMessage, static_cast<WPARAM>(id),
                 static_cast<LPARAM>(mouseMessage));
}

} // namespace zk3x::ui
