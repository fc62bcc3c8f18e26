// String tables: strings are stored in blocks of 16, as Windows groups them.
// String id n lies in block n / 16 + 1 at entry n % 16; each entry is a
// 16-bit length followed by that many UTF-16 units (no terminator), an empty
// entry is a length of 0.
#pragma once

#include "platform/base/win_types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Copies the string into `buffer` (cut to size - 1 characters, always
// terminated) and returns its length; 0 when the string is missing or empty.
// The block is looked for in the languages of FindResourceW; as on Windows an
// entry missing from the block found does not lead to another language. With
// `size` 0, `buffer` receives a pointer to the module's read-only copy of the
// string (not terminated) and the return value is its length.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
// The same in UTF-8; returns the bytes copied.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

namespace zk3x::shell {

inline constexpr WORD StringBlockId(UINT id) {
    return static_cast<WORD>((id >> 4) + 1);
}

std::vector<std::uint8_t> EncodeStringBlock(const std::array<std::u16string, 16>& entries);
// Sixteen entries; a block cut short gives empty entries for what's missing.
std::array<std::wstring, 16> DecodeStringBlock(std::span<const std::uint8_t> block);

// The string in exactly this language: nullopt when the module has no block
// for it in that language, otherwise the entry (empty when the block holds
// nothing at that place).
std::optional<std::wstring> FindStringInLanguage(HINSTANCE module, UINT id, WORD language);
// As LoadStringW finds it; nullopt when the block is missing.
std::optional<std::wstring> FindString(HINSTANCE module, UINT id);

} // namespace zk3x::shell
