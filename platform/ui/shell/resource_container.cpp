/*
 * Converts between the stored container bytes and lists of resources. ResourceContainer::Parse
 * checks the header, then each entry's offsets and sizes, before making spans into the caller's
 * bytes; one bad entry rejects the whole container. ResourceWriter gathers items and Build lays
 * them out as header, entry table, names and data, filling in offsets as the positions become
 * known. Names are folded to upper case when a ResourceId is made, so lookups can compare them
 * directly.
 */
#include "platform/ui/shell/resource_container.h"

#include "platform/ui/shell/utf16.h"

#include <cstring>

namespace zk3x::shell {

namespace {

constexpr std::uint32_t kFormatVersion = 1;
// The 8 magic bytes and four 32-bit fields: 8 + 4 * 4 = 24.
constexpr std::size_t kHeaderSize = 24;
// Four 16-bit fields and four 32-bit fields: 4 * 2 + 4 * 4 = 24.
constexpr std::size_t kEntrySize = 24;

// Folds each UTF-16 unit by itself, so the length stays the same and the halves of a surrogate
// pair are handled separately.
std::u16string UpperName(std::u16string_view n) {
    std::u16string out(n);
    for (auto& c : out)
        c = static_cast<char16_t>(FoldCase(static_cast<wchar_t>(c)));
    return out;
}

} // namespace

// The name must not be empty: IsNamed() looks at the text, so an empty name would equal the number
// 0.
ResourceId ResourceId::Name(std::u16string_view n) {
    return ResourceId{0, UpperName(n)};
}

ResourceId ResourceId::FromArgument(LPCWSTR argument) {
    const auto value = reinterpret_cast<ULONG_PTR>(argument);
    if ((value >> 16) == 0)
        return Number(static_cast<WORD>(value));
    std::wstring_view text(argument);
    // "#123" becomes the number 123, while "#", "#12a" and "#65536" stay names.
    if (text.size() > 1 && text[0] == L'#') {
        unsigned long n = 0;
        bool digits = true;
        for (wchar_t c : text.substr(1)) {
            if (c < L'0' || c > L'9') {
                digits = false;
                break;
            }
            n = n * 10 + static_cast<unsigned long>(c - L'0');
            // Checking after each digit keeps n at 65535 or less before the next multiplication,
            // so a long run of digits can't overflow it.
            if (n > 0xFFFF) {
                digits = false;
                break;
            }
        }
        if (digits)
            return Number(static_cast<WORD>(n));
    }
    return Name(ToUtf16(text));
}

// A number and a name never match. Names are compared exactly, which ignores case only because
// Name() has folded both sides.
bool ResourceId::operator==(const ResourceId& other) const {
    if (IsNamed() != other.IsNamed())
        return false;
    return IsNamed() ? name == other.name : number == other.number;
}

std::optional<ResourceContainer> ResourceContainer::Parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kContainerMagic, 8) != 0)
        return std::nullopt;
    const std::uint8_t* p = bytes.data();
    if (ReadU32(p + 8) != kFormatVersion)
        return std::nullopt;
    const std::uint32_t count = ReadU32(p + 12);
    const std::uint32_t total = ReadU32(p + 16);
    // The total is checked against the header size before the subtraction, which could wrap
    // otherwise. Dividing avoids overflow in count * 24: a total of 72 leaves room for (72 - 24) /
    // 24 = 2 entries.
    if (total > bytes.size() || total < kHeaderSize || count > (total - kHeaderSize) / kEntrySize)
        return std::nullopt;
    // Bytes beyond the stated total are ignored, and names and data are looked for within it.
    const auto data = bytes.first(total);

    auto readName = [&](std::uint32_t offset) -> std::optional<std::u16string> {
        std::size_t at = offset;
        if (at >= data.size() || at % 2 != 0)
            return std::nullopt;
        auto text = ReadUtf16z(data, at);
        // An empty name is refused because the entry would turn into number 0 despite its flag.
        if (!text || text->empty())
            return std::nullopt;
        return text;
    };

    ResourceContainer container;
    container.entries_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = p + kHeaderSize + i * kEntrySize;
        const std::uint16_t flags = ReadU16(e);
        ResourceEntry entry;
        entry.language = ReadU16(e + 2);
        if (flags & 1) {
            auto n = readName(ReadU32(e + 8));
            if (!n)
                return std::nullopt;
            entry.type = ResourceId::Name(*n);
        } else {
            entry.type = ResourceId::Number(ReadU16(e + 4));
        }
        if (flags & 2) {
            auto n = readName(ReadU32(e + 12));
            if (!n)
                return std::nullopt;
            entry.name = ResourceId::Name(*n);
        } else {
            entry.name = ResourceId::Number(ReadU16(e + 6));
        }
        const std::uint32_t offset = ReadU32(e + 16);
        const std::uint32_t size = ReadU32(e + 20);
        // Testing the offset first keeps the subtraction from wrapping. An offset equal to the
        // total is accepted with size 0, an empty resource at the very end.
        if (offset > total || size > total - offset)
            return std::nullopt;
        entry.data = data.subspan(offset, size);
        container.entries_.push_back(std::move(entry));
    }
    return container;
}

// Parse accepts duplicate entries; the first one stored is returned.
const ResourceEntry* ResourceContainer::Find(const ResourceId& type, const ResourceId& name,
                                             WORD language) const {
    for (const auto& e : entries_)
        if (e.language == language && e.type == type && e.name == name)
            return &e;
    return nullptr;
}

std::vector<WORD> ResourceContainer::Languages(const ResourceId& type,
                                               const ResourceId& name) const {
    std::vector<WORD> out;
    for (const auto& e : entries_)
        if (e.type == type && e.name == name)
            out.push_back(e.language);
    return out;
}

bool ResourceContainer::HasType(const ResourceId& type) const {
    for (const auto& e : entries_)
        if (e.type == type)
            return true;
    return false;
}

void ResourceWriter::Add(const ResourceId& type, const ResourceId& name, WORD language,
                         std::vector<std::uint8_t> data) {
    for (auto& item : items_) {
        if (item.type == type && item.name == name && item.language == language) {
            // The replaced item keeps its place, so the stored order doesn't change.
            item.data = std::move(data);
            return;
        }
    }
    items_.push_back(Item{type, name, language, std::move(data)});
}

bool ResourceWriter::Contains(const ResourceId& type, const ResourceId& name, WORD language) const {
    for (const auto& item : items_)
        if (item.type == type && item.name == name && item.language == language)
            return true;
    return false;
}

std::vector<std::uint8_t> ResourceWriter::Build() const {
    // Starting from zeros matters: the reserved field, the numbers of named ids and the name
    // offsets of numbered ids are not written later.
    std::vector<std::uint8_t> out(kHeaderSize + items_.size() * kEntrySize, 0);
    std::memcpy(out.data(), kContainerMagic, 8);
    PutU32(out, 8, kFormatVersion);
    PutU32(out, 12, static_cast<std::uint32_t>(items_.size()));
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        const std::size_t e = kHeaderSize + i * kEntrySize;
        std::uint16_t flags = 0;
        if (item.type.IsNamed()) {
            flags |= 1;
            // Parse refuses names at odd offsets, so padding must come before the offset is
            // recorded.
            AlignTo(out, 2);
            PutU32(out, e + 8, static_cast<std::uint32_t>(out.size()));
            AppendUtf16z(out, item.type.name);
        } else {
            PutU16(out, e + 4, item.type.number);
        }
        if (item.name.IsNamed()) {
            flags |= 2;
            AlignTo(out, 2);
            PutU32(out, e + 12, static_cast<std::uint32_t>(out.size()));
            AppendUtf16z(out, item.name.name);
        } else {
            PutU16(out, e + 6, item.name.number);
        }
        PutU16(out, e, flags);
        PutU16(out, e + 2, item.language);
    }
    // Data goes in a second pass, after all names. With one item and no names, data starts at 24 +
    // 24 = 48; 5 bytes end at 53 and the padding brings the total to 56.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        const std::size_t e = kHeaderSize + i * kEntrySize;
        AlignTo(out, 8);
        PutU32(out, e + 16, static_cast<std::uint32_t>(out.size()));
        PutU32(out, e + 20, static_cast<std::uint32_t>(item.data.size()));
        out.insert(out.end(), item.data.begin(), item.data.end());
    }
    AlignTo(out, 8);
    // The total can be filled in only now, since it includes the final padding.
    PutU32(out, 16, static_cast<std::uint32_t>(out.size()));
    return out;
}

} // namespace zk3x::shell
