// Full key names as people write them: a root, in full (HKEY_CURRENT_USER)
// or short (HKCU, HKLM, HKCR, HKU, HKCC), then the path below it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zk3x::reg {

struct KeyName {
    std::string root; // the root's full name
    std::string path; // below the root, backslash-separated; empty for the root itself
};

std::optional<KeyName> ParseKeyName(std::string_view text);

} // namespace zk3x::reg
