/*
 * Checks how Windows-style paths become paths of a case-sensitive file system. The fixture builds
 * a small tree in a fresh temporary folder and makes it the current folder, so relative inputs
 * have a known base and results can be compared with the spelling on disk. The current folder and
 * the environment belong to the whole process, so TearDown puts the folder back and unsets the
 * variable.
 */
#include "platform/base/environment.h"
#include "platform/base/windows_path.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

// A program folder with skins and scenes, made the current folder.
class WindowsPath : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the string must be writable and afterwards holds
        // the real name. The tree sits one level deeper, in app, so that ..\x still points into
        // the temporary folder.
        std::string pattern = (fs::temp_directory_path() / "zk3x-path-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = fs::path(pattern) / "app";
        fs::create_directories(root_ / "Skinz");
        fs::create_directories(root_ / "Scenes");
        fs::create_directories(root_ / "common/KORVEL/ZK3X/Common");
        for (const char* file :
             {"Skinz/Background.BMP", "both.txt", "BOTH.TXT", "common/KORVEL/ZK3X/Common/ZK3XAsio"})
            std::ofstream(root_ / file) << "x";
        saved_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        // Leave the tree before deleting it, so that the process does not stand in a removed
        // folder.
        fs::current_path(saved_);
        ::unsetenv("CommonProgramFiles");
        fs::remove_all(root_.parent_path());
    }
    fs::path root_;
    fs::path saved_;
};

TEST_F(WindowsPath, RelativePathsResolveInTheCurrentFolderIgnoringCase) {
    // Existing parts take the spelling on disk, while missing ones keep the given spelling:
    // scenes\new scene.sce becomes Scenes/new scene.sce.
    struct Case {
        const char* windows;
        fs::path expected;
    } cases[] = {
        {"Skinz\\background.bmp", root_ / "Skinz/Background.BMP"},
        {"SKINZ\\BACKGROUND.bmp", root_ / "Skinz/Background.BMP"},
        {".\\Scenes\\", root_ / "Scenes/"},
        {".\\scenes\\new scene.sce", root_ / "Scenes/new scene.sce"}, // to be created
        {"..\\x", root_.parent_path() / "x"},
        {"Skinz\\..\\both.txt", root_ / "both.txt"},
        {"both.txt", root_ / "both.txt"}, // exact match first
        {"BOTH.TXT", root_ / "BOTH.TXT"},
        {"Both.Txt", root_ / "BOTH.TXT"}, // the first in order of the others
        {"missing\\Skinz", root_ / "missing/Skinz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk3x::base::ResolveWindowsPath(std::string_view(c.windows)), c.expected)
            << c.windows;
    EXPECT_EQ(zk3x::base::ResolveWindowsPath(std::wstring_view(L"skinz\\BACKGROUND.BMP")),
              root_ / "Skinz/Background.BMP");
}

TEST_F(WindowsPath, AbsolutePathsAndMappedFolders) {
    const std::string drive = "C:" + root_.string();
    EXPECT_EQ(zk3x::base::ResolveWindowsPath(drive + "\\skinz\\background.bmp"),
              root_ / "Skinz/Background.BMP");
    EXPECT_EQ(zk3x::base::ResolveWindowsPath("c:\\"), fs::path("/"));
    EXPECT_EQ(zk3x::base::ResolveWindowsPath("D:..\\..\\.."), fs::path("/"));

    // The panel's ASIO path: a folder variable expanded, then its rest.
    ::setenv("CommonProgramFiles", (root_ / "common").c_str(), 1);
    // Gives root_/common\KORVEL\ZK3X\common\zk3xasio, with both kinds of separator; the last two
    // parts must then match Common and ZK3XAsio.
    const std::string expanded =
        zk3x::base::ExpandEnvironment("%CommonProgramFiles%\\KORVEL\\ZK3X\\common\\zk3xasio");
    EXPECT_EQ(zk3x::base::ResolveWindowsPath(expanded),
              root_ / "common/KORVEL/ZK3X/Common/ZK3XAsio");
    // A stored Windows path of the same folder lands there too.
    EXPECT_EQ(zk3x::base::ResolveWindowsPath(
                  "C:\\Program Files\\Common Files\\KORVEL\\ZK3X\\common\\ZK3XAsio"),
              root_ / "common/KORVEL/ZK3X/Common/ZK3XAsio");
}

} // namespace
