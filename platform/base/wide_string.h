// Conversions between the programs' wide (UTF-16 on Windows, here wchar_t)
// text and the UTF-8 of the file system and the environment.
#pragma once

#include <string>
#include <string_view>

namespace zk3x::base {

// Invalid sequences become U+FFFD.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

} // namespace zk3x::base
