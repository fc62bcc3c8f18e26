// ZK32CP under the real display (the test runner's Xvfb) on the server with
// a simulated ZK32: the About tab, turned to with the keyboard as a user
// does, builds its report at that first visit only, and the page shows on
// the display (its picture is written when ZK3X_ABOUT_PICTURE names a file).
#include "SornaZ12Cpl/tests/PanelProgramSupport.h"
#include "platform/ui/gdi/png_writer.h"
#include "platform/ui/gdi/surface.h"

#include <gtest/gtest.h>
#include <string>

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
                             In(scratch_.Root(), scratch_.Output("panel"))));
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

    if (const char* picture = std::getenv("ZK3X_ABOUT_PICTURE"); picture != nullptr)
        EXPECT_TRUE(WriteWindowPicture(window, picture));
}

} // namespace
} // namespace panel_program
