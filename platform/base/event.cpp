/*
 * Implements events as a flag that changes under WaitLock, with a broadcast after each Set so that
 * waiters look again. The exported functions turn a handle into a counted reference first, so the
 * event outlives a CloseHandle made by another thread during the call.
 */
#include "platform/base/event.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"

#include <atomic>

namespace zk3x::base {
namespace {
std::atomic<int> failingCreations{0};
}

void Event::Set() {
    {
        std::lock_guard guard(WaitLock());
        signaled_ = true;
    }
    NotifyWaiters();
}

void Event::Reset() {
    std::lock_guard guard(WaitLock());
    signaled_ = false;
}

// Runs with WaitLock already held by the wait, so it must not lock again. An event has no owner,
// hence never reports abandonment.
bool Event::Acquire() {
    if (!manual_)
        signaled_ = false;
    return false;
}

namespace testing {
void FailEventCreations(int count) {
    failingCreations = count;
}
} // namespace testing

} // namespace zk3x::base

using zk3x::base::Event;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    // Claims one pending failure atomically; a failed exchange reloads `pending`. After
    // FailEventCreations(2), two calls fail in total, even across threads.
    int pending = zk3x::base::failingCreations.load();
    while (pending > 0 &&
           !zk3x::base::failingCreations.compare_exchange_weak(pending, pending - 1)) {
    }
    if (pending > 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Named events are not needed across processes by this system; a name is
    // accepted and ignored, which keeps each creation a new, private event.
    (void)name;
    SetLastError(ERROR_SUCCESS);
    return zk3x::base::InsertObject(
        std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
    auto object = zk3x::base::ReferenceAs<Event>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = zk3x::base::ReferenceAs<Event>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->Reset();
    return TRUE;
}
