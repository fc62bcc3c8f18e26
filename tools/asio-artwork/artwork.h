// The ASIO latency panel's pictures, drawn from code: the dialog's background
// "backgroundasio.bmp" and the pictures of its icon 128. Nothing is copied
// from a file; every build draws them again.
#pragma once

#include "platform/ui/gdi/gdi_types.h"

#include <cstdint>
#include <vector>

namespace zk3x::artwork {

// Pixels 0xAARRGGBB, top-down rows, straight (not premultiplied) alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The panel's dialog is 136 x 85 dialog units; at the base units every
// template is laid out with (6 x 13) its client area is this many pixels.
// The dialog stretches the picture over its client area whatever its size.
int BackgroundWidth();
int BackgroundHeight();

// The colours the panel gives its skin (as COLORREF), and the shades the kit
// derives from them; the pictures are made to sit under controls drawn in
// them.
struct PanelColors {
    COLORREF back, backLight, backDark;
    COLORREF lum, lumDark, lumLight, lumLighter;
    COLORREF text, textDark;
    COLORREF peakHigh, peakLow;
};
const PanelColors& Colors();
// The kit's brightening and darkening of a colour: channels scaled, the
// excess over 255 spread over all three so bright colours drift to white.
COLORREF ScaleColor(COLORREF color, double factor);

// The background, opaque.
Image DrawBackground(int width, int height);
// The icon picture of one size (16, 32 or 48; any size from 8 up works), with
// see-through corners.
Image DrawIcon(int size);

// Where the template's visible controls lie on the background, in pixels.
struct ControlPlace {
    enum class Kind { GroupBox, ComboBox, Static, PushButton, DefaultButton } kind;
    RECT rect;
    const wchar_t* text;
};
std::vector<ControlPlace> TemplateControls();

// A rough picture of the dialog for a designer's eye: a caption bar with
// the small icon and the title, the background, and the controls drawn in
// the kit's colours at their places (unless `bare`); beside it the icon at 32
// and 16 pixels. Every pixel is repeated `scale` times each way.
Image DrawPreview(int scale, bool bare = false);

} // namespace zk3x::artwork
