#include "platform/base/wait.h"

#include <chrono>
#include <vector>

#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"

namespace {

using zk3x::base::KernelObject;
using SteadyClock = std::chrono::steady_clock;

// How often a wait re-checks objects that another process signals.
constexpr auto kForeignPollPeriod = std::chrono::milliseconds(2);

// Tries to satisfy the wait once; WaitLock() is held. Returns WAIT_TIMEOUT
// when the wait must go on.
DWORD TrySatisfy(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll) {
    if (waitAll) {
        for (const auto& object : objects)
            if (!object->IsSignaled())
                return WAIT_TIMEOUT;
        bool abandoned = false;
        for (const auto& object : objects)
            abandoned = object->Acquire() || abandoned;
        return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsSignaled()) {
            const bool abandoned = objects[i]->Acquire();
            return static_cast<DWORD>(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
        }
    }
    return WAIT_TIMEOUT;
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objects;
    objects.reserve(count);
    bool foreign = false;
    for (DWORD i = 0; i < count; ++i) {
        auto object = zk3x::base::ReferenceObject(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        foreign = foreign || object->SignaledElsewhere();
        objects.push_back(std::move(object));
    }

    const bool forever = milliseconds == INFINITE;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(zk3x::base::WaitLock());
    for (;;) {
        const DWORD result = TrySatisfy(objects, waitAll != FALSE);
        if (result != WAIT_TIMEOUT)
            return result;
        const auto now = SteadyClock::now();
        if (!forever && now >= deadline)
            return WAIT_TIMEOUT;
        auto until = forever ? now + std::chrono::hours(1) : deadline;
        if (foreign && until > now + kForeignPollPeriod)
            until = now + kForeignPollPeriod;
        zk3x::base::WaitCondition().wait_until(lock, until);
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
