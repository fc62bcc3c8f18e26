#include "platform/base/wait.h"

#include "platform/base/clock.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {

using zk3x::base::KernelObject;
std::size_t blockedWaits = 0; // guarded by WaitLock()

// How often a wait re-checks objects that another process signals.
constexpr auto kForeignPollPeriod = std::chrono::milliseconds(2);

// Tries to satisfy the wait once; WaitLock() is held. Returns WAIT_TIMEOUT
// when the wait must go on.
DWORD TrySatisfy(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll) {
    if (waitAll) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (!objects[i]->IsSignaled()) {
                for (std::size_t j = 0; j < i; ++j)
                    objects[j]->Unreserve();
                return WAIT_TIMEOUT;
            }
        }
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

} // namespace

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

    // Time-outs run on the installed clock, so that a test clock decides
    // when they expire; an INFINITE wait never looks at it.
    const bool forever = milliseconds == INFINITE;
    zk3x::base::Clock& clock = zk3x::base::CurrentClock();
    const auto deadline = clock.Now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
    auto& condition = zk3x::base::WaitCondition();
    std::unique_lock lock(zk3x::base::WaitLock());
    for (;;) {
        const DWORD result = TrySatisfy(objects, waitAll != FALSE);
        if (result != WAIT_TIMEOUT)
            return result;
        // Not read for an INFINITE wait: a test clock may be gone before it ends.
        const auto now = forever ? deadline : clock.Now();
        if (!forever && now >= deadline)
            return WAIT_TIMEOUT;
        ++blockedWaits;
        if (foreign) {
            // Another process changes the state without telling us: look
            // again after a short real time (or sooner at the deadline).
            auto period =
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(kForeignPollPeriod);
            if (!forever && deadline - now < period)
                period = deadline - now;
            condition.wait_for(lock, period);
        } else if (forever) {
            condition.wait(lock);
        } else {
            clock.WaitUntil(lock, condition, deadline);
        }
        --blockedWaits;
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

namespace zk3x::base::testing {

std::size_t BlockedWaits() {
    std::lock_guard guard(WaitLock());
    return blockedWaits;
}

bool AwaitBlockedWaits(std::size_t count, std::chrono::milliseconds realTimeout) {
    const auto end = std::chrono::steady_clock::now() + realTimeout;
    while (BlockedWaits() < count) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace zk3x::base::testing
