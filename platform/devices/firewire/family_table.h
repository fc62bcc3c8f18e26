// Which AV/C units on the bus belong to which family: a table of (vendor id,
// model id) -> family 1 to 8 in the settings store, under
// HKCU\Software\KORVEL Corporation\SornaFWService\FireWireUnits, one REG_DWORD
// per unit kind named "0xVVVVVV:0xMMMMMM". It is empty until the user fills
// it (zk3xctl bus assign, or zk3xreg): the units' identifiers are not guessed.
// A family also gives a node the vendor and model part of its device path.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zk3x::devices::firewire {

inline constexpr const char* kFamilyTableKey =
    "Software\\KORVEL Corporation\\SornaFWService\\FireWireUnits";

using FamilyKey = std::pair<std::uint32_t, std::uint32_t>; // vendor id, model id
using FamilyTable = std::map<FamilyKey, int>;

// The table in the store; names and values that aren't entries are skipped.
FamilyTable LoadFamilyTable();
// Adds or replaces an entry; family 0 removes it. False when the store
// refuses or the family is not 0 to 8.
bool StoreFamily(std::uint32_t vendorId, std::uint32_t modelId, int family);
std::string FamilyValueName(std::uint32_t vendorId, std::uint32_t modelId);
std::optional<FamilyKey> ParseFamilyValueName(std::string_view name);

// "ZK32" for 8; null for a family outside 1 to 8.
const char* FamilyName(int family);
// 1 to 8 from a number or a model's name ("zk32", "sorna12"), else none.
std::optional<int> ParseFamily(std::string_view text);

// \\?\1394#korvel&zk32#0001a2b3c4d5e6f7#{b0a71ee0-...}: the shape of the
// driver's device paths, all in lower case. Empty for a family outside 1 to 8.
std::string DevicePathFor(int family, std::uint64_t guid);

} // namespace zk3x::devices::firewire
