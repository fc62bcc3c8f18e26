/*
 * Loads images by name, with bitmap files handled here and everything else passed on to the icon,
 * cursor and resource loaders. For a file, the Windows path is turned into a UTF-8 one, the file
 * is read whole, decoded as a BMP, checked against size limits and scaled into a new bitmap
 * object. Each step that fails sets the last error itself, so its callers only pass the null on.
 */
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/bmp_reader.h"
#include "platform/ui/gdi/gdi_object.h"
#include "platform/ui/gdi/icon.h"
#include "platform/ui/gdi/text_codec.h"
#include "platform/ui/gdi/wingdi.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

using namespace zk3x::gdi;

namespace {

// Skin pictures are small; anything near this is not a picture we load.
// Pictures loaded from files are the programs' skins: anything beyond these
// bounds is no skin, and loading it would cost the program hundreds of MB.
constexpr std::uintmax_t kMaxFileSize = 64u * 1024 * 1024;
constexpr std::int64_t kMaxFilePixels = 16ll * 1024 * 1024; // 64 MB decoded
// Both limits include their own value: 16384 x 1024 is exactly 16M pixels and still loads, while
// 16384 x 1025 is refused.
constexpr int kMaxFileSide = 16384;

// Said once on standard error, as it is no fault of the program's own.
void Refuse(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "zk3x: the picture %s is not loaded: %s\n", path.c_str(), why.c_str());
}

// Takes each wchar_t as one code point and writes it as UTF-8, turning backslashes into slashes.
// U+00E9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9. The name must end in a
// zero and must not be null.
std::string PathFromWindows(LPCWSTR name) {
    std::string path;
    for (const wchar_t* p = name; *p != 0; ++p) {
        const auto c = static_cast<char32_t>(*p);
        if (c == U'\\') {
            path.push_back('/');
        } else if (c < 0x80) {
            path.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            path.push_back(static_cast<char>(0xC0 | (c >> 6)));
            path.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            path.push_back(static_cast<char>(0xE0 | (c >> 12)));
            path.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            path.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            path.push_back(static_cast<char>(0xF0 | (c >> 18)));
            path.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            path.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            path.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return path;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& data) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        // Tells a missing file from one that exists but whose size can't be had, such as a
        // directory.
        SetLastError(std::filesystem::exists(path, ec) ? ERROR_CANTREAD : ERROR_FILE_NOT_FOUND);
        return false;
    }
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (size > kMaxFileSize) {
        Refuse(path, "the file is larger than " + std::to_string(kMaxFileSize >> 20) + " MB");
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    data.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
    // Fewer bytes than the size asked for above, as when the file shrinks in between, is a
    // failure, so the decoder never gets a half-filled buffer.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    return true;
}

HBITMAP BitmapFromFile(const std::string& path, int width, int height, UINT flags) {
    std::vector<std::uint8_t> data;
    if (!ReadFile(path, data))
        return nullptr;
    auto decoded = DecodeBmp(data.data(), data.size());
    if (!decoded) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    if (decoded->width > kMaxFileSide || decoded->height > kMaxFileSide ||
        static_cast<std::int64_t>(decoded->width) * decoded->height > kMaxFilePixels) {
        Refuse(path, std::to_string(decoded->width) + " x " + std::to_string(decoded->height) +
                         " pixels is beyond what a skin may be");
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Each side falls back on its own: width 0 with height 20 keeps the picture's width and scales
    // only the height.
    const int w = width > 0 ? width : decoded->width;
    const int h = height > 0 ? height : decoded->height;
    if (!SurfaceSizeAllowed(w, h)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto surface = std::make_shared<Surface>(w, h, (flags & LR_MONOCHROME) ? 1 : 32);
    for (int y = 0; y < h; ++y) {
        // Takes the nearest source row at or above: from 16 rows to 24, row 5 reads 5 * 16 / 24 =
        // 3. As y is below h, the result stays below the decoded height. The product is formed in
        // long long so that large sizes can't overflow.
        const int sy = static_cast<int>(static_cast<long long>(y) * decoded->height / h);
        for (int x = 0; x < w; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * decoded->width / w);
            surface->Set(x, y, decoded->pixels[static_cast<std::size_t>(sy) * decoded->width + sx]);
        }
    }
    auto bitmap = std::make_shared<BitmapObject>(std::move(surface));
    bitmap->dibSection = (flags & LR_CREATEDIBSECTION) != 0;
    return static_cast<HBITMAP>(InsertGdiObject(bitmap));
}

} // namespace

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags) {
    if (name == nullptr || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool integerName = (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
    // Comes before the module is looked at, so `module` plays no part for files. Only bitmaps load
    // this way, and the name must be a real string because PathFromWindows reads through it.
    if (flags & LR_LOADFROMFILE) {
        if (integerName || type != IMAGE_BITMAP) {
            SetLastError(integerName ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED);
            return nullptr;
        }
        return BitmapFromFile(PathFromWindows(name), width, height, flags);
    }
    // Width, height and flags are dropped here, so system images come in their own size. A bitmap
    // id or a string without a module goes on to the resource loader.
    if (module == nullptr && integerName) {
        if (type == IMAGE_ICON)
            return LoadIconW(nullptr, name);
        if (type == IMAGE_CURSOR)
            return LoadCursorW(nullptr, name);
    }
    return LoadResourceImage(module, name, type, width, height);
}

HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags) {
    // An integer name is no address and must not be read as text. Null passes this test too and is
    // refused by LoadImageW.
    if ((reinterpret_cast<ULONG_PTR>(name) >> 16) == 0)
        return LoadImageW(module, reinterpret_cast<LPCWSTR>(name), type, width, height, flags);
    // Holds the converted name until the call returns; LoadImageW gets only a pointer into it.
    const std::wstring wide = WideFromNarrow(name);
    return LoadImageW(module, wide.c_str(), type, width, height, flags);
}
