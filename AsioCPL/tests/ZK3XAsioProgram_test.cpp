// ZK3XAsio started as a program, as the control panel or a user starts it:
// in the folder that holds the skin pictures, one panel at a time, a picture
// of its dialog with and without its background picture, and the libraries
// it maps when it draws headless.
#include "AsioCPL/tests/AsioTestSupport.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace asio_test {
namespace {

constexpr const wchar_t* kTitle = L"ZK31/ZK32 ASIO";

fs::path SkinFolder() {
    return ZK3X_SHARE_DIR_FOR_TESTS;
}

HWND FindDialog(pid_t of) {
    return FindWindowOf(of, kTitle);
}

using desktop::Picture;
using desktop::ReadPng;

class AsioProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"ZK3XAsio", "ZK3xService", "zk3xctl"})
            if (!fs::exists(BinDir() / program))
                GTEST_SKIP() << program << " is not built in " << BinDir();
        scratch_.Set("ZK3X_UI", "headless");
    }

    bool StartPanel(Process& panel, const std::string& name,
                    const std::vector<std::string>& args = {},
                    const fs::path& program = BinDir() / "ZK3XAsio") {
        return panel.Start(scratch_, program, args, InFolder(SkinFolder(), Output(name)));
    }
    fs::path Output(const std::string& name) const { return scratch_.Root() / (name + ".txt"); }

    Scratch scratch_;
};

TEST_F(AsioProgramTest, ANewerStartClosesTheOpenDialogAndShowsItsOwn) {
    Server server(scratch_);
    ASSERT_TRUE(server.Start());
    RunTool(scratch_, "zk3xctl", {"sim", "requests", "--clear"});

    Process first, second;
    // The control panel passes an argument; it means nothing.
    ASSERT_TRUE(StartPanel(first, "first", {"-asio"}));
    HWND older = FindDialog(first.Pid());
    ASSERT_NE(older, nullptr) << ReadFile(Output("first"));

    ASSERT_TRUE(StartPanel(second, "second"));
    EXPECT_EQ(first.Wait(10s), 0) << ReadFile(Output("first"));
    HWND newer = FindDialog(second.Pid());
    ASSERT_NE(newer, nullptr) << ReadFile(Output("second"));
    EXPECT_TRUE(second.Running());

    // Closed as the next start would close it: no size is sent.
    ::PostMessageW(newer, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(second.Wait(10s), 0) << ReadFile(Output("second"));
    EXPECT_TRUE(BufferSets(scratch_).empty());
    EXPECT_EQ(ReadFile(Output("first")), "");
    EXPECT_EQ(ReadFile(Output("second")), "");
}

TEST_F(AsioProgramTest, SnapshotOfTheDialogWithAndWithoutItsBackgroundPicture) {
    Server server(scratch_);
    ASSERT_TRUE(server.Start());
    const fs::path plainFolder = scratch_.Root() / "no-pictures";
    fs::create_directories(plainFolder);
    std::vector<Picture> pictures;
    for (const fs::path& folder : {SkinFolder(), plainFolder}) {
        const fs::path png = scratch_.Root() / (folder.filename().string() + ".png");
        scratch_.Set("ZK3X_SNAPSHOT", png.string());
        Process panel;
        ASSERT_TRUE(
            panel.Start(scratch_, BinDir() / "ZK3XAsio", {}, InFolder(folder, Output("panel"))));
        ASSERT_EQ(panel.Wait(20s), 0) << ReadFile(Output("panel"));
        Picture picture;
        ASSERT_TRUE(ReadPng(png, &picture)) << png;
        pictures.push_back(std::move(picture));
    }
    // 136 x 85 dialog units at 6 x 13 base units is a client of 204 x 138,
    // in the frame and caption.
    for (const Picture& p : pictures) {
        EXPECT_GE(p.width, 204);
        EXPECT_GE(p.height, 138);
    }
    EXPECT_EQ(pictures[0].width, pictures[1].width) << "the picture does not resize the dialog";
    EXPECT_EQ(pictures[0].height, pictures[1].height);
    // The picture shows behind the controls; without it the kit's own
    // gradient does.
    if (pictures[0].pixels.size() == pictures[1].pixels.size()) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < pictures[0].pixels.size(); ++i)
            differing += pictures[0].pixels[i] != pictures[1].pixels[i];
        EXPECT_GT(differing, pictures[0].pixels.size() / 4);
    }
    EXPECT_EQ(ReadFile(Output("panel")), "");
}

// The libraries the running panel has mapped, one file name a line.
std::string MappedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    for (std::string line; std::getline(maps, line);)
        if (const auto slash = line.rfind('/');
            slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            names.insert(line.substr(slash + 1));
    std::string all;
    for (const std::string& name : names)
        all += name + "\n";
    return all;
}

// Drawn headless, the panel's dialog needs no display library.
TEST_F(AsioProgramTest, HeadlessItMapsNoDisplayLibrary) {
    Server server(scratch_);
    ASSERT_TRUE(server.Start());
    Process panel;
    ASSERT_TRUE(StartPanel(panel, "panel"));
    HWND dialog = FindDialog(panel.Pid());
    ASSERT_NE(dialog, nullptr) << ReadFile(Output("panel"));
    const std::string libraries = MappedLibraries(panel.Pid());
    EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    for (const char* display : {"libX11.so", "libxcb.so", "libXext.so"})
        EXPECT_EQ(libraries.find(display), std::string::npos) << libraries;
    ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(Output("panel"));
}

} // namespace
} // namespace asio_test
