// ZK3XAsio under the real display (the test runner's Xvfb), with no server
// to be had: the box that says so is answered by a key, then the dialog
// opens and closes normally by a key.
#include "AsioCPL/tests/AsioTestSupport.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

// Last: its macros (None, Bool, Status) would break the headers above.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace asio_test {
namespace {

HWND FindWindowOf(pid_t of, const wchar_t* title, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        if (HWND hwnd = ::FindWindowW(nullptr, title)) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            if (static_cast<pid_t>(pid) == of)
                return hwnd;
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return nullptr;
}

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

// Under the real display, with no server to be had: the box says so and is
// answered by a key; the dialog then opens and closes normally.
TEST(AsioOnTheDisplay, WithoutAServerTheBoxThenTheDialogThatClosesNormally) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no display can be opened";
    XCloseDisplay(display);
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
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
    ASSERT_TRUE(panel.Start(scratch, lonely, {}, scratch.Root(), output));
    // The box carries the program's name as its caption.
    HWND box = FindWindowOf(panel.Pid(), L"ZK3XAsio");
    ASSERT_NE(box, nullptr) << ReadFile(output);
    ASSERT_EQ(std::system(Keys("ZK3XAsio", "Return").c_str()), 0);
    for (int i = 0; i < 500 && ::FindWindowW(nullptr, L"ZK3XAsio") != nullptr; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(::FindWindowW(nullptr, L"ZK3XAsio"), nullptr) << "the box is still open";
    ASSERT_NE(FindWindowOf(panel.Pid(), L"ZK31/ZK32 ASIO"), nullptr) << ReadFile(output);
    // Cancel, at (73, 66) 50 x 14 dialog units of the client that the
    // native window shows.
    ASSERT_EQ(std::system(Click("ZK31/ZK32 ASIO", 147, 118).c_str()), 0);
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(output);
}

} // namespace
} // namespace asio_test
