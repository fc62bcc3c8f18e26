// GUIDs in their registry form, "{C573B3CB-731E-49ED-9A6B-C0B20746E078}".
#pragma once

#include "platform/base/win_types.h"

#include <optional>
#include <string>
#include <string_view>

namespace zk3x::automation {

// Upper-case hex digits in braces, as the component system writes them.
std::string GuidToString(const GUID& guid);
// Accepts the braced form (hex digits of either case); nullopt for anything else.
std::optional<GUID> GuidFromString(std::string_view text);

} // namespace zk3x::automation
