// Which display a program gets, and that one drawing without a display never
// loads the X libraries: they are opened only to open a display. This
// program is not linked against them, so the process's map shows what the
// window system loaded itself.
#include "platform/ui/backend/display_backend.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// The X libraries this process has mapped, by file name; empty when none.
std::string MappedXLibraries() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    for (const char* library : {"libX11.so", "libxcb.so", "libXext.so"})
        for (maps.clear(), maps.seekg(0); std::getline(maps, line);)
            if (line.find(library) != std::string::npos) {
                found += library;
                found += ' ';
                break;
            }
    return found;
}

// In a child process (the death-test machinery runs it afresh): the backend
// the environment gets, ending 0 when it is headless and the X libraries
// stayed unloaded, 1 when it is headless after loading them, 2 otherwise.
[[noreturn]] void OpenAndReport() {
    auto backend = zk3x::ui::OpenDisplayBackend();
    if (!backend || backend->Name() != "headless")
        std::_Exit(2);
    std::_Exit(MappedXLibraries().empty() ? 0 : 1);
}

class DisplayChoice : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(DisplayChoice, HeadlessWindowsAreMadeShownAndPaintedWithoutTheXLibraries) {
    ::setenv("ZK3X_UI", "headless", 1);
    ::setenv("DISPLAY", ":0", 1); // asked for headless, a display set is not used
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"zk3xHeadlessTest";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND hwnd = CreateWindowExW(0, L"zk3xHeadlessTest", L"headless", WS_OVERLAPPEDWINDOW, 10, 10,
                                120, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    zk3x::ui::testing::PumpMessages();
    EXPECT_EQ(zk3x::ui::testing::DisplayName(), "headless");
    EXPECT_EQ(zk3x::ui::testing::ClientPixel(hwnd, 5, 5), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(MappedXLibraries(), "");
    DestroyWindow(hwnd);
    zk3x::ui::testing::PumpMessages();
}

TEST_F(DisplayChoice, WithoutADisplayItSaysSoAndDrawsHeadlessWithoutLoadingX) {
    EXPECT_EXIT(
        {
            ::unsetenv("ZK3X_UI");
            ::unsetenv("DISPLAY");
            OpenAndReport();
        },
        ::testing::ExitedWithCode(0),
        "zk3x: no DISPLAY is set; running without a display \\(headless\\)");
}

TEST_F(DisplayChoice, ADisplayThatCantBeOpenedFallsBackToHeadlessWithOneLine) {
    // The X libraries are loaded to try it; what counts is the one line and
    // the headless display.
    EXPECT_EXIT(
        {
            ::unsetenv("ZK3X_UI");
            ::setenv("DISPLAY", ":4071", 1); // no server has that number here
            OpenAndReport();
        },
        ::testing::ExitedWithCode(1),
        "zk3x: cannot open display :4071; running without a display \\(headless\\)");
}

} // namespace
