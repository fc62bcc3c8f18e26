// Which window messages may travel to a window of another process.
//
// A message's parameters are only numbers on the receiving side: a pointer
// from another process means nothing there, and following it crashes the
// receiver or lets a hostile sender read and write its memory. So the rule is
// one table and it denies by default: a message crosses when both its
// parameters are plain numbers to every window that may receive it, or it is
// WM_COPYDATA, whose block is copied on purpose. Control messages below
// WM_APP (WM_USER and up belong to the window class, and the standard
// controls and the kit put pointers there) never cross; WM_APP and the
// registered messages are the programs' own and carry numbers.
//
// Both ends apply it: the sender refuses at once, and the receiver checks
// again whatever a sender did.
#pragma once

#include "platform/base/win_types.h"

namespace zk3x::window {

enum class CrossProcess {
    Numbers,  // both parameters are plain numbers: sent as they are
    CopyData, // WM_COPYDATA: the block is copied (a Send only)
    Refused,
};

CrossProcess CrossProcessRule(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace zk3x::window
