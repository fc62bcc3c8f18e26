// Kernel objects behind handles. Every waitable object (event, mutex,
// semaphore, thread, and the stand-ins for files that carry overlapped I/O)
// derives from KernelObject and lives in one process-wide handle table; a
// handle keeps its object alive until CloseHandle, and code that must keep an
// object past its handle (a driver holding a notify event) takes a reference.
#pragma once

#include "platform/base/win_types.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zk3x::base {

class KernelObject {
public:
    virtual ~KernelObject() = default;

    // The wait functions call these two with WaitLock() held.
    virtual bool IsSignaled() const { return false; }
    // Consumes the signal for the waiting thread (an auto-reset event resets,
    // a mutex becomes owned, a semaphore counts down). Returns true when the
    // acquisition found the object abandoned by a dead owner.
    virtual bool Acquire() { return false; }
    // An object whose state lives in another process can only answer
    // IsSignaled() truthfully by taking the signal there and then (a count,
    // an ownership); it gives it back here when the wait does not go on to
    // Acquire() it (WaitForMultipleObjects(all) with another object unset).
    virtual void Unreserve() {}
    // Objects whose state changes in another process can't wake waiters
    // through NotifyWaiters(); a wait on them re-checks on a short period.
    virtual bool SignaledElsewhere() const { return false; }
};

// The one lock that guards the signal state of every waitable object, and the
// condition that every change of it broadcasts. One lock for all keeps
// WaitForMultipleObjects(all) atomic without lock ordering.
std::mutex& WaitLock();
void NotifyWaiters(); // call with or without WaitLock() held, after a change
std::condition_variable& WaitCondition();

HANDLE InsertObject(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> ReferenceObject(HANDLE handle);
template <class T> std::shared_ptr<T> ReferenceAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(ReferenceObject(handle));
}
// Removes the handle from the table; false when it named nothing.
bool RemoveObject(HANDLE handle);
// Number of open handles, for leak checks in tests.
std::size_t OpenHandleCount();

} // namespace zk3x::base

BOOL CloseHandle(HANDLE handle);
