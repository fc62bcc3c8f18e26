// The gallery's page of standard controls: every control class of the UI
// platform in its usual states, with buttons that open a pop-up menu, the
// colour chooser and a message box, and a tooltip over one control.
#pragma once

#include "platform/ui/gdi/gdi_types.h"
#include "platform/window/message_queue.h"

namespace zk3x::gallery {

// Identifiers of the page's controls that tests and people click.
inline constexpr int kCheckBoxId = 1103;
inline constexpr int kComboId = 1301;

// Creates the page, hidden, as a child of `parent` at `area` (parent client
// coordinates).
HWND CreateControlsPage(HWND parent, const RECT& area);

// The page's tooltip follows the mouse from what the message loop hands it.
void RelayToTooltip(const MSG& msg);

} // namespace zk3x::gallery
