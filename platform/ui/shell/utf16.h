// Resource data keeps text in UTF-16, as the programs' templates, string
// tables and version blocks have it; the programs' wide strings are wchar_t
// (one code point per element here). These convert between the two and read
// and write little-endian UTF-16 inside byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk3x::shell {

std::u16string ToUtf16(std::wstring_view text);
// Unpaired surrogates become U+FFFD.
std::wstring FromUtf16(std::u16string_view text);

// Upper-case form used for comparing resource names and keys (ASCII and
// Latin-1 letters), as the system compares them without regard to case.
wchar_t FoldCase(wchar_t c);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// Little-endian helpers over byte buffers.
inline std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t v);
void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t v);
void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v);
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v);
void AlignTo(std::vector<std::uint8_t>& out, std::size_t alignment);
// Appends the text and a terminating 0 as UTF-16.
void AppendUtf16z(std::vector<std::uint8_t>& out, std::u16string_view text);

// Reads a NUL-terminated UTF-16 string starting at `offset`; advances
// `offset` past the terminator. nullopt when no terminator lies inside.
std::optional<std::u16string> ReadUtf16z(std::span<const std::uint8_t> data, std::size_t& offset);

} // namespace zk3x::shell
