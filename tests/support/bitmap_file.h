// Bitmap files for tests that give the programs and the kit pictures to load
// from disk.
#pragma once

#include "platform/ui/gdi/gdi_types.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

namespace zk3x::testing {

// A 24-bit bottom-up bitmap file of one colour, with a 4 x 4 square of
// `marker` at the top left when one is given; its folder is made when
// missing.
inline bool WriteBitmapFile(const std::filesystem::path& path, int width, int height,
                            COLORREF color, std::optional<COLORREF> marker = std::nullopt) {
    const int stride = (width * 3 + 3) & ~3;
    const auto pixels = static_cast<std::uint32_t>(stride * height);
    std::vector<std::uint8_t> file(54 + pixels, 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        file[at] = static_cast<std::uint8_t>(v);
        file[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = (marker && x < 4 && y < 4) ? *marker : color;
            // Rows are stored bottom-up.
            const std::size_t at = 54 + static_cast<std::size_t>((height - 1 - y) * stride + x * 3);
            file[at] = GetBValue(c);
            file[at + 1] = GetGValue(c);
            file[at + 2] = GetRValue(c);
        }
    }
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    std::fclose(out);
    return written;
}

} // namespace zk3x::testing
