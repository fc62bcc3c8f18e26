/*
 * Formats text for the framework and fills placeholders in string resources. The printf-style
 * calls meet in FormatStringV, which first rewrites the wide Windows format into the C library's
 * terms and then retries with a larger buffer until the result fits. AfxFormatString1 takes the
 * other path: it loads a resource string and replaces its markers as plain text, so other percent
 * signs in the resource are left alone.
 */
#include "platform/ui/framework/string_format.h"

#include "platform/ui/shell/string_table.h"

#include <cwchar>
#include <vector>

namespace zk3x::framework {

namespace {

// Rewrites a Windows wide format into the C library's: conversions keep their
// flags, width and precision; the string and character sizes and the 64-bit
// length prefix are translated.
std::wstring TranslateFormat(const wchar_t* format) {
    // For example "%-5S|%I64d" becomes "%-5s|%lld", and a plain "%s" becomes "%ls".
    std::wstring out;
    for (const wchar_t* p = format; *p;) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        out += *p++;
        if (*p == L'%') {
            out += *p++;
            continue;
        }
        while (*p && std::wcschr(L"-+ #0", *p))
            out += *p++;
        while (*p && ((*p >= L'0' && *p <= L'9') || *p == L'*'))
            out += *p++;
        if (*p == L'.') {
            out += *p++;
            while (*p && ((*p >= L'0' && *p <= L'9') || *p == L'*'))
                out += *p++;
        }
        // The two flags decide only string and character conversions, where the collected length
        // is dropped; other conversions get the length and ignore the flags.
        bool wide = false, narrow = false;
        std::wstring length;
        for (;;) {
            // I64 and I32 must be tried before the bare I, or "%I64d" would turn into "%z64d".
            if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
                length = L"ll";
                p += 3;
            } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
                p += 3;
            } else if (*p == L'I') {
                length = L"z";
                ++p;
            } else if (*p == L'h') {
                narrow = true;
                length += L'h';
                ++p;
            } else if (*p == L'l') {
                wide = true;
                length += L'l';
                ++p;
            } else if (*p == L'w') {
                wide = true;
                ++p;
            } else if (*p == L'z' || *p == L'j' || *p == L't' || *p == L'L') {
                length += *p++;
            } else {
                break;
            }
        }
        // At the end of the text p stays on the terminator, so the outer loop stops there instead
        // of reading past it.
        const wchar_t conversion = *p ? *p++ : L'\0';
        switch (conversion) {
        case L's':
            out += narrow ? L"s" : L"ls";
            break;
        case L'S':
            out += wide ? L"ls" : L"s";
            break;
        case L'c':
            out += narrow ? L"c" : L"lc";
            break;
        case L'C':
            out += wide ? L"lc" : L"c";
            break;
        case L'\0':
            break;
        default:
            out += length;
            out += conversion;
            break;
        }
    }
    return out;
}

} // namespace

std::wstring FormatStringV(const wchar_t* format, va_list args) {
    if (format == nullptr)
        return {};
    const std::wstring translated = TranslateFormat(format);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // A va_list can't be read twice, so each attempt consumes its own copy.
        va_list copy;
        va_copy(copy, args);
        const int written = std::vswprintf(buffer.data(), buffer.size(), translated.c_str(), copy);
        va_end(copy);
        if (written >= 0)
            return std::wstring(buffer.data(), static_cast<size_t>(written));
        // A negative result doesn't tell the size needed, so the buffer grows fourfold from 256 up
        // to 16777216 characters. A conversion error is negative too and ends here as an empty
        // string.
        if (buffer.size() >= (1u << 24))
            return {};
        buffer.resize(buffer.size() * 4);
    }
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
    // A null argument removes the marker.
    const std::wstring value = argument ? argument : L"";
    for (size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at)) {
        text.replace(at, 2, value);
        // Stepping over the inserted text keeps an argument that itself contains %1 from being
        // expanded again, which would never end.
        at += value.size();
    }
    return text;
}

void AfxFormatString1(std::wstring& out, UINT id, const wchar_t* argument) {
    out = AfxFormatString1(id, argument);
}
