/*
 * Repackages bitmaps, icons and cursors between file images and resource bytes. One direction
 * strips the bitmap file header or splits an .ico or .cur file into a group and its pictures; the
 * other finds resources in a module and rebuilds a complete file image in memory. Both must agree
 * on entry sizes, on the hot spot in front of each cursor picture and on the doubled cursor
 * height. Input that fails a check gives nullopt, not a partial file.
 */
#include "platform/ui/shell/image_resource.h"

#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/utf16.h"

#include <cstring>

namespace zk3x::shell {

namespace {

// The ninth char is the terminating NUL; only the first eight are written and compared.
constexpr char kSystemCursorMagic[9] = "ZKSYSCUR";
constexpr std::size_t kFileHeaderSize = 14;

} // namespace

// Returns 0 both for a bitmap without a table and for a header it cannot read, so a caller cannot
// tell the two apart.
std::uint32_t DibColorTableBytes(std::span<const std::uint8_t> dib) {
    if (dib.size() < 4)
        return 0;
    const std::uint32_t headerSize = ReadU32(dib.data());
    if (headerSize == 12 && dib.size() >= 12) { // the old core header
        const WORD bits = ReadU16(dib.data() + 10);
        return bits <= 8 ? 3u * (1u << bits) : 0;
    }
    if (headerSize < 40 || dib.size() < 40)
        return 0;
    const WORD bits = ReadU16(dib.data() + 14);
    const std::uint32_t compression = ReadU32(dib.data() + 16);
    const std::uint32_t used = ReadU32(dib.data() + 32);
    std::uint32_t bytes = 0;
    // Only the 40-byte header is followed by separate masks, three or four DWORDs; longer headers
    // hold the masks in themselves.
    if (headerSize == 40 && (compression == 3 || compression == 6)) // bit-field masks
        bytes += compression == 3 ? 12 : 16;
    // A stated colour count wins over the bit depth: 16 used colours at 8 bits take 64 bytes,
    // while a count of 0 takes the full 1024.
    if (used != 0 && used <= 256)
        bytes += 4 * used;
    else if (bits <= 8)
        bytes += 4u * (1u << bits);
    return bytes;
}

namespace {

std::span<const std::uint8_t> Find(HMODULE module, WORD type, LPCWSTR name) {
    return FindResourceData(module, ResourceId::Number(type), ResourceId::FromArgument(name));
}

// The pictures of a group, reassembled into an .ico or .cur file image.
std::optional<std::vector<std::uint8_t>>
Reassemble(HMODULE module, std::span<const std::uint8_t> group, bool cursor) {
    if (group.size() < 6 || ReadU16(group.data()) != 0)
        return std::nullopt;
    const WORD count = ReadU16(group.data() + 4);
    // A group entry is 14 bytes against 16 in a file, because a WORD picture id stands where the
    // file has a DWORD offset.
    if (count == 0 || group.size() < 6 + 14u * count)
        return std::nullopt;
    std::vector<std::vector<std::uint8_t>> images;
    std::vector<std::uint8_t> out;
    AppendU16(out, 0);
    AppendU16(out, cursor ? 2 : 1);
    AppendU16(out, count);
    std::uint32_t offset = 6 + 16u * count;
    for (WORD i = 0; i < count; ++i) {
        const std::uint8_t* e = group.data() + 6 + 14 * i;
        const WORD id = ReadU16(e + 12);
        auto image = FindResourceData(module, ResourceId::Number(cursor ? kTypeCursor : kTypeIcon),
                                      ResourceId::Number(id));
        if (image.empty() || (cursor && image.size() < 4))
            return std::nullopt;
        // The resource has the hot spot in front of the picture, and its group entry has WORD
        // sizes with the height doubled for the mask. A 32 x 64 entry becomes 32 x 32, and 256 is
        // written as 0 because the file's directory has one byte per side.
        if (cursor) {
            const WORD width = ReadU16(e);
            const WORD height = ReadU16(e + 2) / 2;
            out.push_back(static_cast<std::uint8_t>(width >= 256 ? 0 : width));
            out.push_back(static_cast<std::uint8_t>(height >= 256 ? 0 : height));
            out.push_back(0);
            out.push_back(0);
            AppendU16(out, ReadU16(image.data()));     // hot spot x
            AppendU16(out, ReadU16(image.data() + 2)); // hot spot y
            images.emplace_back(image.begin() + 4, image.end());
        } else {
            out.insert(out.end(), e, e + 8);
            images.emplace_back(image.begin(), image.end());
        }
        AppendU32(out, static_cast<std::uint32_t>(images.back().size()));
        AppendU32(out, offset);
        offset += static_cast<std::uint32_t>(images.back().size());
    }
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>>
BitmapResourceFromFile(std::span<const std::uint8_t> file) {
    if (file.size() < kFileHeaderSize + 12 || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    return std::vector<std::uint8_t>(file.begin() + kFileHeaderSize, file.end());
}

std::optional<IconGroupResources> IconResourcesFromFile(std::span<const std::uint8_t> file,
                                                        bool cursor, WORD firstId) {
    if (file.size() < 6 || ReadU16(file.data()) != 0 ||
        ReadU16(file.data() + 2) != (cursor ? 2 : 1))
        return std::nullopt;
    const WORD count = ReadU16(file.data() + 4);
    if (count == 0 || file.size() < 6 + 16u * count)
        return std::nullopt;
    IconGroupResources out;
    AppendU16(out.group, 0);
    AppendU16(out.group, cursor ? 2 : 1);
    AppendU16(out.group, count);
    for (WORD i = 0; i < count; ++i) {
        const std::uint8_t* e = file.data() + 6 + 16 * i;
        const std::uint32_t size = ReadU32(e + 8);
        const std::uint32_t offset = ReadU32(e + 12);
        // Subtracting after the offset check avoids the overflow that offset + size could have,
        // and the minimum of 4 covers the ReadU32 of the picture below.
        if (offset > file.size() || size > file.size() - offset || size < 4)
            return std::nullopt;
        const auto picture = file.subspan(offset, size);
        std::vector<std::uint8_t> image;
        WORD planes = ReadU16(e + 4);
        WORD bits = ReadU16(e + 6);
        // A cursor's entry has the hot spot in these two words, so planes and depth come from the
        // bitmap header. An icon picture in PNG form does not begin with 40 and keeps the entry's
        // values.
        if (ReadU32(picture.data()) == 40 && picture.size() >= 16) {
            planes = ReadU16(picture.data() + 12);
            bits = ReadU16(picture.data() + 14);
        }
        if (cursor) {
            AppendU16(image, ReadU16(e + 4)); // hot spot x
            AppendU16(image, ReadU16(e + 6)); // hot spot y
            const WORD width = e[0] == 0 ? 256 : e[0];
            const WORD height = e[1] == 0 ? 256 : e[1];
            AppendU16(out.group, width);
            AppendU16(out.group, static_cast<WORD>(height * 2));
        } else {
            out.group.insert(out.group.end(), e, e + 4);
        }
        AppendU16(out.group, planes);
        AppendU16(out.group, bits);
        image.insert(image.end(), picture.begin(), picture.end());
        AppendU32(out.group, static_cast<std::uint32_t>(image.size()));
        AppendU16(out.group, static_cast<WORD>(firstId + i));
        out.images.push_back(std::move(image));
    }
    return out;
}

std::vector<std::uint8_t> SystemCursorResource(WORD systemCursorId) {
    std::vector<std::uint8_t> out(kSystemCursorMagic, kSystemCursorMagic + 8);
    AppendU16(out, systemCursorId);
    return out;
}

std::optional<std::vector<std::uint8_t>> LoadBitmapFile(HMODULE module, LPCWSTR name) {
    auto dib = Find(module, kTypeBitmap, name);
    if (dib.size() < 12)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    AppendU32(out, static_cast<std::uint32_t>(kFileHeaderSize + dib.size()));
    AppendU32(out, 0);
    // Offset of the pixels: a 40-byte header with a full 8-bit palette gives 14 + 40 + 1024 =
    // 1078.
    AppendU32(out, static_cast<std::uint32_t>(kFileHeaderSize + ReadU32(dib.data()) +
                                              DibColorTableBytes(dib)));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

std::optional<std::vector<std::uint8_t>> LoadIconFile(HMODULE module, LPCWSTR name) {
    auto group = Find(module, kTypeGroupIcon, name);
    if (group.empty())
        return std::nullopt;
    return Reassemble(module, group, false);
}

std::optional<CursorResource> LoadCursorResource(HMODULE module, LPCWSTR name) {
    auto group = Find(module, kTypeGroupCursor, name);
    // Tested before the group is parsed. A real group with one picture has at least 6 + 14 = 20
    // bytes, so the 10-byte form cannot be mistaken for one.
    if (group.size() == 10 && std::memcmp(group.data(), kSystemCursorMagic, 8) == 0)
        return CursorResource{ReadU16(group.data() + 8), {}};
    if (group.empty())
        return std::nullopt;
    auto file = Reassemble(module, group, true);
    if (!file)
        return std::nullopt;
    return CursorResource{0, std::move(*file)};
}

} // namespace zk3x::shell
