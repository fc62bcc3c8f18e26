#include "platform/devices/firewire/firewire_backend.h"

#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/win_errors.h"
#include "platform/devices/device_broadcast.h"
#include "platform/devices/firewire/avc_frames.h"
#include "platform/devices/fwa_driver.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/firewire-cdev.h>
#include <linux/firewire-constants.h>
#include <unistd.h>

namespace zk3x::devices::firewire {
namespace {

constexpr int kAbiVersion = 4; // request2 events with the sender's node id
constexpr std::uint64_t kResetClosure = 1;
constexpr std::uint64_t kFcpClosure = 2;
constexpr DWORD kErrorBusReset = 1111; // ERROR_BUS_RESET
constexpr std::size_t kMaxRomQuadlets = 256;
constexpr std::size_t kEventBuffer = 4096;
constexpr std::uint32_t kStepSize = 32;
constexpr std::uint32_t kSupportedRates[] = {32000, 44100, 48000, 88200, 96000, 192000};

std::string Upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string GuidText(std::uint64_t guid) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(guid));
    return text;
}

DWORD Word(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    return bytes.size() >= 4 * (index + 1) ? fwa::ReadWord(bytes.data() + 4 * index) : 0;
}

DWORD FromErrno(int error) {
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

std::uint32_t SamplesFor(std::uint32_t microseconds, std::uint32_t rate) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(microseconds) * rate + 500000u) /
                                      1000000u);
}

bool IsSupportedRate(std::uint32_t hz) {
    return std::find(std::begin(kSupportedRates), std::end(kSupportedRates), hz) !=
           std::end(kSupportedRates);
}

base::SystemClock& MachineClock() {
    static auto* clock = new base::SystemClock;
    return *clock;
}

} // namespace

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

// ---- discovery ----

namespace {

struct NodeInfo {
    int fd = -1;
    fw_cdev_get_info info{};
    fw_cdev_event_bus_reset reset{};
    std::optional<ConfigRom> rom;
};

// Opens the node and reads what GET_INFO tells; the descriptor stays open
// in the result (or is -1 with `error`).
NodeInfo ReadNode(Kernel& kernel, const std::string& devnode, int& error) {
    NodeInfo node;
    const int fd = kernel.Open(devnode);
    if (fd < 0) {
        error = -fd;
        return node;
    }
    std::uint32_t rom[kMaxRomQuadlets] = {};
    node.info.version = kAbiVersion;
    node.info.rom_length = sizeof rom;
    node.info.rom = reinterpret_cast<std::uintptr_t>(rom);
    node.info.bus_reset = reinterpret_cast<std::uintptr_t>(&node.reset);
    node.info.bus_reset_closure = kResetClosure;
    const int result = kernel.Ioctl(fd, FW_CDEV_IOC_GET_INFO, &node.info);
    if (result < 0) {
        kernel.Close(fd);
        error = -result;
        return node;
    }
    const std::size_t quadlets = std::min<std::size_t>(node.info.rom_length / 4, kMaxRomQuadlets);
    node.rom = ParseConfigRom(std::span<const std::uint32_t>(rom, quadlets));
    node.fd = fd;
    error = 0;
    return node;
}

void Describe(BusNode& seen, const ConfigRom& rom, const FamilyTable& table) {
    seen.guid = rom.guid;
    seen.vendorId = rom.vendorId;
    seen.modelId = rom.modelId;
    seen.avc = rom.HasAvcUnit();
    seen.family = 0;
    if (seen.avc)
        if (auto it = table.find({rom.vendorId, rom.modelId}); it != table.end())
            seen.family = it->second;
    seen.devicePath = DevicePathFor(seen.family, rom.guid);
}

void TellNoPermission(const std::string& devnode) {
    DriverLog("FireWire: no permission to open " + devnode +
              ": install the udev rule 70-zk3x-firewire.rules that comes with the programs "
              "(see README) and plug the unit in again");
}

} // namespace

BusScan ScanBus(Kernel& kernel, const FamilyTable& table) {
    BusScan scan;
    for (const auto& devnode : kernel.NodePaths()) {
        scan.controllerPresent = true;
        BusNode seen;
        seen.devnode = devnode;
        int error = 0;
        NodeInfo node = ReadNode(kernel, devnode, error);
        if (node.fd < 0) {
            seen.access = error == EACCES || error == EPERM ? BusNode::Access::NoPermission
                                                            : BusNode::Access::Failed;
            seen.error = error;
        } else {
            kernel.Close(node.fd);
            if (node.rom)
                Describe(seen, *node.rom, table);
        }
        scan.nodes.push_back(std::move(seen));
    }
    return scan;
}

std::shared_ptr<FirewireBackend> FirewireBackend::Create(Options options) {
    std::shared_ptr<FirewireBackend> backend(new FirewireBackend(std::move(options)));
    backend->Start();
    return backend;
}

FirewireBackend::FirewireBackend(Options options)
    : options_(std::move(options)), kernel_(options_.kernel) {
    if (!kernel_)
        kernel_ = LinuxKernel();
    if (::pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
}

FirewireBackend::~FirewireBackend() {
    Shutdown();
    for (int fd : wakePipe_)
        if (fd >= 0)
            ::close(fd);
}

base::Clock& FirewireBackend::Clock() const {
    return options_.clock != nullptr ? *options_.clock : MachineClock();
}

void FirewireBackend::Start() {
    // The monitor first: a node that comes while the others are read is not missed.
    monitor_ = kernel_->MonitorNodes();
    if (!monitor_)
        DriverLog("FireWire: udev can't be watched: units plugged in later are seen only when "
                  "the server starts again");
    const auto paths = kernel_->NodePaths();
    controllerPresent_ = !paths.empty();
    if (!controllerPresent_)
        DriverLog("FireWire: no FireWire controller (no /dev/fw* device)");
    for (const auto& devnode : paths) {
        BusNode seen;
        auto node = Discover(devnode, seen);
        std::lock_guard guard(tableLock_);
        seen_.push_back(seen);
        if (node)
            units_.push_back(std::move(node));
    }
    busThread_ = std::thread([this] { BusLoop(); });
    std::thread([queue = broadcasts_] { BroadcastLoop(queue); }).detach();
}

std::shared_ptr<FirewireBackend::Node> FirewireBackend::Discover(const std::string& devnode,
                                                                 BusNode& seen) {
    seen.devnode = devnode;
    int error = 0;
    NodeInfo info = ReadNode(*kernel_, devnode, error);
    if (info.fd < 0) {
        seen.error = error;
        if (error == EACCES || error == EPERM) {
            seen.access = BusNode::Access::NoPermission;
            TellNoPermission(devnode);
        } else {
            seen.access = BusNode::Access::Failed;
        }
        return nullptr;
    }
    if (!info.rom) {
        kernel_->Close(info.fd);
        return nullptr;
    }
    Describe(seen, *info.rom, options_.familyTable ? options_.familyTable() : LoadFamilyTable());
    if (seen.family == 0) {
        kernel_->Close(info.fd);
        return nullptr;
    }
    // Our response register; the kernel shares it among its clients and
    // answers the unit's write itself.
    fw_cdev_allocate region{};
    region.offset = avc::kFcpResponseAddress;
    region.length = avc::kFcpRegisterSize;
    region.region_end = avc::kFcpResponseAddress + avc::kFcpRegisterSize;
    region.closure = kFcpClosure;
    if (const int result = kernel_->Ioctl(info.fd, FW_CDEV_IOC_ALLOCATE, &region); result < 0) {
        DriverLog("FireWire: " + devnode + ": the FCP response register can't be used (" +
                  std::strerror(-result) + ")");
        kernel_->Close(info.fd);
        seen.access = BusNode::Access::Failed;
        seen.error = -result;
        return nullptr;
    }
    auto node = std::make_shared<Node>(kernel_, info.fd);
    node->devnode = devnode;
    node->rom = *info.rom;
    node->family = seen.family;
    node->path = seen.devicePath;
    node->nodeId = info.reset.node_id;
    node->generation = info.reset.generation;
    node->card = info.info.card;
    std::lock_guard guard(tableLock_);
    auto [it, added] = entryIds_.try_emplace(node->rom.guid, nextEntryId_);
    if (added)
        ++nextEntryId_;
    node->entryId = it->second;
    return node;
}

void FirewireBackend::Arrived(const std::string& devnode) {
    {
        std::lock_guard guard(tableLock_);
        for (const auto& seen : seen_)
            if (seen.devnode == devnode)
                return;
    }
    BusNode seen;
    auto node = Discover(devnode, seen);
    // The broadcast is queued with the change, so that whoever sees the
    // unit and then flushes has heard of it.
    std::lock_guard guard(tableLock_);
    controllerPresent_ = true;
    seen_.push_back(seen);
    if (!node)
        return;
    units_.push_back(node);
    Post([name = Upper(node->path)] {
        PublishDeviceBroadcast(
            {DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, name});
    });
}

void FirewireBackend::Removed(const std::string& devnode) {
    std::shared_ptr<Node> node;
    {
        std::lock_guard guard(tableLock_);
        std::erase_if(seen_, [&](const BusNode& seen) { return seen.devnode == devnode; });
        for (auto& unit : units_)
            if (unit->devnode == devnode)
                node = unit;
    }
    if (node)
        Gone(node);
}

// The unit left the bus: everything waiting on it ends, and the server hears
// of it as Windows tells of a removal.
void FirewireBackend::Gone(const std::shared_ptr<Node>& node) {
    {
        std::lock_guard guard(node->lock);
        node->present = false;
        node->queue.clear();
        node->watches.clear();
    }
    node->changed.notify_all();
    std::lock_guard guard(tableLock_);
    if (std::erase(units_, node) == 0)
        return;
    std::erase_if(seen_, [&](const BusNode& seen) { return seen.devnode == node->devnode; });
    Post([name = Upper(node->path)] {
        PublishDeviceBroadcast(
            {DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, name});
        PublishDeviceBroadcast(
            {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, name});
    });
}

// ---- the bus thread ----

void FirewireBackend::Wake() {
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto ignored = ::write(wakePipe_[1], &byte, 1);
    }
}

void FirewireBackend::BusLoop() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Node>> polled;
    while (!stopping_) {
        fds.clear();
        polled.clear();
        fds.push_back({wakePipe_[0], POLLIN, 0});
        if (monitor_)
            fds.push_back({monitor_->Fd(), POLLIN, 0});
        {
            std::lock_guard guard(tableLock_);
            polled = units_;
        }
        for (auto& node : polled)
            fds.push_back({node->fd, POLLIN, 0});
        if (kernel_->Poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents != 0) {
            char drain[64];
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        if (stopping_)
            break;
        std::size_t next = 1;
        if (monitor_) {
            if (fds[1].revents & POLLIN)
                while (auto change = monitor_->Receive()) {
                    if (change->action == NodeChange::Action::Added)
                        Arrived(change->devnode);
                    else
                        Removed(change->devnode);
                }
            next = 2;
        }
        for (std::size_t i = 0; i < polled.size(); ++i)
            if (fds[next + i].revents != 0)
                ReadEvents(polled[i]);
    }
}

void FirewireBackend::ReadEvents(const std::shared_ptr<Node>& node) {
    alignas(8) std::uint8_t buffer[kEventBuffer];
    for (;;) {
        const ssize_t size = kernel_->Read(node->fd, buffer, sizeof buffer);
        if (size == -EAGAIN || size == -EINTR)
            return;
        if (size <= 0) {
            // The node went away under its descriptor (ENODEV): removed.
            Gone(node);
            return;
        }
        HandleEvent(*node, buffer, static_cast<std::size_t>(size));
    }
}

void FirewireBackend::HandleEvent(Node& node, const std::uint8_t* event, std::size_t size) {
    if (size < sizeof(fw_cdev_event_common))
        return;
    fw_cdev_event_common common;
    std::memcpy(&common, event, sizeof common);
    switch (common.type) {
    case FW_CDEV_EVENT_BUS_RESET: {
        if (size < sizeof(fw_cdev_event_bus_reset))
            return;
        fw_cdev_event_bus_reset reset;
        std::memcpy(&reset, event, sizeof reset);
        {
            std::lock_guard guard(node.lock);
            node.nodeId = reset.node_id;
            node.generation = reset.generation;
        }
        node.changed.notify_all();
        return;
    }
    case FW_CDEV_EVENT_RESPONSE: {
        if (size < sizeof(fw_cdev_event_response))
            return;
        fw_cdev_event_response response;
        std::memcpy(&response, event, sizeof response);
        const std::size_t length = std::min<std::size_t>(response.length, size - sizeof response);
        {
            std::lock_guard guard(node.lock);
            auto it = node.outbound.find(response.closure);
            if (it == node.outbound.end())
                return;
            it->second.done = true;
            it->second.rcode = response.rcode;
            it->second.data.assign(event + sizeof response, event + sizeof response + length);
        }
        node.changed.notify_all();
        return;
    }
    case FW_CDEV_EVENT_REQUEST2: {
        if (size < sizeof(fw_cdev_event_request2))
            return;
        fw_cdev_event_request2 request;
        std::memcpy(&request, event, sizeof request);
        const std::size_t length = std::min<std::size_t>(request.length, size - sizeof request);
        const bool fcp =
            request.offset >= avc::kFcpResponseAddress &&
            request.offset + length <= avc::kFcpResponseAddress + avc::kFcpRegisterSize &&
            (request.tcode == TCODE_WRITE_BLOCK_REQUEST ||
             request.tcode == TCODE_WRITE_QUADLET_REQUEST);
        if (fcp && length > 0) {
            bool fromUnit;
            {
                std::lock_guard guard(node.lock);
                // Every client of the register sees every unit's frames.
                fromUnit = request.card == node.card && request.source_node_id == node.nodeId &&
                           request.generation == node.generation;
            }
            if (fromUnit)
                Incoming(node, std::vector<std::uint8_t>(event + sizeof request,
                                                         event + sizeof request + length));
        }
        // The kernel has answered an FCP write already; the request is
        // released all the same, once it has been taken in.
        fw_cdev_send_response answer{};
        answer.rcode = fcp ? RCODE_COMPLETE : RCODE_ADDRESS_ERROR;
        answer.handle = request.handle;
        kernel_->Ioctl(node.fd, FW_CDEV_IOC_SEND_RESPONSE, &answer);
        return;
    }
    default:
        return;
    }
}

// A frame the unit wrote to our response register: the answer of the
// transaction in flight, or the final response of a NOTIFY kept earlier.
void FirewireBackend::Incoming(Node& node, std::vector<std::uint8_t> frame) {
    std::shared_ptr<base::Event> notify;
    {
        std::lock_guard guard(node.lock);
        if (frame[0] != avc::kChanged) {
            if (node.waiting && avc::Answers(node.command, frame)) {
                node.answers.push_back(std::move(frame));
                node.changed.notify_all();
            }
            return;
        }
        auto watch =
            std::find_if(node.watches.begin(), node.watches.end(),
                         [&](const auto& command) { return avc::Answers(command, frame); });
        if (watch == node.watches.end() || node.openCount <= 0)
            return;
        node.watches.erase(watch);
        node.queue.push_back(std::move(frame));
        notify = node.notifyEvent;
    }
    if (notify)
        notify->Set();
}

// ---- transactions, on the caller's thread ----

DWORD FirewireBackend::Transact(Node& node, const std::vector<std::uint8_t>& command,
                                std::vector<std::uint8_t>& answer) {
    std::lock_guard transaction(node.transactionLock);
    auto& clock = Clock();
    const bool notify = command[0] == avc::kNotify;
    bool resetRetried = false;
    int timeouts = 0;
    std::unique_lock guard(node.lock);
    auto finish = [&](DWORD status) {
        node.waiting = false;
        node.answers.clear();
        return status;
    };
    for (;;) {
        if (!node.present)
            return finish(ERROR_DEVICE_NOT_CONNECTED);
        const std::uint32_t generation = node.generation;
        const std::uint64_t closure = node.nextClosure++;
        node.outbound[closure] = Outbound{};
        node.waiting = true;
        node.command = command;
        node.answers.clear();
        fw_cdev_send_request write{};
        write.tcode = TCODE_WRITE_BLOCK_REQUEST;
        write.length = static_cast<std::uint32_t>(command.size());
        write.offset = avc::kFcpCommandAddress;
        write.closure = closure;
        write.data = reinterpret_cast<std::uintptr_t>(command.data());
        write.generation = generation;
        // The unit's time to answer runs from the send.
        auto deadline = clock.Now() + options_.responseTimeout;
        guard.unlock();
        const int sent = kernel_->Ioctl(node.fd, FW_CDEV_IOC_SEND_REQUEST, &write);
        guard.lock();
        if (sent < 0) {
            node.outbound.erase(closure);
            return finish(FromErrno(-sent));
        }
        bool interim = false;
        bool writeCut = false; // the write itself was refused for its old generation
        for (;;) {
            if (!node.present) {
                node.outbound.erase(closure);
                return finish(ERROR_DEVICE_NOT_CONNECTED);
            }
            if (!node.answers.empty()) {
                std::vector<std::uint8_t> frame = std::move(node.answers.front());
                node.answers.erase(node.answers.begin());
                if (frame[0] == avc::kInterim && !notify) {
                    interim = true;
                    deadline = clock.Now() + options_.interimTimeout;
                    continue;
                }
                if (notify && frame[0] == avc::kInterim) {
                    std::erase_if(node.watches,
                                  [&](const auto& kept) { return avc::SameTarget(kept, command); });
                    node.watches.push_back(command);
                }
                node.outbound.erase(closure);
                answer = std::move(frame);
                return finish(ERROR_SUCCESS);
            }
            auto written = node.outbound.find(closure);
            if (written != node.outbound.end() && written->second.done &&
                written->second.rcode != RCODE_COMPLETE) {
                if (written->second.rcode == RCODE_GENERATION) {
                    writeCut = true;
                    break;
                }
                const std::uint32_t rcode = written->second.rcode;
                node.outbound.erase(closure);
                DriverLog("FireWire: unit " + GuidText(node.rom.guid) +
                          " refused an FCP command (rcode " + std::to_string(rcode) + ")");
                return finish(ERROR_GEN_FAILURE);
            }
            if (clock.Now() >= deadline)
                break;
            clock.WaitUntil(guard, node.changed, deadline);
        }
        node.outbound.erase(closure);
        // A unit may drop the command it was carrying out when the bus
        // resets: the answer that didn't come is asked for once more on the
        // new generation.
        const bool reset = writeCut || node.generation != generation;
        if (reset && !resetRetried) {
            resetRetried = true;
            const auto until = clock.Now() + options_.responseTimeout;
            while (node.present && node.generation == generation && clock.Now() < until)
                clock.WaitUntil(guard, node.changed, until);
            continue;
        }
        if (writeCut)
            return finish(kErrorBusReset);
        if (!interim && timeouts < options_.timeoutRetries) {
            ++timeouts;
            continue;
        }
        DriverLog("FireWire: unit " + GuidText(node.rom.guid) +
                  (interim ? " sent no final response after its INTERIM one"
                           : " does not answer FCP commands"));
        return finish(ERROR_TIMEOUT);
    }
}

DWORD FirewireBackend::ReadBlock(Node& node, std::uint64_t address, std::uint32_t length,
                                 std::vector<std::uint8_t>& data) {
    auto& clock = Clock();
    std::unique_lock guard(node.lock);
    for (bool retried = false;; retried = true) {
        if (!node.present)
            return ERROR_DEVICE_NOT_CONNECTED;
        const std::uint32_t generation = node.generation;
        const std::uint64_t closure = node.nextClosure++;
        node.outbound[closure] = Outbound{};
        fw_cdev_send_request read{};
        read.tcode = TCODE_READ_BLOCK_REQUEST;
        read.length = length;
        read.offset = address;
        read.closure = closure;
        read.generation = generation;
        const auto deadline = clock.Now() + options_.readTimeout;
        guard.unlock();
        const int sent = kernel_->Ioctl(node.fd, FW_CDEV_IOC_SEND_REQUEST, &read);
        guard.lock();
        if (sent < 0) {
            node.outbound.erase(closure);
            return FromErrno(-sent);
        }
        auto it = node.outbound.find(closure);
        while (node.present && !it->second.done && clock.Now() < deadline)
            clock.WaitUntil(guard, node.changed, deadline);
        const Outbound result = std::move(it->second);
        node.outbound.erase(it);
        if (!node.present)
            return ERROR_DEVICE_NOT_CONNECTED;
        if (!result.done)
            return ERROR_TIMEOUT;
        if (result.rcode == RCODE_GENERATION && !retried) {
            const auto until = clock.Now() + options_.responseTimeout;
            while (node.present && node.generation == generation && clock.Now() < until)
                clock.WaitUntil(guard, node.changed, until);
            continue;
        }
        if (result.rcode != RCODE_COMPLETE)
            return result.rcode == RCODE_GENERATION ? kErrorBusReset : ERROR_GEN_FAILURE;
        data = result.data;
        return ERROR_SUCCESS;
    }
}

void FirewireBackend::UnitRequest(UnitFile& file, IoRequest& request) {
    Node& node = *file.node;
    const auto& in = request.Input();
    switch (request.Code()) {
    case fwa::kFcpRequest: {
        const DWORD length = Word(in, 1);
        if (in.size() < 8 || length < 3 || length > fwa::kFrameCapacity || 8 + length > in.size()) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        if (request.OutputSize() < fwa::kFcpResponseSize) {
            request.Complete(ERROR_INSUFFICIENT_BUFFER);
            return;
        }
        const std::vector<std::uint8_t> command(in.begin() + 8, in.begin() + 8 + length);
        std::vector<std::uint8_t> answer;
        const DWORD status = Transact(node, command, answer);
        if (status != ERROR_SUCCESS) {
            request.Complete(status);
            return;
        }
        std::vector<std::uint8_t> out(fwa::kFcpResponseSize, 0);
        const std::size_t size = std::min<std::size_t>(answer.size(), fwa::kFrameCapacity);
        fwa::WriteWord(out.data(), static_cast<DWORD>(size));
        std::copy(answer.begin(), answer.begin() + size, out.begin() + 4);
        request.Complete(ERROR_SUCCESS, out);
        return;
    }
    case fwa::kGetFcpNotification: {
        if (request.OutputSize() < fwa::kFcpResponseSize) {
            request.Complete(ERROR_INSUFFICIENT_BUFFER);
            return;
        }
        std::vector<std::uint8_t> frame;
        {
            std::lock_guard guard(node.lock);
            if (!node.present) {
                request.Complete(ERROR_DEVICE_NOT_CONNECTED);
                return;
            }
            if (node.queue.empty()) {
                request.Complete(ERROR_NO_MORE_ITEMS);
                return;
            }
            frame = std::move(node.queue.front());
            node.queue.pop_front();
        }
        std::vector<std::uint8_t> out(fwa::kFcpResponseSize, 0);
        const std::size_t size = std::min<std::size_t>(frame.size(), fwa::kFrameCapacity);
        fwa::WriteWord(out.data(), static_cast<DWORD>(size));
        std::copy(frame.begin(), frame.begin() + size, out.begin() + 4);
        request.Complete(ERROR_SUCCESS, out);
        return;
    }
    case fwa::kSetNotifyEvent: {
        if (in.size() < 8) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        const std::uint64_t value = static_cast<std::uint64_t>(Word(in, 0)) |
                                    (static_cast<std::uint64_t>(Word(in, 1)) << 32);
        auto event = base::ReferenceAs<base::Event>(reinterpret_cast<HANDLE>(value));
        if (!event) {
            request.Complete(ERROR_INVALID_HANDLE);
            return;
        }
        bool queued;
        {
            std::lock_guard guard(node.lock);
            if (!node.present) {
                request.Complete(ERROR_DEVICE_NOT_CONNECTED);
                return;
            }
            node.notifyEvent = event;
            node.eventOwner = file.id;
            queued = !node.queue.empty();
        }
        if (queued)
            event->Set();
        request.Complete(ERROR_SUCCESS);
        return;
    }
    case fwa::kClearNotifyEvent: {
        std::lock_guard guard(node.lock);
        node.notifyEvent.reset();
        node.eventOwner = 0;
        request.Complete(node.present ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED);
        return;
    }
    case fwa::kReadBlock: {
        if (in.size() < fwa::kReadBlockRequestSize) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        const std::uint64_t address =
            (static_cast<std::uint64_t>(Word(in, 1) & 0xFFFF) << 32) | Word(in, 0);
        const DWORD length = Word(in, 2);
        if (length > request.OutputSize()) {
            request.Complete(ERROR_INSUFFICIENT_BUFFER);
            return;
        }
        if (length == 0 || length > fwa::kFrameCapacity) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        std::vector<std::uint8_t> data;
        const DWORD status = ReadBlock(node, address, length, data);
        request.Complete(status, data);
        return;
    }
    default:
        request.Complete(ERROR_INVALID_FUNCTION);
        return;
    }
}

// ---- the static device ----

std::shared_ptr<FirewireBackend::Node> FirewireBackend::UnitByEntry(DWORD entryId) const {
    std::lock_guard guard(tableLock_);
    for (const auto& node : units_)
        if (node->entryId == entryId)
            return node;
    return nullptr;
}

std::vector<std::shared_ptr<FirewireBackend::Node>> FirewireBackend::PresentUnits() const {
    std::lock_guard guard(tableLock_);
    return units_;
}

// The rate goes to every unit through its plug signal formats: the stream
// from the computer (input plug) and to it (output plug).
DWORD FirewireBackend::ApplySampleRate(std::uint32_t hz) {
    std::lock_guard changing(rateLock_);
    for (const auto& node : PresentUnits())
        for (std::uint8_t opcode : {avc::kInputPlugSignalFormat, avc::kOutputPlugSignalFormat}) {
            std::vector<std::uint8_t> answer;
            const DWORD status = Transact(*node, avc::PlugSignalFormatControl(opcode, hz), answer);
            if (status != ERROR_SUCCESS)
                return status;
            if (answer[0] != avc::kAccepted) {
                DriverLog("FireWire: unit " + GuidText(node->rom.guid) + " refused the rate " +
                          std::to_string(hz));
                return ERROR_GEN_FAILURE;
            }
        }
    std::lock_guard guard(tableLock_);
    sampleRate_ = hz;
    return ERROR_SUCCESS;
}

void FirewireBackend::StaticRequest(IoRequest& request) {
    const auto& in = request.Input();
    const DWORD outSize = request.OutputSize();
    std::vector<std::uint8_t> out;
    auto needOut = [&](DWORD size) {
        if (outSize < size) {
            request.Complete(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        out.assign(size, 0);
        return true;
    };
    auto needIn = [&](DWORD size) {
        if (in.size() < size) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return false;
        }
        return true;
    };
    switch (request.Code()) {
    case fwa::kGetDeviceList: {
        if (!needOut(fwa::kDeviceListSize))
            return;
        const auto units = PresentUnits();
        const auto count = std::min<std::size_t>(units.size(), fwa::kMaxDevices);
        fwa::WriteWord(out.data(), static_cast<DWORD>(count));
        for (std::size_t i = 0; i < count; ++i)
            fwa::WriteWord(out.data() + 4 + 4 * i, units[i]->entryId);
        break;
    }
    case fwa::kGetDeviceEntry: {
        if (!needIn(4) || !needOut(fwa::kDeviceEntrySize))
            return;
        auto node = UnitByEntry(Word(in, 0));
        if (!node) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        fwa::WriteWord(out.data(), node->entryId);
        fwa::WriteWord(out.data() + 4, 0x00010000u | static_cast<DWORD>(node->family));
        std::string name;
        {
            std::lock_guard guard(tableLock_);
            auto it = names_.find(node->rom.guid);
            name = it != names_.end() ? it->second : FamilyName(node->family);
        }
        std::memcpy(out.data() + fwa::kDeviceEntryNameOffset, name.data(),
                    std::min<std::size_t>(name.size(), 255));
        for (int i = 0; i < 8; ++i) // EUI-64, most significant byte first
            out[264 + i] = static_cast<std::uint8_t>(node->rom.guid >> (56 - 8 * i));
        std::memcpy(out.data() + 272, node->path.data(),
                    std::min<std::size_t>(node->path.size(), 127));
        fwa::WriteWord(out.data() + 400, node->rom.vendorId);
        fwa::WriteWord(out.data() + 404, node->rom.modelId);
        break;
    }
    case fwa::kSetDeviceEntry: {
        if (!needIn(fwa::kDeviceEntrySize))
            return;
        auto node = UnitByEntry(Word(in, 0));
        const char* name = reinterpret_cast<const char*>(in.data() + fwa::kDeviceEntryNameOffset);
        const std::size_t length = strnlen(name, 256);
        if (!node || length == 256) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        std::lock_guard guard(tableLock_);
        names_[node->rom.guid].assign(name, length);
        break;
    }
    case fwa::kHaltStreaming:
    case fwa::kResumeStreaming:
        // Streaming belongs to the sound system; there is nothing to halt here.
        break;
    case fwa::kGetSampleRate: {
        if (!needOut(fwa::kSampleRateReplySize))
            return;
        std::lock_guard guard(tableLock_);
        fwa::WriteWord(out.data() + 4, sampleRate_);
        fwa::WriteWord(out.data() + 8, std::size(kSupportedRates));
        for (std::size_t i = 0; i < std::size(kSupportedRates); ++i)
            fwa::WriteWord(out.data() + 12 + 4 * i, kSupportedRates[i]);
        break;
    }
    case fwa::kSetSampleRate: {
        if (!needIn(fwa::kSampleRateRequestSize))
            return;
        const DWORD rate = Word(in, 1);
        if (!IsSupportedRate(rate)) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        if (const DWORD status = ApplySampleRate(rate); status != ERROR_SUCCESS) {
            request.Complete(status);
            return;
        }
        break;
    }
    case fwa::kGetReserve: {
        if (!needOut(fwa::kBufferRecordSize))
            return;
        std::lock_guard guard(tableLock_);
        fwa::WriteWord(out.data() + 12, reserve_);
        break;
    }
    case fwa::kSetReserve: {
        if (!needIn(fwa::kBufferRecordSize))
            return;
        std::lock_guard guard(tableLock_);
        reserve_ = Word(in, 3);
        break;
    }
    case fwa::kGetBuffer: {
        if (!needOut(fwa::kBufferRecordSize))
            return;
        std::lock_guard guard(tableLock_);
        fwa::WriteWord(out.data(), bufferMicroseconds_);
        fwa::WriteWord(out.data() + 4, sampleRate_);
        fwa::WriteWord(out.data() + 8, kStepSize);
        fwa::WriteWord(out.data() + 12, SamplesFor(bufferMicroseconds_, sampleRate_));
        break;
    }
    case fwa::kSetBuffer: {
        if (!needIn(fwa::kBufferRecordSize))
            return;
        if (Word(in, 0) == 0) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        std::lock_guard guard(tableLock_);
        bufferMicroseconds_ = Word(in, 0);
        break;
    }
    default:
        request.Complete(ERROR_INVALID_FUNCTION);
        return;
    }
    request.Complete(ERROR_SUCCESS, out);
}

// ---- the backend's face ----

std::shared_ptr<DriverFile> FirewireBackend::Open(std::string_view path, DWORD& error) {
    error = ERROR_FILE_NOT_FOUND;
    if (stopping_)
        return nullptr;
    if (SameText(path, kFwaStaticDevicePath)) {
        error = ERROR_SUCCESS;
        return std::make_shared<StaticFile>(shared_from_this());
    }
    static std::atomic<std::uint64_t> nextFile{1};
    for (const auto& node : PresentUnits())
        if (SameText(path, node->path)) {
            error = ERROR_SUCCESS;
            return std::make_shared<UnitFile>(shared_from_this(), node, nextFile++);
        }
    return nullptr;
}

std::vector<std::string> FirewireBackend::InterfacePaths(const GUID& interfaceClass) {
    std::vector<std::string> paths;
    if (interfaceClass == kFwaInterfaceClass)
        for (const auto& node : PresentUnits())
            paths.push_back(node->path);
    return paths;
}

std::vector<BusNode> FirewireBackend::Nodes() const {
    std::lock_guard guard(tableLock_);
    return seen_;
}

bool FirewireBackend::ControllerPresent() const {
    std::lock_guard guard(tableLock_);
    return controllerPresent_;
}

std::size_t FirewireBackend::UnitCount() const {
    std::lock_guard guard(tableLock_);
    return units_.size();
}

void FirewireBackend::Shutdown() {
    if (stopping_.exchange(true))
        return;
    Wake();
    if (busThread_.joinable())
        busThread_.join();
    {
        std::lock_guard guard(broadcasts_->lock);
        broadcasts_->stop = true;
    }
    broadcasts_->changed.notify_all();
    std::vector<std::shared_ptr<Node>> units;
    {
        std::lock_guard guard(tableLock_);
        units.swap(units_);
        seen_.clear();
    }
    for (auto& node : units) {
        {
            std::lock_guard guard(node->lock);
            node->present = false;
        }
        node->changed.notify_all();
    }
    monitor_.reset();
}

// ---- the broadcast thread ----

void FirewireBackend::Post(std::function<void()> task) {
    {
        std::lock_guard guard(broadcasts_->lock);
        if (broadcasts_->stop)
            return;
        broadcasts_->tasks.push_back(std::move(task));
    }
    broadcasts_->changed.notify_all();
}

void FirewireBackend::BroadcastLoop(std::shared_ptr<Broadcasts> queue) {
    std::unique_lock guard(queue->lock);
    for (;;) {
        queue->changed.wait(guard, [&] { return queue->stop || !queue->tasks.empty(); });
        if (queue->stop)
            return;
        auto task = std::move(queue->tasks.front());
        queue->tasks.pop_front();
        queue->running = true;
        guard.unlock();
        task();
        guard.lock();
        queue->running = false;
        queue->changed.notify_all();
    }
}

void FirewireBackend::Flush() {
    std::unique_lock guard(broadcasts_->lock);
    broadcasts_->changed.wait(guard, [this] {
        return broadcasts_->stop || (broadcasts_->tasks.empty() && !broadcasts_->running);
    });
}

} // namespace zk3x::devices::firewire
