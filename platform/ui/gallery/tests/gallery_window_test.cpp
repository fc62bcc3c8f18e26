// ui-gallery started as a program: under the headless display it writes its
// window to ZK3X_SNAPSHOT and ends; without a display it says so in one line
// and does the same; under a real display (the test runner's Xvfb) it is
// found by its title with xdotool, clicked, and its picture after the click
// shows the mark where the click landed; on its page of controls a check box
// is ticked and a combo-box item chosen with xdotool, and its picture shows
// both.
#include "tests/support/desktop_test.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zk3x::testing::desktop;

// Starts the gallery with `settings` (NAME=VALUE; an empty value removes
// the variable) and its stderr in a file.
Process Start(const Scratch& scratch,
              const std::vector<std::pair<std::string, std::string>>& settings,
              const std::vector<std::string>& args = {}) {
    StartOptions options;
    options.errors = scratch.Root() / "stderr.txt";
    options.environment = settings;
    Process run;
    EXPECT_TRUE(run.Start(scratch, Program("ui-gallery"), args, options)) << Program("ui-gallery");
    return run;
}

std::string Errors(const Scratch& scratch) {
    return ReadFile(scratch.Root() / "stderr.txt");
}

bool Varied(const Picture& p) {
    for (auto px : p.pixels)
        if (px != p.pixels.front())
            return true;
    return false;
}

TEST(Gallery, HeadlessSnapshotOfTheWholeWindow) {
    Scratch scratch("gallery");
    const fs::path png = scratch.Root() / "gallery.png";
    Process run = Start(scratch, {{"ZK3X_UI", "headless"}, {"ZK3X_SNAPSHOT", png.string()}});
    ASSERT_EQ(run.Wait(std::chrono::seconds(20)), 0) << Errors(scratch);
    Picture picture;
    ASSERT_TRUE(ReadPng(png, &picture));
    // The pages of 860 × 560 in the tab control, with the frame and caption
    // around it.
    EXPECT_GT(picture.width, 860 + 2 * 4);
    EXPECT_GT(picture.height, 560 + 2 * 4 + 19);
    EXPECT_LT(picture.width, 860 + 2 * 4 + 40);
    EXPECT_LT(picture.height, 560 + 2 * 4 + 19 + 60);
    EXPECT_TRUE(Varied(picture));
    EXPECT_EQ(picture.At(picture.width / 2, 8), 0x0A246Au) << "the caption of the active window";
    EXPECT_TRUE(Errors(scratch).empty());
}

// Where the controls page's check box and combo box are, in the client area
// of the window (the page at (8, 27) inside the tab control), and the
// frame's offset of the client area in the pictures.
constexpr int kFrameX = 4, kFrameY = 4 + 19;
struct Spot {
    int x, y;
};
constexpr Spot kControlsTab{160, 15};
constexpr Spot kCheckBox{38, 128}; // the middle of its square
constexpr Spot kCombo{473, 117};
constexpr Spot kComboText{410, 117};
constexpr Spot kFourthComboItem{473, 173}; // in the dropped list

// Pixels darker than the face's grey in a square around a client point.
int DarkPixels(const Picture& p, Spot at, int reach) {
    int dark = 0;
    for (int y = at.y - reach; y <= at.y + reach; ++y)
        for (int x = at.x - reach; x <= at.x + reach; ++x) {
            const std::uint32_t px = p.At(x + kFrameX, y + kFrameY);
            if (((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF) < 3 * 0x60)
                ++dark;
        }
    return dark;
}

int DifferentPixels(const Picture& a, const Picture& b, Spot at, int reachX, int reachY) {
    int different = 0;
    for (int y = at.y - reachY; y <= at.y + reachY; ++y)
        for (int x = at.x - reachX; x <= at.x + reachX; ++x)
            if (a.At(x + kFrameX, y + kFrameY) != b.At(x + kFrameX, y + kFrameY))
                ++different;
    return different;
}

Picture HeadlessControlsPage(const Scratch& scratch) {
    const fs::path png = scratch.Root() / "controls.png";
    Process run = Start(scratch, {{"ZK3X_UI", "headless"}, {"ZK3X_SNAPSHOT", png.string()}},
                        {"--page", "controls"});
    Picture picture;
    EXPECT_EQ(run.Wait(std::chrono::seconds(20)), 0) << Errors(scratch);
    EXPECT_TRUE(ReadPng(png, &picture));
    return picture;
}

TEST(Gallery, TheControlsPageStartsWithTheCheckBoxClearAndTheComboBoxSet) {
    Scratch scratch("gallery");
    const Picture page = HeadlessControlsPage(scratch);
    ASSERT_GT(page.width, 600);
    EXPECT_TRUE(Varied(page));
    EXPECT_EQ(DarkPixels(page, kCheckBox, 3), 0);
    EXPECT_EQ(page.At(kCheckBox.x + kFrameX, kCheckBox.y + kFrameY), 0xFFFFFFu);
    EXPECT_GT(DarkPixels(page, kComboText, 6), 10) << "the chosen rate's text";
}

TEST(Gallery, WithoutADisplayItSaysSoOnceAndRunsHeadless) {
    Scratch scratch("gallery");
    const fs::path png = scratch.Root() / "gallery.png";
    Process run = Start(scratch, {{"DISPLAY", ""}, {"ZK3X_SNAPSHOT", png.string()}});
    ASSERT_EQ(run.Wait(std::chrono::seconds(20)), 0);
    const std::string errors = Errors(scratch);
    EXPECT_NE(errors.find("DISPLAY"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(fs::exists(png));
}

constexpr const char* kTitle = "zk3x UI gallery";

bool ClickAt(const std::string& id, Spot at) {
    const bool done = ClickIn(id, at.x, at.y);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return done;
}

TEST(Gallery, RealWindowControlsAreClickedThroughAndPictured) {
    std::string why;
    if (!CanDriveTheDisplay(&why))
        GTEST_SKIP() << why;
    Scratch scratch("gallery");
    const Picture before = HeadlessControlsPage(scratch);
    ASSERT_GT(before.width, 600);

    const fs::path png = scratch.Root() / "after.png";
    Process run = Start(scratch, {}, {"--snapshot-on-key", png.string()});
    const std::string id = WindowByTitle(kTitle);
    if (id.empty()) {
        run.Kill();
        FAIL() << "the gallery's window was not found: " << Errors(scratch);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The page of controls, the check box, then the combo box's list and its
    // fourth item; F12 writes the picture and ends the program.
    ASSERT_TRUE(ClickAt(id, kControlsTab));
    ASSERT_TRUE(ClickAt(id, kCheckBox));
    ASSERT_TRUE(ClickAt(id, kCombo));
    ASSERT_TRUE(ClickAt(id, kFourthComboItem));
    ASSERT_TRUE(Xdotool("key F12"));
    ASSERT_EQ(run.Wait(std::chrono::seconds(20)), 0) << Errors(scratch);
    Picture after;
    ASSERT_TRUE(ReadPng(png, &after));
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    EXPECT_GT(DarkPixels(after, kCheckBox, 3), 4) << "the check mark";
    EXPECT_GT(DifferentPixels(before, after, kComboText, 30, 6), 20) << "another rate chosen";
    // Elsewhere the page is as it started: the list box beside them.
    EXPECT_EQ(DifferentPixels(before, after, Spot{470, 200}, 60, 20), 0);
}

TEST(Gallery, RealWindowIsFoundByTitleClickedAndPictured) {
    std::string why;
    if (!CanDriveTheDisplay(&why))
        GTEST_SKIP() << why;

    Scratch scratch("gallery");
    const fs::path png = scratch.Root() / "clicked.png";
    Process run = Start(scratch, {}, {"--snapshot-after-click", png.string()});
    const std::string id = WindowByTitle(kTitle);
    if (id.empty()) {
        run.Kill();
        FAIL() << "the gallery's window was not found: " << Errors(scratch);
    }
    // The native window of a captioned window shows its client area.
    const int x = 420, y = 430; // an empty part of the gallery
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(ClickIn(id, x, y));
    ASSERT_EQ(run.Wait(std::chrono::seconds(20)), 0) << Errors(scratch);
    Picture picture;
    ASSERT_TRUE(ReadPng(png, &picture));
    // The mark is centred on the click, in the picture that includes the frame.
    const int px = x + 4, py = y + 4 + 19;
    ASSERT_LT(py, picture.height);
    EXPECT_EQ(picture.At(px, py), 0xFF0080u);
    EXPECT_EQ(picture.At(px - 3, py + 3), 0xFF0080u);
    EXPECT_NE(picture.At(px + 20, py), 0xFF0080u);
}

} // namespace
