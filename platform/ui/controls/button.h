// The button class ("Button"): push and default push buttons, check boxes
// (two- and three-state, automatic or not), radio buttons (automatic ones
// uncheck the others of their group when clicked), push-like check boxes and
// radio buttons, group boxes and owner-drawn buttons, with text or an image.
// State changes that Windows draws at once (check, push, focus, text) are
// drawn at once only while the button is visible, so that a subclass that
// takes WS_VISIBLE away around the default handling paints it itself.
#pragma once

#include "platform/base/win_types.h"

namespace zk3x::controls::button {

// The indicator of check boxes and radio buttons, square, in pixels.
inline constexpr int kIndicatorSize = 13;
// Between the indicator and the caption.
inline constexpr int kIndicatorGap = 4;

} // namespace zk3x::controls::button
