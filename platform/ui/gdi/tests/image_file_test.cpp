/*
 * Checks that bitmap files built byte by byte in memory decode to the right pixels, that they load
 * from disk through LoadImageW, and that a bitmap can be written out as PNG. Put16 and Put32 lay
 * down the header fields, Bmp assembles a file from them, and the reader tests pass the bytes to
 * DecodeBmp through Decode. The damage test starts from a file that decodes and then spoils it, so
 * a refusal comes from the change alone. The ImageFiles tests put such bytes into a directory made
 * for each test and removed after it.
 */
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/bmp_reader.h"
#include "platform/ui/gdi/png_writer.h"
#include "platform/ui/gdi/tests/gdi_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zk3x::gdi;
using zk3x::gdi::test::Picture;

namespace {

// Stores the low 16 bits, low byte first: 0x7C00 becomes 00 7C. The vector must already reach at +
// 1, since the index is not checked.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A Windows bitmap file with a 40-byte header (or `headerSize`), a palette
// of `colours` entries, optional bit masks and the given rows of pixel data.
std::vector<std::uint8_t> Bmp(int width, int height, int bpp, std::uint32_t compression,
                              const std::vector<std::uint32_t>& palette,
                              const std::vector<std::uint32_t>& masks,
                              const std::vector<std::uint8_t>& pixels) {
    // Masks, then palette, follow the 40-byte header directly, so pixel data starts at 54 plus the
    // table: at 54 + 12 = 66 with three masks, at 54 + 16 = 70 with four colours.
    const std::size_t header = 40;
    const std::size_t table = masks.size() * 4 + palette.size() * 4;
    // Zero-filled, so header fields that are not written below, such as the image size at 34, read
    // as 0.
    std::vector<std::uint8_t> b(14 + header + table);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, static_cast<std::uint32_t>(14 + header + table));
    Put32(b, 14, header);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    // A negative height marks rows stored from the top down. The cast keeps its bits, so -2 is
    // stored as 0xFFFFFFFE.
    Put32(b, 22, static_cast<std::uint32_t>(height));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<std::uint32_t>(bpp));
    Put32(b, 30, compression);
    Put32(b, 46, static_cast<std::uint32_t>(palette.size()));
    std::size_t at = 14 + header;
    for (std::uint32_t m : masks) {
        Put32(b, at, m);
        at += 4;
    }
    for (std::uint32_t c : palette) {
        Put32(b, at, c);
        at += 4;
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    // The total size is known only once the pixels are appended, so this field is filled in last.
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

std::optional<DecodedBitmap> Decode(const std::vector<std::uint8_t>& b) {
    return DecodeBmp(b.data(), b.size());
}

TEST(BmpReader, ReadsEveryDepthInBothRowOrders) {
    // 2 × 2 pictures: red, green on the top row; blue, white below (the
    // two-colour picture: red, red below).
    const std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        bool topDown;
    };
    // Pixel bytes run blue, green, red, and each row is padded to four bytes: two 24-bit pixels
    // take 6 bytes plus 2 of padding. With a positive height the first row given is the bottom
    // one. Below 8 bits the leftmost pixel sits in the high bits, so 0x23 is index 2 then 3, and
    // 0x40 is index 0 then 1. The 16-bit values are little-endian: 00 7C is 0x7C00, red at 5-5-5,
    // and 00 F8 is 0xF800, red at 5-6-5.
    const std::vector<Case> cases = {
        {"24 bottom-up",
         Bmp(2, 2, 24, 0, {}, {},
             {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, // blue, white
              0, 0, 0xFF, 0, 0xFF, 0, 0, 0}),     // red, green
         false},
        {"24 top-down",
         Bmp(2, -2, 24, 0, {}, {},
             {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}),
         true},
        {"32",
         Bmp(2, 2, 32, 0, {}, {},
             {0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0}),
         false},
        {"8 palette", Bmp(2, 2, 8, 0, {red, green, blue, white}, {}, {2, 3, 0, 0, 0, 1, 0, 0}),
         false},
        {"4 palette",
         Bmp(2, 2, 4, 0, {red, green, blue, white}, {}, {0x23, 0, 0, 0, 0x01, 0, 0, 0}), false},
        {"1 palette", Bmp(2, 2, 1, 0, {red, green}, {}, {0x00, 0, 0, 0, 0x40, 0, 0, 0}), false},
        {"16 555", Bmp(2, 2, 16, 0, {}, {}, {0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03}),
         false},
        {"16 565",
         Bmp(2, 2, 16, 3, {}, {0xF800, 0x07E0, 0x001F},
             {0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07}),
         false},
    };
    for (const Case& c : cases) {
        auto d = Decode(c.file);
        ASSERT_TRUE(d) << c.name;
        ASSERT_EQ(d->width, 2) << c.name;
        ASSERT_EQ(d->height, 2) << c.name;
        // A two-entry palette has no blue or white, so that file's bottom row is index 0 twice.
        const bool onePalette = std::string(c.name) == "1 palette";
        // The top byte is masked off because only colour is compared here. Narrow channels must
        // widen to the full range: a five-bit 31 has to come out as 255, not 248.
        EXPECT_EQ(d->pixels[0] & 0xFFFFFF, red) << c.name;
        EXPECT_EQ(d->pixels[1] & 0xFFFFFF, green) << c.name;
        EXPECT_EQ(d->pixels[2] & 0xFFFFFF, onePalette ? red : blue) << c.name;
        EXPECT_EQ(d->pixels[3] & 0xFFFFFF, onePalette ? red : white) << c.name;
    }
}

TEST(BmpReader, VersionFiveHeadersCarryAlphaMasks) {
    // 124-byte header, 32 bits with bit fields: masks for red, green, blue
    // and alpha in the header; one pixel, half-transparent red.
    std::vector<std::uint8_t> b(14 + 124 + 4);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, 14 + 124);
    Put32(b, 14, 124);
    Put32(b, 18, 1);
    Put32(b, 22, 1);
    Put16(b, 26, 1);
    Put16(b, 28, 32);
    Put32(b, 30, 3);
    // The four masks start at 54, right after the first 40 header bytes, and here they are part of
    // the 124-byte header. The pixel therefore follows at 14 + 124 = 138.
    Put32(b, 54, 0x00FF0000);
    Put32(b, 58, 0x0000FF00);
    Put32(b, 62, 0x000000FF);
    Put32(b, 66, 0xFF000000);
    Put32(b, 138, 0x80FF0000);
    auto d = Decode(b);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->hasAlpha);
    // The colour is expected unscaled: red stays 0xFF beside alpha 0x80 rather than being
    // multiplied down to 0x80.
    EXPECT_EQ(d->pixels[0], 0x80FF0000u);
    // OS/2 files: a 12-byte header and three-byte palette entries.
    std::vector<std::uint8_t> os2(14 + 12 + 6 + 4);
    os2[0] = 'B';
    os2[1] = 'M';
    Put32(os2, 10, 14 + 12 + 6);
    Put32(os2, 14, 12);
    // In the 12-byte header width, height, planes and depth are 16-bit fields at 18, 20, 22 and
    // 24. The palette then starts at 26 and its two entries end at 32, where the pixel row begins.
    Put16(os2, 18, 1);
    Put16(os2, 20, 1);
    Put16(os2, 22, 1);
    Put16(os2, 24, 1);
    os2[26 + 3] = 0xFF; // entry 1: blue 0xFF
    os2[32] = 0x80;     // the pixel uses entry 1
    auto o = Decode(os2);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->pixels[0], 0x000000FFu);
}

TEST(BmpReader, DamagedAndHostileHeadersFailCleanly) {
    const auto good = Bmp(2, 2, 24, 0, {}, {}, std::vector<std::uint8_t>(16, 0x80));
    ASSERT_TRUE(Decode(good));
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int bytes;
    };
    // The good file is 14 + 40 + 16 = 70 bytes. A pixel offset of 60 leaves 10 bytes where 16 are
    // needed, and 0x80000000 is the one height whose negation does not fit in 32 bits. A width of
    // 0x40000000 times 24 bits has 32 low bits of zero, so a row size computed in 32 bits would
    // look tiny.
    const Damage damages[] = {
        {"magic", 0, 'X', 1},
        {"header size too small", 14, 20, 4},
        {"header size past the end", 14, 0x7FFFFFF0, 4},
        {"zero width", 18, 0, 4},
        {"negative width", 18, 0xFFFFFFFE, 4},
        {"zero height", 22, 0, 4},
        {"smallest height", 22, 0x80000000, 4},
        {"huge width", 18, 0x40000000, 4},
        {"huge area", 18, 16000, 4},
        {"planes", 26, 2, 2},
        {"depth", 28, 7, 2},
        {"run-length", 30, 1, 4},
        {"jpeg", 30, 4, 4},
        {"bit fields at 24", 30, 3, 4},
        {"pixel offset past the end", 10, 0xFFFFFF00, 4},
        {"pixel offset near the end", 10, 60, 4},
    };
    for (const Damage& d : damages) {
        auto file = good;
        // This case needs both sides changed: 16000 by 16000 is 256 million pixels, while 16000 by
        // 2 would merely be short of data.
        if (d.what == std::string("huge area"))
            Put32(file, 22, 16000);
        if (d.bytes == 1)
            file[d.at] = static_cast<std::uint8_t>(d.value);
        else if (d.bytes == 2)
            Put16(file, d.at, d.value);
        else
            Put32(file, d.at, d.value);
        std::string why;
        EXPECT_FALSE(DecodeBmp(file.data(), file.size(), &why)) << d.what;
        EXPECT_FALSE(why.empty()) << d.what;
    }
    // Every truncation of a good file fails without reading past it.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // Each prefix gets a vector of its own, so a read beyond n leaves that vector instead of
        // landing in the rest of the good file. The longest prefix lacks just one byte.
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(Decode(cut)) << n;
    }
    // A palette that claims more colours than the file holds.
    auto pal = Bmp(2, 2, 8, 0, {0xFF0000}, {}, {0, 0, 0, 0, 0, 0, 0, 0});
    // 200 entries would need 800 bytes from offset 54, but the file ends at 54 + 4 + 8 = 66.
    Put32(pal, 46, 200);
    EXPECT_FALSE(Decode(pal));
    // Indices past a short palette are black, not a read past it.
    auto shortPal = Bmp(2, 1, 8, 0, {0xFF0000}, {}, {0, 9, 0, 0});
    auto d = Decode(shortPal);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pixels[1], 0u);
    // Masks with gaps or wider than the pixel.
    EXPECT_FALSE(Decode(Bmp(1, 1, 16, 3, {}, {0xF0F0, 0x0F00, 0x000F}, {0, 0, 0, 0})));
    // This red mask has no gap, but its bits 16 to 20 lie above a 16-bit pixel.
    EXPECT_FALSE(Decode(Bmp(1, 1, 16, 3, {}, {0x1F0000, 0x07E0, 0x001F}, {0, 0, 0, 0})));
}

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // directories.
        dir_ = std::filesystem::temp_directory_path() /
               ("zk3x-gdi-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "Skinz");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void Write(const std::filesystem::path& p, const std::vector<std::uint8_t>& data) {
        // The stream is a temporary, so it is flushed and closed before Write returns and the
        // loader sees the whole file.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
    }
    std::filesystem::path dir_;
};

TEST_F(ImageFiles, LoadImageReadsABitmapFileByWindowsPath) {
    Write(dir_ / "Skinz" / "knob.bmp", Bmp(2, 1, 24, 0, {}, {}, {0, 0, 0xFF, 0xFF, 0, 0, 0, 0}));
    const auto cwd = std::filesystem::current_path();
    // The relative path resolves against the current directory. It is switched back before the
    // first assertion, so a failed ASSERT cannot leave the process inside a directory that
    // TearDown removes.
    std::filesystem::current_path(dir_);
    HBITMAP bmp = static_cast<HBITMAP>(
        LoadImageW(nullptr, L"Skinz\\knob.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    HANDLE missing = LoadImageW(nullptr, L"Skinz\\none.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    // Read at once, because the calls that follow could replace the last error.
    const DWORD missingError = GetLastError();
    std::filesystem::current_path(cwd);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(missingError, ERROR_FILE_NOT_FOUND);
    BITMAP bm{};
    GetObjectW(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 1);
    // The file holds 24 bits per pixel, but the loaded bitmap is expected at 32.
    EXPECT_EQ(bm.bmBitsPixel, 32);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
    // The bitmap is selected out before it is deleted, as GDI asks.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);

    // Monochrome and DIB-section loads, and a load at another size.
    const std::wstring path = (dir_ / "Skinz" / "knob.bmp").wstring();
    HBITMAP mono = static_cast<HBITMAP>(
        LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_MONOCHROME));
    GetObjectW(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(mono);
    HBITMAP dib = static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 4, 3,
                                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    DIBSECTION ds{};
    // The full DIBSECTION size comes back only for a DIB section, so this also shows that
    // LR_CREATEDIBSECTION took effect.
    ASSERT_EQ(GetObjectW(dib, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 4);
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    EXPECT_NE(ds.dsBm.bmBits, nullptr);
    DeleteObject(dib);

    // The magic is right but 5 bytes cannot hold the 14-byte file header. The error must tell a
    // damaged file from an absent one.
    Write(dir_ / "broken.bmp", {'B', 'M', 1, 2, 3});
    EXPECT_EQ(LoadImageW(nullptr, (dir_ / "broken.bmp").wstring().c_str(), IMAGE_BITMAP, 0, 0,
                         LR_LOADFROMFILE),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(ImageFiles, PicturesFarBeyondASkinsSizeAreRefusedAndSaidSo) {
    // 4200 x 4200 at 24 bits: 53 MB on disk, 70 MB decoded.
    const int side = 4200;
    // Rounds a row up to four bytes; here 4200 * 3 = 12600 already divides evenly.
    const std::size_t stride = (static_cast<std::size_t>(side) * 3 + 3) / 4 * 4;
    Write(dir_ / "huge.bmp",
          Bmp(side, side, 24, 0, {}, {}, std::vector<std::uint8_t>(stride * side)));
    // A file larger than any skin, never read into memory.
    {
        std::ofstream big(dir_ / "big.bmp", std::ios::binary);
        // Seeking past the end and writing one byte gives a file of 65 MiB + 1 without producing
        // its contents. The enclosing block closes it before the load.
        big.seekp(65 * 1024 * 1024);
        big.put('\0');
    }
    for (const char* name : {"huge.bmp", "big.bmp"}) {
        ::testing::internal::CaptureStderr();
        const HANDLE picture = LoadImageW(nullptr, (dir_ / name).wstring().c_str(), IMAGE_BITMAP, 0,
                                          0, LR_LOADFROMFILE);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(picture, nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << name;
        // The message on stderr has to name the refused file.
        EXPECT_NE(said.find(name), std::string::npos) << said;
    }
}

TEST_F(ImageFiles, WritePngOfABitmap) {
    Picture pic(3, 2, RGB(10, 20, 30));
    const auto path = dir_ / "shot.png";
    ASSERT_TRUE(WritePng(path, pic.bitmap()));
    std::ifstream in(path, std::ios::binary);
    // Starts as zeros, so a file shorter than the signature fails the comparison.
    std::vector<char> head(8);
    in.read(head.data(), 8);
    EXPECT_EQ(std::memcmp(head.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_FALSE(WritePng(dir_ / "no" / "such" / "dir.png", pic.bitmap()));
    EXPECT_FALSE(WritePng(path, static_cast<HBITMAP>(nullptr)));
}

} // namespace
