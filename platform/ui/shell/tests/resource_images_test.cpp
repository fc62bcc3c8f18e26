// The drawing layer's loaders reach the compiled icons, cursors and bitmaps,
// and the help program's stand-in gives the system's hand cursor.
#include "platform/base/environment.h"
#include "platform/ui/gdi/icon.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/module.h"
#include "platform/ui/shell/resource.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace zk3x;

TEST(ResourceImages, HelpProgramCursor106IsTheHand) {
    const std::string folder = ZK3X_TEST_WINDOWS_DIR;
    // The folder is widened one char at a time, which gives the right path as long as it is plain
    // ASCII.
    const std::wstring path = std::wstring(folder.begin(), folder.end()) + L"\\winhlp32.exe";
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(106));
    EXPECT_NE(cursor, nullptr);
    // A null module with IDC_HAND asks for the system's own cursor, so equal handles show that id
    // 106 yields that same shared cursor and not a lookalike. 32649 is IDC_HAND's number.
    EXPECT_EQ(cursor, LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(gdi::SystemImageId(cursor), 32649u);
    // A neighbouring id has to fail, so the module can't be answering every request with the hand.
    EXPECT_EQ(LoadCursorW(module, MAKEINTRESOURCEW(107)), nullptr);
    FreeLibrary(module);
}

TEST(ResourceImages, TheInstalledHelpProgramGivesTheHandThatCopiesAreMadeOf) {
    // The programs look in the installation's Windows folder; a test binary
    // runs from the build tree, which is laid out the same way.
    wchar_t path[300] = {};
    ASSERT_GT(ExpandEnvironmentStringsW(L"%windir%\\winhlp32.exe", path, 300), 0u);
    HMODULE module = LoadLibraryW(path);
    ASSERT_NE(module, nullptr) << "installed beside the programs";
    HCURSOR shared = LoadCursorW(module, MAKEINTRESOURCEW(106));
    ASSERT_NE(shared, nullptr);
    HCURSOR copy = CopyCursor(shared);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shared);
    EXPECT_EQ(gdi::SystemImageId(copy), 32649u) << "still the hand";
    ICONINFO original{}, copied{};
    ASSERT_TRUE(GetIconInfo(shared, &original));
    ASSERT_TRUE(GetIconInfo(copy, &copied));
    EXPECT_FALSE(copied.fIcon);
    EXPECT_EQ(copied.xHotspot, original.xHotspot);
    EXPECT_EQ(copied.yHotspot, original.yHotspot);
    // GetIconInfo creates new bitmaps on each call and leaves them to the caller, so both pairs
    // are deleted before copied is filled again below.
    for (ICONINFO* info : {&original, &copied}) {
        DeleteObject(info->hbmMask);
        DeleteObject(info->hbmColor);
    }
    EXPECT_TRUE(FreeLibrary(module));
    // The copy is the caller's: it outlives the module and goes once.
    EXPECT_TRUE(GetIconInfo(copy, &copied));
    DeleteObject(copied.hbmMask);
    DeleteObject(copied.hbmColor);
    EXPECT_TRUE(DestroyCursor(copy));
    // The first call used up the handle, so a second one has to report failure.
    EXPECT_FALSE(DestroyCursor(copy));
    EXPECT_EQ(CopyCursor(nullptr), nullptr);
}

TEST(ResourceImages, ProgramIconCursorAndBitmap) {
    HMODULE program = GetModuleHandleW(nullptr);
    HICON icon = LoadIconW(program, MAKEINTRESOURCEW(128));
    ASSERT_NE(icon, nullptr);
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(gdi::IconPixels(icon, &width, &height, &pixels));
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    ASSERT_EQ(pixels.size(), 1u);
    // From the top byte down the value is alpha FF (opaque), red 30, green 20 and blue 10.
    EXPECT_EQ(pixels[0], 0xFF302010u) << "the icon's one blue-green-red pixel";

    HCURSOR cursor = LoadCursorW(program, MAKEINTRESOURCEW(200));
    ASSERT_NE(cursor, nullptr);
    // Id 0 marks a cursor that is not one of the system's, unlike the hand's 32649.
    EXPECT_EQ(gdi::SystemImageId(cursor), 0u);

    // Zero sizes without LR_DEFAULTSIZE ask for the resource's own size, here 2 by 2. Without
    // LR_SHARED the bitmap belongs to the caller, who deletes it.
    HANDLE bitmap = LoadImageW(program, MAKEINTRESOURCEW(129), IMAGE_BITMAP, 0, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    DeleteObject(bitmap);
    EXPECT_EQ(LoadImageW(program, MAKEINTRESOURCEW(999), IMAGE_BITMAP, 0, 0, 0), nullptr);
}

} // namespace
