// What a control tells its parent and asks of it: commands (WM_COMMAND with
// the control's identifier and a notification code), notifications
// (WM_NOTIFY), owner-draw requests, and the colours of a control
// (WM_CTLCOLORSTATIC and the like). Every function sends to a target given,
// or to the parent when it is null, and sends nothing without one.
#pragma once

#include "platform/ui/wm/winuser.h"

namespace zk3x::controls::detail {

// The identifier the control was created with.
int ControlId(HWND control);

// WM_COMMAND with the control's identifier (its low word) and `code`.
LRESULT SendCommand(HWND control, WORD code, HWND target = nullptr);
// WM_NOTIFY to the parent; the header's window, identifier and code are
// filled in.
LRESULT SendNotify(HWND control, NMHDR* header, UINT code);
// WM_NOTIFY with a bare header.
LRESULT SendNotify(HWND control, UINT code);
// An owner-draw record (WM_MEASUREITEM, WM_DRAWITEM, WM_DELETEITEM,
// WM_COMPAREITEM) to the owner, with the control's identifier `id`; 0
// without an owner.
LRESULT AskOwner(HWND owner, UINT message, UINT id, void* record);

// The brush a colour request gets answered with; null when the target
// leaves the control to its default colours.
HBRUSH AskBrush(HWND control, HDC hdc, UINT message, HWND target = nullptr);
// The brush and colours of a control that falls back to the system
// colours: they are set before the target is asked, so that it may change
// them, and again when it leaves the control to the default.
HBRUSH ControlColors(HWND control, HWND target, UINT message, HDC hdc, int backgroundIndex,
                     int textIndex);

} // namespace zk3x::controls::detail
