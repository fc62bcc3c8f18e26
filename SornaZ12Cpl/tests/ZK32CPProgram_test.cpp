// ZK32CP started as a program, as a user starts it (drawing headless): one
// panel at a time, the restore a second start asks for, what it stores when
// it is closed and not when the server ends, and with no server to be had
// the one box before a sheet that closes normally.
#include "SornaZ12Cpl/tests/PanelProgramSupport.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace panel_program {
namespace {

class PanelProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = MissingProgram({"ZK32CP", "ZK3xService", "zk3xctl", "zk3xreg"});
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not built in " << BinDir();
        scratch_.Set("ZK3X_UI", "headless");
        scratch_.Set("ZK3X_TRACE_CALLS", Trace().string());
    }
    fs::path Trace() const { return scratch_.Root() / "calls.txt"; }
    bool StartPanel(Process& panel, const std::string& name, const fs::path& program) {
        return panel.Start(scratch_, program, {}, InFolder(scratch_.Root(), scratch_.Output(name)));
    }
    bool StartPanel(Process& panel, const std::string& name) {
        return StartPanel(panel, name, BinDir() / "ZK32CP");
    }

    Scratch scratch_{"zk32cp-program-test"};
};

TEST_F(PanelProgramTest, OnePanelAtATimeASecondStartRestoresItAndClosingStoresTheLook) {
    Server server(scratch_);
    ASSERT_TRUE(server.Start());
    Process panel;
    ASSERT_TRUE(StartPanel(panel, "panel"));
    HWND sheet = WindowOf(panel.Pid(), kTitle);
    ASSERT_NE(sheet, nullptr) << ReadFile(scratch_.Output("panel"));
    EXPECT_TRUE(WaitFor([&] {
        return ReadFile(Trace()).find("SetNotificationHandle") != std::string::npos;
    })) << "the sheet registers its window with the server";
    EXPECT_NE(ReadFile(Trace()).find("pid=" + std::to_string(panel.Pid()) +
                                     " SetNotificationHandle call"),
              std::string::npos)
        << ReadFile(Trace());

    // Minimised (hidden), and started again: the second start ends at once
    // and the first panel's window is the one there is. (That it shows
    // again is seen on the real display.)
    ::PostMessageW(sheet, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    std::this_thread::sleep_for(100ms);
    Process second;
    ASSERT_TRUE(StartPanel(second, "second"));
    EXPECT_EQ(second.Wait(10s), 0) << ReadFile(scratch_.Output("second"));
    EXPECT_TRUE(panel.Running());
    EXPECT_EQ(::FindWindowW(nullptr, kTitle), sheet);
    EXPECT_TRUE(StoredSettings(scratch_).empty()) << "nothing stored before the close";

    ::PostMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(scratch_.Output("panel"));
    const std::vector<std::string> stored = StoredSettings(scratch_);
    for (const char* value : {"\"ColBgrd\"=dword:00413938", "\"ColText\"=dword:00ffffff",
                              "\"ColLum\"=dword:008e6f33", "\"ColSelLow\"=dword:00ffc42f",
                              "\"ColSelHi\"=dword:00000000", "\"RenderMode\"=dword:00000009"})
        EXPECT_NE(std::find(stored.begin(), stored.end(), value), stored.end()) << value;
    EXPECT_EQ(ReadFile(scratch_.Output("panel")), "");
    EXPECT_EQ(ReadFile(scratch_.Output("second")), "");
}

TEST_F(PanelProgramTest, TheServerEndingEndsThePanelWithoutStoringAnything) {
    Server server(scratch_);
    ASSERT_TRUE(server.Start());
    Process panel;
    ASSERT_TRUE(StartPanel(panel, "panel"));
    ASSERT_NE(WindowOf(panel.Pid(), kTitle), nullptr) << ReadFile(scratch_.Output("panel"));
    ASSERT_TRUE(WaitFor(
        [&] { return ReadFile(Trace()).find("SetNotificationHandle") != std::string::npos; }));
    ASSERT_EQ(RunTool(scratch_, "zk3xctl", {"call", "Terminate"}), 0);
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(scratch_.Output("panel"));
    EXPECT_TRUE(server.Wait(10s).has_value());
    EXPECT_TRUE(StoredSettings(scratch_).empty());
}

TEST_F(PanelProgramTest, APanelStartsTheServerItNeedsWhichEndsAfterIt) {
    const fs::path socket = scratch_.Root() / "XDG_RUNTIME_DIR" / "zk3x" /
                            "{C573B3CB-731E-49ED-9A6B-C0B20746E078}.sock";
    ASSERT_FALSE(fs::exists(socket));
    Process panel;
    ASSERT_TRUE(StartPanel(panel, "panel"));
    HWND sheet = WindowOf(panel.Pid(), kTitle, 30s);
    ASSERT_NE(sheet, nullptr) << ReadFile(scratch_.Output("panel"));
    // The sheet came after the server had its unit: the panel chose it.
    ASSERT_TRUE(WaitFor(
        [&] { return ReadFile(Trace()).find("SetNotificationHandle") != std::string::npos; }));
    EXPECT_NE(ReadFile(Trace()).find("GetFamilyID call 1 = 8"), std::string::npos)
        << ReadFile(Trace());
    EXPECT_TRUE(fs::exists(socket));
    ::PostMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(scratch_.Output("panel"));
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(socket); })) << "the server ends after the panel";
}

TEST_F(PanelProgramTest, WithoutAServerOneBoxThenASheetThatClosesNormally) {
    // A copy away from the build's server, in folders where none is
    // registered: the creation fails.
    const fs::path lonely = scratch_.Root() / "lonely" / "ZK32CP";
    fs::create_directories(lonely.parent_path());
    fs::copy_file(BinDir() / "ZK32CP", lonely);
    Process panel;
    ASSERT_TRUE(StartPanel(panel, "panel", lonely));
    // The box carries the program's name as its caption.
    HWND box = WindowOf(panel.Pid(), L"ZK32CP");
    ASSERT_NE(box, nullptr) << ReadFile(scratch_.Output("panel"));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    HWND sheet = WindowOf(panel.Pid(), kTitle);
    ASSERT_NE(sheet, nullptr) << ReadFile(scratch_.Output("panel"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(WindowOf(panel.Pid(), L"ZK32CP", 0ms), nullptr) << "one box only";
    ::PostMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(scratch_.Output("panel"));
}

} // namespace
} // namespace panel_program
