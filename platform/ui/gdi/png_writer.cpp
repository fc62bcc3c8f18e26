/*
 * Saves a surface as a PNG by repacking its pixels into one byte buffer for libpng's simplified
 * writer. The bitmap and device context forms only look up their surface, and return false when
 * there is none.
 */
#include "platform/ui/gdi/png_writer.h"

#include "platform/ui/gdi/surface_dc.h"

#include <cstring>
#include <png.h>
#include <vector>

namespace zk3x::gdi {

bool WritePng(const std::filesystem::path& path, const Surface& surface, bool withAlpha) {
    if (surface.Width() <= 0 || surface.Height() <= 0)
        return false;
    const int channels = withAlpha ? 4 : 3;
    std::vector<png_byte> buffer(static_cast<std::size_t>(surface.Width()) *
                                 static_cast<std::size_t>(surface.Height()) * channels);
    png_byte* out = buffer.data();
    for (int y = 0; y < surface.Height(); ++y) {
        const Pixel* row = surface.Row(y);
        for (int x = 0; x < surface.Width(); ++x) {
            // Bytes go out red first, with alpha last if wanted: 0x80FF4020 becomes FF 40 20 80.
            const Pixel p = row[x];
            *out++ = static_cast<png_byte>((p >> 16) & 0xFF);
            *out++ = static_cast<png_byte>((p >> 8) & 0xFF);
            *out++ = static_cast<png_byte>(p & 0xFF);
            if (withAlpha)
                *out++ = static_cast<png_byte>(p >> 24);
        }
    }
    png_image image;
    // libpng expects the structure to be zeroed and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.Width());
    image.height = static_cast<png_uint_32>(surface.Height());
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that rows follow each other without padding, as filled
    // above.
    const bool ok =
        png_image_write_to_file(&image, path.c_str(), 0, buffer.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool WritePng(const std::filesystem::path& path, HBITMAP bitmap, bool withAlpha) {
    auto s = SurfaceOfBitmap(bitmap);
    return s && WritePng(path, *s, withAlpha);
}

bool WritePng(const std::filesystem::path& path, HDC hdc, bool withAlpha) {
    auto s = SurfaceOfDC(hdc);
    return s && WritePng(path, *s, withAlpha);
}

} // namespace zk3x::gdi
