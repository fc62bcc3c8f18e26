// The font of a dialog and the base units its template is laid out in.
// Windows derives a dialog's base units from the font it draws with: the
// average width of the 52 Latin letters and the cell height. A face wider
// than the one a template was designed for then gives a larger dialog,
// instead of texts cut off at the edges of their controls.
#pragma once

#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/shell/dialog_units.h"

namespace zk3x::dialogs {

// The template's face at its point size on a 96-dpi display; null without
// DS_SETFONT.
HFONT CreateTemplateFont(const zk3x::shell::DialogTemplate& dialogTemplate);

// The base units of a font (null: the system's "MS Shell Dlg" at 8 points).
zk3x::shell::DialogBaseUnits BaseUnitsOf(HFONT font);

// The base units of "MS Shell Dlg" at 8 points, computed once.
zk3x::shell::DialogBaseUnits ShellDlgBaseUnits();

} // namespace zk3x::dialogs
