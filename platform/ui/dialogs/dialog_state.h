// What the dialog manager keeps with each dialog window: the template's font
// (owned, freed with the dialog) and its base units, the default button, the control that had
// the focus when the dialog was deactivated, and the modal state.
#pragma once

#include "platform/ui/gdi/owned.h"
#include "platform/ui/shell/dialog_units.h"
#include "platform/window/window_backend.h"

#include <memory>

namespace zk3x::dialogs::detail {

struct DialogState final : zk3x::window::WindowExtension {
    zk3x::gdi::Owned<HFONT> font;
    zk3x::shell::DialogBaseUnits units; // of the font, for MapDialogRect
    int defaultId = 0;                  // 0: none chosen yet
    HWND savedFocus = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
};

// Null for a window that is not a dialog of ours.
std::shared_ptr<DialogState> StateOf(HWND dialog);

// What a control answers to WM_GETDLGCODE (0 for none).
LRESULT DialogCode(HWND control);
// Gives the default look to `defaultButton` (may be null) and takes it from
// every other push button of the dialog.
void SetDefaultLook(HWND dialog, HWND defaultButton);
// The push button DM_GETDEFID names, or null.
HWND DefaultButton(HWND dialog);
// What DefDlgProcW does with a message the dialog procedure left alone.
LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace zk3x::dialogs::detail
