// The framework's string formatting: printf formats with the meaning wide
// Windows code gives them (%s and %c are wide, %S and %C narrow, %I64d a
// 64-bit number), into a std::wstring of whatever length it needs.
#pragma once

#include "platform/base/win_types.h"

#include <cstdarg>
#include <string>

namespace zk3x::framework {

std::wstring FormatString(const wchar_t* format, ...);
std::wstring FormatStringV(const wchar_t* format, va_list args);
// The string resource `id` of the program (empty when missing).
std::wstring LoadResourceString(UINT id);

} // namespace zk3x::framework

// The framework's message-text helpers: %1 in the string resource (or text)
// is replaced by `argument`.
std::wstring AfxFormatString1(UINT id, const wchar_t* argument);
void AfxFormatString1(std::wstring& out, UINT id, const wchar_t* argument);
