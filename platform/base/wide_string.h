// Conversions between the programs' wide (UTF-16 on Windows, here wchar_t)
// text and the UTF-8 of the file system and the environment.
#pragma once

#include <string>
#include <string_view>

namespace zk3x::base {

// Invalid sequences become U+FFFD.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// One code point as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
// Decodes the code point at `i` and advances past it; a malformed or cut
// sequence gives U+FFFD and consumes one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i);

} // namespace zk3x::base
