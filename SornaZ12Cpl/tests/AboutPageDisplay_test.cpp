// ZK32CP under the real display (the test runner's Xvfb) on the server with
// a simulated ZK32: the About tab, turned to with the keyboard as a user
// does, builds its report at that first visit only, the page shows on the
// display (its picture is written when ZK3X_ABOUT_PICTURE names a file), and
// its link opens the home-page setting with the desktop's opener.
#include "SornaZ12Cpl/tests/PanelProgramSupport.h"
#include "platform/ui/gdi/png_writer.h"
#include "platform/ui/gdi/surface.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace panel_program {
namespace {

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The window's pixels as the display shows them.
bool WriteWindowPicture(const std::string& window, const fs::path& file) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Window id = std::stoul(window);
    XWindowAttributes attributes{};
    bool written = false;
    if (XGetWindowAttributes(display, id, &attributes)) {
        if (XImage* image =
                XGetImage(display, id, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
            zk3x::gdi::Surface picture(attributes.width, attributes.height, 32);
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                    picture.Set(x, y,
                                static_cast<std::uint32_t>(XGetPixel(image, x, y)) | 0xFF000000u);
            written = zk3x::gdi::WritePng(file, picture);
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return written;
}

// Where the link shows, as a user finds it: the light text under the
// report's box (whose colour fills its left margin). In the window's own
// coordinates; (-1, -1) when there is none.
std::pair<int, int> LinkOnTheDisplay(const std::string& window) {
    std::pair<int, int> found{-1, -1};
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return found;
    const Window id = std::stoul(window);
    XWindowAttributes attributes{};
    XImage* image = nullptr;
    if (XGetWindowAttributes(display, id, &attributes))
        image = XGetImage(display, id, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image != nullptr) {
        const int w = attributes.width, h = attributes.height;
        auto pixel = [&](int x, int y) { return XGetPixel(image, x, y) & 0xFFFFFF; };
        const int marginX = 40;
        const unsigned long box = pixel(marginX, h / 2);
        // The box's last row (its text may cross the margin on the way).
        int bottom = h / 2;
        for (int y = h / 2; y < h; ++y)
            if (pixel(marginX, y) == box)
                bottom = y;
        int left = w, right = -1, top = h, lowest = -1;
        for (int y = bottom + 1; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned long p = pixel(x, y);
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    lowest = std::max(lowest, y);
                }
            }
        if (right >= 0)
            found = {(left + right) / 2, (top + lowest) / 2};
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return found;
}

class AboutOnTheDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!desktop::CanDriveTheDisplay(&why))
            GTEST_SKIP() << why;
        const std::string missing = MissingProgram({"ZK32CP", "ZK3xService", "zk3xctl"});
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not built in " << BinDir();
        scratch_.Set("ZK3X_UI", ""); // the panel draws on the display
        scratch_.Set("ZK3X_TRACE_CALLS", Trace().string());
        ASSERT_TRUE(server_.Start()) << ReadFile(scratch_.Output("server"));
    }
    void TearDown() override {
        if (panel_.Running()) {
            desktop::Xdotool("search --sync --onlyvisible --name '^ZK32 CONTROL PANEL$' "
                             "windowclose %1");
            if (!panel_.Wait(5s))
                panel_.Kill();
        }
    }
    fs::path Trace() const { return scratch_.Root() / "calls.txt"; }
    // The next page, as Ctrl+Tab turns it in the focused sheet.
    void NextPage(const std::string& window) {
        ASSERT_TRUE(desktop::Xdotool("windowfocus --sync " + window + " key ctrl+Tab"));
    }

    Scratch scratch_{"zk32cp-about-display"};
    Server server_{scratch_};
    Process panel_;
};

TEST_F(AboutOnTheDisplay, TheFirstVisitAsksTheFirmwareOnceAndShowsThePage) {
    ASSERT_TRUE(panel_.Start(scratch_, BinDir() / "ZK32CP", {},
                             InFolder(scratch_.Root(), scratch_.Output("panel"))));
    const std::string window = desktop::WindowByTitle("^ZK32 CONTROL PANEL$");
    ASSERT_FALSE(window.empty()) << ReadFile(scratch_.Output("panel"));
    ASSERT_TRUE(WaitFor([&] { return Count(ReadFile(Trace()), "SR12AnalogMono get") > 0; }))
        << "the mixer page has read the unit";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Count(ReadFile(Trace()), "GetFWVersion"), 0) << "nothing asked at start";

    NextPage(window);
    NextPage(window);
    ASSERT_TRUE(WaitFor([&] { return Count(ReadFile(Trace()), "GetFWVersion") > 0; }))
        << ReadFile(Trace());
    // The simulated unit's firmware 0x01020304 is what the report formats
    // as 1.02.03.04.
    const std::string trace = ReadFile(Trace());
    EXPECT_EQ(Count(trace, "GetFWVersion call 1 = 16909060"), 1) << trace;

    // Round the pages and back: the report is not built again.
    for (int i = 0; i < 3; ++i)
        NextPage(window);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Count(ReadFile(Trace()), "GetFWVersion"), 1);
    EXPECT_TRUE(panel_.Running());

    if (const char* picture = std::getenv("ZK3X_ABOUT_PICTURE"); picture != nullptr) {
        EXPECT_TRUE(WriteWindowPicture(window, picture));
    }
}

TEST_F(AboutOnTheDisplay, TheLinkGivesTheHomePageToTheOpenerAsItsOneArgument) {
    // A recording opener first on the path the panel gets.
    const fs::path bin = scratch_.Root() / "bin";
    fs::create_directories(bin / "calls");
    {
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\nout=\"$(dirname \"$0\")/calls/$$\"\n"
                  "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    scratch_.Set("PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    const std::string address = "https://www.korvel.example/zk32?a=1&b=2 3";
    ASSERT_EQ(RunTool(scratch_, "zk3xreg", {"set", kSettingsKey, "HomePage", "sz", address}), 0);

    ASSERT_TRUE(panel_.Start(scratch_, BinDir() / "ZK32CP", {},
                             InFolder(scratch_.Root(), scratch_.Output("panel"))));
    const std::string window = desktop::WindowByTitle("^ZK32 CONTROL PANEL$");
    ASSERT_FALSE(window.empty()) << ReadFile(scratch_.Output("panel"));
    NextPage(window);
    NextPage(window);
    ASSERT_TRUE(WaitFor([&] { return Count(ReadFile(Trace()), "GetFWVersion") > 0; }));
    std::pair<int, int> link{-1, -1};
    ASSERT_TRUE(WaitFor([&] {
        link = LinkOnTheDisplay(window);
        return link.first >= 0;
    })) << "the link shows under the report";
    ASSERT_TRUE(desktop::ClickIn(window, link.first, link.second));
    std::vector<fs::path> calls;
    ASSERT_TRUE(WaitFor([&] {
        calls.clear();
        for (const auto& entry : fs::directory_iterator(bin / "calls"))
            if (entry.path().extension() != ".tmp")
                calls.push_back(entry.path());
        return !calls.empty();
    })) << ReadFile(scratch_.Output("panel"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(ReadFile(calls[0]), "1\n" + address + "\n");
}

} // namespace
} // namespace panel_program
