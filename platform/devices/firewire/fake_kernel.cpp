#include "platform/devices/firewire/fake_kernel.h"

#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/wait.h"
#include "platform/base/win_errors.h"
#include "platform/devices/firewire/avc_frames.h"
#include "platform/devices/fwa_driver.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <linux/firewire-cdev.h>
#include <linux/firewire-constants.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace zk3x::devices::firewire {
namespace {

constexpr std::uint32_t kLocalNodeId = 0xFFC0;
constexpr std::uint64_t kControllerGuid = 0x0000'5A4B'0000'0001ull;

void Signal(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(fd, &one, sizeof one);
}
void Consume(int fd) {
    std::uint64_t value;
    [[maybe_unused]] auto ignored = ::read(fd, &value, sizeof value);
}

template <class Event>
std::vector<std::uint8_t> EventBytes(const Event& event, std::span<const std::uint8_t> data = {}) {
    std::vector<std::uint8_t> bytes(sizeof event + data.size());
    std::memcpy(bytes.data(), &event, sizeof event);
    if (!data.empty())
        std::memcpy(bytes.data() + sizeof event, data.data(), data.size());
    return bytes;
}

std::optional<std::uint64_t> GuidOf(std::string_view uniqueId) {
    if (uniqueId.empty() || uniqueId.size() > 16)
        return std::nullopt;
    std::uint64_t guid = 0;
    auto [end, error] =
        std::from_chars(uniqueId.data(), uniqueId.data() + uniqueId.size(), guid, 16);
    if (error != std::errc() || end != uniqueId.data() + uniqueId.size())
        return std::nullopt;
    return guid;
}

} // namespace

SimulatedIds IdsOfModel(const sim::UnitModel& model) {
    // Made-up identifiers of the simulated makers; no real unit carries them.
    const std::string_view maker(model.vendorModel);
    std::uint32_t vendor = 0xF0F000;
    if (maker.starts_with("KORVEL"))
        vendor = 0xF0F001;
    else if (maker.starts_with("QUORVIN"))
        vendor = 0xF0F002;
    else if (maker.starts_with("VOSKA"))
        vendor = 0xF0F003;
    return {vendor, 0x000100u + static_cast<std::uint32_t>(model.family)};
}

FamilyTable SimulatedFamilyTable() {
    FamilyTable table;
    for (const auto& model : sim::AllModels())
        if (model.family >= 1) {
            const auto ids = IdsOfModel(model);
            table[{ids.vendorId, ids.modelId}] = model.family;
        }
    return table;
}

// ---- the bus ----

struct FakeKernel::State : std::enable_shared_from_this<State> {
    struct Node;
    struct Job {
        bool read = false;
        int fd = -1;
        std::uint64_t closure = 0;
        std::vector<std::uint8_t> frame;
        std::uint64_t address = 0;
        std::uint32_t length = 0;
    };
    struct Node {
        std::string devnode;
        std::string uniqueId; // the simulator's; empty for the controller
        ConfigRom rom;
        std::vector<std::uint32_t> romQuadlets;
        std::uint32_t nodeId = kLocalNodeId;
        bool present = true;
        std::shared_ptr<DriverFile> simFile;
        std::deque<Job> jobs;
        std::shared_ptr<IoRequest> inFlight;
        HANDLE jobEvent = nullptr, notifyEvent = nullptr, stopEvent = nullptr;
        std::thread worker;
        State* owner = nullptr;
    };
    struct Client {
        int fd = -1;
        std::shared_ptr<Node> node;
        bool started = false;
        std::uint64_t resetClosure = 0;
        bool fcp = false;
        std::uint64_t fcpClosure = 0;
        std::deque<std::vector<std::uint8_t>> events;
        bool gone = false;
    };
    struct Held {
        std::shared_ptr<Node> node;
        std::vector<std::uint8_t> frame;
    };
    struct Monitor {
        int fd = -1;
        std::deque<NodeChange> changes;
        bool inHand = false; // received, and the next Receive hasn't come yet
    };

    std::shared_ptr<sim::Simulator> sim;
    FakeKernel::Options options;

    mutable std::mutex lock;
    std::condition_variable settled;          // a monitor took in a change
    std::vector<std::shared_ptr<Node>> nodes; // present, controller first
    std::map<int, Client> clients;
    std::vector<std::shared_ptr<Monitor>> monitors;
    std::set<std::string> denied;
    std::uint32_t generation = 1;
    std::uint32_t nextHandle = 1;
    int nextNumber = 0;
    std::size_t commandsSeen = 0;
    std::size_t released = 0;
    int cutNext = 0, holdNext = 0, loseNext = 0, interimNext = 0;
    std::vector<Held> held;
    bool stopped = false;

    // With lock held.
    void Queue(Client& client, std::vector<std::uint8_t> event) {
        if (client.gone)
            return;
        client.events.push_back(std::move(event));
        Signal(client.fd);
    }
    void Respond(int fd, std::uint64_t closure, std::uint32_t rcode,
                 std::span<const std::uint8_t> data = {}) {
        auto it = clients.find(fd);
        if (it == clients.end())
            return;
        fw_cdev_event_response event{};
        event.closure = closure;
        event.type = FW_CDEV_EVENT_RESPONSE;
        event.rcode = rcode;
        event.length = static_cast<std::uint32_t>(data.size());
        Queue(it->second, EventBytes(event, data));
    }
    // A write of the unit to the FCP response register, seen by every client of it.
    void Deliver(const Node& from, std::span<const std::uint8_t> frame) {
        if (!from.present)
            return;
        for (auto& [fd, client] : clients) {
            if (!client.fcp || !client.started)
                continue;
            fw_cdev_event_request2 event{};
            event.closure = client.fcpClosure;
            event.type = FW_CDEV_EVENT_REQUEST2;
            event.tcode = TCODE_WRITE_BLOCK_REQUEST;
            event.offset = avc::kFcpResponseAddress;
            event.source_node_id = from.nodeId;
            event.destination_node_id = kLocalNodeId;
            event.card = 0;
            event.generation = generation;
            event.handle = nextHandle++;
            event.length = static_cast<std::uint32_t>(frame.size());
            Queue(client, EventBytes(event, frame));
        }
    }
    void ResetLocked() {
        ++generation;
        held.clear(); // the units drop what they were answering
        std::uint32_t id = kLocalNodeId;
        for (auto& node : nodes)
            node->nodeId = id++;
        for (auto& [fd, client] : clients) {
            if (!client.started || client.gone)
                continue;
            fw_cdev_event_bus_reset event{};
            event.closure = client.resetClosure;
            event.type = FW_CDEV_EVENT_BUS_RESET;
            event.node_id = client.node->nodeId;
            event.local_node_id = kLocalNodeId;
            event.bm_node_id = event.irm_node_id = event.root_node_id = kLocalNodeId;
            event.generation = generation;
            Queue(client, EventBytes(event));
        }
    }
    void Announce(NodeChange::Action action, const std::string& devnode) {
        for (auto& monitor : monitors) {
            monitor->changes.push_back({action, devnode});
            Signal(monitor->fd);
        }
    }

    std::shared_ptr<Node> MakeUnit(const sim::UnitInfo& unit, std::uint64_t guid) {
        auto node = std::make_shared<Node>();
        node->owner = this;
        node->devnode = "/dev/fw" + std::to_string(nextNumber++);
        node->uniqueId = unit.uniqueId;
        const auto* model = sim::ModelByShortName(unit.model);
        const auto ids = IdsOfModel(model != nullptr ? *model : sim::ModelOfFamily(0));
        node->rom.guid = guid;
        node->rom.vendorId = ids.vendorId;
        node->rom.modelId = ids.modelId;
        node->rom.units = {{kAvcSpecifierId, 0x010001, ids.modelId}};
        node->romQuadlets = BuildConfigRom(node->rom);
        DWORD error = 0;
        node->simFile = sim->Open(unit.devicePath, error);
        // Made directly, not by CreateEventA: tests that make the program's
        // event creations fail must not hit the bus's own.
        node->jobEvent = base::InsertObject(std::make_shared<base::Event>(false, false));
        node->notifyEvent = base::InsertObject(std::make_shared<base::Event>(false, false));
        node->stopEvent = base::InsertObject(std::make_shared<base::Event>(true, false));
        if (node->simFile) {
            std::vector<std::uint8_t> handle(8, 0);
            const auto value = reinterpret_cast<std::uint64_t>(node->notifyEvent);
            fwa::WriteWord(handle.data(), static_cast<DWORD>(value));
            fwa::WriteWord(handle.data() + 4, static_cast<DWORD>(value >> 32));
            auto request = std::make_shared<IoRequest>(fwa::kSetNotifyEvent, handle, nullptr, 0,
                                                       nullptr, nullptr);
            node->simFile->Submit(request);
            request->Wait();
        }
        node->worker = std::thread([self = shared_from_this(), node] { self->Work(node); });
        return node;
    }

    // The units on the bus follow the simulator's present units.
    std::vector<std::shared_ptr<Node>> Sync(bool announce) {
        const auto units = sim->Units();
        std::vector<std::shared_ptr<Node>> leaving;
        std::lock_guard guard(lock);
        if (stopped)
            return leaving;
        bool changed = false;
        for (auto it = nodes.begin(); it != nodes.end();) {
            auto& node = *it;
            const bool stays = node->uniqueId.empty() ||
                               std::any_of(units.begin(), units.end(), [&](const sim::UnitInfo& u) {
                                   return u.uniqueId == node->uniqueId;
                               });
            if (stays) {
                ++it;
                continue;
            }
            node->present = false;
            for (auto& [fd, client] : clients)
                if (client.node == node) {
                    client.gone = true;
                    client.events.clear();
                    Signal(client.fd); // reads now fail with ENODEV
                }
            if (announce)
                Announce(NodeChange::Action::Removed, node->devnode);
            leaving.push_back(node);
            it = nodes.erase(it);
            changed = true;
        }
        for (const auto& unit : units) {
            const auto guid = GuidOf(unit.uniqueId);
            if (!guid || std::any_of(nodes.begin(), nodes.end(), [&](const auto& node) {
                    return node->uniqueId == unit.uniqueId;
                }))
                continue;
            auto node = MakeUnit(unit, *guid);
            nodes.push_back(node);
            if (announce)
                Announce(NodeChange::Action::Added, node->devnode);
            changed = true;
        }
        if (changed && announce && options.resetOnHotPlug)
            ResetLocked();
        return leaving;
    }

    static void Stop(const std::shared_ptr<Node>& node) {
        SetEvent(node->stopEvent);
        std::shared_ptr<IoRequest> inFlight;
        {
            std::lock_guard guard(node->owner->lock);
            inFlight = node->inFlight;
        }
        if (node->simFile && inFlight)
            node->simFile->Cancel(inFlight); // a held request would keep the unit busy
        if (node->worker.joinable())
            node->worker.join();
        node->simFile.reset();
        for (HANDLE h : {node->jobEvent, node->notifyEvent, node->stopEvent})
            if (h != nullptr)
                CloseHandle(h);
        node->jobEvent = node->notifyEvent = node->stopEvent = nullptr;
    }

    // ---- a unit's firmware: one command after another ----

    std::shared_ptr<IoRequest> Carry(const std::shared_ptr<Node>& node, DWORD code,
                                     std::vector<std::uint8_t> input,
                                     std::vector<std::uint8_t>& out) {
        auto request = std::make_shared<IoRequest>(
            code, std::move(input), out.data(), static_cast<DWORD>(out.size()), nullptr, nullptr);
        {
            std::lock_guard guard(lock);
            node->inFlight = request;
        }
        node->simFile->Submit(request);
        request->Wait();
        std::lock_guard guard(lock);
        node->inFlight.reset();
        return request;
    }

    void Work(std::shared_ptr<Node> node) {
        const HANDLE handles[] = {node->stopEvent, node->jobEvent, node->notifyEvent};
        for (;;) {
            if (WaitForMultipleObjects(3, handles, FALSE, INFINITE) == WAIT_OBJECT_0)
                return;
            for (;;) {
                Job job;
                {
                    std::lock_guard guard(lock);
                    if (node->jobs.empty())
                        break;
                    job = std::move(node->jobs.front());
                    node->jobs.pop_front();
                }
                if (!node->simFile)
                    continue;
                if (job.read)
                    ReadJob(node, job);
                else
                    CommandJob(node, job);
            }
            DrainNotifications(node);
            if (WaitForSingleObject(node->stopEvent, 0) == WAIT_OBJECT_0)
                return;
        }
    }

    void CommandJob(const std::shared_ptr<Node>& node, const Job& job) {
        std::vector<std::uint8_t> input(fwa::kFcpRequestSize, 0);
        fwa::WriteWord(input.data(), 2000);
        fwa::WriteWord(input.data() + 4, static_cast<DWORD>(job.frame.size()));
        std::copy(job.frame.begin(), job.frame.end(), input.begin() + 8);
        std::vector<std::uint8_t> out(fwa::kFcpResponseSize, 0);
        auto request = Carry(node, fwa::kFcpRequest, std::move(input), out);
        std::lock_guard guard(lock);
        ++commandsSeen;
        const DWORD status = request->Status();
        if (status == ERROR_DEVICE_NOT_CONNECTED || status == ERROR_OPERATION_ABORTED)
            return; // the node is leaving the bus: no ack comes back
        if (status != ERROR_SUCCESS) {
            Respond(job.fd, job.closure, RCODE_CONFLICT_ERROR);
            return;
        }
        Respond(job.fd, job.closure, RCODE_COMPLETE);
        const DWORD length = std::min<DWORD>(fwa::ReadWord(out.data()), fwa::kFrameCapacity);
        std::vector<std::uint8_t> answer(out.begin() + 4, out.begin() + 4 + length);
        if (loseNext > 0) {
            --loseNext;
            return;
        }
        if (interimNext > 0) {
            --interimNext;
            std::vector<std::uint8_t> interim = job.frame;
            interim[0] = avc::kInterim;
            Deliver(*node, interim);
            held.push_back({node, std::move(answer)});
            return;
        }
        if (holdNext > 0) {
            --holdNext;
            held.push_back({node, std::move(answer)});
            return;
        }
        Deliver(*node, answer);
    }

    void ReadJob(const std::shared_ptr<Node>& node, const Job& job) {
        std::vector<std::uint8_t> input(fwa::kReadBlockRequestSize, 0);
        fwa::WriteWord(input.data(), static_cast<DWORD>(job.address));
        fwa::WriteWord(input.data() + 4, static_cast<DWORD>(job.address >> 32) & 0xFFFF);
        fwa::WriteWord(input.data() + 8, job.length);
        std::vector<std::uint8_t> out(job.length, 0);
        auto request = Carry(node, fwa::kReadBlock, std::move(input), out);
        std::lock_guard guard(lock);
        const DWORD status = request->Status();
        if (status == ERROR_DEVICE_NOT_CONNECTED || status == ERROR_OPERATION_ABORTED)
            return;
        if (status != ERROR_SUCCESS) {
            Respond(job.fd, job.closure, RCODE_ADDRESS_ERROR);
            return;
        }
        out.resize(request->BytesTransferred());
        Respond(job.fd, job.closure, RCODE_COMPLETE, out);
    }

    void DrainNotifications(const std::shared_ptr<Node>& node) {
        for (;;) {
            std::vector<std::uint8_t> out(fwa::kFcpResponseSize, 0);
            auto request = Carry(node, fwa::kGetFcpNotification, {}, out);
            if (request->Status() != ERROR_SUCCESS)
                return;
            const DWORD length = std::min<DWORD>(fwa::ReadWord(out.data()), fwa::kFrameCapacity);
            std::lock_guard guard(lock);
            Deliver(*node, std::span(out.data() + 4, length));
        }
    }
};

// ---- the calls ----

FakeKernel::FakeKernel(std::shared_ptr<sim::Simulator> simulator, Options options)
    : state_(std::make_shared<State>()) {
    state_->sim = std::move(simulator);
    state_->options = options;
    if (options.controller) {
        auto controller = std::make_shared<State::Node>();
        controller->devnode = "/dev/fw" + std::to_string(state_->nextNumber++);
        controller->rom.guid = kControllerGuid;
        controller->rom.vendorId = 0x000000;
        controller->romQuadlets = BuildConfigRom(controller->rom);
        state_->nodes.push_back(controller);
        state_->Sync(false);
        std::lock_guard guard(state_->lock);
        std::uint32_t id = kLocalNodeId;
        for (auto& node : state_->nodes)
            node->nodeId = id++;
    }
    std::weak_ptr<State> weak = state_;
    state_->sim->SetBroadcastSink([weak](const DeviceBroadcast& broadcast) {
        auto state = weak.lock();
        if (!state) {
            PublishDeviceBroadcast(broadcast);
            return;
        }
        if (broadcast.deviceType != DBT_DEVTYP_DEVICEINTERFACE ||
            !(broadcast.interfaceClass == kFwaInterfaceClass)) {
            PublishDeviceBroadcast(broadcast); // the rest of the system, not the bus
            return;
        }
        if (broadcast.event == DBT_DEVICEQUERYREMOVE)
            return;
        for (auto& node : state->Sync(true))
            State::Stop(node);
        // The simulator's broadcast is over once the bus's watchers have taken
        // the change in, as the driver's broadcast follows the device's
        // arrival: whoever waits for the one finds the other done.
        std::unique_lock guard(state->lock);
        state->settled.wait_for(guard, std::chrono::seconds(5), [&] {
            return std::all_of(state->monitors.begin(), state->monitors.end(),
                               [](const auto& m) { return m->changes.empty() && !m->inHand; });
        });
    });
}

FakeKernel::~FakeKernel() {
    Shutdown();
}

void FakeKernel::Shutdown() {
    std::vector<std::shared_ptr<State::Node>> nodes;
    {
        std::lock_guard guard(state_->lock);
        if (state_->stopped)
            return;
        state_->stopped = true;
        nodes = state_->nodes;
    }
    state_->sim->SetBroadcastSink(nullptr);
    for (auto& node : nodes)
        if (!node->uniqueId.empty())
            State::Stop(node);
}

std::vector<std::string> FakeKernel::NodePaths() {
    std::lock_guard guard(state_->lock);
    std::vector<std::string> paths;
    for (const auto& node : state_->nodes)
        paths.push_back(node->devnode);
    return paths;
}

int FakeKernel::Open(const std::string& path) {
    std::lock_guard guard(state_->lock);
    if (state_->denied.contains(path))
        return -EACCES;
    for (const auto& node : state_->nodes)
        if (node->devnode == path) {
            const int fd = ::eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
            if (fd < 0)
                return -errno;
            State::Client client;
            client.fd = fd;
            client.node = node;
            state_->clients.emplace(fd, std::move(client));
            return fd;
        }
    return -ENOENT;
}

void FakeKernel::Close(int fd) {
    std::lock_guard guard(state_->lock);
    if (state_->clients.erase(fd) > 0)
        ::close(fd);
}

int FakeKernel::Ioctl(int fd, unsigned long request, void* argument) {
    auto& s = *state_;
    std::lock_guard guard(s.lock);
    auto it = s.clients.find(fd);
    if (it == s.clients.end())
        return -EBADF;
    auto& client = it->second;
    if (client.gone)
        return -ENODEV;
    switch (request) {
    case FW_CDEV_IOC_GET_INFO: {
        auto* info = static_cast<fw_cdev_get_info*>(argument);
        const auto& rom = client.node->romQuadlets;
        const std::size_t bytes = rom.size() * 4;
        if (info->rom != 0)
            std::memcpy(reinterpret_cast<void*>(info->rom), rom.data(),
                        std::min<std::size_t>(bytes, info->rom_length));
        info->rom_length = static_cast<std::uint32_t>(bytes);
        if (info->bus_reset != 0) {
            fw_cdev_event_bus_reset reset{};
            reset.closure = info->bus_reset_closure;
            reset.type = FW_CDEV_EVENT_BUS_RESET;
            reset.node_id = client.node->nodeId;
            reset.local_node_id = kLocalNodeId;
            reset.bm_node_id = reset.irm_node_id = reset.root_node_id = kLocalNodeId;
            reset.generation = s.generation;
            std::memcpy(reinterpret_cast<void*>(info->bus_reset), &reset, sizeof reset);
        }
        info->version = std::min<std::uint32_t>(info->version, 5);
        info->card = 0;
        client.started = true;
        client.resetClosure = info->bus_reset_closure;
        return 0;
    }
    case FW_CDEV_IOC_ALLOCATE: {
        auto* allocate = static_cast<fw_cdev_allocate*>(argument);
        if (allocate->offset == avc::kFcpResponseAddress) {
            client.fcp = true;
            client.fcpClosure = allocate->closure;
        }
        allocate->handle = s.nextHandle++;
        return 0;
    }
    case FW_CDEV_IOC_SEND_RESPONSE:
        ++s.released;
        return 0;
    case FW_CDEV_IOC_SEND_REQUEST: {
        const auto* send = static_cast<const fw_cdev_send_request*>(argument);
        if (client.node->uniqueId.empty() || !client.node->present) {
            s.Respond(fd, send->closure, RCODE_NO_ACK);
            return 0;
        }
        if (send->generation != s.generation) {
            s.Respond(fd, send->closure, RCODE_GENERATION);
            return 0;
        }
        State::Job job;
        job.fd = fd;
        job.closure = send->closure;
        if (send->tcode == TCODE_WRITE_BLOCK_REQUEST && send->offset == avc::kFcpCommandAddress &&
            send->length > 0 && send->length <= avc::kFcpRegisterSize) {
            if (s.cutNext > 0) {
                --s.cutNext;
                s.ResetLocked();
                s.Respond(fd, send->closure, RCODE_GENERATION);
                return 0;
            }
            const auto* data = reinterpret_cast<const std::uint8_t*>(send->data);
            job.frame.assign(data, data + send->length);
        } else if (send->tcode == TCODE_READ_BLOCK_REQUEST) {
            job.read = true;
            job.address = send->offset;
            job.length = send->length;
        } else {
            s.Respond(fd, send->closure, RCODE_ADDRESS_ERROR);
            return 0;
        }
        client.node->jobs.push_back(std::move(job));
        SetEvent(client.node->jobEvent);
        return 0;
    }
    default:
        return -ENOTTY;
    }
}

int FakeKernel::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
    const int result = ::poll(fds, count, timeoutMs);
    return result >= 0 ? result : -errno;
}

ssize_t FakeKernel::Read(int fd, void* buffer, std::size_t size) {
    std::lock_guard guard(state_->lock);
    auto it = state_->clients.find(fd);
    if (it == state_->clients.end())
        return -EBADF;
    auto& client = it->second;
    if (client.gone)
        return -ENODEV;
    if (client.events.empty())
        return -EAGAIN;
    std::vector<std::uint8_t> event = std::move(client.events.front());
    client.events.pop_front();
    Consume(fd);
    const std::size_t copied = std::min(size, event.size());
    std::memcpy(buffer, event.data(), copied);
    return static_cast<ssize_t>(copied);
}

namespace {
class FakeMonitor final : public NodeMonitor {
public:
    FakeMonitor(std::shared_ptr<FakeKernel::State> state,
                std::shared_ptr<FakeKernel::State::Monitor> monitor)
        : state_(std::move(state)), monitor_(std::move(monitor)) {}
    ~FakeMonitor() override {
        std::lock_guard guard(state_->lock);
        std::erase(state_->monitors, monitor_);
        ::close(monitor_->fd);
        state_->settled.notify_all();
    }
    int Fd() const override { return monitor_->fd; }
    std::optional<NodeChange> Receive() override {
        std::lock_guard guard(state_->lock);
        monitor_->inHand = false;
        state_->settled.notify_all();
        if (monitor_->changes.empty())
            return std::nullopt;
        NodeChange change = std::move(monitor_->changes.front());
        monitor_->changes.pop_front();
        monitor_->inHand = true;
        Consume(monitor_->fd);
        return change;
    }

private:
    std::shared_ptr<FakeKernel::State> state_;
    std::shared_ptr<FakeKernel::State::Monitor> monitor_;
};
} // namespace

std::unique_ptr<NodeMonitor> FakeKernel::MonitorNodes() {
    auto monitor = std::make_shared<State::Monitor>();
    monitor->fd = ::eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    std::lock_guard guard(state_->lock);
    state_->monitors.push_back(monitor);
    return std::make_unique<FakeMonitor>(state_, monitor);
}

// ---- the world ----

std::string FakeKernel::DevnodeOf(std::string_view uniqueId) const {
    std::lock_guard guard(state_->lock);
    for (const auto& node : state_->nodes)
        if (!node->uniqueId.empty() && node->uniqueId.size() == uniqueId.size() &&
            std::equal(uniqueId.begin(), uniqueId.end(), node->uniqueId.begin(),
                       [](char a, char b) { return std::toupper(a) == std::toupper(b); }))
            return node->devnode;
    return {};
}

std::uint32_t FakeKernel::Generation() const {
    std::lock_guard guard(state_->lock);
    return state_->generation;
}

std::size_t FakeKernel::RequestsReleased() const {
    std::lock_guard guard(state_->lock);
    return state_->released;
}

std::size_t FakeKernel::CommandsSeen() const {
    std::lock_guard guard(state_->lock);
    return state_->commandsSeen;
}

void FakeKernel::DenyAccess(const std::string& devnode) {
    std::lock_guard guard(state_->lock);
    state_->denied.insert(devnode);
}

void FakeKernel::ResetBus() {
    std::lock_guard guard(state_->lock);
    state_->ResetLocked();
}

void FakeKernel::CutNextCommand() {
    std::lock_guard guard(state_->lock);
    ++state_->cutNext;
}

void FakeKernel::HoldAnswers(int count) {
    std::lock_guard guard(state_->lock);
    state_->holdNext += count;
}

std::size_t FakeKernel::ReleaseAnswers() {
    std::lock_guard guard(state_->lock);
    const std::size_t count = state_->held.size();
    for (auto& held : state_->held)
        state_->Deliver(*held.node, held.frame);
    state_->held.clear();
    return count;
}

std::size_t FakeKernel::HeldAnswers() const {
    std::lock_guard guard(state_->lock);
    return state_->held.size();
}

void FakeKernel::LoseAnswers(int count) {
    std::lock_guard guard(state_->lock);
    state_->loseNext += count;
}

void FakeKernel::InterimFirst(int count) {
    std::lock_guard guard(state_->lock);
    state_->interimNext += count;
}

} // namespace zk3x::devices::firewire
