// The picture files the artwork is written as: a 24-bit .bmp (what the
// panel's skin loads), an .ico of several sizes with an alpha channel (what
// the resource compiler embeds) and a .png for looking at.
#pragma once

#include "tools/asio-artwork/artwork.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zk3x::artwork {

// The file's bytes. The .bmp is bottom-up, rows padded to four bytes, alpha
// dropped. Each icon picture is a 32-bit DIB with its AND mask (set where
// alpha is 0), so readers without alpha still see the shape.
std::vector<std::uint8_t> EncodeBmp24(const Image& image);
std::vector<std::uint8_t> EncodeIcon(const std::vector<Image>& pictures);

// False when the file can't be written; a half-written file is removed.
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
bool WritePngFile(const std::filesystem::path& path, const Image& image);

} // namespace zk3x::artwork
