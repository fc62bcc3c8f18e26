// The models of unit that the simulator knows: how each one names itself on
// the bus and which AV/C function blocks, stream selectors and vendor commands
// its firmware implements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk3x::devices::sim {

struct FeatureBlock {
    std::uint8_t id = 0;
    std::vector<std::uint8_t> channels; // 0 is the block's master channel
    // A write to the master channel of a stereo pair moves both channels.
    bool masterMovesChannels = false;
};

// Selector blocks whose value is an input plug number.
struct SelectorBlock {
    std::uint8_t id = 0;
    std::uint8_t initial = 0;
    std::uint8_t aliasOf = 0; // a read-only mirror of another selector, or 0
};

enum class FormatForm {
    None,
    Unit,    // 01 FF 2F C0 ...: kind byte 0xC0, rate code in the high nibble of byte 14
    Subunit, // 01 08 2F C0 01 02 80 08 ...: kind byte 9, plain rate code in byte 12
};

struct UnitModel {
    int family = 0;
    const char* shortName = "";   // for settings and the control socket: "zk32"
    const char* vendorModel = ""; // the middle part of the device path: "KORVEL&ZK32"
    const char* productName = ""; // the name the driver gives the unit's entry
    std::vector<FeatureBlock> features;
    std::vector<SelectorBlock> selectors;
    // Front-panel lines: (feature block, channel) by line index.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> lines;
    std::uint8_t clockSelector = 0; // the selector of the clock source, 0 for none
    // Stream selectors of the stream-state command; 0 stands for the form
    // without a selector byte.
    std::vector<std::uint8_t> streamSelectors;
    FormatForm format = FormatForm::None;
    bool syncState = false;
    bool storeCommand = false;
    bool midiAndRouting = false;

    const FeatureBlock* Feature(std::uint8_t id) const;
    const SelectorBlock* Selector(std::uint8_t id) const;
};

// Every model, family 1 to 8 and a unit of no known family ("other").
const std::vector<UnitModel>& AllModels();
const UnitModel* ModelByShortName(std::string_view shortName); // any letter case
const UnitModel& ModelOfFamily(int family);

// The sample-rate codes of the stream format.
std::uint8_t RateCode(std::uint32_t hz);     // 0 for a rate without a code
std::uint32_t RateOfCode(std::uint8_t code); // 0 for a code without a rate
bool IsSupportedRate(std::uint32_t hz);

} // namespace zk3x::devices::sim
