// Text conversions at the interface: wide strings (UTF-16 code units or whole
// code points, as wchar_t holds them here) to code points, and the narrow
// forms of the text functions (UTF-8 when the bytes are valid UTF-8, else
// Latin-1) to wide strings.
#pragma once

#include "platform/base/win_types.h"

#include <string>
#include <string_view>

namespace zk3x::gdi {

std::u32string DecodeWide(LPCWSTR text, int count);
std::wstring WideFromNarrow(std::string_view text);

} // namespace zk3x::gdi
