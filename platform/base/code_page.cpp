#include "platform/base/code_page.h"

#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

enum class Page { Utf8, Western, Latin1, Ascii, Unknown };

Page PageOf(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case CP_UTF8:
        return Page::Utf8;
    case 1252:
        return Page::Western;
    case 28591:
        return Page::Latin1;
    case 20127:
        return Page::Ascii;
    default:
        return Page::Unknown;
    }
}

// Code page 1252 from 0x80 to 0x9F; 0 where it has no character (those bytes
// map onto the C1 controls of the same value).
constexpr char16_t kWestern80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

wchar_t WesternToWide(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F && kWestern80[b - 0x80] != 0)
        return static_cast<wchar_t>(kWestern80[b - 0x80]);
    return static_cast<wchar_t>(b);
}

// The byte for a character, or -1 when the page lacks it.
int WideToByte(Page page, wchar_t c) {
    if (page == Page::Ascii)
        return c < 0x80 ? static_cast<int>(c) : -1;
    if (page == Page::Latin1)
        return c < 0x100 ? static_cast<int>(c) : -1;
    if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kWestern80[i] != 0 ? kWestern80[i] == c : c == 0x80 + i)
            return 0x80 + i;
    return -1;
}

template <class T> int CopyOut(const std::basic_string<T>& text, T* out, int size) {
    if (size == 0)
        return static_cast<int>(text.size());
    if (out == nullptr || static_cast<std::size_t>(size) < text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), out);
    return static_cast<int>(text.size());
}

} // namespace

UINT GetACP() {
    return CP_UTF8;
}

UINT GetOEMCP() {
    return CP_UTF8;
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR bytes,
                        int byteSize, LPCSTR defaultChar, BOOL* usedDefaultChar) {
    const Page page = PageOf(codePage);
    if (page == Page::Unknown || wide == nullptr || wideLength < -1 || byteSize < 0 ||
        (page == Page::Utf8 && (defaultChar != nullptr || usedDefaultChar != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t length =
        wideLength == -1 ? std::wcslen(wide) + 1 : static_cast<std::size_t>(wideLength);
    const std::wstring_view input(wide, length);
    std::string out;
    if (page == Page::Utf8) {
        out = zk3x::base::ToUtf8(input);
    } else {
        const char replacement = defaultChar != nullptr ? *defaultChar : '?';
        bool used = false;
        for (wchar_t c : input) {
            const int b = WideToByte(page, c);
            used = used || b < 0;
            out += b < 0 ? replacement : static_cast<char>(b);
        }
        if (usedDefaultChar != nullptr)
            *usedDefaultChar = used ? TRUE : FALSE;
    }
    return CopyOut(out, bytes, byteSize);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide,
                        int wideSize) {
    const Page page = PageOf(codePage);
    if (page == Page::Unknown || bytes == nullptr || byteLength < -1 || wideSize < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t length =
        byteLength == -1 ? std::strlen(bytes) + 1 : static_cast<std::size_t>(byteLength);
    const std::string_view input(bytes, length);
    std::wstring out;
    for (std::size_t i = 0; i < input.size();) {
        const auto b = static_cast<unsigned char>(input[i]);
        if (page != Page::Utf8) {
            const bool invalid = page == Page::Ascii && b >= 0x80;
            if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            out += invalid ? L'\uFFFD' : page == Page::Western ? WesternToWide(b) : wchar_t(b);
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t c = zk3x::base::NextCodePoint(input, i);
        if (c == 0xFFFD && input.substr(start, 3) != "\xEF\xBF\xBD" &&
            (flags & MB_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        out += static_cast<wchar_t>(c);
    }
    return CopyOut(out, wide, wideSize);
}
