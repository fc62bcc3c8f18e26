// A user's session with the real programs: ZK3xService on a simulated ZK32,
// ZK32CP on the real display (the test runner's Xvfb) in a user folder as
// the launcher makes it, driven with the pointer and the keys through
// xdotool. Each step is checked where it lands: the unit's values and the
// frames it received, the panel's stored values, and the sheet's pixels as
// the display shows them. One panel start serves many steps.
#include "SornaZ12Cpl/tests/PanelProgramSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace panel_program {
namespace {

constexpr const char* kUnit = "0001A2B3C4D5E6F7";
constexpr const char* kSheetTitle = "^ZK32 CONTROL PANEL$";

// Where the controls show in the sheet's client area (770 x 402), as the
// pages' templates place them.
struct At {
    int x, y;
};
constexpr At kMixerTab{55, 22}, kOutputTab{150, 22};
constexpr At kAnalogInLeftTop{67, 138}; // the thumb at 0 dB
constexpr At kAnalogInLeftMute{67, 297}, kAnalogInRightMute{112, 297}, kAnalogInPair{90, 319};
constexpr At kInternal{70, 90}, kExternal{70, 123};
constexpr At kRate{175, 89}, kRouting1{100, 195}, kScenes{240, 313}, kOutput12Mute{450, 293};
// The scenes dialog's (264 x 171).
constexpr At kScenesSave{218, 17}, kScenesLoad{218, 51}, kScenesDelete{218, 100},
    kScenesCancel{218, 153}, kScenesFirst{60, 44};
// Regions of the pictures a step changes: left, top, right, bottom.
struct Box {
    int left, top, right, bottom;
};
constexpr Box kAnalogInStrip{28, 60, 145, 332};
constexpr Box kAnalogInLevels{28, 75, 145, 288}; // its level texts and faders
constexpr Box kAnalogInPairButton{46, 311, 136, 329};
constexpr Box kOutput12Strip{428, 65, 528, 328};
constexpr Box kMixerLevelTexts{28, 82, 740, 98};
constexpr Box kClockButtons{34, 80, 108, 134};
constexpr Box kMasterClock{18, 50, 300, 150};

std::string Ctl(const Scratch& scratch, const std::vector<std::string>& args) {
    std::string out;
    RunTool(scratch, "zk3xctl", args, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// No --sync: xdotool then waits for a pointer already there to move, and
// the display handles the motion before what follows anyway.
bool Pointer(const std::string& window, At at, const std::string& then) {
    return desktop::Xdotool("mousemove --window " + window + " " + std::to_string(at.x) + " " +
                            std::to_string(at.y) + " " + then);
}
bool Click(const std::string& window, At at) {
    return Pointer(window, at, "click 1");
}

bool SameIn(const desktop::Picture& a, const desktop::Picture& b, Box box) {
    if (a.width != b.width || a.height != b.height || a.width < box.right || a.height < box.bottom)
        return false;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

class UserSession : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!desktop::CanDriveTheDisplay(&why))
            GTEST_SKIP() << why;
        const std::string missing =
            MissingProgram({"ZK32CP", "ZK3xService", "zk3xctl", "zk3xreg", "window-shot"});
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not built in " << BinDir();
        scratch_.Set("ZK3X_UI", ""); // the panel draws on the display
        ASSERT_TRUE(server_.Start()) << ReadFile(scratch_.Output("server"));
    }
    void TearDown() override {
        if (panel_.Running()) {
            desktop::Xdotool(std::string("search --onlyvisible --name '") + kSheetTitle +
                             "' windowclose %1");
            if (!panel_.Wait(5s))
                panel_.Kill();
        }
    }

    // The user's folder as the launcher makes it: a link to each entry of
    // the installed data, and Scenes.
    fs::path UserFolder() {
        const fs::path folder = scratch_.Root() / "data";
        if (!fs::exists(folder)) {
            fs::create_directories(folder / "Scenes");
            const fs::path share = BinDir().parent_path() / "share" / "zk3x";
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(share, error))
                fs::create_symlink(entry.path(), folder / entry.path().filename(), error);
        }
        return folder;
    }
    // The panel started as the launcher starts it; its sheet's window once
    // it shows, "" when it doesn't.
    std::string StartPanel(const std::string& name) {
        if (!panel_.Start(scratch_, BinDir() / "ZK32CP", {},
                          InFolder(UserFolder(), scratch_.Output(name))))
            return {};
        std::string window = desktop::WindowByTitle(kSheetTitle);
        // The pages have read the unit once the picture settles.
        std::this_thread::sleep_for(400ms);
        return window;
    }
    desktop::Picture Shot(const std::string& window) {
        const fs::path file = scratch_.Root() / "shot.png";
        fs::remove(file);
        desktop::Picture picture;
        if (desktop::Run(scratch_, BinDir() / "window-shot", {window, file.string()}) == 0)
            desktop::ReadPng(file, &picture);
        return picture;
    }
    // Waits until the sheet's picture, in `box`, is `same` to `reference`.
    bool PictureIs(const std::string& window, const desktop::Picture& reference, Box box, bool same,
                   std::chrono::milliseconds limit = 5s) {
        return WaitFor([&] { return SameIn(Shot(window), reference, box) == same; }, limit);
    }
    std::string Get(const std::string& member, const std::string& a, const std::string& b = "") {
        std::vector<std::string> args{"get", member, a};
        if (!b.empty())
            args.push_back(b);
        return Ctl(scratch_, args);
    }
    bool GetBecomes(const std::string& member, const std::string& a, const std::string& b,
                    const std::string& value) {
        return WaitFor([&] { return Get(member, a, b) == value; }, 5s);
    }

    Scratch scratch_{"zk3x-user-session"};
    Server server_{scratch_};
    Process panel_;
};

TEST_F(UserSession, MixerAndOutputChangesReachTheUnitShowAndOutliveARestart) {
    // A render mode of the user's own (embossed as well), kept through the
    // session.
    ASSERT_EQ(RunTool(scratch_, "zk3xreg", {"set", kSettingsKey, "RenderMode", "dword", "13"}), 0);
    std::string sheet = StartPanel("panel");
    ASSERT_FALSE(sheet.empty()) << ReadFile(scratch_.Output("panel"));
    ASSERT_EQ(Get("Level", "1", "0"), "0");
    const desktop::Picture atStart = Shot(sheet);
    ASSERT_GT(atStart.width, 700);

    // A drag of the linked Analog In pair's left fader: both lines follow,
    // in frames for both channels, and the strip shows it.
    Ctl(scratch_, {"sim", "frames", "--clear"});
    std::string drag = "sleep 0.3 mousedown 1";
    for (int y = kAnalogInLeftTop.y + 10; y <= 200; y += 10)
        drag += " mousemove --sync --window " + sheet + " " + std::to_string(kAnalogInLeftTop.x) +
                " " + std::to_string(y);
    ASSERT_TRUE(Pointer(sheet, kAnalogInLeftTop, drag + " mouseup 1"));
    ASSERT_TRUE(WaitFor([&] { return Get("Level", "1", "0") != "0"; }));
    const std::string dragged = Get("Level", "1", "0");
    EXPECT_LT(std::stoi(dragged), 0);
    EXPECT_EQ(Get("Level", "1", "1"), dragged) << "the linked right line follows";
    const std::vector<std::string> frames = desktop::OutputLines(Ctl(scratch_, {"sim", "frames"}));
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const std::string& f) {
        return f.find("> 00 08 B8 81") != std::string::npos;
    })) << Ctl(scratch_, {"sim", "frames"});
    EXPECT_TRUE(PictureIs(sheet, atStart, kAnalogInStrip, false));

    // A click on the thumb gives the fader the keyboard and moves nothing;
    // a key moves it one step up, the wheel one step back down.
    ASSERT_TRUE(Pointer(sheet, {kAnalogInLeftTop.x, 200}, "click 1 sleep 0.2 key Up"));
    ASSERT_TRUE(WaitFor([&] { return Get("Level", "1", "0") != dragged; }));
    const int keyed = std::stoi(Get("Level", "1", "0"));
    EXPECT_GT(keyed, std::stoi(dragged));
    EXPECT_EQ(Get("Level", "1", "1"), std::to_string(keyed));
    ASSERT_TRUE(Pointer(sheet, {kAnalogInLeftTop.x, 200}, "sleep 0.2 click 5"));
    ASSERT_TRUE(WaitFor([&] { return Get("Level", "1", "0") != std::to_string(keyed); }));
    EXPECT_LT(std::stoi(Get("Level", "1", "0")), keyed);
    const std::string level = Get("Level", "1", "0");

    // Mute while linked sets both; unlinked, the right mute is its own.
    ASSERT_TRUE(Click(sheet, kAnalogInLeftMute));
    EXPECT_TRUE(GetBecomes("Mute", "1", "1", "1"));
    EXPECT_EQ(Get("Mute", "1", "0"), "1");
    ASSERT_TRUE(Click(sheet, kAnalogInPair));
    ASSERT_TRUE(Click(sheet, kAnalogInRightMute));
    EXPECT_TRUE(GetBecomes("Mute", "1", "1", "0"));
    EXPECT_EQ(Get("Mute", "1", "0"), "1");

    // The output page: a route and the internal rate, chosen in their lists
    // with the keys.
    ASSERT_TRUE(Click(sheet, kOutputTab));
    std::this_thread::sleep_for(300ms);
    const std::string route = Get("SourceForOutXX", "1", "0");
    // The list opens on the current source, the last one.
    ASSERT_TRUE(Pointer(sheet, kRouting1, "click 1 sleep 0.3 key Up Return"));
    EXPECT_TRUE(WaitFor([&] { return Get("SourceForOutXX", "1", "0") != route; }))
        << "the route stays " << route;
    const std::string routed = Get("SourceForOutXX", "1", "0");
    ASSERT_EQ(Ctl(scratch_, {"get", "SampleRate"}), "48000");
    const desktop::Picture at48k = Shot(sheet);
    ASSERT_TRUE(Pointer(sheet, kRate, "click 1 sleep 0.3 key Down Return"));
    EXPECT_TRUE(WaitFor([&] { return Ctl(scratch_, {"get", "SampleRate"}) == "88200"; }));
    EXPECT_TRUE(PictureIs(sheet, at48k, kMasterClock, false)) << "the rate shows";

    // A level set on the unit's front panel moves the output fader within
    // the panel's one-second refresh (a loaded machine gets some slack).
    std::this_thread::sleep_for(1200ms); // the rate change's refresh is done
    // The mixer as the new rate leaves it, for the comparisons below.
    ASSERT_TRUE(Click(sheet, kMixerTab));
    ASSERT_TRUE(Pointer(sheet, {40, 380}, "sleep 0.3"));
    const desktop::Picture mixerWithUnit = Shot(sheet);
    ASSERT_TRUE(Click(sheet, kOutputTab));
    ASSERT_TRUE(Pointer(sheet, {40, 380}, "sleep 0.3"));
    const desktop::Picture before = Shot(sheet);
    ASSERT_EQ(Ctl(scratch_, {"sim", "panel", "level", kUnit, "12", "-20"}), "");
    EXPECT_TRUE(PictureIs(sheet, before, kOutput12Strip, false, 2500ms))
        << "the output fader did not move";
    EXPECT_EQ(Get("Level", "1", "12"), "-20");
    std::this_thread::sleep_for(300ms);
    const desktop::Picture withUnit = Shot(sheet);

    // Unplugged, the page disables itself; plugged in again it shows the
    // unit's values as they were.
    ASSERT_EQ(Ctl(scratch_, {"sim", "unplug", kUnit}), "");
    EXPECT_TRUE(PictureIs(sheet, withUnit, kOutput12Strip, false)) << "nothing disabled";
    Ctl(scratch_, {"sim", "plug", "zk32", kUnit});
    EXPECT_TRUE(PictureIs(sheet, withUnit, kOutput12Strip, true))
        << "the output strip did not come back as it was";
    EXPECT_EQ(Get("Level", "1", "12"), "-20");

    // Closed with the close box's Alt+F4 and started again: the links from
    // the panel's values, the mixer from the server's.
    ASSERT_TRUE(Click(sheet, kMixerTab));
    ASSERT_TRUE(Pointer(sheet, {40, 380}, "sleep 0.3"));
    EXPECT_TRUE(PictureIs(sheet, mixerWithUnit, kAnalogInLevels, true))
        << "the mixer came back otherwise after the plug";
    EXPECT_EQ(Get("Level", "1", "0"), level);

    // The master clock to External and back: the unit follows, the buttons
    // show it.
    ASSERT_TRUE(Click(sheet, kOutputTab));
    ASSERT_TRUE(Pointer(sheet, {40, 380}, "sleep 0.3"));
    const desktop::Picture internal = Shot(sheet);
    ASSERT_TRUE(Click(sheet, kExternal));
    EXPECT_TRUE(GetBecomes("ClockSource", "1", "", "1"));
    // The driver follows the external clock's rate (the simulated input's
    // 48 kHz); the unit's format change brings the refresh.
    EXPECT_TRUE(WaitFor([&] { return Ctl(scratch_, {"get", "SampleRate"}) == "48000"; }));
    ASSERT_TRUE(Pointer(sheet, {40, 380}, ""));
    EXPECT_TRUE(PictureIs(sheet, internal, kClockButtons, false)) << "External does not show";
    ASSERT_TRUE(Click(sheet, kInternal));
    EXPECT_TRUE(GetBecomes("ClockSource", "1", "", "0"));
    ASSERT_TRUE(Pointer(sheet, {40, 380}, ""));
    EXPECT_TRUE(PictureIs(sheet, internal, kClockButtons, true)) << "Internal does not show";
    // Back on Internal while streaming, the rate is not forced back.
    EXPECT_EQ(Ctl(scratch_, {"get", "SampleRate"}), "48000");
    ASSERT_TRUE(Pointer(sheet, {40, 381}, "key alt+F4"));
    ASSERT_EQ(panel_.Wait(10s), 0) << ReadFile(scratch_.Output("panel"));
    const std::vector<std::string> stored = StoredSettings(scratch_);
    for (const char* value : {"\"StereoLink 0\"=dword:00000000", "\"RenderMode\"=dword:0000000d"})
        EXPECT_NE(std::find(stored.begin(), stored.end(), value), stored.end()) << value;

    sheet = StartPanel("again");
    ASSERT_FALSE(sheet.empty()) << ReadFile(scratch_.Output("again"));
    ASSERT_TRUE(Pointer(sheet, {40, 380}, "sleep 0.3"));
    EXPECT_TRUE(PictureIs(sheet, mixerWithUnit, kAnalogInLevels, true))
        << "the Analog In strip shows otherwise after the restart";
    EXPECT_TRUE(SameIn(Shot(sheet), mixerWithUnit, kAnalogInPairButton))
        << "the Analog In pair is linked again after the restart";
    ASSERT_TRUE(Click(sheet, kOutputTab));
    ASSERT_TRUE(Pointer(sheet, {40, 380}, "sleep 0.3"));
    EXPECT_TRUE(PictureIs(sheet, withUnit, kOutput12Strip, true))
        << "the output strip shows otherwise after the restart";
    EXPECT_EQ(Get("Level", "1", "0"), level);
    EXPECT_EQ(Get("SourceForOutXX", "1", "0"), routed);
    EXPECT_EQ(Ctl(scratch_, {"get", "SampleRate"}), "48000");
    EXPECT_EQ(Get("ClockSource", "1"), "0");
}

TEST_F(UserSession, ScenesSaveLoadAndDeleteAndTheSheetComesBackFromTheTray) {
    const std::string sheet = StartPanel("panel");
    ASSERT_FALSE(sheet.empty()) << ReadFile(scratch_.Output("panel"));
    ASSERT_TRUE(Click(sheet, kOutputTab));
    ASSERT_EQ(Get("Mute", "1", "12"), "0");
    const fs::path scene = UserFolder() / "Scenes" / "Live.sce";

    // Saved under a typed name: the file is there.
    ASSERT_TRUE(Click(sheet, kScenes));
    std::string dialog = desktop::WindowByTitle("^SCENES$");
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(desktop::Xdotool("mousemove --sync --window " + dialog +
                                 " 88 16 click 1 sleep 0.2 type --delay 50 Live"));
    ASSERT_TRUE(desktop::ClickIn(dialog, kScenesSave.x, kScenesSave.y));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(scene); })) << "no scene file";
    EXPECT_TRUE(WaitFor([&] { return desktop::WindowByTitle("^SCENES$", 1ms).empty(); }));

    // The output pair muted, then the scene loaded: the unit is as saved.
    ASSERT_TRUE(Click(sheet, kOutput12Mute));
    ASSERT_TRUE(GetBecomes("Mute", "1", "12", "1"));
    EXPECT_EQ(Get("Mute", "1", "13"), "1");
    ASSERT_TRUE(Click(sheet, kScenes));
    dialog = desktop::WindowByTitle("^SCENES$");
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(desktop::ClickIn(dialog, kScenesFirst.x, kScenesFirst.y));
    ASSERT_TRUE(desktop::ClickIn(dialog, kScenesLoad.x, kScenesLoad.y));
    EXPECT_TRUE(GetBecomes("Mute", "1", "12", "0")) << "the scene was not loaded";
    EXPECT_EQ(Get("Mute", "1", "13"), "0");

    // Deleted: the file goes, the dialog stays until cancelled.
    ASSERT_TRUE(WaitFor([&] { return desktop::WindowByTitle("^SCENES$", 1ms).empty(); }));
    ASSERT_TRUE(Click(sheet, kScenes));
    dialog = desktop::WindowByTitle("^SCENES$");
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(desktop::ClickIn(dialog, kScenesFirst.x, kScenesFirst.y));
    ASSERT_TRUE(desktop::ClickIn(dialog, kScenesDelete.x, kScenesDelete.y));
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(scene); })) << "the scene stays";
    EXPECT_FALSE(desktop::WindowByTitle("^SCENES$", 200ms).empty());
    ASSERT_TRUE(desktop::ClickIn(dialog, kScenesCancel.x, kScenesCancel.y));
    ASSERT_TRUE(WaitFor([&] { return desktop::WindowByTitle("^SCENES$", 1ms).empty(); }));

    // Minimised, the sheet hides to its tray icon; a second start of the
    // panel brings it back as it was (the focus aside) and ends.
    ASSERT_TRUE(Click(sheet, kMixerTab));
    ASSERT_TRUE(Pointer(sheet, {40, 380}, "sleep 0.3"));
    const desktop::Picture shown = Shot(sheet);
    ASSERT_TRUE(Pointer(sheet, {40, 380}, "key alt+space Up Return"));
    ASSERT_TRUE(WaitFor([&] { return desktop::WindowByTitle(kSheetTitle, 1ms).empty(); }))
        << "minimise does not hide the sheet";
    Process second;
    ASSERT_TRUE(second.Start(scratch_, BinDir() / "ZK32CP", {},
                             InFolder(UserFolder(), scratch_.Output("second"))));
    EXPECT_EQ(second.Wait(10s), 0) << ReadFile(scratch_.Output("second"));
    ASSERT_EQ(desktop::WindowByTitle(kSheetTitle), sheet);
    ASSERT_TRUE(Pointer(sheet, {40, 380}, "sleep 0.3"));
    EXPECT_TRUE(PictureIs(sheet, shown, kMixerLevelTexts, true)) << "the sheet came back otherwise";
    EXPECT_TRUE(panel_.Running());
}

TEST_F(UserSession, TheServerEndingUnderThePanelEndsItWithNothingWritten) {
    ASSERT_FALSE(StartPanel("panel").empty()) << ReadFile(scratch_.Output("panel"));
    ASSERT_TRUE(StoredSettings(scratch_).empty());
    ASSERT_EQ(Ctl(scratch_, {"terminate"}), "");
    EXPECT_EQ(panel_.Wait(10s), 0) << ReadFile(scratch_.Output("panel"));
    EXPECT_TRUE(StoredSettings(scratch_).empty()) << "the panel wrote its values";
}

TEST_F(UserSession, AServerKilledUnderThePanelIsReportedOnceAndThePanelStillCloses) {
    const std::string sheet = StartPanel("panel");
    ASSERT_FALSE(sheet.empty()) << ReadFile(scratch_.Output("panel"));
    server_.Kill();

    // The linked mute makes two calls; the first one's failure ends the
    // click, in one box with the stop icon.
    ASSERT_TRUE(Click(sheet, kAnalogInLeftMute));
    const std::string box = desktop::WindowByTitle("^ZK32CP$");
    ASSERT_FALSE(box.empty()) << "no box";
    std::this_thread::sleep_for(500ms);
    std::istringstream boxes(
        desktop::CommandOutput("xdotool search --onlyvisible --name '^ZK32CP$' 2>/dev/null"));
    int count = 0;
    for (std::string id; std::getline(boxes, id);)
        count += !id.empty();
    EXPECT_EQ(count, 1);
    const desktop::Picture shown = Shot(box);
    int red = 0;
    for (std::uint32_t p : shown.pixels)
        red += ((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60;
    EXPECT_GT(red, 100) << "no stop icon";
    ASSERT_TRUE(desktop::Xdotool("mousemove --sync --window " + box + " 20 20 key Return"));
    ASSERT_TRUE(WaitFor([&] {
        return desktop::CommandOutput("xdotool search --onlyvisible --name '^ZK32CP$' 2>/dev/null")
            .empty();
    }));
    EXPECT_TRUE(panel_.Running());
    ASSERT_TRUE(Pointer(sheet, {40, 380}, "key alt+F4"));
    EXPECT_EQ(panel_.Wait(10s), 0) << ReadFile(scratch_.Output("panel"));
}

} // namespace
} // namespace panel_program
