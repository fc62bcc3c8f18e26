/*
 * Builds wide strings from printf formats and from the program's string resources. The variadic
 * form goes through the va_list form, and the %1 helpers load their text by identifier before
 * filling it in. A missing resource reads as empty text, so they then return an empty string and
 * report no error.
 */
#include "platform/ui/framework/string_format.h"

#include "platform/base/wide_stdio.h"
#include "platform/ui/shell/string_table.h"

#include <cwchar>
#include <vector>

namespace zk3x::framework {

std::wstring FormatStringV(const wchar_t* format, va_list args) {
    return zk3x::base::FormatWide(format, args);
}

std::wstring FormatString(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = FormatStringV(format, args);
    va_end(args);
    return text;
}

std::wstring LoadResourceString(UINT id) {
    return zk3x::shell::FindString(nullptr, id).value_or(std::wstring{});
}

} // namespace zk3x::framework

std::wstring AfxFormatString1(UINT id, const wchar_t* argument) {
    std::wstring text = zk3x::framework::LoadResourceString(id);
    const std::wstring value = argument ? argument : L"";
    // The search resumes behind the inserted value, so a %1 inside the argument is not expanded
    // again, which would never end: "%1, %1" with "a%1" gives "a%1, a%1".
    for (size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at)) {
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}

void AfxFormatString1(std::wstring& out, UINT id, const wchar_t* argument) {
    out = AfxFormatString1(id, argument);
}
