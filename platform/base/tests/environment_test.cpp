/*
 * Tests variable expansion, the get and set calls, and the program's own path, with the Win32
 * rules for sizes, errors and case-blind names laid over the process environment. Expand first
 * asks for the size, then fills a buffer of exactly that size, so each expansion also checks that
 * the two calls agree. Variables that a test sets are noted in names_ and unset after it.
 */
#include "platform/base/environment.h"
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Sets variables for one test and takes them away afterwards.
class Environment : public ::testing::Test {
protected:
    void Set(const char* name, const char* value) {
        names_.push_back(name);
        ::setenv(name, value, 1);
    }
    // Unsets the variables and does not bring back earlier values, so use names here that the rest
    // of the test program does not rely on.
    void TearDown() override {
        for (const auto& name : names_)
            ::unsetenv(name.c_str());
    }
    static std::string Expand(const char* text) {
        const DWORD needed = ExpandEnvironmentStringsA(text, nullptr, 0);
        std::vector<char> buffer(needed);
        EXPECT_EQ(ExpandEnvironmentStringsA(text, buffer.data(), needed), needed);
        return buffer.data();
    }
    std::vector<std::string> names_;
};

TEST_F(Environment, ExpandsDefinedNamesAndKeepsTheRest) {
    Set("ZK3X_TEST_A", "alpha");
    Set("ZK3X_TEST_B", "");
    // An undefined name keeps its text, and its closing percent sign can open the next name: in
    // "%ZK3X_UNDEFINED%ZK3X_TEST_A%" the part "%ZK3X_UNDEFINED" stays and "%ZK3X_TEST_A%" becomes
    // "alpha".
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"%ZK3X_TEST_A%", "alpha"},
        {"x%ZK3X_TEST_A%y%ZK3X_TEST_A%", "xalphayalpha"},
        {"%zk3x_test_a%", "alpha"}, // names ignore case
        {"[%ZK3X_TEST_B%]", "[]"},
        {"%ZK3X_UNDEFINED%", "%ZK3X_UNDEFINED%"},
        {"%ZK3X_UNDEFINED%ZK3X_TEST_A%", "%ZK3X_UNDEFINEDalpha"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"50% of %ZK3X_TEST_A%", "50% of alpha"}, // " of " is no variable
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text), c.expanded) << c.text;
}

TEST_F(Environment, SizeIsCharactersWithTheTerminator) {
    Set("ZK3X_TEST_A", "alpha");
    // "alpha!" is 6 characters, plus the terminator 7.
    EXPECT_EQ(ExpandEnvironmentStringsA("%ZK3X_TEST_A%!", nullptr, 0), 7u);
    char small[4] = "abc";
    // A buffer that is too small still gets the full size as its answer, so the caller can try
    // again with 7.
    EXPECT_EQ(ExpandEnvironmentStringsA("%ZK3X_TEST_A%!", small, sizeof small), 7u);
    // An undefined name comes back whole: what the panels test for.
    EXPECT_EQ(ExpandEnvironmentStringsA("%ZK3X_Undefined(x86)%", nullptr, 0), 22u);
    wchar_t wide[16];
    Set("ZK3X_TEST_W", "\xC3\xA9t\xC3\xA9"); // "été" in UTF-8
    // Counts wide characters, not UTF-8 bytes: three letters and the terminator make 4, though the
    // value takes 5 bytes.
    EXPECT_EQ(ExpandEnvironmentStringsW(L"%ZK3X_TEST_W%", wide, 16), 4u);
    EXPECT_EQ(std::wstring(wide), L"\u00e9t\u00e9");
}

TEST_F(Environment, FolderVariablesMapBelowTheInstallPrefix) {
    const auto prefix = zk3x::base::InstallPrefix();
    // Two levels above the program file: /x/bin/program gives /x.
    EXPECT_EQ(prefix, zk3x::base::ProgramPath().parent_path().parent_path());
    const auto common = (prefix / "lib/zk3x/common-files").string();
    EXPECT_EQ(Expand("%CommonProgramFiles%"), common);
    EXPECT_EQ(Expand("%CommonProgramFiles(x86)%\\KORVEL"), common + "\\KORVEL");
    EXPECT_EQ(Expand("%ProgramFiles%"), (prefix / "lib/zk3x/program-files").string());
    EXPECT_EQ(Expand("\"%systemroot%\\notepad.exe\",0"),
              "\"" + (prefix / "lib/zk3x/windows").string() + "\\notepad.exe\",0");
    EXPECT_EQ(Expand("%windir%"), Expand("%SystemRoot%"));

    // A variable that is really set wins over the built-in folder, even when asked for in another
    // case.
    Set("CommonProgramFiles", "/opt/common");
    EXPECT_EQ(Expand("%COMMONPROGRAMFILES%"), "/opt/common");
    // ZK3X_PREFIX takes the place of the prefix worked out from the program's path.
    Set("ZK3X_PREFIX", "/opt/zk3x");
    EXPECT_EQ(Expand("%SystemRoot%"), "/opt/zk3x/lib/zk3x/windows");
}

TEST_F(Environment, GetAndSetVariables) {
    char buffer[8];
    EXPECT_EQ(GetEnvironmentVariableA("ZK3X_TEST_NONE", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
    // Noted by hand, because the variable is created by the call under test and not through Set.
    names_.push_back("ZK3X_TEST_SET");
    EXPECT_TRUE(SetEnvironmentVariableA("ZK3X_TEST_SET", "1234567"));
    EXPECT_EQ(GetEnvironmentVariableA("ZK3X_TEST_SET", buffer, 8), 7u);
    EXPECT_STREQ(buffer, "1234567");
    // Success returns the length without the terminator (7), but a short buffer returns the size
    // needed with it (8).
    EXPECT_EQ(GetEnvironmentVariableA("ZK3X_TEST_SET", buffer, 7), 8u); // size needed
    EXPECT_TRUE(SetEnvironmentVariableA("zk3x_test_set", "changed"));   // the same variable
    EXPECT_STREQ(std::getenv("ZK3X_TEST_SET"), "changed");
    EXPECT_TRUE(SetEnvironmentVariableA("ZK3X_TEST_SET", nullptr));
    EXPECT_EQ(std::getenv("ZK3X_TEST_SET"), nullptr);
    EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Not set in the environment, yet the built-in folder answers; more than 1 means more than a
    // bare terminator.
    EXPECT_GT(GetEnvironmentVariableA("CommonProgramFiles", nullptr, 0), 1u);
}

TEST_F(Environment, ModuleFileNameIsTheProgramsOwnPath) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char path[4096];
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), self.size());
    EXPECT_EQ(path, self);
    char shortBuffer[5];
    // A cut-off path returns the buffer size, 5, and holds 4 characters and the terminator.
    EXPECT_EQ(GetModuleFileNameA(nullptr, shortBuffer, sizeof shortBuffer), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(shortBuffer), self.substr(0, 4));
    wchar_t wide[4096];
    EXPECT_EQ(GetModuleFileNameW(nullptr, wide, 4096), self.size());
}

} // namespace
