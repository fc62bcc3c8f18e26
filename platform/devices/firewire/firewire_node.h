// What the FireWire backend's parts share: the state it keeps for each unit
// node (discovered on the bus, read and written by the bus thread and by the
// callers' transactions), the open files of units and of the static device,
// and small helpers. Internal to the backend.
#pragma once

#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/win_errors.h"
#include "platform/devices/firewire/firewire_backend.h"
#include "platform/devices/fwa_driver.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace zk3x::devices::firewire {
namespace detail {

constexpr int kAbiVersion = 4; // request2 events with the sender's node id
constexpr std::uint64_t kResetClosure = 1;
constexpr std::uint64_t kFcpClosure = 2;
constexpr DWORD kErrorBusReset = 1111; // ERROR_BUS_RESET
constexpr std::size_t kMaxRomQuadlets = 256;
constexpr std::size_t kEventBuffer = 4096;
constexpr std::uint32_t kStepSize = 32;
constexpr std::uint32_t kSupportedRates[] = {32000, 44100, 48000, 88200, 96000, 192000};

inline std::string Upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

inline bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

inline std::string GuidText(std::uint64_t guid) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(guid));
    return text;
}

using fwa::WordAt;

inline DWORD FromErrno(int error) {
    switch (error) {
    case ENODEV:
    case ENOENT:
    case ENXIO:
        return ERROR_DEVICE_NOT_CONNECTED;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

inline std::uint32_t SamplesFor(std::uint32_t microseconds, std::uint32_t rate) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(microseconds) * rate + 500000u) /
                                      1000000u);
}

inline bool IsSupportedRate(std::uint32_t hz) {
    return std::find(std::begin(kSupportedRates), std::end(kSupportedRates), hz) !=
           std::end(kSupportedRates);
}

inline base::SystemClock& MachineClock() {
    static auto* clock = new base::SystemClock;
    return *clock;
}

} // namespace detail

// ---- the state of one unit ----

struct FirewireBackend::Outbound {
    bool done = false;
    std::uint32_t rcode = 0;
    std::vector<std::uint8_t> data;
};

struct FirewireBackend::Node {
    Node(std::shared_ptr<Kernel> k, int descriptor) : kernel(std::move(k)), fd(descriptor) {}
    ~Node() {
        if (fd >= 0)
            kernel->Close(fd);
    }

    const std::shared_ptr<Kernel> kernel;
    const int fd;
    std::string devnode;
    ConfigRom rom;
    int family = 0;
    std::string path;
    DWORD entryId = 0;

    std::mutex lock;
    std::condition_variable changed;
    bool present = true;                        // guarded by lock
    std::uint32_t nodeId = 0;                   // guarded by lock
    std::uint32_t generation = 0;               // guarded by lock
    std::uint32_t card = 0;                     // guarded by lock
    std::uint64_t nextClosure = 0x100;          // guarded by lock
    std::map<std::uint64_t, Outbound> outbound; // guarded by lock
    // The FCP transaction in flight: its command and, once here, its answer.
    bool waiting = false;                           // guarded by lock
    std::vector<std::uint8_t> command;              // guarded by lock
    std::vector<std::vector<std::uint8_t>> answers; // guarded by lock
    // NOTIFY commands whose final response is still to come.
    std::vector<std::vector<std::uint8_t>> watches; // guarded by lock
    std::deque<std::vector<std::uint8_t>> queue;    // unsolicited frames; guarded
    std::shared_ptr<base::Event> notifyEvent;       // guarded by lock
    std::uint64_t eventOwner = 0;                   // guarded by lock
    int openCount = 0;                              // guarded by lock

    std::mutex transactionLock; // one FCP transaction at a time on the node
};

struct FirewireBackend::UnitFile final : DriverFile {
    UnitFile(std::shared_ptr<FirewireBackend> owner, std::shared_ptr<Node> unit, std::uint64_t n)
        : backend(std::move(owner)), node(std::move(unit)), id(n) {
        std::lock_guard guard(node->lock);
        ++node->openCount;
    }
    ~UnitFile() override {
        std::lock_guard guard(node->lock);
        if (node->eventOwner == id) {
            node->notifyEvent.reset();
            node->eventOwner = 0;
        }
        if (--node->openCount <= 0)
            node->queue.clear();
    }
    void Submit(const std::shared_ptr<IoRequest>& request) override {
        backend->UnitRequest(*this, *request);
    }
    // Requests complete inside Submit: nothing is ever left to cancel.
    void Cancel(const std::shared_ptr<IoRequest>&) override {}

    const std::shared_ptr<FirewireBackend> backend;
    const std::shared_ptr<Node> node;
    const std::uint64_t id;
};

struct FirewireBackend::StaticFile final : DriverFile {
    explicit StaticFile(std::shared_ptr<FirewireBackend> owner) : backend(std::move(owner)) {}
    void Submit(const std::shared_ptr<IoRequest>& request) override {
        backend->StaticRequest(*request);
    }
    void Cancel(const std::shared_ptr<IoRequest>&) override {}
    const std::shared_ptr<FirewireBackend> backend;
};

} // namespace zk3x::devices::firewire
