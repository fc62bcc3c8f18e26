// Dialog units and pixels. Templates are laid out in dialog units; the
// dialog manager converts them with the base units of the dialog's font
// (x_px = x_du * cx / 4, y_px = y_du * cy / 8, each edge rounded to the
// nearest pixel as MapDialogRect does). The defaults here are the base units
// of Windows' "MS Shell Dlg" at 8 points, 6 x 13 pixels, for what is laid
// out without a font at hand.
#pragma once

#include "platform/base/win_types.h"

namespace zk3x::shell {

struct DialogBaseUnits {
    int cx = 6;
    int cy = 13;
};
inline constexpr DialogBaseUnits kShellDlgBaseUnits{6, 13};

// a * b / c rounded half away from zero; -1 when c is 0.
int MulDivRounded(int a, int b, int c);

inline int DialogXToPixels(int du, DialogBaseUnits base = kShellDlgBaseUnits) {
    return MulDivRounded(du, base.cx, 4);
}
inline int DialogYToPixels(int du, DialogBaseUnits base = kShellDlgBaseUnits) {
    return MulDivRounded(du, base.cy, 8);
}
// Every edge of the rectangle converted on its own, as MapDialogRect does.
RECT MapDialogUnits(const RECT& dialogUnits, DialogBaseUnits base = kShellDlgBaseUnits);
// A template rectangle (x, y, width, height in dialog units) in pixels.
RECT DialogRectToPixels(int x, int y, int cx, int cy, DialogBaseUnits base = kShellDlgBaseUnits);

} // namespace zk3x::shell
