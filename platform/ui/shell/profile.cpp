/*
 * Reads INI-style profile files and answers lookups in them. ReadProfileText finds the file and
 * decodes it to wide text, ParseProfile splits that into sections and entries, and
 * GetPrivateProfileStringW searches them and copies out a value or a list of names. The integer
 * form builds on the string form, and the A forms convert to and from UTF-8 around the W forms.
 * Nothing is cached, so a lookup that reaches the file reads and parses it afresh.
 */
#include "platform/ui/shell/profile.h"

#include "platform/base/environment.h"
#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/base/windows_path.h"
#include "platform/ui/shell/resource_file.h"
#include "platform/ui/shell/utf16.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace zk3x::shell {

namespace {

// Indexed by byte minus 0x80, for bytes 0x80 to 0x9F: byte 0x80 gives 0x20AC.
constexpr wchar_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Checks the lead byte's range and that enough continuation bytes (10xxxxxx) follow. Plain ASCII
// passes. "caf" followed by byte 0xE9 fails, because 0xE9 announces two more bytes and the text
// ends there; such a text is then decoded through the table above.
bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        if (extra > 0 && i + extra >= s.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// Includes '\r', so lines ending in CR LF lose the CR when trimmed. '\n' can't occur, as lines are
// split there.
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f';
}

// The result points into the argument's text and is valid only as long as that text is.
std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

struct Entry {
    std::wstring key;
    std::wstring value;
};
// Entries and sections stay in file order with duplicates kept, so lists show them all while
// lookups take the first match.
struct Section {
    std::wstring name;
    std::vector<Entry> entries;
};

std::vector<Section> ParseProfile(std::wstring_view text) {
    std::vector<Section> sections;
    std::size_t pos = 0;
    // With <= the text after the last newline is handled too; pos then becomes size + 1 and the
    // loop ends.
    while (pos <= text.size()) {
        std::size_t end = text.find(L'\n', pos);
        if (end == std::wstring_view::npos)
            end = text.size();
        std::wstring_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == L';')
            continue;
        if (line.front() == L'[') {
            const auto close = line.find(L']');
            // For "[ab]" the bracket is at 3, so 2 characters are taken from position 1. Without a
            // closing bracket the rest of the line is the name.
            const auto name = Trim(line.substr(
                1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
            sections.push_back(Section{std::wstring(name), {}});
            continue;
        }
        if (sections.empty())
            continue; // keys before the first section belong to none
        const auto eq = line.find(L'=');
        Entry entry;
        // A line without '=' becomes a key with an empty value, so it still shows up in key lists.
        if (eq == std::wstring_view::npos) {
            entry.key = std::wstring(line);
        } else {
            entry.key = std::wstring(Trim(line.substr(0, eq)));
            // Blanks are trimmed before the quotes come off, so blanks inside quotes survive. A
            // ';' after the value is part of it, since only a leading ';' marks a comment.
            std::wstring_view value = Trim(line.substr(eq + 1));
            if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            entry.value = std::wstring(value);
        }
        sections.back().entries.push_back(std::move(entry));
    }
    return sections;
}

// Copies a single string, cut to size - 1.
DWORD CopyOut(std::wstring_view text, LPWSTR buffer, DWORD size) {
    if (size == 0)
        return 0;
    // "hello" with size 4 gives "hel" and returns 3. Size 0 was handled above because size - 1
    // would wrap around.
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

// Copies a NUL-separated list ending in a double NUL; a cut list returns size - 2.
DWORD CopyList(const std::vector<std::wstring>& items, LPWSTR buffer, DWORD size) {
    if (size == 0)
        return 0;
    // One slot can't hold the double NUL, and size - 2 below would wrap around.
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    std::size_t at = 0;
    for (const auto& item : items) {
        for (wchar_t c : item) {
            // Two slots stay reserved for the closing NULs. "one" and "two" with size 6 store
            // "one" and its NUL, then stop at position 4 and return 4.
            if (at + 2 >= size) {
                buffer[size - 2] = 0;
                buffer[size - 1] = 0;
                return size - 2;
            }
            buffer[at++] = c;
        }
        if (at + 2 >= size) {
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        buffer[at++] = 0;
    }
    // The last item already has its own NUL, so this one ends the list; it isn't counted in the
    // result. An empty list has no item NUL and gets its second one below.
    buffer[at] = 0;
    if (at == 0 && size >= 2)
        buffer[1] = 0;
    return static_cast<DWORD>(at);
}

} // namespace

// The UTF-8 test comes first because bytes that pass it are rarely meant as anything else. In the
// fallback each byte becomes one character, and those outside 0x80 to 0x9F keep their value.
std::wstring DecodeEightBitText(std::string_view bytes) {
    if (IsValidUtf8(bytes))
        return base::FromUtf8(bytes);
    std::wstring out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<wchar_t>(c));
    }
    return out;
}

std::optional<std::wstring> ReadProfileText(LPCWSTR fileName) {
    if (fileName == nullptr || *fileName == 0)
        return std::nullopt;
    std::filesystem::path path = ResolveProgramPath(fileName);
    // A bare file name lives in the Windows folder, as on Windows.
    if (!path.has_parent_path())
        path = base::ResolveWindowsPath(base::ExpandEnvironment("%SystemRoot%")) / path;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // A byte order mark settles the encoding before any guess is made. The bytes FF FE 41 00 give
    // the single unit 0x0041; an odd byte at the end is dropped.
    if (bytes.size() >= 2 &&
        ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        std::u16string units;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(little ? (byte(i) | (byte(i + 1) << 8))
                                                         : ((byte(i) << 8) | byte(i + 1))));
        return FromUtf16(units);
    }
    // The mark is cut off, since otherwise a first line "[name]" wouldn't begin with '[' and would
    // not be seen as a section.
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return base::FromUtf8(std::string_view(bytes).substr(3));
    return DecodeEightBitText(bytes);
}

} // namespace zk3x::shell

using namespace zk3x::shell;

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD size, LPCWSTR fileName) {
    if (buffer == nullptr || size == 0)
        return 0;
    const auto text = ReadProfileText(fileName);
    // An unreadable file acts like an empty one: lists come back empty and a named key gets the
    // default, with the last error set.
    const auto sections = text ? ParseProfile(*text) : std::vector<Section>{};
    if (!text)
        SetLastError(ERROR_FILE_NOT_FOUND);

    if (section == nullptr) {
        std::vector<std::wstring> names;
        for (const auto& s : sections)
            names.push_back(s.name);
        return CopyList(names, buffer, size);
    }
    // Only the first section with this name is searched; keys in a later one of the same name are
    // not found.
    const Section* found = nullptr;
    for (const auto& s : sections) {
        if (EqualsNoCase(std::wstring_view(s.name), std::wstring_view(section))) {
            found = &s;
            break;
        }
    }
    if (key == nullptr) {
        std::vector<std::wstring> keys;
        if (found != nullptr)
            for (const auto& e : found->entries)
                keys.push_back(e.key);
        return CopyList(keys, buffer, size);
    }
    // Keys were trimmed when parsed, so the wanted key is trimmed as well. With duplicate keys the
    // first one wins.
    const std::wstring_view wanted = Trim(key);
    if (found != nullptr)
        for (const auto& e : found->entries)
            if (EqualsNoCase(std::wstring_view(e.key), wanted))
                return CopyOut(e.value, buffer, size);
    // Trailing spaces are removed from the default, and a null default counts as empty.
    std::wstring_view fallback = defaultValue != nullptr ? defaultValue : L"";
    while (!fallback.empty() && fallback.back() == L' ')
        fallback.remove_suffix(1);
    if (text)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyOut(fallback, buffer, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    if (buffer == nullptr || size == 0)
        return 0;
    using zk3x::base::FromUtf8;
    // A null section or key asks for a list, which an empty string doesn't, so the call below
    // passes null on instead of the converted empty text.
    const std::wstring wsection = section ? FromUtf8(section) : L"";
    const std::wstring wkey = key ? FromUtf8(key) : L"";
    const std::wstring wdefault = defaultValue ? FromUtf8(defaultValue) : L"";
    const std::wstring wfile = fileName ? FromUtf8(fileName) : L"";
    // Each wide character yields at least one byte, so a result cut at this larger size would not
    // have fitted the caller's buffer either. Size 10 gives 42 characters.
    std::vector<wchar_t> wide(std::max<DWORD>(size, 2) * 4 + 2);
    const DWORD n = GetPrivateProfileStringW(
        section ? wsection.c_str() : nullptr, key ? wkey.c_str() : nullptr, wdefault.c_str(),
        wide.data(), static_cast<DWORD>(wide.size()), wfile.c_str());
    // Lists keep their NULs; convert piece by piece.
    std::string out;
    std::size_t start = 0;
    // Splits at the NULs and puts them back between the converted pieces. The pass with i == n
    // adds what follows the last NUL: the whole text for a single value, nothing for a complete
    // list.
    for (std::size_t i = 0; i <= n; ++i) {
        if (i == n || wide[i] == 0) {
            out += zk3x::base::ToUtf8(std::wstring_view(wide.data() + start, i - start));
            if (i < n)
                out.push_back('\0');
            start = i + 1;
        }
    }
    const bool list = section == nullptr || key == nullptr;
    if (!list) {
        // Steps back while the first byte left out is a continuation byte, so no character is
        // split: C3 A9 with size 2 is cut to nothing, not to a lone C3.
        std::size_t cut = std::min<std::size_t>(out.size(), size - 1);
        while (cut > 0 && cut < out.size() && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        std::copy_n(out.data(), cut, buffer);
        buffer[cut] = 0;
        return static_cast<DWORD>(cut);
    }
    // Two NULs are written after the list, so it needs out.size() + 2 bytes. When it is cut, size
    // must be at least 2 for size - 2 not to wrap around.
    if (out.size() + 2 > size) {
        if (size < 2) {
            buffer[0] = 0;
            return 0;
        }
        std::copy_n(out.data(), size - 2, buffer);
        buffer[size - 2] = 0;
        buffer[size - 1] = 0;
        return size - 2;
    }
    std::copy_n(out.data(), out.size(), buffer);
    buffer[out.size()] = 0;
    buffer[out.size() + 1] = 0;
    return static_cast<DWORD>(out.size());
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
    // Without both names the string call would return a list, which has no number in it.
    if (section == nullptr || key == nullptr)
        return static_cast<UINT>(defaultValue);
    wchar_t value[64];
    // A sentinel default tells a missing key from an empty value.
    const wchar_t kMissing[] = L"\x1\x2\x3";
    GetPrivateProfileStringW(section, key, kMissing, value, 64, fileName);
    if (std::wstring_view(value) == kMissing)
        return static_cast<UINT>(defaultValue);
    // An empty value leaves nothing to parse and gives 0, not the default. Reading stops at the
    // first character that isn't a digit, so "12abc" gives 12.
    std::wstring_view s = Trim(value);
    bool negative = false;
    if (!s.empty() && (s.front() == L'-' || s.front() == L'+')) {
        negative = s.front() == L'-';
        s.remove_prefix(1);
    }
    // Unsigned, so values that are too large wrap around: "4294967297" gives 1.
    std::uint32_t result = 0;
    // "0x1F" gives 1 * 16 + 15 = 31. A bare "0x" is too short for this branch and reads as decimal
    // 0.
    if (s.size() > 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) {
        for (wchar_t c : s.substr(2)) {
            int digit = -1;
            if (c >= L'0' && c <= L'9')
                digit = c - L'0';
            else if (c >= L'a' && c <= L'f')
                digit = c - L'a' + 10;
            else if (c >= L'A' && c <= L'F')
                digit = c - L'A' + 10;
            if (digit < 0)
                break;
            result = result * 16 + static_cast<std::uint32_t>(digit);
        }
    } else {
        for (wchar_t c : s) {
            if (c < L'0' || c > L'9')
                break;
            result = result * 10 + static_cast<std::uint32_t>(c - L'0');
        }
    }
    // A negative number is returned as its two's complement: "-5" gives 0xFFFFFFFB, which is -5
    // again when cast to INT.
    return negative ? static_cast<UINT>(0u - result) : static_cast<UINT>(result);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (section == nullptr || key == nullptr || fileName == nullptr)
        return static_cast<UINT>(defaultValue);
    using zk3x::base::FromUtf8;
    // The converted strings are temporaries that live until the call returns, so the pointers stay
    // valid throughout it.
    return GetPrivateProfileIntW(FromUtf8(section).c_str(), FromUtf8(key).c_str(), defaultValue,
                                 FromUtf8(fileName).c_str());
}
