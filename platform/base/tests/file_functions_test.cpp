/*
 * Runs the file search, attribute, deletion and Windows folder functions against real files on
 * disk. The fixture makes a temporary folder the current one, so the tests can pass short
 * Windows-style patterns with backslashes; Touch fills that folder and FindAll runs a whole search
 * to its end. The current folder belongs to the whole process, so these tests can't share a
 * process with others running at the same time. Pattern matching and the Windows folder are tested
 * without the fixture, since they need no files.
 */
#include "platform/base/environment.h"
#include "platform/base/file_attributes.h"
#include "platform/base/find_file.h"
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A scratch folder that is the current folder for the test's life.
class FileFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        char pattern[] = "/tmp/zk3x-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        // The process must leave the folder before it is removed, or the next test would start in
        // a current folder that no longer exists.
        fs::current_path(previous_);
        std::error_code ignored;
        // Only one test makes locked.sce; the error code keeps the others from throwing here.
        fs::permissions(root_ / "Scenes" / "locked.sce", fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // search that follows sees its full size.
    static void Touch(const fs::path& path, const std::string& content = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }
    // Keeps the order in which the search returns names, so callers check the sorting as well as
    // the matches. A search that can't start gives an empty list.
    static std::vector<std::wstring> FindAll(const wchar_t* pattern) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(pattern, &data);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        // FindFirstFileW has already filled in the first match, so it is taken before the search
        // moves on.
        do
            names.emplace_back(data.cFileName);
        while (FindNextFileW(find, &data));
        // Read before FindClose, which could replace the last error.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        return names;
    }

    fs::path root_;
    fs::path previous_;
};

TEST_F(FileFunctions, FindsFilesByPatternWithoutRegardToCase) {
    Touch("Scenes/a.sce");
    Touch("Scenes/B.sce", "12345");
    Touch("Scenes/c.txt");
    Touch("Scenes/ab.scene");
    // Names come back as stored on disk, sorted without regard to case: by character code "B.sce"
    // would come before "a.sce". "ab.scene" stays out because the pattern must cover the whole
    // name.
    EXPECT_EQ(FindAll(L"Scenes\\*.SCE"), (std::vector<std::wstring>{L"a.sce", L"B.sce"}));
    EXPECT_EQ(FindAll(L".\\scenes\\*.sce"), (std::vector<std::wstring>{L"a.sce", L"B.sce"}));
    EXPECT_EQ(FindAll(L"Scenes\\b.SCE"), std::vector<std::wstring>{L"B.sce"});
    EXPECT_EQ(FindAll((root_.wstring() + L"/Scenes/?.sce").c_str()),
              (std::vector<std::wstring>{L"a.sce", L"B.sce"}));

    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(L"Scenes\\b.sce", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // A FILETIME counts 100 ns steps from 1601, and its low half wraps after about seven minutes,
    // so a present-day time has a high half above zero.
    EXPECT_GT(data.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_TRUE(FindClose(find));
    // The stale handle must be recognised as closed and refused by both calls.
    EXPECT_FALSE(FindNextFileW(find, &data)) << "a closed search";
    EXPECT_FALSE(FindClose(find));
}

TEST_F(FileFunctions, FolderSearchListsDotEntriesAndFolders) {
    Touch("Scenes/a.sce");
    fs::create_directory("Scenes/Old.sce");
    // The dot entries come first, then files and folders in one list; a folder matches like a
    // file.
    EXPECT_EQ(FindAll(L"Scenes\\*"),
              (std::vector<std::wstring>{L".", L"..", L"a.sce", L"Old.sce"}));
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(L"Scenes\\old.*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(find);
}

TEST_F(FileFunctions, SearchesThatFindNothingSayWhy) {
    Touch("Scenes/a.sce");
    WIN32_FIND_DATAW data{};
    // A folder without a match and a folder that doesn't exist give different errors. A pattern
    // ending in a separator names nothing to look for and fails too.
    EXPECT_EQ(FindFirstFileW(L"Scenes\\*.lng", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(L"Nowhere\\*.sce", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(L"Scenes\\", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
}

TEST(FilePattern, MatchesAsWindowsSearchesDo) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool match;
    };
    // The pattern has to cover the whole name, so "s*e" fails on "Scenes". "*.*" and "Old.*" also
    // match names without a dot. For "*ab*ab" on "xabyabab" the matcher has to go back: stopping
    // at the second "ab" leaves two characters over, so the second star must take "yab".
    const Case cases[] = {
        {L"*.sce", L"Live.SCE", true},
        {L"*.sce", L"Live.sce.bak", false},
        {L"*.*", L"README", true},
        {L"*.*", L"a.b.c", true},
        {L"a?c", L"abc", true},
        {L"a?c", L"ac", false},
        {L"*", L"", true},
        {L"*ab*ab", L"xabyabab", true},
        {L"s*e", L"Scenes", false},
        {L"\u00C4*", L"\u00E4rger.txt", true},
        {L"Old.*", L"old", true},
        {L"*.lng", L"German.lng", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zk3x::base::MatchesFilePattern(c.pattern, c.name), c.match)
            << "pattern " << testing::PrintToString(std::wstring(c.pattern)) << " name "
            << testing::PrintToString(std::wstring(c.name));
}

TEST_F(FileFunctions, AttributesAndDeletionFollowWindowsRules) {
    Touch("Scenes/Live.sce");
    Touch("Scenes/locked.sce");
    fs::permissions("Scenes/locked.sce", fs::perms::owner_read);

    EXPECT_EQ(GetFileAttributesW(L"scenes"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(L"SCENES\\live.sce"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributesW(L"Scenes\\locked.sce"),
              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    // A missing last part of the path is a file not found; a missing folder before it is a path
    // not found.
    EXPECT_EQ(GetFileAttributesW(L"Scenes\\gone.sce"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(L"Nowhere\\gone.sce"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    EXPECT_FALSE(DeleteFileW(L"Scenes"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The folder is writable, so a plain unlink would remove the file; the refusal has to come
    // from a check of the file's own mode.
    EXPECT_FALSE(DeleteFileW(L"Scenes\\locked.sce"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists("Scenes/locked.sce"));
    EXPECT_TRUE(DeleteFileW(L".\\scenes\\LIVE.SCE"));
    EXPECT_FALSE(fs::exists("Scenes/Live.sce"));
    EXPECT_FALSE(DeleteFileW(L"Scenes\\Live.sce"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(WindowsDirectory, IsTheMappedSystemRoot) {
    wchar_t expected[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"SystemRoot", expected, MAX_PATH);
    ASSERT_GT(length, 0u);
    wchar_t folder[MAX_PATH] = {};
    EXPECT_EQ(GetWindowsDirectoryW(folder, MAX_PATH), length);
    EXPECT_STREQ(folder, expected);
    // On success the length leaves out the terminator, but a buffer that is too small gets the
    // size needed with it: a 10-character folder gives 10, then 11.
    wchar_t small[2] = {};
    EXPECT_EQ(GetWindowsDirectoryW(small, 2), length + 1) << "the size needed";
}

} // namespace
