/*
 * Turns a module's bitmap, icon and cursor resources into handles of the drawing layer.
 * InstallResourceImages registers LoadModuleImage as the loader, which fetches the resource as a
 * file image and branches on its type. A bitmap is decoded whole and copied into a DIB section;
 * for icons and cursors one directory entry is chosen by size, and its DIB is decoded and merged
 * with its mask. An icon handle then also receives the other sizes stored in its file. Damaged or
 * missing data ends in a null handle.
 */
#include "platform/ui/shell/resource_images.h"

#include "platform/ui/gdi/bmp_reader.h"
#include "platform/ui/gdi/icon.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/image_resource.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/utf16.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace zk3x::shell {

namespace {

// Rows lie without padding, so pixel (x, y) is at y * width + x.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, top-down
};

// An icon or cursor picture: a DIB of twice the height, the colour bits and
// then the 1-bit mask (see-through where set), both bottom-up.
std::optional<Picture> DecodeIconImage(std::span<const std::uint8_t> dib) {
    if (dib.size() < 40 || ReadU32(dib.data()) < 40)
        return std::nullopt;
    const std::uint32_t headerSize = ReadU32(dib.data());
    const auto width = static_cast<std::int32_t>(ReadU32(dib.data() + 4));
    const auto doubled = static_cast<std::int32_t>(ReadU32(dib.data() + 8));
    const WORD bits = ReadU16(dib.data() + 14);
    // The height must be even because it counts the colour rows and the mask rows together. The
    // upper limits keep the row and buffer sizes computed below small.
    if (width <= 0 || width > 1024 || doubled <= 0 || doubled > 2048 || doubled % 2 != 0 ||
        headerSize > dib.size())
        return std::nullopt;
    const int height = doubled / 2;
    // The colour part as a .bmp file of the real height.
    std::vector<std::uint8_t> file;
    const std::uint32_t table = DibColorTableBytes(dib);
    file.push_back('B');
    file.push_back('M');
    AppendU32(file, static_cast<std::uint32_t>(14 + dib.size()));
    AppendU32(file, 0);
    // Offset of the pixel bits from the start of the file: 14 bytes of file header, the DIB
    // header, then the colour table. A 40-byte header with a 64-byte table gives 118.
    AppendU32(file, 14 + headerSize + table);
    const std::size_t headerAt = file.size();
    file.insert(file.end(), dib.begin(), dib.end());
    // With the height halved the reader takes the colour rows only; the mask rows stay behind them
    // as unused bytes.
    PutU32(file, headerAt + 8, static_cast<std::uint32_t>(height));
    PutU32(file, headerAt + 20, 0); // image size: computed by the reader
    auto decoded = gdi::DecodeBmp(file.data(), file.size());
    if (!decoded || decoded->width != width || decoded->height != height)
        return std::nullopt;

    Picture picture{width, height,
                    std::vector<std::uint32_t>(decoded->pixels.begin(), decoded->pixels.end())};
    // Rows are padded to whole 32-bit units. A width of 17 at 4 bits is 68 bits, so 3 units or 12
    // bytes; the 1-bit mask row of that width takes 4 bytes.
    const std::size_t colourRow = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t maskAt = headerSize + table + colourRow * height;
    const std::size_t maskRow = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    // A mask that is cut short is ignored as a whole, which leaves the picture opaque unless it
    // has its own alpha.
    const bool haveMask = maskAt + maskRow * height <= dib.size();
    const bool useAlpha = bits == 32 && decoded->hasAlpha;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto& p = picture.pixels[static_cast<std::size_t>(y) * width + x];
            if (useAlpha)
                continue;
            bool clear = false;
            if (haveMask) {
                // The mask is stored bottom-up while the picture is top-down, hence the flipped
                // row. The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
                const std::uint8_t byte = dib[maskAt + maskRow * (height - 1 - y) + x / 8];
                clear = (byte >> (7 - x % 8)) & 1;
            }
            p = clear ? 0 : (p | 0xFF000000u);
        }
    }
    return picture;
}

// The picture of an .ico or .cur file image closest to the size asked for
// (the largest when none is asked for), with its hot spot.
std::optional<std::pair<Picture, POINT>> ChoosePicture(const std::vector<std::uint8_t>& file,
                                                       int width, int height) {
    if (file.size() < 6)
        return std::nullopt;
    const WORD count = ReadU16(file.data() + 4);
    int best = -1;
    long bestScore = 0;
    for (WORD i = 0; i < count; ++i) {
        // Directory entries are 16 bytes each after a 6-byte header. A directory cut short rejects
        // the file here, whereas EveryPicture keeps what it read before the cut.
        if (6 + 16u * (i + 1) > file.size())
            return std::nullopt;
        const std::uint8_t* e = file.data() + 6 + 16 * i;
        // The size is stored in one byte, so 256 is written as 0.
        const int w = e[0] == 0 ? 256 : e[0];
        const int h = e[1] == 0 ? 256 : e[1];
        // With a size asked for, the score is the negated distance, and a dimension of 0 doesn't
        // count. Asking for 32 × 32, a 48 × 48 entry scores -32 and a 24 × 24 one -16, so the
        // smaller wins. Without a size the score is the area.
        const long score = width > 0 || height > 0 ? -(std::labs(w - (width > 0 ? width : w)) +
                                                       std::labs(h - (height > 0 ? height : h)))
                                                   : static_cast<long>(w) * h;
        // Only a strictly better score replaces the choice, so among equals the first stored entry
        // stays.
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    if (best < 0)
        return std::nullopt;
    const std::uint8_t* e = file.data() + 6 + 16 * best;
    const std::uint32_t size = ReadU32(e + 8);
    const std::uint32_t offset = ReadU32(e + 12);
    // The offset is checked first so that the subtraction can't wrap around.
    if (offset > file.size() || size > file.size() - offset)
        return std::nullopt;
    auto picture = DecodeIconImage(std::span(file).subspan(offset, size));
    if (!picture)
        return std::nullopt;
    return std::pair{std::move(*picture), POINT{ReadU16(e + 4), ReadU16(e + 6)}};
}

// Every picture of an .ico file, in stored order.
std::vector<gdi::IconPicture> EveryPicture(const std::vector<std::uint8_t>& file) {
    std::vector<gdi::IconPicture> pictures;
    if (file.size() < 6)
        return pictures;
    const WORD count = ReadU16(file.data() + 4);
    for (WORD i = 0; i < count && 6 + 16u * (i + 1) <= file.size(); ++i) {
        const std::uint8_t* e = file.data() + 6 + 16 * i;
        const std::uint32_t size = ReadU32(e + 8);
        const std::uint32_t offset = ReadU32(e + 12);
        // One damaged entry is skipped without losing the other sizes.
        if (offset > file.size() || size > file.size() - offset)
            continue;
        if (auto picture = DecodeIconImage(std::span(file).subspan(offset, size)))
            pictures.push_back(
                gdi::IconPicture{picture->width, picture->height, std::move(picture->pixels)});
    }
    return pictures;
}

// Copies the decoded pixels into a new 32-bit DIB section, whose handle passes to the caller; null
// when the data doesn't decode.
HANDLE BitmapFrom(const std::vector<std::uint8_t>& file) {
    auto decoded = gdi::DecodeBmp(file.data(), file.size());
    if (!decoded)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = decoded->width;
    info.bmiHeader.biHeight = -decoded->height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr)
        return bitmap;
    // One copy is enough because 32-bit rows need no padding and both sides run top-down.
    std::memcpy(bits, decoded->pixels.data(), decoded->pixels.size() * sizeof(std::uint32_t));
    return bitmap;
}

} // namespace

// The size asked for only matters to icons and cursors; a bitmap keeps its own.
HANDLE LoadModuleImage(HINSTANCE module, LPCWSTR name, UINT type, int width, int height) {
    if (type == IMAGE_BITMAP) {
        auto file = LoadBitmapFile(module, name);
        return file ? BitmapFrom(*file) : nullptr;
    }
    const bool cursor = type == IMAGE_CURSOR;
    std::vector<std::uint8_t> file;
    if (cursor) {
        auto found = LoadCursorResource(module, name);
        if (!found)
            return nullptr;
        if (found->systemCursor != 0)
            return LoadCursorW(nullptr, MAKEINTRESOURCEW(found->systemCursor));
        file = std::move(found->cursorFile);
    } else if (type == IMAGE_ICON) {
        auto found = LoadIconFile(module, name);
        if (!found)
            return nullptr;
        file = std::move(*found);
    } else {
        return nullptr;
    }
    auto chosen = ChoosePicture(file, width, height);
    if (!chosen)
        return nullptr;
    const auto& [picture, hotSpot] = *chosen;
    HICON made = gdi::CreateIconFromPixels(picture.width, picture.height, picture.pixels.data(),
                                           !cursor, hotSpot);
    // The handle was made from the one chosen picture; this adds every picture of the file that
    // decodes.
    if (made != nullptr && !cursor)
        gdi::SetIconSizes(made, EveryPicture(file));
    return made;
}

void InstallResourceImages() {
    gdi::SetResourceImageLoader(LoadModuleImage);
}

} // namespace zk3x::shell

// Called from the resource compiler's output before main().
extern "C" void zk3x_shell_install_resource_images() {
    // C linkage gives the function a plain symbol name that generated code can declare without the
    // C++ namespace.
    zk3x::shell::InstallResourceImages();
}
