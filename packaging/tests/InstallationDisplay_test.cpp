// The installed control panel on the real display, started by its launcher
// for a user with an empty home: a scene saved through the Scenes dialog
// lands in the user's working folder, and the ASIO button opens the
// installed ASIO panel.
#include "packaging/tests/InstallTestSupport.h"

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

namespace install_test {
namespace {

using namespace std::chrono_literals;

// Client coordinates at 6 x 13 base units: the sheet's second tab, and on
// the output page (placed at (15, 36) in the sheet) the ASIO and Scenes
// buttons; in the scenes dialog the name field and Save.
constexpr int kOutputTabX = 165, kOutputTabY = 23;
constexpr int kAsioX = 79, kAsioY = 314;
constexpr int kScenesX = 239, kScenesY = 314;
constexpr int kNameX = 60, kNameY = 16;
constexpr int kSaveX = 218, kSaveY = 15;

// A visible window of ours other than `except`, waited for: the scenes
// dialog shows no title to search by.
std::string OtherWindow(const std::string& except, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        std::istringstream ids(
            desktop::CommandOutput("xdotool search --onlyvisible --class ZK32CP 2>/dev/null"));
        for (std::string id; ids >> id;)
            if (id != except)
                return id;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return {};
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

TEST(InstalledPanelOnTheDisplay, SavesASceneInTheHomeAndOpensTheInstalledAsioPanel) {
    std::string why;
    if (!desktop::CanDriveTheDisplay(&why))
        GTEST_SKIP() << why;
    ASSERT_TRUE(Installation::Get().Ok()) << Installation::Get().Log();
    const fs::path prefix = Installation::Get().Prefix();
    FreshUser user;
    UntilTheInstallationIsIdle idle(prefix);
    desktop::Process panel;
    desktop::StartOptions options;
    options.output = user.Root() / "panel.txt";
    options.errors = options.output;
    ASSERT_TRUE(panel.Start(user, prefix / "bin/zk32cp", {}, options));
    const std::string sheet = desktop::WindowByTitle("^ZK32 CONTROL PANEL$", 20s);
    ASSERT_FALSE(sheet.empty()) << desktop::ReadFile(options.output);

    ASSERT_TRUE(desktop::ClickIn(sheet, kOutputTabX, kOutputTabY));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(desktop::ClickIn(sheet, kScenesX, kScenesY));
    const std::string scenes = OtherWindow(sheet, 10s);
    ASSERT_FALSE(scenes.empty()) << "the scenes dialog did not open";
    ASSERT_TRUE(desktop::ClickIn(scenes, kNameX, kNameY));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(desktop::Xdotool("type --delay 30 evening"));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(desktop::ClickIn(scenes, kSaveX, kSaveY));
    const fs::path scene = user.WorkFolder() / "Scenes" / "evening.sce";
    EXPECT_TRUE(WaitFor([&] { return fs::is_regular_file(scene); }, 10s));
    EXPECT_NE(desktop::ReadFile(scene).find("\r\n"), std::string::npos);

    ASSERT_TRUE(desktop::ClickIn(sheet, kAsioX, kAsioY));
    const std::string asio = desktop::WindowByTitle("^ZK31/ZK32 ASIO$", 20s);
    EXPECT_FALSE(asio.empty()) << desktop::ReadFile(options.output);
    const fs::path installedAsio = prefix / "lib/zk3x/common-files/KORVEL/ZK3X/common/ZK3XAsio";
    pid_t asioPid = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (pid_t pid : ProcessesFrom(prefix)) {
                std::error_code error;
                if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) ==
                    installedAsio)
                    asioPid = pid;
            }
            return asioPid != 0;
        },
        10s));
    if (asioPid != 0)
        ::kill(asioPid, SIGTERM);
}

} // namespace
} // namespace install_test
