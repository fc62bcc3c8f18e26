/*
 * Packs strings into resource blocks and finds them again by id. A lookup goes from the module
 * handle to the block through FindBlock, then through CachedBlock, which decodes the block on
 * first use and keeps it in the module. LoadStringW and LoadStringA copy the result into the
 * caller's buffer, while FindString and FindStringInLanguage return copies and tell a missing
 * block from an empty entry.
 */
#include "platform/ui/shell/string_table.h"

#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/ui/shell/module.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/utf16.h"

#include <algorithm>
#include <cstring>

namespace zk3x::shell {

std::vector<std::uint8_t> EncodeStringBlock(const std::array<std::u16string, 16>& entries) {
    std::vector<std::uint8_t> out;
    for (const auto& text : entries) {
        // The length field has 16 bits, so longer text is cut at 65535 units.
        const auto length = std::min<std::size_t>(text.size(), 0xFFFF);
        AppendU16(out, static_cast<std::uint16_t>(length));
        for (std::size_t i = 0; i < length; ++i)
            AppendU16(out, static_cast<std::uint16_t>(text[i]));
    }
    return out;
}

std::array<std::wstring, 16> DecodeStringBlock(std::span<const std::uint8_t> block) {
    std::array<std::wstring, 16> entries;
    std::size_t at = 0;
    for (auto& entry : entries) {
        if (at + 2 > block.size())
            break;
        std::size_t length = ReadU16(block.data() + at);
        at += 2;
        // A length running past the end is cut to the whole units left: with 7 bytes, a first
        // length of 5 becomes (7 - 2) / 2 = 2.
        length = std::min(length, (block.size() - at) / 2);
        std::u16string text(length, u'\0');
        for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char16_t>(ReadU16(block.data() + at + 2 * i));
        at += 2 * length;
        entry = FromUtf16(text);
    }
    return entries;
}

namespace {

// The decoded entries of the block, kept with the module.
const std::vector<std::wstring>* CachedBlock(Module& module, const ResourceEntry* entry) {
    // The lock covers both the test and the filling. Decoding yields sixteen entries even for an
    // empty block, so an empty vector can only mean "not decoded yet".
    std::lock_guard guard(module.cacheLock);
    auto& cached = module.stringCache[entry];
    if (cached.empty()) {
        auto decoded = DecodeStringBlock(entry->data);
        cached.assign(decoded.begin(), decoded.end());
    }
    return &cached;
}

// A given language is matched exactly. Otherwise the preferred languages are tried in order, then
// the first block with this number in whatever language.
const ResourceEntry* FindBlock(Module& module, UINT id, std::optional<WORD> language) {
    const auto type = ResourceId::Number(kTypeString);
    const auto name = ResourceId::Number(StringBlockId(id));
    if (language)
        return module.resources.Find(type, name, *language);
    for (WORD lang : ResourceLanguageOrder())
        if (auto entry = module.resources.Find(type, name, lang))
            return entry;
    for (const auto& entry : module.resources.Entries())
        if (entry.type == type && entry.name == name)
            return &entry;
    return nullptr;
}

const std::wstring* Lookup(HINSTANCE handle, UINT id, std::optional<WORD> language) {
    auto module = FindModule(handle);
    if (!module || id > 0xFFFF)
        return nullptr;
    auto entry = FindBlock(*module, id, language);
    if (!entry)
        return nullptr;
    // Id 106 is in block 106 / 16 + 1 = 7, and 106 & 15 = 10 picks its entry.
    return &(*CachedBlock(*module, entry))[id & 15];
}

} // namespace

std::optional<std::wstring> FindStringInLanguage(HINSTANCE module, UINT id, WORD language) {
    if (auto text = Lookup(module, id, language))
        return *text;
    return std::nullopt;
}

std::optional<std::wstring> FindString(HINSTANCE module, UINT id) {
    if (auto text = Lookup(module, id, std::nullopt))
        return *text;
    return std::nullopt;
}

} // namespace zk3x::shell

using namespace zk3x::shell;

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
    if (buffer == nullptr || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::wstring* text = Lookup(module, id, std::nullopt);
    // In this form the buffer argument is really the address of a pointer. A missing string stores
    // null there and leaves the last error alone.
    if (size == 0) {
        *reinterpret_cast<const wchar_t**>(buffer) = text ? text->c_str() : nullptr;
        return text ? static_cast<int>(text->size()) : 0;
    }
    if (text == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        buffer[0] = 0;
        return 0;
    }
    const auto n = std::min<std::size_t>(text->size(), static_cast<std::size_t>(size - 1));
    std::copy_n(text->data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    // Size 0 is an error here: the stored text is wide, so there are no UTF-8 bytes to point to.
    if (buffer == nullptr || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::wstring* text = Lookup(module, id, std::nullopt);
    if (text == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        buffer[0] = 0;
        return 0;
    }
    std::string utf8 = zk3x::base::ToUtf8(*text);
    std::size_t n = std::min<std::size_t>(utf8.size(), static_cast<std::size_t>(size - 1));
    // Bytes of the form 10xxxxxx continue a character. For a two-byte character and size 2, n
    // starts at 1, byte 1 is such a byte, and n drops to 0.
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n; // never cut a character in half
    std::memcpy(buffer, utf8.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}
