// ZK3XAsio under the real display (the test runner's Xvfb), driven by the
// pointer and keys: a buffer chosen and set through the server on the
// simulated unit, and with no server to be had the box that says so, then a
// dialog that closes normally.
#include "AsioCPL/tests/AsioTestSupport.h"

#include <gtest/gtest.h>

namespace asio_test {
namespace {

// A key typed into the window of that title once it shows on the display:
// with no window manager the keyboard follows the pointer.
std::string Keys(const std::string& title, const std::string& key) {
    return "xdotool search --sync --onlyvisible --name '^" + title +
           "$' mousemove --sync --window %1 12 12 key --clearmodifiers " + key + " >/dev/null 2>&1";
}

std::string Click(const std::string& title, int x, int y) {
    return "xdotool search --sync --onlyvisible --name '^" + title +
           "$' mousemove --sync --window %1 " + std::to_string(x) + " " + std::to_string(y) +
           " click 1 >/dev/null 2>&1";
}

bool DisplayAndTools() {
    std::string why;
    return desktop::CanDriveTheDisplay(&why);
}

// Client coordinates of the template's controls at 6 x 13 base units (the
// native window shows the client area).
constexpr int kListX = 96, kListY = 38; // the latency list
constexpr int kOkX = 48, kOkY = 118;    // OK
constexpr int kCancelX = 147, kCancelY = 118;

TEST(AsioOnTheDisplay, TheLongestBufferChosenAt192kHzIsSetByOk) {
    if (!DisplayAndTools())
        GTEST_SKIP() << "no display can be opened, or xdotool is missing";
    for (const char* program : {"ZK3XAsio", "ZK3xService", "zk3xctl"})
        if (!fs::exists(BinDir() / program))
            GTEST_SKIP() << program << " is not built in " << BinDir();
    Scratch scratch;
    Server server(scratch);
    ASSERT_TRUE(server.Start());
    ASSERT_EQ(RunTool(scratch, "zk3xctl", {"put", "SampleRate", "192000"}), 0);
    RunTool(scratch, "zk3xctl", {"sim", "requests", "--clear"});

    Process panel;
    const fs::path output = scratch.Root() / "panel.txt";
    ASSERT_TRUE(
        panel.Start(scratch, BinDir() / "ZK3XAsio", {}, In(ZK3X_SHARE_DIR_FOR_TESTS, output)));
    ASSERT_NE(FindWindowOf(panel.Pid(), L"ZK31/ZK32 ASIO"), nullptr) << ReadFile(output);
    // The list drops at a click; End picks its last item, 37.6 ms, and
    // Enter closes it on that choice.
    const std::string choose = "xdotool search --sync --onlyvisible --name '^ZK31/ZK32 ASIO$' "
                               "mousemove --sync --window %1 " +
                               std::to_string(kListX) + " " + std::to_string(kListY) +
                               " click 1 sleep 0.3 key End sleep 0.2 key Return >/dev/null 2>&1";
    ASSERT_EQ(std::system(choose.c_str()), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(BufferSets(scratch).empty()) << "nothing is set before OK";
    ASSERT_EQ(std::system(Click("ZK31/ZK32 ASIO", kOkX, kOkY).c_str()), 0);
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(output);
    EXPECT_EQ(BufferSets(scratch), std::vector<std::string>{"static SET_BUFFER 36000"});
    EXPECT_EQ(BufferSettings(scratch), "0 32 36000 6912");
}

// Under the real display, with no server to be had: the box says so and is
// answered by a key; the dialog then opens and closes normally.
TEST(AsioOnTheDisplay, WithoutAServerTheBoxThenTheDialogThatClosesNormally) {
    if (!DisplayAndTools())
        GTEST_SKIP() << "no display can be opened, or xdotool is missing";
    if (!fs::exists(BinDir() / "ZK3XAsio"))
        GTEST_SKIP() << "ZK3XAsio is not built in " << BinDir();
    Scratch scratch;
    // A copy away from the build's server, in folders where none is
    // registered: the creation fails.
    const fs::path lonely = scratch.Root() / "lonely" / "ZK3XAsio";
    fs::create_directories(lonely.parent_path());
    fs::copy_file(BinDir() / "ZK3XAsio", lonely);

    Process panel;
    const fs::path output = scratch.Root() / "panel.txt";
    ASSERT_TRUE(panel.Start(scratch, lonely, {}, In(scratch.Root(), output)));
    // The box carries the program's name as its caption.
    HWND box = FindWindowOf(panel.Pid(), L"ZK3XAsio");
    ASSERT_NE(box, nullptr) << ReadFile(output);
    ASSERT_EQ(std::system(Keys("ZK3XAsio", "Return").c_str()), 0);
    for (int i = 0; i < 500 && ::FindWindowW(nullptr, L"ZK3XAsio") != nullptr; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(::FindWindowW(nullptr, L"ZK3XAsio"), nullptr) << "the box is still open";
    ASSERT_NE(FindWindowOf(panel.Pid(), L"ZK31/ZK32 ASIO"), nullptr) << ReadFile(output);
    ASSERT_EQ(std::system(Click("ZK31/ZK32 ASIO", kCancelX, kCancelY).c_str()), 0);
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(output);
}

} // namespace
} // namespace asio_test
