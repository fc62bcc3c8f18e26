/*
 * Answers the bus command: lists the FireWire nodes, stores a family for the model of one node, or
 * prints a udev rule. The shorter Bus chooses the simulated or the real bus with the table that
 * belongs to it and hands both to the longer one, which reads the words and calls Assign, Rule or
 * PrintNode. Assign finds a node by its GUID but stores the family under vendor and model, and it
 * leaves the table it was given unchanged.
 */
#include "tools/zk3xctl/bus.h"

#include "platform/devices/firewire/fake_kernel.h"
#include "platform/devices/firewire/firewire_backend.h"
#include "platform/devices/sim/simulator.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace zk3x::ctl {
namespace {

using namespace devices::firewire;

// What Bus returns: kUsage is for words that can't be understood, kFailed for a proper command
// that couldn't be carried out.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Fills up with leading zeros but never cuts: 0xa2d with 6 digits gives "000a2d". The buffer has
// room for the 16 digits of a full 64-bit value.
std::string Hex(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

// Accepts 1 to 16 hexadecimal digits with or without 0x, so the value can't overflow 64 bits. A
// bare "0x" keeps its prefix and fails below, because parsing stops at the x.
std::optional<std::uint64_t> ParseGuid(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    std::uint64_t guid = 0;
    if (text.empty() || text.size() > 16)
        return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), guid, 16);
    // Parsing has to reach the end of the text, or "12g" would pass as 0x12.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return guid;
}

void PrintNode(std::ostream& out, const BusNode& node) {
    out << node.devnode;
    if (node.access == BusNode::Access::NoPermission) {
        out << " no permission: install the udev rule 70-zk3x-firewire.rules (see README)\n";
        return;
    }
    if (node.access == BusNode::Access::Failed) {
        out << " can't be read (" << std::strerror(node.error) << ")\n";
        return;
    }
    out << " guid=" << Hex(node.guid, 16) << " vendor=0x" << Hex(node.vendorId, 6) << " model=0x"
        << Hex(node.modelId, 6);
    // The unit check comes before the family check, so a node without an AV/C unit is described as
    // such whatever its family says.
    if (!node.avc)
        out << " not ours (no AV/C unit)\n";
    else if (node.family == 0)
        out << " not ours (AV/C unit of no family in the table)\n";
    else
        out << " family=" << node.family << " " << FamilyName(node.family) << "\n";
}

int Assign(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
           Kernel& kernel, const FamilyTable& table) {
    if (args.size() != 2) {
        err << "zk3xctl: usage: zk3xctl bus assign GUID FAMILY\n";
        return kUsage;
    }
    const auto guid = ParseGuid(args[0]);
    if (!guid) {
        err << "zk3xctl: not a GUID: " << std::string(args[0]) << "\n";
        return kUsage;
    }
    // Family 0 stands for no family: "none" leaves it at 0, and storing 0 removes the entry.
    int family = 0;
    if (args[1] != "none") {
        const auto parsed = ParseFamily(args[1]);
        if (!parsed) {
            err << "zk3xctl: not a family (1 to 8, a model such as zk32, or none): "
                << std::string(args[1]) << "\n";
            return kUsage;
        }
        family = *parsed;
    }
    // The bus is scanned after both words have been understood, so a typing mistake never touches
    // it.
    const BusScan scan = ScanBus(kernel, table);
    for (const auto& node : scan.nodes) {
        // Nodes that couldn't be opened are passed over even if one of them is the unit meant; the
        // search then ends in the message at the bottom.
        if (node.access != BusNode::Access::Opened || node.guid != *guid)
            continue;
        if (!node.avc) {
            err << "zk3xctl: " << node.devnode << " has no AV/C unit\n";
            return kFailed;
        }
        // Filed by vendor and model, so other units of the same model get this family too.
        if (!StoreFamily(node.vendorId, node.modelId, family)) {
            err << "zk3xctl: the settings store refused the entry\n";
            return kFailed;
        }
        out << FamilyValueName(node.vendorId, node.modelId) << " "
            << (family != 0 ? FamilyName(family) : "removed")
            << "; the server opens units of it when they are plugged in or it starts\n";
        return kOk;
    }
    err << "zk3xctl: no node with GUID " << Hex(*guid, 16)
        << " can be read on the bus (see zk3xctl bus)\n";
    return kFailed;
}

// A udev rule for the vendors of the table: their nodes become the seat user's.
int Rule(std::ostream& out, std::ostream& err, const FamilyTable& table) {
    // The table has an entry for each vendor and model; the set reduces them to one rule line per
    // vendor, in ascending order.
    std::set<std::uint32_t> vendors;
    for (const auto& [key, family] : table)
        vendors.insert(key.first);
    if (vendors.empty()) {
        err << "zk3xctl: the family table is empty (zk3xctl bus assign GUID FAMILY first)\n";
        return kFailed;
    }
    out << "# FireWire nodes of the vendors in the family table: the seat user's.\n";
    for (std::uint32_t vendor : vendors)
        out << "SUBSYSTEM==\"firewire\", ATTR{vendor}==\"0x" << Hex(vendor, 6)
            << "\", TAG+=\"uaccess\"\n";
    return kOk;
}

} // namespace

int Bus(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
        Kernel& kernel, const FamilyTable& table) {
    // Help is answered before anything else, so it works without a controller or a table.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << "usage: zk3xctl bus                     the FireWire nodes and their families\n"
               "       zk3xctl bus assign GUID FAMILY  units like this node are of the family\n"
               "                                       (1 to 8, zk31, zk32, ...; none removes)\n"
               "       zk3xctl bus rule                a udev rule for the table's vendors\n";
        return kOk;
    }
    if (!args.empty() && args[0] == "assign")
        return Assign(args.subspan(1), out, err, kernel, table);
    // Further words after "rule" are not ignored: the command falls through to the unknown-command
    // message.
    if (args.size() == 1 && args[0] == "rule")
        return Rule(out, err, table);
    if (!args.empty()) {
        err << "zk3xctl: unknown bus command " << std::string(args[0]) << "\n";
        return kUsage;
    }
    const BusScan scan = ScanBus(kernel, table);
    if (!scan.controllerPresent) {
        out << "no FireWire controller: there is no /dev/fw* device\n";
        return kFailed;
    }
    for (const auto& node : scan.nodes)
        PrintNode(out, node);
    // Nodes that can't be read are shown in the list but don't make the command fail.
    return kOk;
}

int Bus(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const char* driver = std::getenv("ZK3X_DRIVER");
    if (driver != nullptr && std::string_view(driver) == "firewire-sim") {
        // The configured units on a simulator of our own, which neither
        // writes the hardware's state file nor takes the control socket of
        // the server's simulator.
        auto simulator = devices::sim::Simulator::Create({});
        FakeKernel kernel(simulator);
        // The status is held until both are shut down, the kernel first because it was built on
        // the simulator.
        const int status = Bus(args, out, err, kernel, SimulatedFamilyTable());
        kernel.Shutdown();
        simulator->Shutdown();
        return status;
    }
    auto kernel = LinuxKernel();
    return Bus(args, out, err, *kernel, LoadFamilyTable());
}

} // namespace zk3x::ctl
