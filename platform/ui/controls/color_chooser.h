// The colour chooser (ChooseColorW): a modal window with the 48 basic
// colours, the sixteen custom colours of the caller, and, opened in full,
// a hue and saturation field, a luminance bar and the hue, saturation,
// luminance, red, green and blue fields. OK hands back the chosen colour
// and the custom colours; Cancel, Escape or closing the window changes
// nothing.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/gdi/gdi_types.h"
#include "platform/window/window.h"

inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;
inline constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
inline constexpr DWORD CC_SHOWHELP = 0x00000008;
inline constexpr DWORD CC_ENABLEHOOK = 0x00000010;
inline constexpr DWORD CC_ENABLETEMPLATE = 0x00000020;
inline constexpr DWORD CC_ENABLETEMPLATEHANDLE = 0x00000040;
inline constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
inline constexpr DWORD CC_ANYCOLOR = 0x00000100;

using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors; // sixteen colours
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};
using LPCHOOSECOLORW = CHOOSECOLORW*;

// Control identifiers of the chooser, as Windows numbers them.
inline constexpr int COLOR_HUE = 703;
inline constexpr int COLOR_SAT = 704;
inline constexpr int COLOR_LUM = 705;
inline constexpr int COLOR_RED = 706;
inline constexpr int COLOR_GREEN = 707;
inline constexpr int COLOR_BLUE = 708;
inline constexpr int COLOR_ADD = 712;
inline constexpr int COLOR_MIX = 719;

// TRUE when the user chose a colour with OK (rgbResult holds it and the
// custom colours are written back), FALSE for Cancel or a record that is
// not usable (no record, a wrong size, no custom colours).
BOOL ChooseColorW(LPCHOOSECOLORW choose);

namespace zk3x::controls {

// The window class of the chooser and its title.
inline constexpr const wchar_t* kColorChooserClass = L"ColorChooser";
inline constexpr const wchar_t* kColorChooserTitle = L"Color";

// Where the chooser draws a swatch, in its client coordinates: basic colours
// 0 to 47, custom colours 48 to 63; the hue and saturation field is -1 and
// the luminance bar -2 (empty while the chooser is not open in full).
RECT ColorChooserArea(HWND chooser, int area);

// Hue, saturation and luminance on the chooser's scale (0 to 240, hue
// 0 to 239).
struct Hsl {
    int hue = 0;
    int saturation = 0;
    int luminance = 0;
};
Hsl ToHsl(COLORREF color);
COLORREF FromHsl(const Hsl& hsl);

} // namespace zk3x::controls
