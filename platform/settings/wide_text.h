// UTF-8 <-> wchar_t for the W forms of the settings functions. The store
// keeps UTF-8; wchar_t strings hold one code point per element (UTF-32 here),
// and UTF-16 surrogate pairs are accepted too. Malformed input becomes
// U+FFFD rather than being dropped, so a name never silently changes into
// another valid name.
#pragma once

#include <string>
#include <string_view>

namespace zk3x::settings {

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// The form in which names are compared: every letter in upper case (as the
// Windows registry compares), by the C.UTF-8 rules where available.
std::string FoldCase(std::string_view utf8);

} // namespace zk3x::settings
