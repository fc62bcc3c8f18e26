// The FireWire backend over a fake kernel whose nodes are the simulator's
// units (ZK3X_DRIVER=firewire-sim): the whole path of real units without
// hardware. The simulator's family identifiers are known without the
// settings store's table, and each Reset of the simulator gives a fresh bus,
// as the simulated driver drops its units' handles then.
#pragma once

#include "platform/devices/driver_backend.h"
#include "platform/devices/sim/simulator.h"

#include <memory>

namespace zk3x::devices::firewire {

std::shared_ptr<DriverBackend> SimulatedBusBackend(std::shared_ptr<sim::Simulator> simulator);

} // namespace zk3x::devices::firewire
