// The simulated hardware's memory across runs: the driver's settings and each
// unit's state and name, in a small line-based text file that is replaced
// atomically (written to a temporary file, then renamed over the old one).
#pragma once

#include "platform/devices/sim/simulated_unit.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zk3x::devices::sim {

struct DriverSettings {
    std::uint32_t sampleRate = 48000;
    std::uint32_t bufferMicroseconds = 5333; // 256 samples at 48000 Hz
    std::uint32_t reserve = 2000;
    bool streaming = true;
};

struct RememberedUnit {
    std::string model; // short name
    std::string name;  // the display name in the driver's entry
    UnitState state;
};

struct PersistentState {
    DriverSettings driver;
    std::map<std::string, RememberedUnit> units; // by upper-case unique id
};

std::string SerializeState(const PersistentState& state);
// Null for text that isn't a state file; lines it doesn't know are skipped.
std::optional<PersistentState> ParseState(std::string_view text);

std::optional<PersistentState> LoadStateFile(const std::filesystem::path& path);
bool SaveStateFile(const std::filesystem::path& path, const PersistentState& state);

} // namespace zk3x::devices::sim
