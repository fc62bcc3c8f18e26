// The mixer page under the real display (the test runner's Xvfb), in its test
// host on the server program with a simulated ZK32, driven by xdotool as a
// user drives it and checked against what the server and the unit saw.
#include "platform/window/window.h"
#include "tests/support/desktop_test.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace desktop = zk3x::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::BinDir;
using desktop::Process;
using desktop::ReadFile;

constexpr const char* kUnit = "zk32:0001A2B3C4D5E6F7";
constexpr const char* kTitle = "ZK32 MIXER HOST";

class Scratch : public desktop::Scratch {
public:
    Scratch() : desktop::Scratch("mixer-display") {
        Set("ZK3X_SIM_UNITS", kUnit);
        ApplyToThisProcess();
    }
};

// Collects everything the tool prints in one string and trims line ends and blanks, so a single
// value compares directly, as in "0". Success is not reported separately: a failed call shows only
// as unexpected text.
std::string Tool(const Scratch& scratch, const std::vector<std::string>& args) {
    std::string out;
    desktop::Run(scratch, BinDir() / "zk3xctl", args, &out, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The server program, started as a user starts it and told to end.
class Server : public desktop::ServerProcess {
public:
    explicit Server(Scratch& scratch)
        : desktop::ServerProcess(scratch, scratch.Root() / "server.txt") {}
};

// The host's reports: the last place of each control and the last state.
struct Report {
    std::map<std::string, std::pair<int, int>> at;
    std::map<std::string, std::string> state; // positions, texts, mutes, links, usable
    int states = 0;
};

// Parses the whole output file anew on each call. Later lines replace earlier ones under the same
// name, so the maps hold the latest values, while states counts all the state lines so far.
Report Read(const fs::path& output) {
    Report report;
    for (const std::string& line : desktop::OutputLines(ReadFile(output))) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "at") {
            std::string name;
            int x = 0, y = 0;
            in >> name >> x >> y;
            report.at[name] = {x, y};
        } else if (kind == "state") {
            ++report.states;
            std::string why, field;
            in >> why;
            // Fields are split at blanks and then at the first '=', so "links=111111" is stored
            // under "links". No value may contain a blank, and a field without '=' is passed over.
            while (in >> field) {
                const auto eq = field.find('=');
                if (eq != std::string::npos)
                    report.state[field.substr(0, eq)] = field.substr(eq + 1);
            }
        }
    }
    return report;
}

// Waits until the host has reported more than `seen` times.
Report After(const fs::path& output, int seen) {
    // Up to 250 looks, 20 ms apart, which is about five seconds. When the time runs out, the last
    // report comes back instead of an error, so the caller has to check what it holds.
    for (int i = 0; i < 250; ++i) {
        Report report = Read(output);
        // The host prints the places of the controls before the state line, so once a state is
        // counted its places have been read too.
        if (report.states > seen)
            return report;
        std::this_thread::sleep_for(20ms);
    }
    return Read(output);
}

bool Pointer(const std::string& words) {
    return desktop::Xdotool(words);
}

// Clicks the centre the host reported for this control, in screen coordinates. A name that was
// never reported gives false. The --sync makes xdotool wait for the pointer to arrive before it
// clicks.
bool ClickAt(const Report& report, const std::string& name) {
    const auto found = report.at.find(name);
    if (found == report.at.end())
        return false;
    return Pointer("mousemove --sync " + std::to_string(found->second.first) + " " +
                   std::to_string(found->second.second) + " click 1");
}

class MixerOnTheDisplay : public ::testing::Test {
protected:
    // Without a usable display or one of the three programs the tests are skipped, not failed. The
    // server has to run before Open, since the host connects to it as it starts.
    void SetUp() override {
        std::string why;
        if (!desktop::CanDriveTheDisplay(&why))
            GTEST_SKIP() << why;
        for (const char* program : {"zk32cp-mixer-host", "ZK3xService", "zk3xctl"})
            if (!fs::exists(BinDir() / program))
                GTEST_SKIP() << program << " is not built in " << BinDir();
        ASSERT_TRUE(server.Start()) << ReadFile(scratch.Root() / "server.txt");
    }
    // Also runs after a skipped set-up, when no host was started. A running host gets Escape and
    // five seconds to close by itself before it is killed.
    void TearDown() override {
        if (host.Running()) {
            desktop::Xdotool("search --sync --onlyvisible --name '^" + std::string(kTitle) +
                             "$' key --window %1 Escape");
            if (!host.Wait(5s))
                host.Kill();
        }
    }
    // The host started; its first report once it shows.
    Report Open() {
        desktop::StartOptions options;
        options.workingDir = scratch.Root();
        options.output = options.errors = output;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a method that returns a Report.
        EXPECT_TRUE(host.Start(scratch, BinDir() / "zk32cp-mixer-host", {}, options));
        EXPECT_FALSE(desktop::WindowByTitle(std::string("^") + kTitle + "$").empty())
            << ReadFile(output);
        return After(output, 0);
    }
    std::vector<std::string> Requests() {
        return desktop::OutputLines(Tool(scratch, {"sim", "requests"}));
    }

    // The order of these members matters: the server and the output path are built from the
    // scratch folder, and on destruction the host and the server go before it.
    Scratch scratch;
    Server server{scratch};
    Process host;
    fs::path output = scratch.Root() / "host.txt";
};

TEST_F(MixerOnTheDisplay, DraggingALinkedAnalogInFaderToTheTopSetsBothLinesInOneStereoFrame) {
    Tool(scratch, {"put", "Level", "1", "0", "-40"});
    Tool(scratch, {"put", "Level", "1", "1", "-40"});
    Tool(scratch, {"put", "Level", "1", "6", "-3"});
    Report shown = Open();
    ASSERT_EQ(shown.states, 1) << ReadFile(output);
    // A level set from outside shows at the refresh: -3 dB is position 7.
    std::vector<std::string> positions;
    {
        std::istringstream in(shown.state["positions"]);
        for (std::string p; std::getline(in, p, ',');)
            positions.push_back(p);
    }
    ASSERT_EQ(positions.size(), 12u) << ReadFile(output);
    EXPECT_EQ(positions[6], "7");
    EXPECT_EQ(shown.state["links"], "111111");
    // Forgets the frames sent so far, so that those read below come from the drag.
    Tool(scratch, {"sim", "frames", "--clear"});

    const auto [x, y] = shown.at["thumb0"];
    const int top = shown.at["top0"].second;
    std::string drag = "mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                       " sleep 0.6 mousedown 1";
    // Moves up in steps of 8 pixels and ends at least 12 above the fader's top edge, so the thumb
    // is pushed against its stop. From y 100 with the top at 40 the steps are 92, 84 and so on to
    // 28.
    for (int to = y - 8; to > top - 20; to -= 8)
        drag += " mousemove --sync " + std::to_string(x) + " " + std::to_string(to);
    drag += " mouseup 1";
    ASSERT_TRUE(Pointer(drag));
    // The last moves may still be on their way through the host and the server when xdotool
    // returns.
    std::this_thread::sleep_for(300ms);
    Report dragged = Read(output);
    EXPECT_GT(dragged.states, 2) << "a drag notifies all the way";
    EXPECT_EQ(dragged.state["texts"].substr(0, std::string("0dB,0dB,").size()), "0dB,0dB,")
        << ReadFile(output);
    EXPECT_EQ(dragged.state["positions"].substr(0, 4), "0,0,");
    EXPECT_EQ(Tool(scratch, {"get", "Level", "1", "0"}), "0");
    EXPECT_EQ(Tool(scratch, {"get", "Level", "1", "1"}), "0");
    // The pair's two puts reach the unit as one frame for both channels.
    const std::vector<std::string> frames = desktop::OutputLines(Tool(scratch, {"sim", "frames"}));
    ASSERT_FALSE(frames.empty());
    std::string last;
    // A drag sends many frames, so only the last line with " > " in it is kept, the one that
    // carries the final level.
    for (const std::string& f : frames)
        if (f.find(" > ") != std::string::npos)
            last = f;
    EXPECT_NE(last.find("> 00 08 B8 81"), std::string::npos) << last;
    EXPECT_NE(last.find(" 02 02 00 00"), std::string::npos) << last;
}

TEST_F(MixerOnTheDisplay, LinkingKeepsDifferingMutesAndUnlinkingSendsNothing) {
    Report shown = Open();
    ASSERT_EQ(shown.states, 1) << ReadFile(output);
    // Unlink DAW In 1/2: nothing reaches the unit.
    Tool(scratch, {"sim", "requests", "--clear"});
    ASSERT_TRUE(ClickAt(shown, "link2"));
    // One click brings one state report, so the count to wait past grows by one with each click in
    // this test.
    Report now = After(output, 1);
    // One digit per strip: the third, strip 2, has dropped out.
    EXPECT_EQ(now.state["links"], "110111");
    EXPECT_TRUE(Requests().empty()) << "unlinking sends nothing";

    // Mute the left side alone, link again: the right stays sounding.
    ASSERT_TRUE(ClickAt(shown, "mute4"));
    now = After(output, 2);
    ASSERT_TRUE(ClickAt(shown, "link2"));
    now = After(output, 3);
    EXPECT_EQ(now.state["links"], "111111");
    EXPECT_EQ(Tool(scratch, {"get", "Mute", "1", "4"}), "1");
    EXPECT_EQ(Tool(scratch, {"get", "Mute", "1", "5"}), "0");
    EXPECT_EQ(now.state["mutes"].substr(4, 2), "10");
    // The next click on either sets both.
    ASSERT_TRUE(ClickAt(shown, "mute5"));
    now = After(output, 4);
    EXPECT_EQ(now.state["mutes"].substr(4, 2), "11");
    EXPECT_EQ(Tool(scratch, {"get", "Mute", "1", "4"}), "1");
    EXPECT_EQ(Tool(scratch, {"get", "Mute", "1", "5"}), "1");
}

TEST_F(MixerOnTheDisplay, At192kHzOnTheExternalClockOnlyDawIn12MasterAndDigitalInAreUsable) {
    // Rate and clock are set before the page opens, so its first report has to reflect them.
    Tool(scratch, {"put", "SampleRate", "192000"});
    Tool(scratch, {"put", "ClockSource", "1", "1"});
    const Report shown = Open();
    ASSERT_EQ(shown.states, 1) << ReadFile(output);
    // One digit for each of the six strips, then the mono button: strips 1, 2 and 5 are usable and
    // the '-' says that mono is not. A strip counts as usable when both its left fader and its
    // link button are enabled.
    EXPECT_EQ(shown.state.at("usable"), "011001-") << ReadFile(output);
}

} // namespace
