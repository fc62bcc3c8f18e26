// The server side of one automation object: what a class factory makes for
// each client creation. The local server calls Invoke on its main thread, one
// call at a time, in the order the calls arrive.
#pragma once

#include "platform/automation/dispatch_types.h"
#include "platform/automation/variant.h"

#include <atomic>
#include <functional>
#include <memory>
#include <span>

namespace zk3x::automation {

class AutomationObject {
public:
    virtual ~AutomationObject() = default;

    // Arguments in declaration order (a property put's value last). Output
    // arguments (ByRefUI4) may be written with SetOut; their values go back
    // to the caller. A failure the caller should see is thrown as
    // DispatchError; any other exception reaches the caller as an
    // automation exception with its text.
    virtual Variant Invoke(DISPID dispid, InvokeKind kind, std::span<Variant> args) = 0;

    // The client window that notifications go to, 0 for none. Workers read
    // it while the main thread changes it.
    void SetNotifyWindow(DWORD window) { notifyWindow_.store(window); }
    DWORD NotifyWindow() const { return notifyWindow_.load(); }

private:
    std::atomic<DWORD> notifyWindow_{0};
};

// Makes the object for one creation; null (or a throw) fails that creation.
using ObjectFactory = std::function<std::unique_ptr<AutomationObject>()>;

} // namespace zk3x::automation
