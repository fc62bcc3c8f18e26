// The resources of tests/sample.zkrc, compiled by zk3xrc and linked into this
// test, looked up as the programs look theirs up.
#include "platform/base/environment.h"
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/shell/image_resource.h"
#include "platform/ui/shell/locale.h"
#include "platform/ui/shell/module.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/string_table.h"
#include "platform/ui/shell/version_info.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace zk3x::shell;

// Restores the thread locale a test changes.
class ThreadLocaleGuard {
public:
    // The destructor puts the locale back however the test ends, including the early return of a
    // failed ASSERT.
    ThreadLocaleGuard() : saved_(GetThreadLocale()) {}
    ~ThreadLocaleGuard() { SetThreadLocale(saved_); }

private:
    LCID saved_;
};

// The null module means the running program itself. The address LockResource gives carries no
// length, so SizeofResource has to supply the end of the span for the parser.
TEST(CompiledResources, DialogTemplateIsFoundAndParses) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(102), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
    auto dialog = ParseDialogTemplate({data, SizeofResource(nullptr, found)});
    ASSERT_TRUE(dialog.has_value());

    EXPECT_EQ(dialog->title, L"AsioCPL");
    EXPECT_EQ(dialog->cx, 136);
    EXPECT_EQ(dialog->cy, 85);
    EXPECT_TRUE(dialog->HasFont());
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_EQ(dialog->typeface, L"MS Shell Dlg");
    EXPECT_EQ(dialog->exStyle, 0x00040000u);
    // exStyle stays as stored in the template, while WindowExStyle adds what the dialog style
    // implies: 0x00040000 | 0x1 = 0x00040001.
    EXPECT_EQ(dialog->WindowExStyle(), 0x00040001u) << "a modal frame adds WS_EX_DLGMODALFRAME";
    ASSERT_EQ(dialog->items.size(), 8u);

    const auto& group = dialog->items[0];
    EXPECT_EQ(group.id, 1001);
    // A predefined class is kept as its atom and turned into a name by ClassName; the slider below
    // has its class stored as text instead.
    EXPECT_EQ(group.windowClass, NameOrOrdinal::Ordinal(kAtomButton));
    EXPECT_EQ(group.ClassName(), L"Button");
    EXPECT_EQ(group.text.name, L"Asio Latency");
    EXPECT_EQ(group.style, 0x40000000u | 0x10000000u | 0x7u) << "child, visible, group box";

    EXPECT_EQ(dialog->items[1].windowClass, NameOrOrdinal::Ordinal(kAtomComboBox));
    const auto& slider = dialog->items[3];
    EXPECT_EQ(slider.windowClass, NameOrOrdinal::Text(L"msctls_trackbar32"));
    EXPECT_EQ(slider.style & 0x10000000u, 0u) << "the slider is not visible";
    EXPECT_EQ(slider.style, 0x40000000u | 0x00010000u | 0x8u | 0x10u);
    const auto& lamp = dialog->items[6];
    EXPECT_EQ(lamp.text, NameOrOrdinal::Ordinal(133)) << "a bitmap static names its bitmap";
    EXPECT_EQ(lamp.exStyle, 0x00020000u);
    EXPECT_EQ(dialog->items[7].ClassName(), L"RichEdit20A");
    EXPECT_EQ(dialog->items[5].text.name, L"CANCEL");
    EXPECT_EQ(dialog->items[5].x, 73);
}

TEST(CompiledResources, MissingResourcesReportWhatIsMissing) {
    // Cleared once: the three failures below expect three different codes, so none can pass on the
    // value left by the one before.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(999), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // The type is looked up before the name. Dialogs exist but 999 isn't among them, a name error;
    // asking for menu 1 is a type error because there are no menus at all.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MENU), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    // FindResourceExW takes the type before the name, the reverse of FindResourceW. The explicit
    // German request fails although language 0 finds the same dialog.
    EXPECT_EQ(FindResourceExW(nullptr, RT_DIALOG, MAKEINTRESOURCEW(102), 0x0407), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
    EXPECT_NE(FindResourceExW(nullptr, RT_DIALOG, MAKEINTRESOURCEW(102), 0x0000), nullptr);
    EXPECT_NE(FindResourceW(nullptr, L"#102", RT_DIALOG), nullptr) << "\"#n\" names number n";
}

// Strings are stored in blocks of 16: id n is entry n % 16 of block n / 16 + 1. So 151 is entry 7
// of block 10, and 4000 is entry 0 of block 251. The language is chosen for the whole block, not
// for the single string.
TEST(CompiledResources, LoadStringFollowsTheThreadLanguageWithNeutralFallback) {
    ThreadLocaleGuard guard;
    wchar_t buffer[256];

    ASSERT_TRUE(SetThreadLocale(MAKELCID(0x0407, SORT_DEFAULT)));
    EXPECT_EQ(LoadStringW(nullptr, 151, buffer, 256), 6);
    EXPECT_STREQ(buffer, L"SZENEN");
    EXPECT_EQ(LoadStringW(nullptr, 1000, buffer, 256), 25);
    EXPECT_STREQ(buffer, L"Pegel f\u00FCr ANALOG IN links");
    // Block 10 (ids 144..159) exists in German, so 145 is not taken from the
    // neutral table: the block found decides, as on Windows.
    EXPECT_EQ(LoadStringW(nullptr, 145, buffer, 256), 0);
    // Block 251 exists only in the neutral table.
    EXPECT_EQ(LoadStringW(nullptr, 4000, buffer, 256), 12);
    EXPECT_STREQ(buffer, L"Only neutral");

    ASSERT_TRUE(SetThreadLocale(MAKELCID(0x0807, SORT_DEFAULT))); // Swiss German
    // The lookup goes from 0x0807 to the neutral table without trying plain German, 0x0407. SZENEN
    // and SCENES are both 6 long, so the text check is what proves which table answered.
    EXPECT_EQ(LoadStringW(nullptr, 151, buffer, 256), 6) << "no German (Switzerland) block";
    EXPECT_STREQ(buffer, L"SCENES");

    ASSERT_TRUE(SetThreadLocale(MAKELCID(0x040C, SORT_DEFAULT)));
    EXPECT_EQ(LoadStringW(nullptr, 145, buffer, 256), 18);
    EXPECT_STREQ(buffer, L"ZK32 CONTROL PANEL");
    // The buffer still holds the previous text, so the empty string below shows that a miss writes
    // a terminator besides returning 0.
    EXPECT_EQ(LoadStringW(nullptr, 146, buffer, 256), 0) << "an id the table doesn't hold";
    EXPECT_STREQ(buffer, L"");
}

TEST(CompiledResources, LoadStringCutsAndHandsOutReadOnlyText) {
    ThreadLocaleGuard guard;
    ASSERT_TRUE(SetThreadLocale(MAKELCID(0x0409, SORT_DEFAULT)));
    wchar_t small[5];
    // Five places hold four characters and the terminator. The result is the number copied, 4, not
    // the full length of 18.
    EXPECT_EQ(LoadStringW(nullptr, 145, small, 5), 4);
    EXPECT_STREQ(small, L"ZK32");

    const std::wstring expected =
        L"Since the output level in line mode can reach up to 2 VRMS and even more in "
        L"headphone mode, the output of your headphone may be very loud.\n\n\t\t"
        L"Please take care of your ears !!";
    const wchar_t* text = nullptr;
    // With size 0 the buffer argument is taken as the address of a pointer, which receives the
    // location of the stored text. That text needn't end in a null, so the returned length has to
    // bound it.
    const int length = LoadStringW(nullptr, 168, reinterpret_cast<LPWSTR>(&text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text, static_cast<std::size_t>(length)), expected)
        << "joined string pieces, escapes replaced";

    char utf8[64];
    EXPECT_EQ(LoadStringA(nullptr, 129, utf8, 64), 14);
    EXPECT_STREQ(utf8, "ZK31/ZK32 ASIO");
}

// FindStringInLanguage does no fallback. nullopt means the language has no block for the id; an
// empty string means the block exists but the entry has length 0. An entry left out and one
// written as an empty string therefore look the same.
TEST(CompiledResources, ExactLanguageLookupTellsMissingBlocksFromEmptyEntries) {
    EXPECT_EQ(FindStringInLanguage(nullptr, 151, 0x0407), std::optional<std::wstring>(L"SZENEN"));
    EXPECT_EQ(FindStringInLanguage(nullptr, 151, 0x0000), std::optional<std::wstring>(L"SCENES"));
    EXPECT_EQ(FindStringInLanguage(nullptr, 151, 0x040C), std::nullopt) << "no French block";
    EXPECT_EQ(FindStringInLanguage(nullptr, 145, 0x0407), std::optional<std::wstring>(L""))
        << "the German block has no entry 145";
    EXPECT_EQ(FindStringInLanguage(nullptr, 152, 0x0000), std::optional<std::wstring>(L""))
        << "an empty string is stored as length 0";
    EXPECT_EQ(FindStringInLanguage(nullptr, 4000, 0x0407), std::nullopt);
}

TEST(CompiledResources, BitmapIconAndCursorComeBackAsFileImages) {
    std::ifstream in(std::string(ZK3X_SOURCE_DIR_FOR_TESTS) + "/platform/ui/shell/tests/sample.bmp",
                     std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::vector<std::uint8_t> original((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
    auto bitmap = LoadBitmapFile(nullptr, MAKEINTRESOURCEW(129));
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(*bitmap, original) << "the file header is rebuilt exactly";
    // 14 bytes is the size of BITMAPFILEHEADER, which LoadBitmapFile has to put back in front of
    // the stored data.
    EXPECT_EQ(SizeofResource(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(129), RT_BITMAP)),
              original.size() - 14)
        << "stored without the file header, as Windows stores bitmaps";

    std::ifstream icoIn(std::string(ZK3X_SOURCE_DIR_FOR_TESTS) +
                            "/platform/ui/shell/tests/sample.ico",
                        std::ios::binary);
    const std::vector<std::uint8_t> ico((std::istreambuf_iterator<char>(icoIn)),
                                        std::istreambuf_iterator<char>());
    // An icon is stored in pieces: a group under its own id, 128, and the images as RT_ICON
    // resources with separate numbers, such as 1 below. Equality with the file means the pieces
    // were joined and the directory restored.
    auto icon = LoadIconFile(nullptr, MAKEINTRESOURCEW(128));
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(*icon, ico);
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_ICON), nullptr);

    auto cursor = LoadCursorResource(nullptr, MAKEINTRESOURCEW(200));
    ASSERT_TRUE(cursor.has_value());
    // A cursor comes back in one of two forms: a cursor file with systemCursor 0, or, like 106,
    // the number of a system cursor; 32649 is IDC_HAND.
    EXPECT_EQ(cursor->systemCursor, 0);
    EXPECT_EQ(cursor->cursorFile.size(), 70u);
    auto hand = LoadCursorResource(nullptr, MAKEINTRESOURCEW(106));
    ASSERT_TRUE(hand.has_value());
    EXPECT_EQ(hand->systemCursor, 32649);
}

TEST(CompiledResources, ResourceModuleOpensByWindowsPathAndGivesTheHandCursor) {
    // The panels open "<Windows folder>\winhlp32.exe"; here the folder is the
    // test's, reached through the Windows-style path of the installation.
    const std::string folder = ZK3X_TEST_WINDOWS_DIR;
    // Widening char by char suits an ASCII folder name. The file name is matched without regard to
    // case, as the lower-case query of GetModuleHandleW shows.
    const std::wstring path = std::wstring(folder.begin(), folder.end()) + L"\\WINHLP32.EXE";
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    // The module is now open twice, so two FreeLibrary calls are due. GetModuleHandleW adds no
    // reference; otherwise the second release below would not close the module.
    EXPECT_EQ(LoadLibraryW(path.c_str()), module) << "a second open shares the module";
    EXPECT_EQ(GetModuleHandleW(L"winhlp32.exe"), module);

    auto hand = LoadCursorResource(module, MAKEINTRESOURCEW(106));
    ASSERT_TRUE(hand.has_value());
    EXPECT_EQ(hand->systemCursor, 32649);
    EXPECT_FALSE(LoadCursorResource(module, MAKEINTRESOURCEW(107)).has_value());

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_NE(FindModule(module), nullptr) << "still open once";
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(FindModule(module), nullptr);
    // The count has gone from 2 through 1 to 0, so the handle is unknown by now and a third
    // release must fail.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(CompiledResources, LoadLibraryFailsForMissingAndForeignFiles) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(L"/no/such/folder/module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    const auto text = std::filesystem::temp_directory_path() / "zk3x_shell_not_a_module.txt";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before LoadLibraryW reads it.
    std::ofstream(text) << "plain text";
    EXPECT_EQ(LoadLibraryW(text.wstring().c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    std::filesystem::remove(text);

    // Another of our programs opens as a module: here, this test itself.
    HMODULE self = LoadLibraryW(zk3x::base::ProgramPath().wstring().c_str());
    ASSERT_NE(self, nullptr);
    EXPECT_NE(FindResourceW(self, MAKEINTRESOURCEW(102), RT_DIALOG), nullptr)
        << "read from the program file's resource section";
    EXPECT_TRUE(FreeLibrary(self));
}

TEST(CompiledResources, FileVersionOfOurOwnProgram) {
    const std::wstring self = zk3x::base::ProgramPath().wstring();
    // A nonzero start makes the check for 0 prove that the call writes the handle.
    DWORD handle = 99;
    const DWORD size = GetFileVersionInfoSizeW(self.c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<std::uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(self.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // VerQueryValueW hands out pointers into block, not copies, so block must outlive them and
    // keep its size. The lone backslash selects the fixed part, whose length is in bytes.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u) << "the build version 1.0.0.0";
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020001u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000007u);
    EXPECT_EQ(fixed->dwFileType, VFT_APP);

    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\FileVersion",
                               reinterpret_cast<LPVOID*>(&text), &length));
    EXPECT_STREQ(text, L"1.0.0.0");
    // For strings the length counts characters with the terminator: 7 + 1 = 8. The next query
    // spells the same table in another case and must still find it.
    EXPECT_EQ(length, 8u);
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\stringfileinfo\\040904B0\\CompanyName",
                               reinterpret_cast<LPVOID*>(&text), &length));
    EXPECT_STREQ(text, L"KORVEL Corporation");

    DWORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<LPVOID*>(&translation), &length));
    EXPECT_EQ(length, 4u);
    // The low word is the language, 0x0409, and the high word the code page, 0x04B0 (1200,
    // Unicode). The halves thus stand in the opposite order to the table name 040904b0.
    EXPECT_EQ(*translation, 0x04B00409u);

    EXPECT_FALSE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductName",
                                reinterpret_cast<LPVOID*>(&text), &length));
    // A block one byte too small is refused, so callers must pass the full size they were told.
    EXPECT_FALSE(GetFileVersionInfoW(self.c_str(), 0, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CompiledResources, FileVersionFailsHonestlyWithoutVersionInformation) {
    DWORD handle = 0;
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(L"/bin/true", &handle), 0u) << "a program not of ours";
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);

    const auto text = std::filesystem::temp_directory_path() / "zk3x_shell_version.txt";
    std::ofstream(text) << "no version here";
    // A text file gives the same resource error as a program without version data, where
    // LoadLibraryW reports ERROR_BAD_EXE_FORMAT for such a file.
    EXPECT_EQ(GetFileVersionInfoSizeW(text.wstring().c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    std::filesystem::remove(text);

    const std::string folder = ZK3X_TEST_WINDOWS_DIR;
    const std::wstring module = std::wstring(folder.begin(), folder.end()) + L"/winhlp32.exe";
    EXPECT_EQ(GetFileVersionInfoSizeW(module.c_str(), &handle), 0u) << "a module without one";
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);

    // A file that doesn't exist gets a code of its own, so a caller can tell it from a file
    // without a version.
    EXPECT_EQ(GetFileVersionInfoSizeW(L"C:\\WINDOWS\\system32\\drivers\\ZK3XWDM.SYS", &handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
