/*
 * Checks the wide-character side of stdio and the code page conversions. The file tests write
 * through _wfopen and compare the raw bytes on disk, or write raw bytes and read them back as
 * text, so each direction of the line-end translation is checked by itself. The formatting and
 * scanning tests work on memory buffers and pin down the Windows meaning of %s, %S and the
 * capacity arguments. The last test covers conversions between wide text, UTF-8 and code page
 * 1252.
 */
#include "platform/base/code_page.h"
#include "platform/base/last_error.h"
#include "platform/base/wide_stdio.h"
#include "platform/base/win_errors.h"
#include "tests/support/test_locales.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class TextFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zk3x-text-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(root_);
        fs::create_directory("Scenes");
    }
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // Through _wfopen, which waits for the text written before.
    static std::string Bytes(const fs::path& path) {
        std::string bytes;
        FILE* in = _wfopen(path.wstring().c_str(), L"rb");
        // ASSERT returns without a value and can't be used in a function that returns one, hence
        // EXPECT and an early return.
        EXPECT_NE(in, nullptr) << path;
        if (in == nullptr)
            return bytes;
        // An int, so that a byte 0xFF stays distinct from EOF.
        for (int c; (c = std::fgetc(in)) != EOF;)
            bytes += static_cast<char>(c);
        std::fclose(in);
        return bytes;
    }
    // Goes past _wfopen in binary mode, so the file holds exactly these bytes, lone CRs included.
    static void WriteBytes(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::wstring ReadAll(FILE* file) {
        std::wstring text;
        for (wint_t c; (c = std::fgetwc(file)) != WEOF;)
            text += static_cast<wchar_t>(c);
        return text;
    }
    fs::path root_;
    fs::path previous_;
};

TEST_F(TextFiles, TextModeWritesCrLfAndReadsLfAndCrLfAlike) {
    FILE* out = _wfopen(L"scenes\\Live.sce", L"wt");
    ASSERT_NE(out, nullptr);
    EXPECT_GE(fwprintf_s(out, L"Begin settings: %s\n", L"ZK32CP"), 0);
    EXPECT_GE(std::fputws(L"-12 0 \n", out), 0);
    EXPECT_EQ(std::fclose(out), 0);
    EXPECT_EQ(Bytes("Scenes/Live.sce"), "Begin settings: ZK32CP\r\n-12 0 \r\n");

    // Only a CR directly before an LF is dropped. The one inside "three\rfour" stays, and so does
    // the last one, which must not be lost while the reader waits for a byte that never comes.
    WriteBytes("Scenes/mixed.sce", "one\r\ntwo\nthree\rfour\r");
    FILE* in = _wfopen(L"Scenes\\MIXED.SCE", L"r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadAll(in), L"one\ntwo\nthree\rfour\r") << "a lone CR stays";
    std::fclose(in);

    // Appending translates only the new text; the CRLFs already in the file must not be doubled.
    FILE* append = _wfopen(L"Scenes\\Live.sce", L"a");
    ASSERT_NE(append, nullptr);
    std::fputws(L"End settings: ZK32CP\n", append);
    std::fclose(append);
    EXPECT_EQ(Bytes("Scenes/Live.sce"),
              "Begin settings: ZK32CP\r\n-12 0 \r\nEnd settings: ZK32CP\r\n");
}

TEST_F(TextFiles, ACrLfSplitAcrossReadsIsStillOneLineFeed) {
    // The CR is the last byte of the first block the stream reads.
    const std::string first(4095, 'x');
    // The x's take offsets 0 to 4094, the CR 4095 and the LF 4096. A reader that works in
    // 4096-byte blocks has to hold the CR back until it has seen the next block.
    WriteBytes("long.txt", first + "\r\nEnd\r\n");
    FILE* in = _wfopen(L"long.txt", L"r");
    ASSERT_NE(in, nullptr);
    // The line needs 4097 cells with its line feed and terminator, so fgetws stops at the line end
    // and not for lack of room.
    std::wstring line(5000, L'\0');
    ASSERT_NE(std::fgetws(line.data(), 5000, in), nullptr);
    EXPECT_EQ(std::wstring(line.c_str()), std::wstring(4095, L'x') + L"\n");
    ASSERT_NE(std::fgetws(line.data(), 5000, in), nullptr);
    EXPECT_EQ(std::wstring(line.c_str()), L"End\n");
    EXPECT_EQ(std::fgetws(line.data(), 5000, in), nullptr);
    std::fclose(in);
}

TEST_F(TextFiles, BinaryModeAndBadOpensAreLeftToTheCaller) {
    FILE* out = _wfopen(L"raw.bin", L"wb");
    ASSERT_NE(out, nullptr);
    std::fputs("a\nb\r\n", out);
    std::fclose(out);
    EXPECT_EQ(Bytes("raw.bin"), "a\nb\r\n");

    EXPECT_EQ(_wfopen(L"Scenes\\missing.sce", L"r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_wfopen(L"Nowhere\\new.sce", L"w"), nullptr);
    // raw.bin exists, so these two opens can fail only because of their mode text.
    EXPECT_EQ(_wfopen(L"raw.bin", L"q"), nullptr);
    EXPECT_EQ(_wfopen(L"raw.bin", L"r, ccs=UTF-8"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST(WideFormat, StringsAndCharactersAreWideAsOnWindows) {
    wchar_t buffer[64];
    // In a wide format %s takes a wide string. The count is 4 + 1 + 4 + 1 = 10, with "ab" padded
    // to four and the terminator left out.
    EXPECT_EQ(swprintf_s(buffer, 64, L"%s|%-4s|", L"Live", L"ab"), 10);
    EXPECT_STREQ(buffer, L"Live|ab  |");
    // %S and %hs take narrow strings, %ls and %ws wide ones. %C and %c below differ in the same
    // way.
    EXPECT_EQ(swprintf_s(buffer, 64, L"%S %hs %ls %ws", "narrow", "h", L"l", L"w"), 12);
    EXPECT_STREQ(buffer, L"narrow h l w");
    EXPECT_EQ(swprintf_s(buffer, 64, L"%c%C%lc", L'\u00E4', 'b', L'c'), 3);
    EXPECT_STREQ(buffer, L"\u00E4bc");
    // 1LL << 40 doesn't fit in 32 bits, so a lost I64 prefix would show in the text.
    swprintf_s(buffer, 64, L"%I64d %Iu %I32d", 1LL << 40, std::size_t{7}, 5);
    EXPECT_STREQ(buffer, L"1099511627776 7 5");
    swprintf_s(buffer, 64, L"%d%% %x %5.2f", -3, 255u, 0.5);
    EXPECT_STREQ(buffer, L"-3% ff  0.50");
    // Only counts and writes nothing: "rate=48000" has 10 characters.
    EXPECT_EQ(_scwprintf(L"%s=%d", L"rate", 48000), 10);

    wchar_t small[5] = L"full";
    // "Scenes" needs 7 cells with its terminator, while "four" below fills the 5 exactly.
    EXPECT_EQ(swprintf_s(small, 5, L"%s", L"Scenes"), -1);
    EXPECT_STREQ(small, L"") << "a text that doesn't fit leaves an empty buffer";
    EXPECT_EQ(swprintf_s(small, 5, L"%s", L"four"), 4);
}

TEST(WideScan, ReadsFieldsWithWideStringsAndTheirCapacities) {
    int a = 0, b = 0;
    EXPECT_EQ(swscanf_s(L"  -12 \t48000", L"%d %d", &a, &b), 2);
    EXPECT_EQ(a, -12);
    EXPECT_EQ(b, 48000);

    wchar_t word[8] = L"";
    wchar_t c = 0;
    // Each string or character field takes its capacity as an unsigned argument after its pointer.
    // %7s stops after "setting", which fills the 8 cells with its terminator. The blank in the
    // format may match nothing, so %c gets the "s" that follows.
    EXPECT_EQ(swscanf_s(L"Begin settings: ZK32CP", L"Begin %7s %c", word, 8u, &c, 1u), 2);
    EXPECT_STREQ(word, L"setting");
    EXPECT_EQ(c, L's');

    // The field fails instead of being cut short: it isn't counted, and the buffer is emptied.
    EXPECT_EQ(swscanf_s(L"ZK32CP", L"%s", word, 4u), 0) << "a string past the capacity";
    EXPECT_STREQ(word, L"");

    char narrow[8] = "";
    wchar_t letters[8] = L"";
    unsigned hex = 0;
    long long big = 0;
    // %*d reads 123 but stores nothing, takes no argument and isn't counted, which leaves 4. %S
    // stores narrow text, so the umlaut becomes two UTF-8 bytes.
    EXPECT_EQ(swscanf_s(L"abc123 ff 1099511627776 \u00E4x", L"%[a-z]%*d %x %I64d %S", letters, 8u,
                        &hex, &big, narrow, 8u),
              4);
    EXPECT_STREQ(letters, L"abc");
    EXPECT_EQ(hex, 0xFFu);
    EXPECT_EQ(big, 1LL << 40);
    EXPECT_STREQ(narrow, "\xC3\xA4x");

    int n = 0, d = 0;
    // %i picks the base by prefix: 0x1A is 26 and 017 is octal 15. %n stores the characters read
    // so far, 4 + 1 + 3 + 1 = 9, and doesn't add to the result of 3.
    EXPECT_EQ(swscanf_s(L"0x1A 017 7", L"%i %i %n%d", &a, &b, &n, &d), 3);
    EXPECT_EQ(a, 26);
    EXPECT_EQ(b, 15);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(d, 7);

    // Input that ends before the first field gives EOF; input that is there but doesn't fit gives
    // 0.
    EXPECT_EQ(swscanf_s(L"", L"%d", &a), EOF);
    EXPECT_EQ(swscanf_s(L"   ", L"%d", &a), EOF);
    EXPECT_EQ(swscanf_s(L"x", L"%d", &a), 0);
}

TEST_F(TextFiles, ScannedAndPrintedNumbersIgnoreAGermanNumericLocale) {
    if (!zk3x::testing::ProvideLocale("de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale can be made here";
    // Copied, because the next setlocale may overwrite the returned text.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    double half = 0;
    float quarter = 0;
    // German writes a decimal comma. If the locale were followed, reading 0.5 would stop at the
    // dot and 2.5 would print as "2,5". The results are kept and checked after the old locale is
    // back.
    const int read = swscanf_s(L"0.5 0.25e0", L"%lf %f", &half, &quarter);
    wchar_t text[32];
    swprintf_s(text, 32, L"%.1f", 2.5);
    FILE* out = _wfopen(L"numbers.txt", L"w");
    ASSERT_NE(out, nullptr);
    fwprintf_s(out, L"%.2f\n", 0.75);
    std::fclose(out);
    FILE* in = _wfopen(L"numbers.txt", L"r");
    double back = 0;
    const int scanned = fwscanf_s(in, L"%lf", &back);
    std::fclose(in);
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_EQ(read, 2);
    EXPECT_EQ(half, 0.5);
    EXPECT_EQ(quarter, 0.25f);
    EXPECT_STREQ(text, L"2.5");
    EXPECT_EQ(Bytes("numbers.txt"), "0.75\r\n");
    EXPECT_EQ(scanned, 1);
    EXPECT_EQ(back, 0.75);
}

TEST(CodePages, TheAnsiCodePageIsUtf8AndTheWesternOneIsKnown) {
    EXPECT_EQ(GetACP(), CP_UTF8);
    const wchar_t* text = L"Gr\u00FC\u00DFe \u20AC";
    // Length -1 takes the terminator along: 1 + 1 + 2 + 2 + 1 + 1 + 3 bytes of text and 1 more
    // make 12. A buffer of 11 below is therefore one too small.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 12);
    char bytes[16] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, 16, nullptr, nullptr), 12);
    // The literal is split because the "e" would otherwise be read as another hex digit of \x9F.
    EXPECT_STREQ(bytes, "Gr\xC3\xBC\xC3\x9F"
                        "e \xE2\x82\xAC");
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, 11, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    BOOL used = FALSE;
    // Code page 1252 has the euro sign at 0x80 but no Chinese character, so that one becomes "?"
    // and sets `used`.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, L"\u20AC\u00E4\u4E2D", 3, bytes, 16, nullptr, &used), 3);
    EXPECT_EQ(std::string(bytes, 3), "\x80\xE4?");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"x", 1, bytes, 16, nullptr, &used), 0)
        << "UTF-8 takes no default character";
    EXPECT_EQ(WideCharToMultiByte(932, 0, L"x", 1, bytes, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    wchar_t wide[8] = {};
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "\x80\x9F", 2, wide, 8), 2);
    EXPECT_EQ(std::wstring(wide, 2), L"\u20AC\u0178");
    // 0xFF can't occur in UTF-8. By default it turns into U+FFFD, while MB_ERR_INVALID_CHARS makes
    // the whole call fail.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, wide, 8), 2);
    EXPECT_EQ(wide[1], L'\uFFFD');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

} // namespace
