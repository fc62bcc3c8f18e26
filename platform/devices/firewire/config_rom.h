// A node's configuration ROM as the kernel hands it over (quadlets in host
// order): the bus information block with the node's 64-bit GUID, and the
// root and unit directories with the vendor, model and unit identifiers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zk3x::devices::firewire {

// The unit specifier of the 1394 Trade Association: AV/C units carry it.
inline constexpr std::uint32_t kAvcSpecifierId = 0x00A02D;

struct UnitDirectory {
    std::uint32_t specifierId = 0;
    std::uint32_t version = 0;
    std::uint32_t modelId = 0; // 0 when the directory names none
};

struct ConfigRom {
    std::uint64_t guid = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t modelId = 0; // the root directory's, else the first unit's
    std::vector<UnitDirectory> units;

    bool HasAvcUnit() const;
};

// Null for a ROM that is too short or has no "1394" bus information block.
// Directory entries that point outside the ROM are skipped.
std::optional<ConfigRom> ParseConfigRom(std::span<const std::uint32_t> quadlets);

// A ROM of the same layout, for nodes that don't exist (tests, the simulated bus).
std::vector<std::uint32_t> BuildConfigRom(const ConfigRom& rom);

} // namespace zk3x::devices::firewire
