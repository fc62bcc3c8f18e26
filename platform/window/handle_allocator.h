// Window handles: 32-bit numbers unique among all processes of the user.
// A process takes a block of 4096 numbers at a time from a counter shared
// through the meeting folder and records itself as the block's owner, so that
// any process can tell from a handle which process to ask. Handles stay below
// 0x80000000 (they survive a trip through a signed 32-bit value) and are never
// 0 or 0xFFFF (HWND_BROADCAST).
#pragma once

#include "platform/window/process_identity.h"

#include <cstdint>
#include <optional>

namespace zk3x::window::detail {

// A new handle of this process. Thread-safe.
std::uint32_t AllocateWindowHandle();
// The running process that owns the handle's block, if any.
std::optional<ProcessIdentity> OwnerOfHandle(std::uint32_t handle);
// The same, remembered from an earlier look without asking again whether
// the process still runs: for a request whose failure tells that anyway
// (the receiver checks the handle against its own windows). Whoever finds
// the owner gone calls ForgetOwnerOfHandle.
std::optional<ProcessIdentity> RememberedOwnerOfHandle(std::uint32_t handle);
void ForgetOwnerOfHandle(std::uint32_t handle);

} // namespace zk3x::window::detail
