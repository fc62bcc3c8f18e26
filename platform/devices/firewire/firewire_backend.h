// The driver backend for real units on Linux: the kernel's FireWire core
// through its character devices. Each node whose configuration ROM has an
// AV/C unit listed in the family table becomes a unit interface with a device
// path of the driver's shape; FCP frames travel as block writes to the unit's
// command register and come back as writes to our response register; the
// static device's driver-wide functions are answered by the backend itself.
//
// Threads: a request runs on the caller's thread and waits there for its
// answer (one FCP transaction at a time per node); one bus thread reads the
// nodes' events (responses, bus resets, incoming FCP frames, removal) and the
// udev monitor; one broadcast thread publishes arrivals and removals, so that
// a window answering them never holds up the bus.
#pragma once

#include "platform/base/clock.h"
#include "platform/devices/driver_backend.h"
#include "platform/devices/firewire/config_rom.h"
#include "platform/devices/firewire/family_table.h"
#include "platform/devices/firewire/kernel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zk3x::devices::firewire {

// One node as discovery saw it, ours or not.
struct BusNode {
    enum class Access { Opened, NoPermission, Failed };
    std::string devnode;
    Access access = Access::Opened;
    int error = 0; // errno when not opened
    std::uint64_t guid = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t modelId = 0;
    bool avc = false;
    int family = 0;         // 0: not ours
    std::string devicePath; // for units of a family
};

struct Options {
    std::shared_ptr<Kernel> kernel;
    // Time-outs of the bus run on this clock; null: the machine's clock.
    base::Clock* clock = nullptr;
    // A unit answers an FCP command within 100 ms (AV/C); one more try follows.
    std::chrono::milliseconds responseTimeout{100};
    int timeoutRetries = 1;
    // After an INTERIM response the final one may take longer.
    std::chrono::milliseconds interimTimeout{10000};
    // Block reads of unit memory.
    std::chrono::milliseconds readTimeout{2000};
    // The (vendor, model) -> family table; null: the settings store's.
    std::function<FamilyTable()> familyTable;
};

// What a scan of the bus finds, without keeping anything open.
struct BusScan {
    bool controllerPresent = false;
    std::vector<BusNode> nodes;
};
BusScan ScanBus(Kernel& kernel, const FamilyTable& table);

class FirewireBackend final : public DriverBackend,
                              public std::enable_shared_from_this<FirewireBackend> {
public:
    static std::shared_ptr<FirewireBackend> Create(Options options);
    ~FirewireBackend() override;
    FirewireBackend(const FirewireBackend&) = delete;
    FirewireBackend& operator=(const FirewireBackend&) = delete;

    std::shared_ptr<DriverFile> Open(std::string_view path, DWORD& error) override;
    std::vector<std::string> InterfacePaths(const GUID& interfaceClass) override;

    // Every node seen since start that is still there, in discovery order.
    std::vector<BusNode> Nodes() const;
    bool ControllerPresent() const;
    std::size_t UnitCount() const;
    // Waits until the broadcasts queued so far are published.
    void Flush();
    void Shutdown();

    struct Node;

private:
    struct UnitFile;
    struct StaticFile;
    struct Outbound;
    struct Broadcasts;

    explicit FirewireBackend(Options options);
    void Start();

    std::shared_ptr<Node> Discover(const std::string& devnode, BusNode& seen);
    void Arrived(const std::string& devnode);
    void Removed(const std::string& devnode);
    void Gone(const std::shared_ptr<Node>& node);
    void BusLoop();
    void ReadEvents(const std::shared_ptr<Node>& node);
    void HandleEvent(Node& node, const std::uint8_t* event, std::size_t size);
    void Incoming(Node& node, std::vector<std::uint8_t> frame);

    // Caller-thread work.
    DWORD Transact(Node& node, const std::vector<std::uint8_t>& command,
                   std::vector<std::uint8_t>& answer);
    DWORD ReadBlock(Node& node, std::uint64_t address, std::uint32_t length,
                    std::vector<std::uint8_t>& data);
    void UnitRequest(UnitFile& file, IoRequest& request);
    void StaticRequest(IoRequest& request);
    DWORD ApplySampleRate(std::uint32_t hz);
    std::shared_ptr<Node> UnitByEntry(DWORD entryId) const;
    std::vector<std::shared_ptr<Node>> PresentUnits() const;
    base::Clock& Clock() const;

    void Post(std::function<void()> task);
    static void BroadcastLoop(std::shared_ptr<Broadcasts> queue);
    void Wake();

    Options options_;
    std::shared_ptr<Kernel> kernel_;
    std::unique_ptr<NodeMonitor> monitor_;
    bool controllerPresent_ = false;

    mutable std::mutex tableLock_;
    std::vector<std::shared_ptr<Node>> units_;   // present units, enumeration order
    std::vector<BusNode> seen_;                  // every node present; guarded
    std::map<std::uint64_t, DWORD> entryIds_;    // by GUID; guarded
    std::map<std::uint64_t, std::string> names_; // the entries' names by GUID; guarded
    DWORD nextEntryId_ = 0x1001;                 // guarded
    std::uint32_t sampleRate_ = 48000;           // guarded
    std::uint32_t bufferMicroseconds_ = 5333;    // guarded
    std::uint32_t reserve_ = 2000;               // guarded
    std::mutex rateLock_;                        // one rate change at a time

    std::atomic<bool> stopping_{false};
    int wakePipe_[2] = {-1, -1};
    std::thread busThread_;

    // The broadcast thread's queue. The thread owns it with the backend: a
    // window that takes its time over a broadcast never holds up the
    // backend's end, which lets the thread finish on its own.
    struct Broadcasts {
        std::mutex lock;
        std::condition_variable changed;
        std::deque<std::function<void()>> tasks; // guarded by lock
        bool running = false;                    // guarded by lock
        bool stop = false;                       // guarded by lock
    };
    std::shared_ptr<Broadcasts> broadcasts_ = std::make_shared<Broadcasts>();
};

} // namespace zk3x::devices::firewire
