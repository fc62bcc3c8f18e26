// Critical sections: process-local, re-entrant locks. A thread that holds one
// may enter it again (the unit lock is taken inside operations that already
// hold it) and must leave it as often as it entered.
#pragma once

#include "platform/base/win_types.h"

#include <mutex>

// Declared as a member or a global and used through the functions below, as
// the programs do; neither copyable nor movable, like the lock it wraps.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

namespace zk3x::base {

// The same lock for our own code; a standard Lockable, so std::lock_guard,
// std::unique_lock and std::scoped_lock work on it.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

} // namespace zk3x::base
