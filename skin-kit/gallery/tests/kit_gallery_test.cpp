// skin-kit-gallery started as a program: headless it writes its window to
// ZK3X_SNAPSHOT and ends, and the picture is the kit's, in the control
// panel's colours; under a real display (the test runner's Xvfb) its window
// is found by its title and its own close button ends it.
#include "tests/support/desktop_test.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zk3x::testing::desktop;

// Starts the gallery with `settings` (NAME=VALUE; an empty value removes the
// variable) and its stderr in a file.
Process Start(const Scratch& scratch,
              const std::vector<std::pair<std::string, std::string>>& settings) {
    StartOptions options;
    options.errors = scratch.Root() / "stderr.txt";
    options.environment = settings;
    Process run;
    EXPECT_TRUE(run.Start(scratch, Program("skin-kit-gallery"), {}, options))
        << Program("skin-kit-gallery");
    return run;
}

// The control panel's background colour as the picture holds it.
constexpr std::uint32_t kPanelBack = 0x383941;

TEST(KitGallery, HeadlessSnapshotInThePanelsColours) {
    Scratch scratch("kit-gallery");
    const fs::path png = scratch.Root() / "kit-gallery.png";
    Process run = Start(scratch, {{"ZK3X_UI", "headless"}, {"ZK3X_SNAPSHOT", png.string()}});
    ASSERT_EQ(run.Wait(std::chrono::seconds(20)), 0) << ReadFile(scratch.Root() / "stderr.txt");
    Picture picture;
    ASSERT_TRUE(ReadPng(png, &picture));
    // Three panels of 262 pixels with 8 between them inside the own frame.
    EXPECT_GE(picture.width, 3 * 270 + 8);
    EXPECT_GE(picture.height, 30 + 560);
    // The flat panel's plain background, below its controls.
    EXPECT_EQ(picture.At(8 + 270 + 200, 30 + 550), kPanelBack);
    // The own frame instead of the system's: no caption colour of the
    // system where its caption bar would be, the kit's colours there.
    int panelBack = 0, systemCaption = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 30; x < picture.width; ++x) {
            panelBack += picture.At(x, y) == kPanelBack;
            systemCaption += picture.At(x, y) == 0x0A246Au;
        }
    EXPECT_GT(panelBack, 0);
    EXPECT_EQ(systemCaption, 0);
    EXPECT_TRUE(ReadFile(scratch.Root() / "stderr.txt").empty());
}

TEST(KitGallery, RealWindowIsFoundByTitleAndEndsByItsOwnCloseButton) {
    std::string why;
    if (!CanDriveTheDisplay(&why))
        GTEST_SKIP() << why;

    Scratch scratch("kit-gallery");
    Process run = Start(scratch, {});
    const std::string id = WindowByTitle("zk3x skin kit gallery");
    if (id.empty()) {
        run.Kill();
        FAIL() << "the gallery's window was not found: " << ReadFile(scratch.Root() / "stderr.txt");
    }
    // The close button sits 7 pixels in from the top right corner, 16 square.
    const std::string geometry = CommandOutput("xdotool getwindowgeometry " + id);
    const auto size = geometry.find("Geometry: ");
    ASSERT_NE(size, std::string::npos) << geometry;
    const int width = std::atoi(geometry.c_str() + size + 10);
    ASSERT_GT(width, 30) << geometry;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(ClickIn(id, width - 15, 15));
    EXPECT_EQ(run.Wait(std::chrono::seconds(10)), 0) << ReadFile(scratch.Root() / "stderr.txt");
}

} // namespace
