// The ASIO panel's pictures and resources: the background the build draws
// loads as the dialog loads it, the picture files read back exactly, the
// icon comes in every size with see-through corners, and the panel's
// resource file (compiled into this test) holds the dialog and the title.
#include "platform/ui/gdi/icon.h"
#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/shell/module.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/string_table.h"
#include "tools/asio-artwork/artwork.h"
#include "tools/asio-artwork/image_files.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace zk3x;
using namespace zk3x::artwork;

// Each byte becomes one wide character without any decoding, so the name comes out right for ASCII
// paths only.
std::wstring Wide(const std::filesystem::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

// A file that can't be opened gives an empty vector rather than an error, so callers assert the
// size before they index into the result.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

// Little-endian: the bytes 18 00 (hex) give 24. There is no bounds check, so at + 1 must lie
// inside the buffer.
unsigned U16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

// Relative luminance and contrast as accessibility guidelines define them.
double Luminance(std::uint32_t p) {
    // Undoes the sRGB curve for one channel, with a straight segment near black and a power curve
    // above it.
    auto lin = [](unsigned c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black 0. Alpha plays no part.
    return 0.2126 * lin((p >> 16) & 0xFF) + 0.7152 * lin((p >> 8) & 0xFF) + 0.0722 * lin(p & 0xFF);
}
// White's luminance of 1 plus the 0.05 offset is the 1.05 on top. The ratio runs from 1 for white
// to 21 for black.
double ContrastWithWhite(std::uint32_t p) {
    return 1.05 / (Luminance(p) + 0.05);
}

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/asio-artwork-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(AsioBackground, BuiltFileLoadsFromItsPathAtTheClientSize) {
    const std::filesystem::path file = ZK3X_ASIO_BACKGROUND_FOR_TESTS;
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    const auto bytes = ReadAll(file);
    // 54 bytes are the 14-byte file header and the 40-byte info header, so the read at offset 28
    // stays inside the data.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(U16At(bytes, 28), 24u) << "24 bits per pixel";

    // The dialog is 136 x 85 units at base units 6 x 13: 136 * 6 / 4 = 204, and 85 * 13 / 8 =
    // 138.125, which becomes 138.
    EXPECT_EQ(BackgroundWidth(), 204);
    EXPECT_EQ(BackgroundHeight(), 138);
    // Zero for both sizes, without a default-size flag, keeps the file's own dimensions, so the
    // checks below measure the picture and not a stretched copy.
    gdi::Owned<HBITMAP> bitmap(static_cast<HBITMAP>(
        LoadImageW(nullptr, Wide(file).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
    ASSERT_NE(bitmap.Get(), nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectW(bitmap.Get(), sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 204);
    EXPECT_EQ(info.bmHeight, 138);
}

TEST(AsioBackground, WhiteTextReadsEverywhereAndTheLightComesFromTheTopLeft) {
    const Image picture = DrawBackground(BackgroundWidth(), BackgroundHeight());
    // Starts above 21, the highest possible ratio, so the first pixel replaces it. The floor of 7
    // below allows no pixel a luminance above 1.05 / 7 - 0.05 = 0.1.
    double worst = 100;
    for (std::uint32_t p : picture.pixels) {
        ASSERT_EQ(p >> 24, 0xFFu) << "opaque";
        worst = std::min(worst, ContrastWithWhite(p));
    }
    // The kit draws the group title and captions in white straight on it.
    EXPECT_GE(worst, 7.0);
    // Not a flat fill, and not a glare: a gentle fall from the top left.
    const double topLeft = Luminance(picture.At(20, 8));
    // Both sample points miss the drawn details: row 8 lies between the hairlines on rows 0 and 1
    // and the group's recess, and this corner lies beyond the grille and the rule. They compare
    // the shading alone.
    const double bottomRight = Luminance(picture.At(picture.width - 4, picture.height - 4));
    EXPECT_GT(topLeft, bottomRight * 1.5);
    // A ratio of 19 corresponds to a luminance of about 0.005, so the corner must stay a little
    // above pure black, which would give 21.
    EXPECT_LT(ContrastWithWhite(picture.At(picture.width - 4, picture.height - 4)), 19.0)
        << "never black";
}

TEST(AsioPictureFiles, BmpRowsArePaddedAndReadBackExactly) {
    TempDir dir;
    // Widths whose rows need 1, 2 and 3 bytes of padding, and none.
    for (int width : {1, 2, 3, 4, 5}) {
        Image image{width, 3, {}};
        // Red follows the column and green the row, so no two pixels are equal and a flipped or
        // shifted row shows up. The largest values are 160, 180 and 120, so no channel spills into
        // its neighbour.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                image.pixels.push_back(0xFF000000u | (x * 40u << 16) | (y * 90u << 8) |
                                       (x + y) * 20u);
        const auto path = dir.path() / ("w" + std::to_string(width) + ".bmp");
        ASSERT_TRUE(WriteFileBytes(path, EncodeBmp24(image)));
        gdi::Owned<HBITMAP> bitmap(static_cast<HBITMAP>(
            LoadImageW(nullptr, Wide(path).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
        ASSERT_NE(bitmap.Get(), nullptr) << width;
        gdi::Owned<HDC> dc(CreateCompatibleDC(nullptr));
        const HGDIOBJ old = SelectObject(dc.Get(), bitmap.Get());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = image.At(x, y);
                // GetPixel returns red in the low byte, the reverse of Image. At x = 2, y = 1 the
                // image holds 0xFF505A3C and the expected colour is 0x3C5A50.
                EXPECT_EQ(GetPixel(dc.Get(), x, y),
                          RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF))
                    << width << ": " << x << "," << y;
            }
        // GDI wants the earlier object selected again before the context is deleted and the bitmap
        // released at the end of each pass.
        SelectObject(dc.Get(), old);
    }
    // A folder that is a file: nothing written, nothing left behind.
    ASSERT_TRUE(WriteFileBytes(dir.path() / "plain", {1}));
    EXPECT_FALSE(WriteFileBytes(dir.path() / "plain" / "x.bmp", {1, 2, 3}));
}

TEST(AsioIcon, EverySizeWithSeeThroughCornersAndAnOpaqueMiddle) {
    HMODULE program = GetModuleHandleW(nullptr);
    for (int size : {16, 32, 48}) {
        gdi::Owned<HICON> icon(static_cast<HICON>(
            LoadImageW(program, MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, 0)));
        ASSERT_NE(icon.Get(), nullptr) << size;
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        ASSERT_TRUE(gdi::IconPixels(icon.Get(), &width, &height, &pixels));
        // The lambda below uses size as the row length, so a picture of another size has to end
        // the test before it indexes.
        ASSERT_EQ(width, size);
        ASSERT_EQ(height, size);
        auto alpha = [&](int x, int y) { return pixels[y * size + x] >> 24; };
        EXPECT_EQ(alpha(0, 0), 0u) << size;
        EXPECT_EQ(alpha(size - 1, size - 1), 0u) << size;
        EXPECT_EQ(alpha(size / 2, size / 2), 255u) << size;
        // Row 1 is the tile's first row at 32 and 48, where DrawIcon leaves a one-pixel inset. At
        // 16 there is no inset and the tile starts on row 0.
        EXPECT_EQ(alpha(size / 2, 1), 255u) << size << ": the tile fills the picture";
    }
    // DrawIcon takes 8 to 256 and throws before it makes a canvas.
    EXPECT_THROW(DrawIcon(4), std::invalid_argument);
}

TEST(AsioPictureFiles, IconMaskMarksTheSeeThroughPixelsForReadersWithoutAlpha) {
    // 3 x 2, the top row's last pixel see-through.
    Image image{
        3, 2, {0xFF102030u, 0xFF102030u, 0x00000000u, 0xFF405060u, 0x80405060u, 0xFF405060u}};
    const auto file = EncodeIcon({image});
    // The icon directory takes 6 bytes: a reserved word, the type (1 for icons) and the picture
    // count. The single entry follows at offset 6, beginning with width and height.
    ASSERT_EQ(U16At(file, 2), 1u);
    ASSERT_EQ(U16At(file, 4), 1u);
    EXPECT_EQ(file[6], 3);
    EXPECT_EQ(file[7], 2);
    // The entry's last field, 12 bytes in, is the 32-bit offset of the picture data, joined here
    // from two halves.
    const std::size_t dib = U16At(file, 18) | (U16At(file, 20) << 16);
    EXPECT_EQ(U16At(file, dib + 8), 4u) << "the height counts picture and mask";
    EXPECT_EQ(U16At(file, dib + 14), 32u);
    // Rows are bottom-up: the bottom row's first pixel comes first.
    const std::size_t colour = dib + 40;
    // Bytes run blue, green, red, alpha, so 0xFF405060 is stored as 60 50 40 FF.
    EXPECT_EQ(file[colour], 0x60);
    EXPECT_EQ(file[colour + 3], 0xFF);
    // Rows of 32-bit pixels need no padding: 3 * 2 * 4 = 24 bytes of colour come before the mask.
    const std::size_t mask = colour + 3 * 2 * 4;
    ASSERT_EQ(file.size(), mask + 2 * 4) << "mask rows padded to four bytes";
    EXPECT_EQ(file[mask], 0x00) << "bottom row: all drawn, half-transparent too";
    // The leftmost pixel is the highest bit, so the third is 0x80 >> 2 = 0x20. The top row comes
    // second, 4 bytes on.
    EXPECT_EQ(file[mask + 4], 0x20) << "top row: the third pixel";
}

TEST(AsioPreview, IsWrittenAsPngAtItsScale) {
    TempDir dir;
    const Image one = DrawPreview(1);
    // Bare on purpose differs from the first picture: the size checks then also show that leaving
    // out the controls doesn't change the layout.
    const Image two = DrawPreview(2, true);
    EXPECT_EQ(two.width, one.width * 2);
    EXPECT_EQ(two.height, one.height * 2);
    EXPECT_GT(one.width, BackgroundWidth());
    EXPECT_NE(one.pixels, DrawPreview(1, true).pixels) << "the controls are drawn";
    ASSERT_TRUE(WritePngFile(dir.path() / "preview.png", one));
    const auto bytes = ReadAll(dir.path() / "preview.png");
    ASSERT_GE(bytes.size(), 8u);
    // A PNG signature is 8 bytes long, with these letters after its first byte.
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(bytes[2], 'N');
    EXPECT_EQ(bytes[3], 'G');
    EXPECT_THROW(DrawPreview(0), std::invalid_argument);
}

TEST(AsioResources, DialogTemplateIsTheLatencyPanel) {
    // A null module means the running program, so this finds the resource linked into the test
    // itself.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(102), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
    auto dialog = shell::ParseDialogTemplate({data, SizeofResource(nullptr, found)});
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->title, L"AsioCPL");
    EXPECT_EQ(dialog->cx, 136);
    EXPECT_EQ(dialog->cy, 85);
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_EQ(dialog->typeface, L"MS Shell Dlg");
    EXPECT_EQ(dialog->style, 0x80000000u | 0x00C00000u | 0x00080000u | DS_SETFONT)
        << "pop-up, caption, system menu";
    EXPECT_EQ(dialog->exStyle, 0x00040000u) << "application window";

    struct Item {
        WORD id;
        std::wstring className;
        std::wstring text;
        short x, y, cx, cy;
        DWORD style;
    };
    constexpr DWORD child = 0x40000000, visible = 0x10000000, tabStop = 0x00010000;
    // Listed in the template's own order, since the loop compares by index. The trackbar lacks the
    // visible bit, and TemplateControls has no place for it. The combo box's height of 92 includes
    // its dropped list, which TemplateControls cuts to 13 units.
    const Item expected[] = {
        {1001, L"Button", L"Asio Latency", 7, 7, 115, 48, child | visible | 0x7},
        {1000, L"ComboBox", L"", 21, 17, 85, 92, child | visible | 0x3 | 0x00200000},
        {1026, L"Static", L"xxx", 21, 37, 83, 10, child | visible | 0x0},
        {1025, L"msctls_trackbar32", L"", 7, 50, 121, 15, child | tabStop | 0x8 | 0x10},
        {1, L"Button", L"OK", 7, 66, 50, 14, child | visible | tabStop | 0x1},
        {2, L"Button", L"CANCEL", 73, 66, 50, 14, child | visible | tabStop | 0x0},
    };
    // Has to stop the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(dialog->items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& item = dialog->items[i];
        const Item& e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(item.id, e.id);
        EXPECT_EQ(item.ClassName(), e.className);
        EXPECT_EQ(item.text.name, e.text);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
        EXPECT_EQ(item.style, e.style);
        EXPECT_EQ(item.exStyle, 0u);
    }
}

TEST(AsioResources, TitleStringAndTheControlsOnTheBackground) {
    wchar_t buffer[64] = {};
    // LoadStringW returns the number of characters without the terminator, 14 for this title.
    ASSERT_EQ(LoadStringW(GetModuleHandleW(nullptr), 129, buffer, 64), 14);
    EXPECT_STREQ(buffer, L"ZK31/ZK32 ASIO");

    // The places the artwork is designed around fit inside the picture.
    for (const auto& place : TemplateControls()) {
        // The tightest fits are CANCEL's right edge, 123 units or about 184 of 204 pixels, and the
        // buttons' bottom edge, 80 units or 130 of 138.
        EXPECT_GE(place.rect.left, 0);
        EXPECT_GE(place.rect.top, 0);
        EXPECT_LE(place.rect.right, BackgroundWidth());
        EXPECT_LE(place.rect.bottom, BackgroundHeight());
    }
}

} // namespace
