// The object of the test class, shared by the in-process tests and the test
// server program.
#pragma once

#include "platform/automation/automation_object.h"
#include "platform/automation/dispatch_error.h"
#include "platform/automation/local_server.h"
#include "platform/automation/tests/test_class.h"

#include <atomic>
#include <functional>
#include <thread>
#include <unistd.h>

namespace zk3x::automation::test {

// Each failure leaves Invoke as a DispatchError, and a normal return carries the result. The
// object holds references to the server and the shared number, so both must outlive it.
class TestObject : public AutomationObject {
public:
    TestObject(LocalServer& server, std::atomic<std::uint32_t>& shared,
               std::function<void()> terminate)
        : server_(server), shared_(shared), terminate_(std::move(terminate)) {}

    Variant Invoke(DISPID id, InvokeKind kind, std::span<Variant> args) override {
        const MemberSignature* member = FindMember(kTestMembers, id, kind);
        if (member == nullptr)
            throw DispatchError(status::kMemberNotFound, "", "");
        // Converts args in place and refuses a wrong count, which is why the cases below index
        // args unchecked. A case must not read more arguments than its signature in kTestMembers
        // lists.
        if (auto rc = CoerceArguments(*member, args); rc != status::kOk)
            throw DispatchError(rc, "", "");
        switch (id) {
        case dispid::SetNotificationHandle:
            SetNotifyWindow(args[0].AsUI4());
            return Variant::FromUI4(0);
        case dispid::GetPid:
            return Variant::FromUI4(static_cast<std::uint32_t>(::getpid()));
        case dispid::Add:
            return Variant::FromI4(args[0].AsI4() + args[1].AsI4());
        case dispid::Value:
            if (kind == InvokeKind::PropertyGet)
                return Variant::FromUI4(shared_.load());
            // The number lives outside the object, so a put through one object is seen by others
            // built on the same atomic.
            shared_.store(args[0].AsUI4());
            return {};
        case dispid::Outputs:
            if (args[0].AsUI4() != 0)
                return Variant::FromUI4(0xFFFFFFFF); // outputs stay as they were
            args[1].SetOut(7);
            args[2].SetOut(8);
            return Variant::FromUI4(0);
        case dispid::Fail:
            throw DispatchError(status::kException, "TestObject::Fail", "it failed");
        case dispid::Fire: {
            // Notifies from a thread other than the one running Invoke; the join ends it before
            // the captured references go.
            std::thread worker([&, a = args[0].AsUI4(), b = args[1].AsUI4(), c = args[2].AsUI4()] {
                server_.NotifyAll(a, b, c);
            });
            worker.join();
            // Answered once every client that answers has it, so a test
            // sees its notifications before the call returns.
            server_.DrainNotifications(std::chrono::milliseconds(kNotificationTimeoutMs));
            return {};
        }
        case dispid::FireHere:
            // Same as Fire, but notifying from the thread that runs Invoke.
            server_.NotifyAll(args[0].AsUI4(), args[1].AsUI4(), args[2].AsUI4());
            server_.DrainNotifications(std::chrono::milliseconds(kNotificationTimeoutMs));
            return {};
        // Ends the whole process at once, without destructors or exit handlers, so the call never
        // returns a result.
        case dispid::Crash:
            ::_exit(3);
        case dispid::Terminate:
            // Notifies and drains before terminate_ runs, so the message goes out ahead of
            // whatever that callback ends.
            server_.NotifyAll(0, 0, 4);
            server_.DrainNotifications(std::chrono::milliseconds(kNotificationTimeoutMs));
            // An empty std::function would throw when called.
            if (terminate_)
                terminate_();
            return {};
        case dispid::ObjectCount:
            return Variant::FromUI4(static_cast<std::uint32_t>(server_.ObjectCount()));
        case dispid::Narrow:
            // The negation is done in int and then narrowed: 5 gives -5, while -128 gives 128,
            // which wraps back to -128.
            return Variant::FromI1(static_cast<std::int8_t>(-args[0].AsI1()));
        }
        throw DispatchError(status::kMemberNotFound, "", "");
    }

private:
    LocalServer& server_;
    std::atomic<std::uint32_t>& shared_;
    std::function<void()> terminate_;
};

} // namespace zk3x::automation::test
