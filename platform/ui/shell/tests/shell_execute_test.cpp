// Starting programs and documents: return codes, Windows-style program paths
// and arguments that reach the program literally, never through a shell.
#include "platform/base/environment.h"
#include "platform/ui/shell/command_line.h"
#include "platform/ui/shell/shell_execute.h"
#include "platform/ui/shell/shell_path.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace zk3x::shell;
namespace fs = std::filesystem;

// ShellExecute's HINSTANCE is really a number: above 32 means started, anything lower is an error
// such as SE_ERR_FNF.
INT_PTR Code(HINSTANCE result) {
    return reinterpret_cast<INT_PTR>(result);
}

// Launched programs run on their own, so their results are polled for: 300 tries 10 ms apart,
// about 3 seconds, then false. True means only that the file exists, not that its contents are
// written.
bool WaitForFile(const fs::path& p) {
    for (int i = 0; i < 300; ++i) {
        if (fs::exists(p))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Gives each test a folder of its own, named after the process id and the test so that parallel
// runs don't collide, and removes it afterwards.
class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("zk3x_shell_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // The opener set by a test outlives that test's body, so it is cleared here, which also
        // happens when an ASSERT ends the test early.
        zk3x::shell::testing::SetOpener({});
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

// The two codes differ by what is missing: the first path lies in a folder that exists, so only
// the file is not found, while the second has no such folder either. The print case names a
// program that exists, so the refusal comes from the verb.
TEST_F(ShellExecuteTest, MissingProgramsGiveFileOrPathNotFound) {
    const std::wstring inFolder = (folder_ / "NoSuchProgram.exe").wstring();
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", inFolder.c_str(), nullptr, nullptr, 5)),
              SE_ERR_FNF);
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", L"C:\\No\\Such\\Folder\\Nothing.exe", nullptr,
                                 nullptr, 5)),
              SE_ERR_PNF);
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", L"", nullptr, nullptr, 5)), SE_ERR_FNF);
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"open", L"/bin/true", nullptr, L"/no/such/folder", 5)),
              SE_ERR_PNF)
        << "a working folder that doesn't exist";
    EXPECT_EQ(Code(ShellExecuteW(nullptr, L"print", L"/bin/true", nullptr, nullptr, 5)),
              SE_ERR_NOASSOC);
}

TEST_F(ShellExecuteTest, AnExistingProgramStarts) {
    EXPECT_GT(Code(ShellExecuteW(nullptr, L"open", L"/bin/true", nullptr, nullptr, 5)), 32);
    // A null verb stands for the default action and has to start the program just as "open" does.
    EXPECT_GT(Code(ShellExecuteW(nullptr, nullptr, L"/bin/true", L"-SORNA12", nullptr, 5)), 32);
    EXPECT_GT(Code(ShellExecuteA(nullptr, "open", "/bin/true", nullptr, nullptr, 5)), 32);
}

TEST_F(ShellExecuteTest, ArgumentsReachTheProgramLiterally) {
    // touch creates a file named exactly as its argument: no shell takes
    // the ';' or the $(...) apart.
    const fs::path target = folder_ / "a;b $(touch injected) `x` | c";
    // The quotes keep the spaces in the name from splitting it into several arguments.
    const std::wstring parameters = L"\"" + target.wstring() + L"\"";
    ASSERT_GT(
        Code(ShellExecuteW(nullptr, L"open", L"/usr/bin/touch", parameters.c_str(), nullptr, 5)),
        32);
    // A shell would run the $(...) before the outer touch, so once the target exists a stray
    // "injected" would exist too. Waiting first is what gives the two checks below their meaning.
    EXPECT_TRUE(WaitForFile(target));
    EXPECT_FALSE(fs::exists(folder_ / "injected"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "injected"));
}

TEST_F(ShellExecuteTest, WorkingFolderIsGiven) {
    // The name is relative, so the file lands in folder_ only if the program really starts in the
    // given working folder.
    ASSERT_GT(Code(ShellExecuteW(nullptr, L"open", L"/usr/bin/touch", L"made-here",
                                 folder_.wstring().c_str(), 5)),
              32);
    EXPECT_TRUE(WaitForFile(folder_ / "made-here"));
}

TEST_F(ShellExecuteTest, WindowsProgramPathsMapOntoTheInstallation) {
    // %CommonProgramFiles% is <prefix>/lib/zk3x/common-files; the panel asks
    // for "...\ZK3XAsio.exe" and the installed program is "ZK3XAsio".
    const char* saved = std::getenv("ZK3X_PREFIX");
    // Copied because the setenv below may invalidate the pointer that getenv returned. The pointer
    // itself is afterwards used only to tell a variable that was unset from one that was empty.
    const std::string savedValue = saved ? saved : "";
    ::setenv("ZK3X_PREFIX", folder_.c_str(), 1);
    const fs::path common = folder_ / "lib/zk3x/common-files/KORVEL/ZK3X/common";
    fs::create_directories(common);
    const fs::path marker = folder_ / "started";
    {
        // The inner block closes the stream, so the script is completely written before it is
        // started.
        std::ofstream script(common / "ZK3XAsio");
        script << "#!/bin/sh\necho \"$1\" > '" << marker.string() << "'\n";
    }
    // A newly written file has no execute permission, and without it the script could not be
    // launched.
    fs::permissions(common / "ZK3XAsio", fs::perms::owner_all);

    const auto result =
        ShellExecuteW(nullptr, L"open", L"%CommonProgramFiles%\\KORVEL\\ZK3X\\common\\ZK3XAsio.exe",
                      L"-SORNA12", nullptr, 1);
    // The environment is put back before the first ASSERT, since a failing one leaves the function
    // and later tests would see the wrong prefix.
    if (saved)
        ::setenv("ZK3X_PREFIX", savedValue.c_str(), 1);
    else
        ::unsetenv("ZK3X_PREFIX");
    ASSERT_GT(Code(result), 32);
    ASSERT_TRUE(WaitForFile(marker));
    // The script writes after creating the file; give it a moment.
    std::string line;
    // Reopens the file up to 100 times, 10 ms apart, until a word can be read, so an empty file is
    // retried for about a second.
    for (int i = 0; i < 100 && line.empty(); ++i) {
        std::ifstream(marker) >> line;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(line, "-SORNA12");
}

TEST_F(ShellExecuteTest, ProgramBesideTheCallerIsTheFallback) {
    const fs::path programs = folder_ / "bin";
    fs::create_directories(programs);
    fs::copy_file("/bin/true", programs / "ZK3XAsio");
    int error = 0;
    // The C: folder doesn't exist here, so the name alone is looked up in programs: ZK3XASIO.EXE
    // loses its extension and matches ZK3XAsio. Other.exe below matches nothing there and reports
    // the missing path.
    auto target = ResolveLaunchTarget(L"C:\\Program Files\\Common Files\\KORVEL\\ZK3XASIO.EXE",
                                      programs, error);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->kind, TargetKind::Program);
    EXPECT_EQ(target->path, programs / "ZK3XAsio") << "found without regard to case";

    EXPECT_FALSE(ResolveLaunchTarget(L"C:\\Elsewhere\\Other.exe", programs, error).has_value());
    EXPECT_EQ(error, SE_ERR_PNF);
}

TEST_F(ShellExecuteTest, DocumentsAndAddressesGoToTheOpener) {
    const fs::path document = folder_ / "readme.txt";
    std::ofstream(document) << "text";
    int error = 0;
    // The empty second argument leaves no fallback folder, so the document has to be found by its
    // own path.
    auto target = ResolveLaunchTarget(document.wstring(), {}, error);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->kind, TargetKind::Document);
    target = ResolveLaunchTarget(L"https://www.example.com/zk32", {}, error);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->kind, TargetKind::Address);
    EXPECT_EQ(target->address, L"https://www.example.com/zk32");

    // A harmless program takes the opener's place, so the test doesn't bring up a real browser or
    // editor.
    zk3x::shell::testing::SetOpener("/bin/true");
    EXPECT_GT(
        Code(ShellExecuteW(nullptr, L"open", L"https://www.example.com/", nullptr, nullptr, 5)),
        32);
    EXPECT_GT(
        Code(ShellExecuteW(nullptr, L"open", document.wstring().c_str(), nullptr, nullptr, 5)), 32);
    zk3x::shell::testing::SetOpener(folder_ / "no-opener");
    EXPECT_EQ(
        Code(ShellExecuteW(nullptr, L"open", L"mailto:someone@example.com", nullptr, nullptr, 5)),
        SE_ERR_NOASSOC)
        << "nothing to open addresses with";
}

TEST_F(ShellExecuteTest, WinExecSplitsWithoutAShell) {
    const fs::path target = folder_ / "x;y";
    const std::string command = "/usr/bin/touch \"" + target.string() + "\"";
    // WinExec reports plain numbers: 33 for started, 2 for a missing file in an existing folder, 3
    // for a missing folder and 11 for a file that exists but is not a program.
    EXPECT_EQ(WinExec(command.c_str(), 5), 33u);
    EXPECT_TRUE(WaitForFile(target));
    EXPECT_EQ(WinExec("/no/such/program arg", 5), 3u);
    const std::string missing = (folder_ / "missing").string();
    EXPECT_EQ(WinExec(missing.c_str(), 5), 2u);
    const fs::path document = folder_ / "page.htm";
    std::ofstream(document) << "<html/>";
    EXPECT_EQ(WinExec(document.c_str(), 5), 11u) << "not a program";
}

TEST_F(ShellExecuteTest, TheAddedArgumentStaysOneArgument) {
    const fs::path target = folder_ / "a \"b\" c;d $(x) &e";
    // The command's own -m has to stay a separate option while the added text, quotes and spaces
    // included, arrives as one argument.
    EXPECT_EQ(WinExecWithArgument(L"\"/usr/bin/touch\" -m", target.wstring()), 33u);
    EXPECT_TRUE(WaitForFile(target));
    // Exactly one entry shows that the name wasn't cut at a space or quote, which would have left
    // a file such as "a" here.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    // With an empty command the added argument must not be taken for the program, although it
    // names one that exists.
    EXPECT_EQ(WinExecWithArgument(L"", L"/usr/bin/touch"), 2u) << "no program";
    EXPECT_EQ(WinExecWithArgument(L"/no/such/program", L"x"), 3u);
}

TEST_F(ShellExecuteTest, PathFileExistsResolvesWindowsPaths) {
    std::ofstream(folder_ / "German.lng") << "[Strings]\n";
    const std::wstring windowsStyle = folder_.wstring() + L"\\GERMAN.LNG";
    EXPECT_TRUE(PathFileExistsW(windowsStyle.c_str())) << "found without regard to case";
    // A folder counts as existing too, not only a file.
    EXPECT_TRUE(PathFileExistsA(folder_.c_str()));
    EXPECT_FALSE(PathFileExistsW((folder_.wstring() + L"\\French.lng").c_str()));
    EXPECT_FALSE(PathFileExistsW(L""));
}

TEST(CommandLine, SplitsAsTheCLibraryDoes) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> expected;
    };
    // Backslashes matter only before a quote: two and a quote give one backslash and open or close
    // the quoting, one and a quote give a literal quote, and elsewhere they stay as they are. A
    // doubled quote inside quotes gives one quote. A bare pair of quotes is one empty argument,
    // while empty text gives none.
    const Case cases[] = {
        {L"a b\tc", {L"a", L"b", L"c"}},
        {L"  \"a b\" c  ", {L"a b", L"c"}},
        {L"a\\\\\"b c\"", {L"a\\b c"}},
        {L"a\\\"b", {L"a\"b"}},
        {L"a\\\\b", {L"a\\\\b"}},
        {L"\"a\"\"b\"", {L"a\"b"}},
        {L"\"\"", {L""}},
        {L"x;y $(z)", {L"x;y", L"$(z)"}},
        {L"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitArguments(c.text), c.expected) << c.text;
    // The program name follows a simpler rule than the arguments: its quotes only group, so the
    // space in "Program Files" doesn't end it.
    EXPECT_EQ(SplitCommandLine(L"\"C:\\Program Files\\x.exe\" -a \"b c\""),
              (std::vector<std::wstring>{L"C:\\Program Files\\x.exe", L"-a", L"b c"}))
        << "backslashes in the program name are literal";
    // A trailing backslash with no quote after it is kept, so a folder argument arrives unchanged.
    EXPECT_EQ(SplitCommandLine(L"notepad.exe C:\\dir\\"),
              (std::vector<std::wstring>{L"notepad.exe", L"C:\\dir\\"}));
}

} // namespace
