// The form in which key and value names are compared: every letter in upper
// case, as the Windows registry compares, by the C.UTF-8 rules where the
// system has them (ASCII otherwise). Bytes that are not valid UTF-8 are kept
// as they are, so that distinct names stay distinct.
#pragma once

#include <string>
#include <string_view>

namespace zk3x::settings {

std::string FoldCase(std::string_view utf8);

} // namespace zk3x::settings
