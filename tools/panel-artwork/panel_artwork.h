// The control panel's pictures, drawn from code in the colours of its skin:
// the sheet's and the scenes dialog's backgrounds, the fader knobs, the sync
// lamp, the small badge of the About page and the program's icon. The
// files lie under Skinz/ of the folder the panel runs in, or are compiled
// into its resources. Nothing is copied from a file; every build draws them.
#pragma once

#include "tools/asio-artwork/artwork.h"

namespace zk3x::artwork::panel {

// The sheet's client area: its pages below the enlarged tab strip, with the
// button row gone. The sheet stretches the picture over its client area.
inline constexpr int kSheetWidth = 770;
inline constexpr int kSheetHeight = 402;
// The scenes dialog's client area (template 135, 176 x 105 dialog units).
int ScenesWidth();
int ScenesHeight();

// A fader's knob covers the trackbar's thumb (20 x 11 pixels on the panel's
// 30-unit-wide faders) taken 10 pixels taller at each end, from 4 pixels
// right of its left edge: so 16 x 31, centred on the channel.
inline constexpr int kKnobWidth = 16;
inline constexpr int kKnobHeight = 31;

// The sync lamp; cyan (0xFFFF00) is see-through around it.
inline constexpr int kLampSize = 11;
inline constexpr COLORREF kLampKey = 0xFFFF00;

// The About page's badge; its key colour is the page's see-through grey.
inline constexpr int kBadgeSize = 32;
inline constexpr COLORREF kBadgeKey = RGB(166, 166, 166);

Image DrawSheetBackground(int width, int height);
Image DrawScenesBackground(int width, int height);
Image DrawKnob(bool enabled);
Image DrawSyncLamp(bool synced);
Image DrawAboutBadge();
// The panel's icon at any size from 16 up, with see-through corners.
Image DrawPanelIcon(int size);

} // namespace zk3x::artwork::panel
