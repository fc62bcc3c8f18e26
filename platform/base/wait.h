// WaitForSingleObject and WaitForMultipleObjects over every kernel object.
#pragma once

#include "platform/base/win_types.h"

#include <chrono>
#include <cstddef>

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

namespace zk3x::base::testing {
// Threads blocked in a wait function right now (their deadline is fixed), so
// that a test can advance a ManualClock only once a waiter is in place.
std::size_t BlockedWaits();
// Returns when at least `count` threads are blocked in waits, or false after
// `realTimeout` of real time.
bool AwaitBlockedWaits(std::size_t count, std::chrono::milliseconds realTimeout);
} // namespace zk3x::base::testing
