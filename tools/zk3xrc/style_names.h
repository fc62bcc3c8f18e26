// The symbolic names a resource file may use in style expressions, with the
// values Windows gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zk3x::rc {

std::optional<std::uint32_t> StyleValue(std::string_view name);
// System cursor names for "cursor <id> system <name>": hand, arrow, ...
std::optional<std::uint16_t> SystemCursorValue(std::string_view name);

} // namespace zk3x::rc
