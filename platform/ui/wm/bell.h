// The warning sound of MessageBeep. Every beep is recorded (tests read the
// record); the display rings its bell when the calling thread is the one
// that opened it. No display is opened just to beep.
#pragma once

#include "platform/base/win_types.h"

#include <vector>

namespace zk3x::ui {

void RingBell(UINT type);

namespace testing {
// The beeps since the last call, by their MessageBeep type, oldest first.
std::vector<UINT> TakeBells();
} // namespace testing

} // namespace zk3x::ui
