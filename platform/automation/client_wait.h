// How a client thread waits for its socket: while it waits, messages that
// other processes send to this thread's windows are handled, so that a
// server notifying this client during a call never waits on it in vain.
#pragma once

#include "platform/base/win_types.h"

namespace zk3x::automation {

// True when the socket became readable (or broke) within `timeoutMs`
// (INFINITE: no limit).
bool WaitReadable(int fd, DWORD timeoutMs);

} // namespace zk3x::automation
