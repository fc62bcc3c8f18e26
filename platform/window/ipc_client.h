// Requests to another process's socket server, made by the thread that posts
// or sends, over a connection the thread keeps to that process (made again
// when the process has ended or restarted). The thread waits for the reply
// while serving the messages sent to it, so a process that sends back during
// the request does not deadlock.
#pragma once

#include "platform/base/win_types.h"
#include "platform/window/ipc_wire.h"
#include "platform/window/process_identity.h"
#include "platform/window/window_clock.h"

#include <optional>

namespace zk3x::window::detail {

struct RemoteOutcome {
    DWORD error = 0; // 0, or ERROR_INVALID_WINDOW_HANDLE, ERROR_TIMEOUT, the peer's code
    LRESULT result = 0;
};

RemoteOutcome RemoteRequest(const ProcessIdentity& peer, wire::Kind kind,
                            const wire::Message& message, std::optional<TimePoint> deadline);

// Messages that can't cross to another process as plain numbers (see
// cross_process_rules.h; WM_COPYDATA is copied instead).
bool CarriesPointers(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace zk3x::window::detail
