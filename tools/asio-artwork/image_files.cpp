/*
 * Turns an Image into file bytes in memory and writes bytes or pixels to disk. The encoders append
 * little-endian fields to a byte vector and share one header writer, which serves both the bitmap
 * file and the pictures inside an icon. Each encoder checks its pictures before indexing them and
 * throws on bad input, while a failed write comes back as false.
 */
#include "tools/asio-artwork/image_files.h"

#include "platform/ui/gdi/png_writer.h"
#include "platform/ui/gdi/surface.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace zk3x::artwork {

namespace {

void U16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Sends the low half first, so 0x12345678 is stored as 78 56 34 12 whatever the byte order of the
// host.
void U32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    U16(out, v & 0xFFFF);
    U16(out, v >> 16);
}

// Appends exactly 40 bytes, the size its first field states; offsets computed by the encoders
// depend on that.
void InfoHeader(std::vector<std::uint8_t>& out, int width, int height, unsigned bits,
                std::uint32_t imageBytes) {
    U32(out, 40);
    U32(out, static_cast<std::uint32_t>(width));
    U32(out, static_cast<std::uint32_t>(height));
    U16(out, 1);    // planes
    U16(out, bits); // bits per pixel
    U32(out, 0);    // BI_RGB
    U32(out, imageBytes);
    U32(out, 3780); // 96 dots per inch, in dots per metre
    U32(out, 3780);
    U32(out, 0); // colours used
    U32(out, 0); // colours important
}

// Image::At does no bounds check, so the loops rely on the pixel count matching width times height
// exactly.
void CheckSize(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        throw std::invalid_argument("picture without pixels");
}

} // namespace

std::vector<std::uint8_t> EncodeBmp24(const Image& image) {
    CheckSize(image);
    // Rounds the row up to a multiple of four: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives 16.
    const std::uint32_t row = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
    const std::uint32_t bits = row * static_cast<std::uint32_t>(image.height);
    std::vector<std::uint8_t> out;
    out.reserve(54 + bits);
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, and so also where the pixels
    // start.
    U32(out, 54 + bits);
    U32(out, 0);
    U32(out, 54);
    InfoHeader(out, image.width, image.height, 24, bits);
    // A positive height in the header means the bottom row comes first.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.At(x, y);
            out.push_back(static_cast<std::uint8_t>(p));
            out.push_back(static_cast<std::uint8_t>(p >> 8));
            out.push_back(static_cast<std::uint8_t>(p >> 16));
        }
        // Adds the 0 to 3 zero bytes that complete the row.
        out.resize(out.size() + (row - static_cast<std::uint32_t>(image.width) * 3), 0);
    }
    return out;
}

std::vector<std::uint8_t> EncodeIcon(const std::vector<Image>& pictures) {
    if (pictures.empty())
        throw std::invalid_argument("an icon needs a picture");
    std::vector<std::vector<std::uint8_t>> dibs;
    for (const Image& image : pictures) {
        CheckSize(image);
        if (image.width > 256 || image.height > 256)
            throw std::invalid_argument("icon pictures are at most 256 pixels");
        const std::uint32_t colourBytes = 4u * image.width * image.height;
        // One bit per pixel, padded to 32 bits: 16 pixels take 4 bytes a row, 33 take 8.
        const std::uint32_t maskRow = ((static_cast<std::uint32_t>(image.width) + 31) / 32) * 4;
        const std::uint32_t maskBytes = maskRow * image.height;
        std::vector<std::uint8_t> dib;
        // The height counts the colour picture and the mask.
        InfoHeader(dib, image.width, image.height * 2, 32, colourBytes + maskBytes);
        for (int y = image.height - 1; y >= 0; --y)
            for (int x = 0; x < image.width; ++x)
                U32(dib, image.At(x, y));
        for (int y = image.height - 1; y >= 0; --y) {
            std::vector<std::uint8_t> mask(maskRow, 0);
            for (int x = 0; x < image.width; ++x)
                if ((image.At(x, y) >> 24) == 0)
                    mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            dib.insert(dib.end(), mask.begin(), mask.end());
        }
        dibs.push_back(std::move(dib));
    }
    std::vector<std::uint8_t> out;
    U16(out, 0);
    U16(out, 1); // icon
    U16(out, static_cast<unsigned>(pictures.size()));
    // Picture data follows the 6-byte header and one 16-byte entry per picture, so with two
    // pictures the first starts at 38.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // The size field is one byte, in which 0 stands for 256.
        out.push_back(static_cast<std::uint8_t>(pictures[i].width % 256));
        out.push_back(static_cast<std::uint8_t>(pictures[i].height % 256));
        out.push_back(0); // colours: more than 256
        out.push_back(0);
        U16(out, 1);
        U16(out, 32);
        U32(out, static_cast<std::uint32_t>(dibs[i].size()));
        U32(out, offset);
        offset += static_cast<std::uint32_t>(dibs[i].size());
    }
    for (const auto& dib : dibs)
        out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // A folder that can't be made isn't reported here; opening the file then fails and gives the
    // result.
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    bool written = false;
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a late write error shows in the stream state read next.
        file.close();
        written = static_cast<bool>(file);
    }
    if (!written)
        std::filesystem::remove(path, ec);
    return written;
}

bool WritePngFile(const std::filesystem::path& path, const Image& image) {
    CheckSize(image);
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    gdi::Surface surface(image.width, image.height, 32);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            surface.Row(y)[x] = image.At(x, y);
    return gdi::WritePng(path, surface, true);
}

} // namespace zk3x::artwork
