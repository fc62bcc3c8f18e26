// zk3xctl bus: the FireWire nodes as the FireWire backend sees them, and the
// family table that tells which of them are ours.
//
//   zk3xctl bus                       one line per node: device, GUID, vendor,
//                                     model and family, or why it isn't ours
//   zk3xctl bus assign GUID FAMILY    the node's (vendor, model) belongs to the
//                                     family (1 to 8 or a model's name); "none"
//                                     takes the entry out again
//   zk3xctl bus rule                  a udev rule that gives the seat's user the
//                                     nodes of the table's vendors
#pragma once

#include "platform/devices/firewire/family_table.h"
#include "platform/devices/firewire/kernel.h"

#include <ostream>
#include <span>
#include <string_view>

namespace zk3x::ctl {

// With the kernel and the table to use: `table` is what listing reads; assign
// writes to the settings store.
int Bus(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
        devices::firewire::Kernel& kernel, const devices::firewire::FamilyTable& table);

// The system's bus and the settings store's table; with ZK3X_DRIVER=firewire-sim
// the simulated bus and its own table.
int Bus(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace zk3x::ctl
