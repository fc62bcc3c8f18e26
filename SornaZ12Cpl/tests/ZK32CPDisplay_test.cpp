// ZK32CP under the real display (the test runner's Xvfb) with the server on
// the simulated unit, driven by keys and the pointer as a user drives it:
// Enter and Escape close nothing, the system menu's Minimize hides the
// sheet, a click on its tray icon (in trayer, when it is installed) and a
// second start bring it back, and the close box's Alt+F4 and the tray menu's
// Exit store the same values.
#include "SornaZ12Cpl/tests/PanelProgramSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace panel_program {
namespace {

// The visible windows titled like the panel, with their sizes: the sheet
// and, docked in a tray, its icon (whose tip is the title).
struct Shown {
    std::string id;
    int width = 0, height = 0;
};
std::vector<Shown> ShownTitled() {
    std::vector<Shown> shown;
    std::istringstream ids(desktop::CommandOutput(
        "xdotool search --onlyvisible --name '^ZK32 CONTROL PANEL$' 2>/dev/null"));
    for (std::string id; std::getline(ids, id);) {
        if (id.empty())
            continue;
        Shown s{id};
        std::istringstream geometry(
            desktop::CommandOutput("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("WIDTH=", 0) == 0)
                s.width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0)
                s.height = std::stoi(line.substr(7));
        }
        shown.push_back(s);
    }
    return shown;
}
std::string SheetShown() {
    for (const Shown& s : ShownTitled())
        if (s.width > 200)
            return s.id;
    return {};
}
std::string IconShown() {
    for (const Shown& s : ShownTitled())
        if (s.width > 0 && s.width <= 64)
            return s.id;
    return {};
}

// A pop-up menu on the screen: an untitled window of a menu's size.
Shown MenuShown() {
    std::istringstream ids(
        desktop::CommandOutput("xdotool search --onlyvisible --name '^$' 2>/dev/null"));
    for (std::string id; std::getline(ids, id);) {
        if (id.empty())
            continue;
        Shown s{id};
        std::istringstream geometry(
            desktop::CommandOutput("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("WIDTH=", 0) == 0)
                s.width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0)
                s.height = std::stoi(line.substr(7));
        }
        if (s.width > 40 && s.width < 400 && s.height > 30 && s.height < 200)
            return s;
    }
    return {};
}

// Keys typed into the sheet: with no window manager the keyboard follows
// the pointer.
bool Keys(const std::string& window, const std::string& keys) {
    return desktop::Xdotool("mousemove --window " + window + " 40 200 sleep 0.1 key --delay 80 " +
                            keys);
}

class Trayer {
public:
    Trayer() {
        if (std::system("command -v trayer >/dev/null 2>&1") != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execlp("trayer", "trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                     "pixel", "--width", "120", "--height", "24", "--SetDockType", "false",
                     nullptr);
            ::_exit(127);
        }
    }
    ~Trayer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

class PanelOnTheDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!desktop::CanDriveTheDisplay(&why))
            GTEST_SKIP() << why;
        const std::string missing = MissingProgram({"ZK32CP", "ZK3xService", "zk3xctl", "zk3xreg"});
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not built in " << BinDir();
        scratch_.Set("ZK3X_UI", "");
        ASSERT_TRUE(server_.Start());
    }
    bool StartPanel(Process& panel, const std::string& name) {
        return panel.Start(scratch_, BinDir() / "ZK32CP", {},
                           InFolder(scratch_.Root(), scratch_.Output(name)));
    }
    // The sheet shown, after a start or a restore.
    std::string AwaitSheet() {
        std::string id;
        WaitFor([&] { return !(id = SheetShown()).empty(); });
        return id;
    }

    Scratch scratch_{"zk32cp-display-test"};
    Server server_{scratch_};
};

TEST_F(PanelOnTheDisplay, KeysMinimiseTrayAndSecondStartThenBothClosesStoreTheSame) {
    Trayer trayer;
    Process panel;
    ASSERT_TRUE(StartPanel(panel, "panel"));
    std::string sheet = AwaitSheet();
    ASSERT_FALSE(sheet.empty()) << ReadFile(scratch_.Output("panel"));

    // Enter and Escape, on the page and on the sheet: nothing closes.
    ASSERT_TRUE(Keys(sheet, "Return Escape Return Escape"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(panel.Running());
    EXPECT_EQ(SheetShown(), sheet);

    // The system menu's last item, Minimize: the sheet hides.
    ASSERT_TRUE(Keys(sheet, "alt+space Up Return"));
    EXPECT_TRUE(WaitFor([&] { return SheetShown().empty(); })) << "minimise hides the sheet";
    EXPECT_TRUE(panel.Running());

    // A left click on the tray icon brings it back.
    if (trayer.Running()) {
        std::string icon;
        WaitFor([&] { return !(icon = IconShown()).empty(); });
        ASSERT_FALSE(icon.empty()) << "the icon was not docked";
        ASSERT_TRUE(desktop::ClickIn(icon, 8, 8));
        sheet = AwaitSheet();
        ASSERT_FALSE(sheet.empty()) << "a click on the tray icon shows the sheet";
        ASSERT_TRUE(Keys(sheet, "alt+space Up Return"));
        ASSERT_TRUE(WaitFor([&] { return SheetShown().empty(); }));
    }

    // A second start ends at once and brings the first one back.
    Process second;
    ASSERT_TRUE(StartPanel(second, "second"));
    EXPECT_EQ(second.Wait(10s), 0) << ReadFile(scratch_.Output("second"));
    sheet = AwaitSheet();
    ASSERT_FALSE(sheet.empty()) << "a second start shows the running sheet";
    EXPECT_EQ(ShownTitled().size(), trayer.Running() ? 2u : 1u) << "one sheet";

    // Alt+F4, as the close box does.
    ASSERT_TRUE(Keys(sheet, "alt+F4"));
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(scratch_.Output("panel"));
    const std::vector<std::string> byClose = StoredSettings(scratch_);
    EXPECT_GE(byClose.size(), 6u);
    EXPECT_NE(std::find(byClose.begin(), byClose.end(), "\"RenderMode\"=dword:00000009"),
              byClose.end());

    if (!trayer.Running())
        return;
    // The tray menu's Exit, in a new panel: the same values.
    ASSERT_EQ(RunTool(scratch_, "zk3xreg", {"delete", kSettingsKey}), 0);
    Process again;
    ASSERT_TRUE(StartPanel(again, "again"));
    ASSERT_FALSE(AwaitSheet().empty()) << ReadFile(scratch_.Output("again"));
    std::string icon;
    WaitFor([&] { return !(icon = IconShown()).empty(); });
    ASSERT_FALSE(icon.empty());
    // The menu opens at the press, Hide above Exit; Exit is chosen with the
    // pointer.
    ASSERT_TRUE(desktop::Xdotool("mousemove --sync --window " + icon + " 8 8 click 3"));
    Shown menu;
    WaitFor([&] { return !(menu = MenuShown()).id.empty(); });
    ASSERT_FALSE(menu.id.empty()) << "the tray menu did not open";
    ASSERT_TRUE(desktop::Xdotool("mousemove --sync --window " + menu.id + " " +
                                 std::to_string(menu.width / 2) + " " +
                                 std::to_string(menu.height - 9)));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(desktop::Xdotool("click 1"));
    EXPECT_EQ(again.Wait(10s), 0) << ReadFile(scratch_.Output("again"));
    EXPECT_EQ(StoredSettings(scratch_), byClose);
}

} // namespace
} // namespace panel_program
