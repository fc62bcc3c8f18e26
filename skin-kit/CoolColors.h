// The kit's colour roles, render-mode bits, look bits, layout anchors and
// colour key: the vocabulary every skinned control and window shares.
#pragma once

#include "platform/ui/gdi/gdi_types.h"

#include <cstdint>

// Colour roles. 0, 4, 8, 10 and 11 are the primaries a colour set stores and
// a window hands down; the others are shades derived from them while
// RM_AUTOSHADES is on.
inline constexpr int COOL_BACK = 0;
inline constexpr int COOL_BACK_LIGHT = 1;
inline constexpr int COOL_BACK_DARK = 2;
inline constexpr int COOL_LUM_DARK = 3;
inline constexpr int COOL_LUM = 4;
inline constexpr int COOL_LUM_LIGHT = 5;
inline constexpr int COOL_LUM_LIGHTER = 6;
inline constexpr int COOL_TEXT_LIGHT = 7;
inline constexpr int COOL_TEXT = 8;
inline constexpr int COOL_TEXT_DARK = 9;
inline constexpr int COOL_PEAK_LOW = 10;
inline constexpr int COOL_PEAK_HIGH = 11;
inline constexpr int COOL_COLOR_COUNT = 12;

// Render mode: the number callers pass to SetRenderMode and read back from
// GetRenderMode. Bit 2 has no meaning and is never reported back.
inline constexpr int RM_GRADIENT = 1;
inline constexpr int RM_EMBOSSED = 4;
inline constexpr int RM_AUTOSHADES = 8;
inline constexpr int RM_FRAME = 16;
inline constexpr int RM_NOCAPTION = 32;
// What a new skin starts with: gradients and derived shades.
inline constexpr int RM_DEFAULT = RM_GRADIENT | RM_AUTOSHADES;

// The add-on's flag word: the render mode as five stored bits (the gradient
// bit stored inverted, so that a set bit means flat), the look variant in
// bits 6 and 7, and bit 5 for a help text the add-on does not own.
inline constexpr std::uint32_t COOL_FLAG_FLAT = 0x01;
inline constexpr std::uint32_t COOL_FLAG_EMBOSSED = 0x02;
inline constexpr std::uint32_t COOL_FLAG_AUTOSHADES = 0x04;
inline constexpr std::uint32_t COOL_FLAG_FRAME = 0x08;
inline constexpr std::uint32_t COOL_FLAG_NOCAPTION = 0x10;
inline constexpr std::uint32_t COOL_FLAG_MODE_MASK = 0x1F;
inline constexpr std::uint32_t COOL_FLAG_HELP_BORROWED = 0x20;
inline constexpr std::uint32_t COOL_FLAG_LOOK_MASK = 0xC0;
inline constexpr int COOL_LOOK_SHIFT = 6;

// Anchor flags of a layout record (its word 0).
inline constexpr std::int32_t COOL_ANCHOR_LEFT = 0x01;
inline constexpr std::int32_t COOL_ANCHOR_TOP = 0x02;
inline constexpr std::int32_t COOL_ANCHOR_RIGHT = 0x04;
inline constexpr std::int32_t COOL_ANCHOR_BOTTOM = 0x08;
inline constexpr std::int32_t COOL_ANCHOR_FIXED_HEIGHT = 0x10;
inline constexpr std::int32_t COOL_ANCHOR_FIXED_WIDTH = 0x20;
// Set until the control has painted once and measured itself.
inline constexpr std::int32_t COOL_LAYOUT_UNMEASURED = static_cast<std::int32_t>(0x80000000u);
// Left and top anchored, fixed size: what every control is born with.
inline constexpr std::int32_t COOL_ANCHOR_DEFAULT = 0x33;

// Whatever a layered kit window paints in this colour is see-through; frames
// paint their outside corners in it, and button images use it as their key.
inline constexpr COLORREF COOL_COLOR_KEY = RGB(5, 0, 5);
