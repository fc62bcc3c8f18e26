/*
 * Writes sets of named values to the profile without waiting for a locked store, and keeps those
 * that fail in pending_, one merged set per section. Write tries at once on the caller's thread;
 * what is left is tried again by the worker in Run, by later writes to a waiting section and by
 * Flush. lock_ guards pending_ and stop_, and is held during the store writes too.
 */
#include "SornaXXService/SettingsWriter.h"

#include "SornaXXService/ServiceLog.h"
#include "platform/base/clock.h"

#include <algorithm>

namespace {

using zk3x::settings::Profile;

std::string Why(LONG code) {
    return code == ERROR_BUSY
               ? "the settings store is locked by another program"
               : "the settings store can't be written (error " + std::to_string(code) + ")";
}

} // namespace

CSettingsWriter::CSettingsWriter(Profile profile) : profile_(std::move(profile)) {
    // Started in the body, when all members are constructed, since Run uses them at once.
    thread_ = std::thread([this] { Run(); });
}

// Makes no last attempt to write: a caller that wants waiting sets stored must call Flush first.
// The lock is released before the join because the worker needs it to leave its wait.
CSettingsWriter::~CSettingsWriter() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
        for (const auto& [section, pending] : pending_)
            ServerLog().Log(pending.label, "Settings of " + section +
                                               " lost: " + std::to_string(pending.values.size()) +
                                               " values were never written");
        pending_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

bool CSettingsWriter::Write(const char* label, const std::string& section, const Values& values) {
    std::lock_guard guard(lock_);
    auto waiting = pending_.find(section);
    if (waiting == pending_.end()) {
        const LONG r = profile_.WriteProfileInts(section, values, Profile::StoreWait::No);
        if (r == ERROR_SUCCESS)
            return true;
        Pending& pending = pending_[section];
        pending.label = label;
        for (const auto& [name, value] : values)
            pending.values[name] = value;
        ServerLog().Log(label, "Settings of " + section + " wait: " + Why(r));
        changed_.notify_all();
        return false;
    }
    // Newer values join what waits; they go out together, in order of names.
    waiting->second.label = label;
    // With A=1 and B=2 waiting, a new B=3 leaves A=1 and B=3.
    for (const auto& [name, value] : values)
        waiting->second.values[name] = value;
    TryPending();
    // TryPending may have erased the entry, which makes the iterator invalid, so the section is
    // looked up again.
    return pending_.find(section) == pending_.end();
}

void CSettingsWriter::TryPending() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        const Values values(it->second.values.begin(), it->second.values.end());
        if (profile_.WriteProfileInts(it->first, values, Profile::StoreWait::No) == ERROR_SUCCESS) {
            ServerLog().Log(it->second.label, "Settings of " + it->first + " written late");
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    changed_.notify_all();
}

bool CSettingsWriter::Flush(std::chrono::milliseconds bound) {
    zk3x::base::Clock& clock = zk3x::base::CurrentClock();
    const auto deadline = clock.Now() + bound;
    std::unique_lock lock(lock_);
    for (;;) {
        TryPending();
        if (pending_.empty())
            return true;
        // Checked after the attempt, so even a zero bound tries once; on false the sets stay
        // pending.
        if (clock.Now() >= deadline)
            return false;
        clock.WaitUntil(lock, changed_, std::min(deadline, clock.Now() + kRetryInterval));
    }
}

std::size_t CSettingsWriter::Waiting() const {
    std::lock_guard guard(lock_);
    return pending_.size();
}

void CSettingsWriter::Run() {
    std::unique_lock lock(lock_);
    while (!stop_) {
        if (pending_.empty()) {
            // With nothing to retry there is no time limit; stop_ and pending_ are tested again
            // after a wake-up.
            changed_.wait(lock);
            continue;
        }
        zk3x::base::Clock& clock = zk3x::base::CurrentClock();
        clock.WaitUntil(lock, changed_, clock.Now() + kRetryInterval);
        if (!stop_)
            TryPending();
    }
}
