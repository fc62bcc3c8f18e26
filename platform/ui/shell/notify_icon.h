// The notification-area icon: a program's small icon beside the clock, identified by its window and
// an identifier of the program's choosing, reporting mouse activity on it to that window as a
// callback message (wParam = the identifier, lParam = the mouse message).
//
// The icons live in a process-wide table, and the display shows them in its system tray when it
// has one (X11 with a freedesktop tray running). Without a tray (headless, or a desktop with
// none) an icon is only recorded; tests read the table and click icons through the testing
// functions below.
#pragma once

#include "platform/base/win_types.h"
#include "platform/window/window_handles.h"

#include <string>
#include <vector>

inline constexpr DWORD NIM_ADD = 0x00000000;
inline constexpr DWORD NIM_MODIFY = 0x00000001;
inline constexpr DWORD NIM_DELETE = 0x00000002;

inline constexpr UINT NIF_MESSAGE = 0x00000001;
inline constexpr UINT NIF_ICON = 0x00000002;
inline constexpr UINT NIF_TIP = 0x00000004;

struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    UINT uTimeout;
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

// Adds, changes or removes the icon (hWnd, uID). Adding an icon that exists, or changing or
// removing one that does not, fails. The record must be large enough to hold the tip text.
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);

namespace zk3x::ui::testing {

struct NotifyIconRecord {
    HWND hwnd = nullptr;
    UINT id = 0;
    std::wstring tip;
    HICON icon = nullptr;
    UINT callbackMessage = 0; // 0 until NIF_MESSAGE gave one
};

// The icons of windows that still exist, in the order they were added.
std::vector<NotifyIconRecord> NotifyIcons();

// Does what the shell does on mouse activity over the icon: posts its callback message to its
// window. False when there is no such icon or it has no callback message.
bool ClickNotifyIcon(HWND hwnd, UINT id, UINT mouseMessage);

// Forgets every icon (between tests).
void ResetNotifyIcons();

} // namespace zk3x::ui::testing
