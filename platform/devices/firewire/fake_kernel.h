// A FireWire core without hardware: the nodes of a simulated bus behind the
// calls of the kernel seam, with the kernel's semantics (bus generations and
// resets, the FCP response register shared by every client, write acks,
// incoming requests to be released, node removal under an open descriptor,
// udev add and remove events, permission errors). Its units are the
// simulator's: each FCP frame written to a unit's command register is carried
// out by the simulator's unit model, so the answers are the simulated
// driver's, and the simulator's log shows the frames on the wire. The
// controller's own node comes first (/dev/fw0), then one node per unit.
//
// Faults a test can arrange, for any unit: answers held, lost or preceded by
// INTERIM, a command write cut by a bus reset, a node the user may not open.
#pragma once

#include "platform/devices/firewire/config_rom.h"
#include "platform/devices/firewire/family_table.h"
#include "platform/devices/firewire/kernel.h"
#include "platform/devices/sim/simulator.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zk3x::devices::firewire {

// The identifiers the simulated units carry in their configuration ROMs, and
// the family table that knows them.
struct SimulatedIds {
    std::uint32_t vendorId = 0;
    std::uint32_t modelId = 0;
};
SimulatedIds IdsOfModel(const sim::UnitModel& model);
FamilyTable SimulatedFamilyTable();

class FakeKernel final : public Kernel {
public:
    struct Options {
        bool controller = true;     // false: a machine without a FireWire controller
        bool resetOnHotPlug = true; // a node joining or leaving resets the bus
    };

    FakeKernel(std::shared_ptr<sim::Simulator> simulator, Options options);
    explicit FakeKernel(std::shared_ptr<sim::Simulator> simulator)
        : FakeKernel(std::move(simulator), Options{}) {}
    ~FakeKernel() override;
    FakeKernel(const FakeKernel&) = delete;
    FakeKernel& operator=(const FakeKernel&) = delete;

    std::vector<std::string> NodePaths() override;
    int Open(const std::string& path) override;
    void Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
    ssize_t Read(int fd, void* buffer, std::size_t size) override;
    std::unique_ptr<NodeMonitor> MonitorNodes() override;

    // The world of the bus.
    std::string DevnodeOf(std::string_view uniqueId) const; // "" when not on the bus
    std::uint32_t Generation() const;
    std::size_t CommandsSeen() const; // FCP command writes that reached a unit
    // Incoming requests the clients have released (SEND_RESPONSE): each one
    // has been taken in by then.
    std::size_t RequestsReleased() const;
    void DenyAccess(const std::string& devnode);
    void ResetBus();
    // The next command write meets a bus reset: refused for its generation,
    // never seen by the unit.
    void CutNextCommand();
    // The next `count` answers wait for ReleaseAnswers; a bus reset drops them.
    void HoldAnswers(int count = 1);
    std::size_t ReleaseAnswers();
    std::size_t HeldAnswers() const;
    void LoseAnswers(int count = 1);
    // The next `count` commands are answered INTERIM first; the final
    // answer is then held.
    void InterimFirst(int count = 1);

    // Stops the units' threads; the simulator's broadcasts go back to the process.
    void Shutdown();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace zk3x::devices::firewire
