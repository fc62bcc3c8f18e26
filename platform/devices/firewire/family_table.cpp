/*
 * Translates between the registry's text entries and an in-memory map, and builds device paths
 * from a family and a GUID. Storing names its entries with FamilyValueName and loading reads them
 * back with ParseFamilyValueName, so the two must agree on the format. FamilyName doubles as the
 * range test that loading, storing and path building apply before a family number is used. No
 * state is kept between calls: each load or store opens the key and closes it again.
 */
#include "platform/devices/firewire/family_table.h"

#include "platform/devices/fwa_driver.h"
#include "platform/devices/sim/unit_model.h"
#include "platform/settings/registry.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace zk3x::devices::firewire {
namespace {

// from_chars takes no 0x prefix in base 16, so it is checked and cut off first. The end test
// refuses trailing text ("0x12g") and the cap refuses more than 24 bits: "0x1000000" parses but
// fails.
bool ParseHex24(std::string_view text, std::uint32_t& value) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    text.remove_prefix(2);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() && value <= 0xFFFFFF;
}

std::string Lower(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string FamilyValueName(std::uint32_t vendorId, std::uint32_t modelId) {
    char name[32];
    std::snprintf(name, sizeof name, "0x%06x:0x%06x", vendorId & 0xFFFFFF, modelId & 0xFFFFFF);
    return name;
}

std::optional<FamilyKey> ParseFamilyValueName(std::string_view name) {
    const auto colon = name.find(':');
    std::uint32_t vendor = 0, model = 0;
    if (colon == std::string_view::npos || !ParseHex24(name.substr(0, colon), vendor) ||
        !ParseHex24(name.substr(colon + 1), model))
        return std::nullopt;
    return FamilyKey{vendor, model};
}

FamilyTable LoadFamilyTable() {
    FamilyTable table;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kFamilyTableKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return table;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // RegEnumValueA overwrites both lengths with what it found, so they start afresh on each
        // pass.
        DWORD nameLength = sizeof name, type = 0, data = 0, size = sizeof data;
        const LSTATUS status = RegEnumValueA(key, i, name, &nameLength, nullptr, &type,
                                             reinterpret_cast<BYTE*>(&data), &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
            continue;
        const auto entry = ParseFamilyValueName(std::string_view(name, nameLength));
        // Spellings such as "0x1:0x2" and "0x000001:0x000002" parse to one key; the one enumerated
        // last wins.
        if (entry && FamilyName(static_cast<int>(data)) != nullptr)
            table[*entry] = static_cast<int>(data);
    }
    RegCloseKey(key);
    return table;
}

bool StoreFamily(std::uint32_t vendorId, std::uint32_t modelId, int family) {
    if (family != 0 && FamilyName(family) == nullptr)
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kFamilyTableKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::string name = FamilyValueName(vendorId, modelId);
    LSTATUS status;
    if (family == 0) {
        status = RegDeleteValueA(key, name.c_str());
        // Removing an entry that isn't there counts as success.
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    } else {
        const DWORD value = static_cast<DWORD>(family);
        status = RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

const char* FamilyName(int family) {
    if (family < 1 || family > 8)
        return nullptr;
    return sim::ModelOfFamily(family).productName;
}

// A lone digit 1 to 8 is taken as the number; other text, "9" included, goes to the name lookup.
std::optional<int> ParseFamily(std::string_view text) {
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '8')
        return text[0] - '0';
    const auto* model = sim::ModelByShortName(text);
    if (model != nullptr && model->family >= 1)
        return model->family;
    return std::nullopt;
}

std::string DevicePathFor(int family, std::uint64_t guid) {
    if (FamilyName(family) == nullptr)
        return {};
    char id[24];
    // Sixteen digits padded with zeros, plus the terminator, fit the 24 bytes.
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(guid));
    return Lower(std::string("\\\\?\\1394#") + sim::ModelOfFamily(family).vendorModel + "#" + id +
                 "#" + kFwaInterfaceClassText);
}

} // namespace zk3x::devices::firewire
