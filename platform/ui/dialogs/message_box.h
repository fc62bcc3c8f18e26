// Message boxes: a modal dialog with a text, an optional icon and a row of
// buttons, answering the identifier of the button pressed (IDOK, IDYES...).
// The box is drawn with the standard controls like any dialog, so it can be
// answered with the keyboard (Enter, Escape, a button's letter) or the mouse.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/dialogs/dialog_manager.h"

// Buttons.
inline constexpr UINT MB_OK = 0x00000000u;
inline constexpr UINT MB_OKCANCEL = 0x00000001u;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002u;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003u;
inline constexpr UINT MB_YESNO = 0x00000004u;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005u;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006u;
inline constexpr UINT MB_TYPEMASK = 0x0000000Fu;
// Icons.
inline constexpr UINT MB_ICONHAND = 0x00000010u;
inline constexpr UINT MB_ICONQUESTION = 0x00000020u;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030u;
inline constexpr UINT MB_ICONASTERISK = 0x00000040u;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0u;
// Default button.
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000u;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100u;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200u;
inline constexpr UINT MB_DEFMASK = 0x00000F00u;
// Modality and placement.
inline constexpr UINT MB_APPLMODAL = 0x00000000u;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000u;
inline constexpr UINT MB_TASKMODAL = 0x00002000u;
inline constexpr UINT MB_MODEMASK = 0x00003000u;
inline constexpr UINT MB_HELP = 0x00004000u;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000u;
inline constexpr UINT MB_TOPMOST = 0x00040000u;
inline constexpr UINT MB_RIGHT = 0x00080000u;

// Owner null with MB_TASKMODAL (or MB_SYSTEMMODAL) disables every top-level
// window of the calling thread while the box is open; with an owner, the
// owner is disabled. A null caption reads "Error". 0 when the box could not
// be made; a WM_QUIT that arrives meanwhile closes the box (0) and is posted
// again.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD language);
BOOL MessageBeep(UINT type);

namespace zk3x::dialogs {
// The window class of a message box's dialog and the control identifiers of
// its text and icon, for tests and tools that look at an open box.
inline constexpr int kMessageBoxTextId = 0xFFFF;
inline constexpr int kMessageBoxIconId = 20;
} // namespace zk3x::dialogs
