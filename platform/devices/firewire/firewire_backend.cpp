/*
 * Finds the FireWire nodes, keeps open those whose ROM identifiers map to a family, and offers
 * them under driver device paths. Start reads the nodes already there and then starts the threads;
 * later changes go through Arrived, Removed and Gone, which update seen_ and units_ under
 * tableLock_ and queue the matching Windows broadcasts. BroadcastLoop runs that queue in order on
 * its own thread, and Flush waits until it is idle. Shutdown ends the bus thread first and empties
 * the tables after it.
 */
#include "platform/devices/device_broadcast.h"
#include "platform/devices/firewire/avc_frames.h"
#include "platform/devices/firewire/firewire_node.h"

#include <cstring>
#include <fcntl.h>
#include <linux/firewire-cdev.h>
#include <linux/firewire-constants.h>
#include <unistd.h>

namespace zk3x::devices::firewire {

using namespace detail;

// ---- discovery ----

namespace {

// With fd -1 the node couldn't be read. Otherwise the receiver must close fd, and rom may still be
// empty when the ROM didn't parse.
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
    // The kernel writes through these addresses during GET_INFO. The ROM buffer is local, so after
    // the return only the parsed node.rom may be used, not info.rom.
    node.info.rom = reinterpret_cast<std::uintptr_t>(rom);
    node.info.bus_reset = reinterpret_cast<std::uintptr_t>(&node.reset);
    node.info.bus_reset_closure = kResetClosure;
    const int result = kernel.Ioctl(fd, FW_CDEV_IOC_GET_INFO, &node.info);
    if (result < 0) {
        kernel.Close(fd);
        error = -result;
        return node;
    }
    // rom_length goes in as the buffer's size in bytes and comes back as the ROM's own length,
    // which can be larger; the clamp keeps the span inside the buffer.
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
    // Family 0 stands for a node that is no AV/C unit or isn't in the table; DevicePathFor then
    // gives an empty path.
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

// Takes a snapshot without a backend: each descriptor is closed again and no response register is
// claimed. A node that can't be opened still proves a controller and is listed with its errno.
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
    // The shared_ptr owns the object before Start launches the bus thread; shared_from_this, which
    // Open relies on, needs such an owner.
    std::shared_ptr<FirewireBackend> backend(new FirewireBackend(std::move(options)));
    backend->Start();
    return backend;
}

FirewireBackend::FirewireBackend(Options options)
    : options_(std::move(options)), kernel_(options_.kernel) {
    if (!kernel_)
        kernel_ = LinuxKernel();
    // O_NONBLOCK keeps a write to a full pipe from blocking. On failure both ends are -1, which
    // the destructor skips.
    if (::pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
}

FirewireBackend::~FirewireBackend() {
    // Joins the bus thread before the pipe's ends are closed.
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
        // Taken only after Discover, which locks tableLock_ itself. Units found here post no
        // arrival broadcast; Arrived does that for later ones.
        std::lock_guard guard(tableLock_);
        seen_.push_back(seen);
        if (node)
            units_.push_back(std::move(node));
    }
    busThread_ = std::thread([this] { BusLoop(); });
    // Detached and given its own reference to the queue instead of `this`, so a task still running
    // at Shutdown can finish after the backend is gone.
    std::thread([queue = broadcasts_] { BroadcastLoop(queue); }).detach();
}

// Returns a node only for a unit of a known family whose response register could be claimed; the
// Node then takes over the descriptor, and the other paths close it. `seen` is filled as far as
// the discovery got, also when null is returned. The caller must not hold tableLock_.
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
    // The table is fetched for each discovery, so a unit that joins later meets the current
    // entries.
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
    // The window from offset to region_end is exactly `length` long, so the kernel can place the
    // region only at the FCP response address.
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
    // The id belongs to the GUID, not to the devnode. With nextEntryId_ at 5, a new GUID gets 5
    // and the counter moves to 6; the same unit plugged in again finds its entry and is 5 once
    // more.
    auto [it, added] = entryIds_.try_emplace(node->rom.guid, nextEntryId_);
    if (added)
        ++nextEntryId_;
    node->entryId = it->second;
    return node;
}

void FirewireBackend::Arrived(const std::string& devnode) {
    {
        // A node that came while Start was reading can be both listed and announced by the
        // monitor; the second sighting ends here. The lock is let go before Discover takes it.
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
    // Nodes that yield no unit are listed too, so Nodes() can report a refused access.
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
    // The unit is copied out so that tableLock_ is free again when Gone takes it.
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
        // `present` changes under the node's lock and before the notify, so a waiter testing it
        // under that lock can't miss the change. This lock is released before tableLock_ is taken;
        // the two are not nested here.
        std::lock_guard guard(node->lock);
        node->present = false;
        node->queue.clear();
        node->watches.clear();
    }
    node->changed.notify_all();
    std::lock_guard guard(tableLock_);
    // Nothing erased means the unit was already taken out, so the removal isn't broadcast twice.
    if (std::erase(units_, node) == 0)
        return;
    std::erase_if(seen_, [&](const BusNode& seen) { return seen.devnode == node->devnode; });
    // Both messages go in one task, so no other queued broadcast comes between them.
    Post([name = Upper(node->path)] {
        PublishDeviceBroadcast(
            {DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, name});
        PublishDeviceBroadcast(
            {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, name});
    });
}

// ---- the backend's face ----

std::shared_ptr<DriverFile> FirewireBackend::Open(std::string_view path, DWORD& error) {
    error = ERROR_FILE_NOT_FOUND;
    if (stopping_)
        return nullptr;
    // The static path opens even when no unit is on the bus.
    if (SameText(path, kFwaStaticDevicePath)) {
        error = ERROR_SUCCESS;
        return std::make_shared<StaticFile>(shared_from_this());
    }
    // Shared by all backends in the process, so a file number isn't handed out twice.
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
    // Only the first call does the work; a later one returns at once, even if the first is still
    // busy.
    if (stopping_.exchange(true))
        return;
    Wake();
    // Joined before the tables are emptied, so the bus thread can't add a unit after the swap.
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
        // Swapped out so that each node's lock is taken without holding tableLock_.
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
        // Tasks posted after the stop are dropped.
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
        // Tested before the queue, so tasks still waiting at the stop are not run.
        if (queue->stop)
            return;
        auto task = std::move(queue->tasks.front());
        queue->tasks.pop_front();
        // Set under the same lock as the pop; otherwise Flush could see an empty queue while the
        // last task still runs.
        queue->running = true;
        // Unlocked while the task runs, so that Post isn't held up by it and the task itself may
        // post.
        guard.unlock();
        task();
        guard.lock();
        queue->running = false;
        queue->changed.notify_all();
    }
}

// Must not be called from a queued task: `running` stays true until that task returns, so the wait
// would last until a stop. A stop also ends the wait, with tasks possibly left unrun.
void FirewireBackend::Flush() {
    std::unique_lock guard(broadcasts_->lock);
    broadcasts_->changed.wait(guard, [this] {
        return broadcasts_->stop || (broadcasts_->tasks.empty() && !broadcasts_->running);
    });
}

} // namespace zk3x::devices::firewire
