// The dialog manager: dialogs made from templates (a resource of a module or
// a template built in memory), their procedures, the controls of a dialog by
// identifier, keyboard navigation and modal dialogs.
//
// A dialog is a window of the class "#32770" whose window procedure is
// DefDlgProcW; the program's dialog procedure is kept at DWLP_DLGPROC and is
// asked first. Every control of the template is created as a child with the
// template's identifier; with DS_SETFONT each control receives the template's
// font with WM_SETFONT. Dialog units are converted with the base units of
// the dialog's font (dialog_font.h), so a wider face gives a larger dialog.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/wm/winuser.h"

#include <functional>

// Command identifiers of the standard buttons, as dialogs and message boxes
// report them.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCLOSE = 8;
inline constexpr int IDHELP = 9;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr UINT DM_REPOSITION = WM_USER + 2;
// DM_GETDEFID answers MAKELONG(id, DC_HASDEFID).
inline constexpr WORD DC_HASDEFID = 0x534B;

// The class of dialog windows.
inline constexpr const wchar_t* WC_DIALOG = L"#32770";

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM initParam);
// The template is the RT_DIALOG resource `name` of `instance` (null: the
// program).
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc,
                        LPARAM initParam);
inline HWND CreateDialogW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc) {
    return CreateDialogParamW(instance, name, parent, proc, 0);
}
// Modal: the owner is disabled while the dialog runs its own message loop;
// returns what EndDialog was given, or -1 when the dialog could not be made.
// A WM_QUIT taken by the loop ends the dialog (result 0) and is posted again
// for the loop outside.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM initParam);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc,
                        LPARAM initParam);

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Ends a modal dialog's loop with `result` and hides the dialog; a modeless
// dialog is only hidden.
BOOL EndDialog(HWND dialog, INT_PTR result);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// The next (or previous) visible, enabled control with WS_TABSTOP, wrapping,
// looking into child windows with WS_EX_CONTROLPARENT (pages of a sheet).
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled control of the group `control`
// belongs to (a group starts at a control with WS_GROUP), wrapping.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Handles a message for the dialog or one of its controls: Tab and Shift+Tab
// move the focus, arrows move within a group (checking automatic radio
// buttons), Enter presses the focused push button or the default button,
// Escape presses Cancel, a letter presses the button it is the mnemonic of;
// everything else is translated and dispatched. FALSE when the message is
// not for the dialog.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);

BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The base units of "MS Shell Dlg" at 8 points as the installed face draws
// it: MAKELONG(6, 13) with a face of the Windows widths.
LONG GetDialogBaseUnits();

namespace zk3x::dialogs {

// The same as CreateDialogIndirectParamW from the structured form.
HWND CreateDialogFromTemplate(HINSTANCE instance, const zk3x::shell::DialogTemplate& dialogTemplate,
                              HWND parent, DLGPROC proc, LPARAM initParam);

// Called once on this thread with the new dialog window before its controls
// are made and before WM_INITDIALOG, so that a framework can take the window
// over (subclass it) from its first dialog message on. Cleared by the next
// dialog creation on this thread, whether it succeeds or not.
void OnNextDialogCreated(std::function<void(HWND)> hook);

// Moves the focus inside a dialog as the keyboard does: selects the whole
// text of an edit and lets a focused push button take the default look.
void SetDialogFocus(HWND dialog, HWND control);

// Whether the dialog runs its own modal loop (DialogBox) or a framework's,
// and whether EndDialog was called, with its result.
void MarkModal(HWND dialog, bool modal);
bool DialogEnded(HWND dialog, INT_PTR* result);

} // namespace zk3x::dialogs
