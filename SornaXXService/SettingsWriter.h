// Writes the server's settings (a unit's mixer set, the sample rate) without
// ever holding up the main thread on the store.
//
// A write is tried at once, in one transaction that doesn't wait for the
// store's lock. When another program holds the store locked, or the store
// can't be written, the values are kept in memory (newer values of the same
// section replace older ones) and a thread of the writer tries again every
// quarter of a second; the exit flushes what is left, bounded. Each section
// that has to wait is logged once, so is its late write, and so is what is
// finally lost.
#pragma once

#include "platform/base/win_types.h"
#include "platform/settings/profile.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CSettingsWriter {
public:
    using Values = std::vector<std::pair<std::string, int>>;
    static constexpr std::chrono::milliseconds kRetryInterval{250};

    explicit CSettingsWriter(zk3x::settings::Profile profile);
    // What is still waiting then is lost (and logged); call Flush first.
    ~CSettingsWriter();
    CSettingsWriter(const CSettingsWriter&) = delete;
    CSettingsWriter& operator=(const CSettingsWriter&) = delete;

    // `label` names the operation in the log lines. True when the values
    // are in the store now, false when they wait.
    bool Write(const char* label, const std::string& section, const Values& values);
    // Tries what waits until it is written or `bound` (platform clock) has
    // passed; false when something is still waiting.
    bool Flush(std::chrono::milliseconds bound);
    std::size_t Waiting() const;

private:
    struct Pending {
        const char* label = "";
        std::map<std::string, int> values;
    };

    // With lock_ held: tries every waiting section once.
    void TryPending();
    void Run();

    zk3x::settings::Profile profile_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, Pending> pending_; // by section
    bool stop_ = false;
    std::thread thread_;
};
