// The stored form of a program's resources: one block of bytes that the
// resource compiler writes, either linked into a program (in the section
// ".zk3x.rsrc", so that the program file on disk carries it too) or as a file
// of its own that LoadLibrary opens as a resource module.
//
// Layout, little-endian: the 8 bytes "ZK3XRSRC", u32 format version (1), u32
// entry count, u32 total size, u32 reserved; then per entry 24 bytes: u16
// flags (bit 0 the type is named, bit 1 the name is named), u16 language, u16
// type number, u16 name number, u32 offset of the type's name, u32 offset of
// the name's name (NUL-terminated UTF-16), u32 data offset, u32 data size.
// Offsets count from the first byte; every data block starts on 8 bytes.
#pragma once

#include "platform/base/win_types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zk3x::shell {

inline constexpr char kContainerMagic[9] = "ZK3XRSRC";
inline constexpr const char* kResourceSectionName = ".zk3x.rsrc";

// A resource type or name: a number (MAKEINTRESOURCE) or a name. Names are
// kept in upper case and compared without regard to case, as the system does.
struct ResourceId {
    WORD number = 0;
    std::u16string name;

    static ResourceId Number(WORD n) { return ResourceId{n, {}}; }
    static ResourceId Name(std::u16string_view n);
    // From a resource argument: a small integer, "#123" or a name.
    static ResourceId FromArgument(LPCWSTR argument);
    bool IsNamed() const { return !name.empty(); }
    bool operator==(const ResourceId& other) const;
};

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    WORD language = 0;
    std::span<const std::uint8_t> data;
};

// A parsed container; the entries view into the bytes it was parsed from,
// which must outlive it.
class ResourceContainer {
public:
    ResourceContainer() = default;
    // nullopt for anything that is not a well-formed container.
    static std::optional<ResourceContainer> Parse(std::span<const std::uint8_t> bytes);

    const std::vector<ResourceEntry>& Entries() const { return entries_; }
    // The entry in exactly this language, or null.
    const ResourceEntry* Find(const ResourceId& type, const ResourceId& name, WORD language) const;
    // Every language this resource exists in, in stored order.
    std::vector<WORD> Languages(const ResourceId& type, const ResourceId& name) const;
    bool HasType(const ResourceId& type) const;

private:
    std::vector<ResourceEntry> entries_;
};

// Collects resources and writes a container.
class ResourceWriter {
public:
    // Replaces an existing entry with the same type, name and language.
    void Add(const ResourceId& type, const ResourceId& name, WORD language,
             std::vector<std::uint8_t> data);
    bool Contains(const ResourceId& type, const ResourceId& name, WORD language) const;
    std::vector<std::uint8_t> Build() const;

private:
    struct Item {
        ResourceId type;
        ResourceId name;
        WORD language;
        std::vector<std::uint8_t> data;
    };
    std::vector<Item> items_;
};

} // namespace zk3x::shell
