// The parts of the simulator that its translation units share: the private
// records of units, files, held requests and faults, and small text helpers.
#pragma once

#include "platform/base/event.h"
#include "platform/base/win_errors.h"
#include "platform/devices/fwa_driver.h"
#include "platform/devices/sim/simulator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace zk3x::devices::sim {

// Holds the records that carry a request through the simulator. A File passes its requests to the
// Simulator, which may park them as Held, spoil them with a Fault or answer them with a
// Completion. Files opened on the same plugged-in unit share one Presence, with its frame queue
// and notification event.
enum FaultKind { kFail, kHold, kWrongCode, kVanish };

inline constexpr std::uint32_t kStepSize = 32;
// The sample rate reply lists these from byte 12, so six rates need 36 bytes; a longer list must
// still fit in kSampleRateReplySize.
inline constexpr std::uint32_t kSupportedRates[] = {32000, 44100, 48000, 88200, 96000, 192000};

// The sizes are compared first, which keeps std::equal from reading past the end of b.
inline bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

inline std::string Upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

inline std::string Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

// Unique ids become part of device paths and file lines: letters, digits and
// underscores only.
inline bool IsValidUniqueId(std::string_view id) {
    return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

inline std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

using fwa::WordAt;

// Rounds to the nearest sample: 5000 microseconds at 44100 Hz is 220.5 and gives 221. The product
// needs 64 bits, since 100000 times 48000 already exceeds 32.
inline std::uint32_t SamplesFor(std::uint32_t microseconds, std::uint32_t rate) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(microseconds) * rate + 500000u) /
                                      1000000u);
}

struct Simulator::Presence {
    std::string uniqueId;
    DWORD entryId = 0;
    bool present = true;
    int openCount = 0;
    std::deque<Frame> queue; // unsolicited frames for GET_FCP_NOTIFICATION
    std::shared_ptr<base::Event> notifyEvent;
    std::uint64_t eventOwner = 0; // the file that set the event
};

struct Simulator::File final : DriverFile {
    File(std::shared_ptr<Simulator> owner, std::shared_ptr<Presence> unit, std::uint64_t number)
        : sim(std::move(owner)), presence(std::move(unit)), id(number) {}
    ~File() override { sim->Closed(*this); }
    void Submit(const std::shared_ptr<IoRequest>& request) override { sim->Submit(*this, request); }
    void Cancel(const std::shared_ptr<IoRequest>& request) override { sim->Cancel(request); }
    std::string Target() const { return presence ? presence->uniqueId : kStaticTarget; }

    // Keeps the simulator alive until the destructor has called Closed.
    const std::shared_ptr<Simulator> sim;
    const std::shared_ptr<Presence> presence; // null for the control device
    const std::uint64_t id;
};

struct Simulator::Held {
    std::shared_ptr<IoRequest> request;
    File* file; // valid while held: a closing file takes its requests back first
    bool commandLogged;
};

// The fault setters fill this by position, so the field order matters. Code 0 matches any request,
// and count is the number of hits left.
struct Simulator::Fault {
    int kind = kFail;
    std::string target;
    DWORD code = 0;
    DWORD error = 0;
    std::uint8_t responseCode = 0;
    int count = 1;
};

// Worked out under the lock, delivered after it is released.
struct Simulator::Completion {
    std::shared_ptr<IoRequest> request;
    DWORD status = ERROR_SUCCESS;
    std::vector<std::uint8_t> data;
};

inline void CompleteAll(std::vector<std::shared_ptr<IoRequest>>& requests, DWORD status) {
    for (auto& request : requests)
        request->Complete(status);
}

} // namespace zk3x::devices::sim
