#include "platform/devices/firewire/config_rom.h"

namespace zk3x::devices::firewire {
namespace {

constexpr std::uint32_t kBusName = 0x31333934; // "1394"
constexpr std::uint8_t kKeyVendor = 0x03;
constexpr std::uint8_t kKeyModel = 0x17;
constexpr std::uint8_t kKeyUnitDirectory = 0xD1;
constexpr std::uint8_t kKeySpecifier = 0x12;
constexpr std::uint8_t kKeyVersion = 0x13;
constexpr int kTypeDirectory = 3;

struct Entry {
    std::uint8_t key;
    std::uint32_t value;
    std::size_t at; // quadlet index of the entry
};

// The entries of the directory at `start`, bounded by the ROM.
std::vector<Entry> Directory(std::span<const std::uint32_t> rom, std::size_t start) {
    std::vector<Entry> entries;
    if (start >= rom.size())
        return entries;
    const std::size_t length = rom[start] >> 16;
    for (std::size_t i = 1; i <= length && start + i < rom.size(); ++i) {
        const std::uint32_t q = rom[start + i];
        entries.push_back({static_cast<std::uint8_t>(q >> 24), q & 0xFFFFFF, start + i});
    }
    return entries;
}

} // namespace

bool ConfigRom::HasAvcUnit() const {
    for (const auto& unit : units)
        if (unit.specifierId == kAvcSpecifierId)
            return true;
    return false;
}

std::optional<ConfigRom> ParseConfigRom(std::span<const std::uint32_t> rom) {
    if (rom.size() < 5 || rom[1] != kBusName)
        return std::nullopt;
    const std::size_t infoLength = rom[0] >> 24;
    if (infoLength < 4)
        return std::nullopt;
    ConfigRom result;
    result.guid = (static_cast<std::uint64_t>(rom[3]) << 32) | rom[4];
    for (const auto& entry : Directory(rom, 1 + infoLength)) {
        if (entry.key == kKeyVendor) {
            result.vendorId = entry.value;
        } else if (entry.key == kKeyModel) {
            result.modelId = entry.value;
        } else if (entry.key == kKeyUnitDirectory && (entry.key >> 6) == kTypeDirectory) {
            UnitDirectory unit;
            for (const auto& field : Directory(rom, entry.at + entry.value)) {
                if (field.key == kKeySpecifier)
                    unit.specifierId = field.value;
                else if (field.key == kKeyVersion)
                    unit.version = field.value;
                else if (field.key == kKeyModel)
                    unit.modelId = field.value;
            }
            result.units.push_back(unit);
        }
    }
    if (result.modelId == 0)
        for (const auto& unit : result.units)
            if (unit.modelId != 0) {
                result.modelId = unit.modelId;
                break;
            }
    return result;
}

std::vector<std::uint32_t> BuildConfigRom(const ConfigRom& rom) {
    std::vector<std::uint32_t> q;
    q.push_back(0x04000000);
    q.push_back(kBusName);
    q.push_back(0xE0008000); // capabilities: IRM, CMC, ISC, BMC
    q.push_back(static_cast<std::uint32_t>(rom.guid >> 32));
    q.push_back(static_cast<std::uint32_t>(rom.guid));
    // Root directory: vendor, model, one pointer per unit directory.
    const std::size_t root = q.size();
    const std::size_t rootLength = 2 + rom.units.size();
    q.push_back(static_cast<std::uint32_t>(rootLength << 16));
    q.push_back((static_cast<std::uint32_t>(kKeyVendor) << 24) | (rom.vendorId & 0xFFFFFF));
    q.push_back((static_cast<std::uint32_t>(kKeyModel) << 24) | (rom.modelId & 0xFFFFFF));
    std::size_t unitStart = root + 1 + rootLength;
    for (std::size_t i = 0; i < rom.units.size(); ++i) {
        const std::size_t at = q.size();
        q.push_back((static_cast<std::uint32_t>(kKeyUnitDirectory) << 24) |
                    static_cast<std::uint32_t>(unitStart + 4 * i - at));
    }
    for (const auto& unit : rom.units) {
        q.push_back(3u << 16);
        q.push_back((static_cast<std::uint32_t>(kKeySpecifier) << 24) | unit.specifierId);
        q.push_back((static_cast<std::uint32_t>(kKeyVersion) << 24) | unit.version);
        q.push_back((static_cast<std::uint32_t>(kKeyModel) << 24) | unit.modelId);
    }
    return q;
}

} // namespace zk3x::devices::firewire
