// Reading of .bmp files: Windows and OS/2 headers, 1, 4, 8, 16 (5-5-5 and bit
// fields), 24 and 32 bits per pixel, bottom-up and top-down. Run-length and
// embedded JPEG/PNG pictures are refused. Every size, offset, palette count
// and mask is checked against the data, so a damaged or hostile file fails
// without reading outside it or allocating more than one picture's worth.
#pragma once

#include "platform/ui/gdi/surface.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk3x::gdi {

struct DecodedBitmap {
    int width = 0;
    int height = 0;
    int fileBitsPerPixel = 0;
    bool hasAlpha = false;     // some pixel has a non-zero alpha
    std::vector<Pixel> pixels; // top-down rows, 0xAARRGGBB
};

// The picture, or nothing with the reason in `error` when given.
std::optional<DecodedBitmap> DecodeBmp(const std::uint8_t* data, std::size_t size,
                                       std::string* error = nullptr);

} // namespace zk3x::gdi
