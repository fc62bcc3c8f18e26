// Bitmaps, icons and cursors as resources, stored the way Windows stores
// them: a bitmap is its .bmp file without the 14-byte file header; an .ico or
// .cur file becomes one image resource per picture (RT_ICON, RT_CURSOR) and
// a group resource (RT_GROUP_ICON, RT_GROUP_CURSOR) that lists them. A
// cursor may instead name one of the system's cursors (as the stand-in help
// program's cursor 106 names the hand), which LoadCursor then gives.
//
// The loaders below hand the drawing layer complete .bmp, .ico and .cur file
// images, so that the same code reads them from a file or a resource.
#pragma once

#include "platform/base/win_types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zk3x::shell {

// For the resource compiler.
std::optional<std::vector<std::uint8_t>> BitmapResourceFromFile(std::span<const std::uint8_t> file);
struct IconGroupResources {
    std::vector<std::uint8_t> group;               // the group resource, its ids patched in
    std::vector<std::vector<std::uint8_t>> images; // one per picture, in group order
};
// `firstId` is the id of the first picture; the others follow one by one.
std::optional<IconGroupResources> IconResourcesFromFile(std::span<const std::uint8_t> file,
                                                        bool cursor, WORD firstId);
std::vector<std::uint8_t> SystemCursorResource(WORD systemCursorId);

// The bytes of a device-independent bitmap's colour table (or bit-field
// masks) after its header.
std::uint32_t DibColorTableBytes(std::span<const std::uint8_t> dib);

// At run time.
std::optional<std::vector<std::uint8_t>> LoadBitmapFile(HMODULE module, LPCWSTR name);
std::optional<std::vector<std::uint8_t>> LoadIconFile(HMODULE module, LPCWSTR name);

struct CursorResource {
    WORD systemCursor = 0;                // a system cursor id (32649 the hand), or 0
    std::vector<std::uint8_t> cursorFile; // otherwise the .cur file image
};
std::optional<CursorResource> LoadCursorResource(HMODULE module, LPCWSTR name);

} // namespace zk3x::shell
