// Reading initialisation files: encodings, blanks, quotes, cut values and
// case, over a table of files.
#include "platform/base/last_error.h"
#include "platform/ui/shell/profile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// Runs the private-profile functions against small files whose bytes each test spells out. The
// fixture gives a test its own temporary folder; Write puts a file there and returns its path,
// which goes on to Read or straight to the API. Read wraps the string call and hands back the text
// up to the first null, so the tests of name lists call the API directly. Expected values sit in
// tables, and a failure names the file or key concerned.
class ProfileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test programs running at the same time out of each
        // other's files, since TearDown deletes the whole folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("zk3x_profile_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Binary mode keeps line ends and byte order marks exactly as given. The stream is a
    // temporary, so the file is flushed and closed before the path is returned for reading.
    std::wstring Write(const std::string& name, const std::string& bytes) {
        const auto path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.wstring();
    }
    // Puts the byte order mark first, then splits each unit by hand so the result doesn't depend
    // on the host: U+00DC becomes DC 00 in little endian and 00 DC in big endian.
    static std::string Utf16(const std::u16string& text, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t c : text) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    }
    static std::wstring Read(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                             DWORD size = 256, const wchar_t* fallback = L"(default)",
                             DWORD* returned = nullptr) {
        // The # filling makes a missing terminator visible: characters the call didn't write would
        // show up in the returned text.
        std::wstring buffer(size, L'#');
        const DWORD n =
            GetPrivateProfileStringW(section, key, fallback, buffer.data(), size, file.c_str());
        if (returned != nullptr)
            *returned = n;
        return std::wstring(buffer.c_str());
    }

    std::filesystem::path folder_;
};

TEST_F(ProfileFiles, ValuesAcrossEncodings) {
    const std::string lines = "[Strings]\r\n151=SZENEN\r\n0x97=hex key\r\n";
    const std::u16string wide = u"[Strings]\r\n151=\u00DCBER \u65E5\u672C\r\n";
    struct Case {
        std::string name;
        std::string bytes;
        const wchar_t* key;
        std::wstring expected;
    };
    // Both ANSI cases read the same bytes: 151 and 0x97 are the same number, yet each spelling
    // finds its own line. In the cp1252 case DC is followed by B, which is not valid UTF-8, so the
    // bytes must be read as code page text. The literals are split because B and E would otherwise
    // count as further hex digits of the escape.
    const Case cases[] = {
        {"ansi.lng", lines, L"151", L"SZENEN"},
        {"ansi_hex.lng", lines, L"0x97", L"hex key"},
        {"cp1252.lng",
         "[Strings]\n152=\xDC"
         "BER \x80\n",
         L"152", L"\u00DCBER \u20AC"},
        {"utf8.lng",
         "[Strings]\n152=\xC3\x9C"
         "BER\n",
         L"152", L"\u00DCBER"},
        {"utf8_bom.lng",
         "\xEF\xBB\xBF[Strings]\n152=\xC3\x9C"
         "BER\n",
         L"152", L"\u00DCBER"},
        {"utf16le.lng", Utf16(wide, false), L"151", L"\u00DCBER \u65E5\u672C"},
        {"utf16be.lng", Utf16(wide, true), L"151", L"\u00DCBER \u65E5\u672C"},
        {"no_final_newline.lng", "[Strings]\n151=last", L"151", L"last"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Write(c.name, c.bytes), L"Strings", c.key), c.expected) << c.name;
}

TEST_F(ProfileFiles, BlanksQuotesAndCase) {
    const auto file = Write("rules.lng", "; a comment\n"
                                         "  [ Strings ]  \n"
                                         "  Spaced Key  =   spaced value   \n"
                                         "double=\"  kept blanks  \"\n"
                                         "single='quoted'\n"
                                         "mixed=\"not a pair'\n"
                                         "lonely=\"\n"
                                         "inner=a \"b\" c\n"
                                         "twice=\"\"x\"\"\n"
                                         "empty=\n"
                                         "0XD101=Fehler\n"
                                         "151=first\n"
                                         "151=second\n"
                                         "[Other]\n"
                                         "151=other section\n");
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        std::wstring expected;
    };
    // Blanks go before quotes, so those inside the quotes survive. One matching outer pair is
    // removed: ""x"" becomes "x", while a lone quote or a mixed pair stays. Of two equal keys the
    // first wins. Keys compare as text without regard to case, so 0x0097 doesn't find 151.
    const Case cases[] = {
        {L"Strings", L"Spaced Key", L"spaced value"},
        {L"STRINGS", L"spaced key", L"spaced value"},
        {L"Strings", L"double", L"  kept blanks  "},
        {L"Strings", L"single", L"quoted"},
        {L"Strings", L"mixed", L"\"not a pair'"},
        {L"Strings", L"lonely", L"\""},
        {L"Strings", L"inner", L"a \"b\" c"},
        {L"Strings", L"twice", L"\"x\""},
        {L"Strings", L"empty", L""},
        {L"Strings", L"0xd101", L"Fehler"},
        {L"Strings", L"151", L"first"},
        {L"other", L"151", L"other section"},
        {L"Strings", L"0x0097", L"(default)"},
        {L"Missing", L"151", L"(default)"},
        {L"Strings", L"; a comment", L"(default)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(file, c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(ProfileFiles, CutValuesAndDefaults) {
    const auto file = Write("cut.lng", "[Strings]\n168=0123456789\n");
    DWORD n = 0;
    // The size includes the terminator: 5 leaves room for four of the ten characters, 11 fits them
    // all, and 1 holds the terminator alone.
    EXPECT_EQ(Read(file, L"Strings", L"168", 5, L"", &n), L"0123");
    EXPECT_EQ(n, 4u) << "a cut value returns size - 1";
    EXPECT_EQ(Read(file, L"Strings", L"168", 11, L"", &n), L"0123456789");
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(Read(file, L"Strings", L"168", 1, L"", &n), L"");
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(Read(file, L"Strings", L"999", 64, L"Error   ", &n), L"Error")
        << "trailing blanks of the default are dropped";
    EXPECT_EQ(n, 5u);
    // A null default acts as an empty string, and a default is cut to the buffer just as a value
    // is.
    EXPECT_EQ(Read(file, L"Strings", L"999", 64, nullptr, &n), L"");
    EXPECT_EQ(Read(file, L"Strings", L"999", 4, L"Warning", &n), L"War");
    EXPECT_EQ(n, 3u);

    // This file is never written, so the call must fall back to the default.
    const std::wstring missing = (folder_ / "German.lng").wstring();
    EXPECT_EQ(Read(missing, L"Strings", L"151", 64, L"fallback", &n), L"fallback");
    EXPECT_EQ(n, 8u);
}

TEST_F(ProfileFiles, SectionAndKeyLists) {
    const auto file = Write("lists.ini", "[One]\na=1\nb=2\n[Two]\nc=3\n");
    wchar_t buffer[32];
    // A null key lists the section's keys, a null section the section names. Each name ends in a
    // null and one more closes the list; the count leaves that last one out, hence n + 1. Here a,
    // null, b, null gives 4, and 5 characters are compared.
    DWORD n = GetPrivateProfileStringW(L"One", nullptr, L"", buffer, 32, file.c_str());
    EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"a\0b\0\0", 5));
    n = GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 32, file.c_str());
    EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"One\0Two\0\0", 9));
    // With five places, One fills three and the other two must both be null, so that a caller
    // walking the list still finds its end.
    n = GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 5, file.c_str());
    EXPECT_EQ(n, 3u) << "a cut list returns size - 2";
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[4], 0);
}

TEST_F(ProfileFiles, Integers) {
    const auto file = Write("ints.ini", "[Settings]\nA=42\nB= -7 \nC=0x1F\nD=12abc\nE=abc\nF=\n");
    struct Case {
        const wchar_t* key;
        UINT expected;
    };
    // The default of 5 is for a missing key alone: an empty value or one without leading digits
    // gives 0. Digits count up to the first other character, so 12abc is 12, and -7 comes back
    // wrapped to unsigned.
    const Case cases[] = {
        {L"A", 42},      {L"B", static_cast<UINT>(-7)},
        {L"C", 31},      {L"D", 12},
        {L"E", 0},       {L"F", 0},
        {L"missing", 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileIntW(L"settings", c.key, 5, file.c_str()), c.expected) << c.key;
    char narrow[16];
    const auto narrowFile = (folder_ / "ints.ini").string();
    // The narrow string call returns the value's text, four characters, where the integer call
    // would convert it to 31.
    EXPECT_EQ(GetPrivateProfileStringA("Settings", "C", "", narrow, 16, narrowFile.c_str()), 4u);
    EXPECT_STREQ(narrow, "0x1F");
    EXPECT_EQ(GetPrivateProfileIntA("Settings", "A", 0, narrowFile.c_str()), 42u);
}

} // namespace
