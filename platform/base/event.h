// Events: auto-reset (one waiter consumes the signal) and manual-reset (stays
// signalled until reset).
#pragma once

#include "platform/base/kernel_object.h"

#include <memory>

namespace zk3x::base {

class Event final : public KernelObject {
public:
    Event(bool manualReset, bool initialState) : manual_(manualReset), signaled_(initialState) {}

    void Set();
    void Reset();
    bool IsManualReset() const { return manual_; }

    bool IsSignaled() const override { return signaled_; }
    bool Acquire() override;

private:
    const bool manual_;
    bool signaled_; // guarded by WaitLock()
};

namespace testing {
// Makes the next `count` event creations fail (CreateEventA returns null with
// ERROR_NOT_ENOUGH_MEMORY), for the paths that must survive it.
void FailEventCreations(int count);
} // namespace testing

} // namespace zk3x::base

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
