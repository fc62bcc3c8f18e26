// The ZK3xService program itself, started as a user or a client would start
// it, each run with folders of its own: one copy only, what each command
// line registers, and the settings written at the end however it ends.
#include "platform/window/message_queue.h"
#include "platform/window/top_level_registry.h"
#include "platform/window/window_messages.h"
#include "tests/support/desktop_test.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace desktop = zk3x::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::Process;

// Runs the built server as a separate process and judges it only from outside: by its exit status,
// its log, its socket file, the answers zk3xctl gets and the registry values zk3xreg reads. The
// fixture's scratch folders and variables are handed to each program, so server and tools share
// one registry and one socket folder. A test usually starts the server, changes a setting through
// zk3xctl, ends the server in its own way and then reads the registry. Waiting for the exit before
// reading matters, because the end of the run writes settings too.
constexpr const char* kUnitId = "0001A2B3C4D5E6F7";
constexpr const char* kSettingsKey = "HKCU\\Software\\KORVEL Corporation\\SornaFWService\\Settings";
constexpr const char* kTypeLibKey = "HKCR\\TypeLib\\{D3B88DA4-DE9C-47BC-A81C-E403A4E0EC58}\\1.0";
constexpr const char* kProgIdKey = "HKCR\\ZK3XFW.Service\\CLSID";
// Its appearance is what StartServer() takes as the sign that clients can connect.
constexpr const char* kSocketName = "{C573B3CB-731E-49ED-9A6B-C0B20746E078}.sock";

class ServerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A build without these programs skips the tests instead of failing them. The variables
        // below must be set before the first spawn, as the programs get them from scratch_.
        for (const char* program : {"ZK3xService", "zk3xctl", "zk3xreg"})
            if (!fs::exists(desktop::Program(program)))
                GTEST_SKIP() << program << " is not built in " << desktop::BinDir();
        // Every program the test runs: its own folders, one simulated ZK32
        // unit, nothing inherited that changes them.
        scratch_.Set("ZK3X_SIM_UNITS", std::string("zk32:") + kUnitId);
        scratch_.Set("ZK3X_LOG_FILE", LogPath().string());
        // The same checks run once more with the programs on another backend.
        if (const char* driver = std::getenv("ZK3X_DRIVER"))
            scratch_.Set("ZK3X_DRIVER", driver);
    }

    fs::path LogPath() const { return scratch_.Root() / "server.log"; }
    fs::path SocketPath() const {
        return scratch_.Root() / "XDG_RUNTIME_DIR" / "zk3x" / kSocketName;
    }

    Process Spawn(const std::string& program, const std::vector<std::string>& args) {
        Process p;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed start is
        // recorded and the test goes on.
        EXPECT_TRUE(p.Start(scratch_, desktop::Program(program), args)) << program;
        return p;
    }

    // Runs a tool to its end; its status, with its standard output in `out`.
    int Run(const std::string& program, const std::vector<std::string>& args,
            std::string* out = nullptr) {
        // Ten seconds is the limit, so the server itself is run this way only with arguments that
        // make it end by itself, such as /RegServer or --help.
        return desktop::Run(scratch_, desktop::Program(program), args, out, nullptr, 10000ms);
    }

    // Starts the server and waits until its class socket exists.
    Process StartServer(const std::vector<std::string>& args = {}) {
        Process server = Spawn("ZK3xService", args);
        // Polls 1000 times at 5 ms, so it gives up after about five seconds; the check below then
        // records the failure.
        for (int i = 0; i < 1000 && !fs::exists(SocketPath()); ++i)
            std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(fs::exists(SocketPath()));
        return server;
    }

    // Any failure of the tool counts as a missing key, not only an absent one.
    bool KeyExists(const std::string& key) { return Run("zk3xreg", {"get", key}) == 0; }

    // A REG_DWORD as a signed number, or nullopt.
    std::optional<long long> Dword(const std::string& key, const std::string& name) {
        std::string out;
        if (Run("zk3xreg", {"get", key, name}, &out) != 0)
            return std::nullopt;
        const long long v = std::stoll(out);
        // Going through 32 unsigned bits accepts either spelling: 4294967271 and -25 both become
        // 0xFFFFFFE7 and come out as -25, while 48000 stays as it is.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }

    std::string Log() const { return desktop::ReadFile(LogPath()); }

    desktop::Scratch scratch_{"program-test"};
};

TEST_F(ServerProgramTest, SecondStartEndsAtOnceAndLeavesTheFirstServing) {
    Process first = StartServer();
    std::string devices;
    ASSERT_EQ(Run("zk3xctl", {"devices"}, &devices), 0);
    EXPECT_EQ(devices, "index=0 handle=1 family=8\n");

    Process second = Spawn("ZK3xService", {});
    EXPECT_EQ(second.Wait(3000ms), std::optional<int>(0));
    // Signal 0 delivers nothing and only asks whether the process still exists.
    EXPECT_EQ(::kill(first.Pid(), 0), 0);
    std::string again;
    EXPECT_EQ(Run("zk3xctl", {"put", "level", "1", "0", "-12"}), 0);
    // Each zk3xctl run is a process of its own, so the value it reads back must have been kept by
    // the first server.
    EXPECT_EQ(Run("zk3xctl", {"get", "level", "1", "0"}, &again), 0);
    EXPECT_EQ(again, "-12\n");
    EXPECT_EQ(Run("zk3xctl", {"terminate"}), 0);
    EXPECT_EQ(first.Wait(5000ms), std::optional<int>(0));
}

TEST_F(ServerProgramTest, EmbeddingStartWritesNoRegistrationAndEndsWithItsLastObject) {
    Process server = StartServer({"-EMBEDDING"});
    std::string devices;
    // This one client is both the first and the last. Another call after it could find the server
    // already gone.
    ASSERT_EQ(Run("zk3xctl", {"devices"}, &devices), 0);
    EXPECT_EQ(devices, "index=0 handle=1 family=8\n");
    // The last object went with zk3xctl: the server ends by itself.
    EXPECT_EQ(server.Wait(5000ms), std::optional<int>(0));
    // Checked after the exit, so a registration written while shutting down would be noticed too.
    EXPECT_FALSE(KeyExists(kProgIdKey));
    EXPECT_FALSE(KeyExists(kTypeLibKey));
}

TEST_F(ServerProgramTest, RegisterThenUnregisterRemovesOnlyTheTypeLibraryAndTouchesNoUnit) {
    // Without the control device the unit list fails and says so: had either
    // start opened the units, the log would show it.
    scratch_.Set("ZK3X_SIM_STATIC", "0");
    ASSERT_EQ(Run("ZK3xService", {"/RegServer"}), 0);
    EXPECT_TRUE(KeyExists(kProgIdKey));
    EXPECT_TRUE(KeyExists(kTypeLibKey));

    // Written in lower case although the help prints /UnregServer: the switch has to work in
    // either case.
    ASSERT_EQ(Run("ZK3xService", {"/unregserver"}), 0);
    EXPECT_FALSE(KeyExists(kTypeLibKey));
    EXPECT_TRUE(KeyExists(kProgIdKey));
    EXPECT_EQ(Log().find("OpenDriver"), std::string::npos) << Log();
    EXPECT_FALSE(KeyExists(kSettingsKey)) << "nothing was stored either";
}

TEST_F(ServerProgramTest, HelpPrintsTheSwitchesAndAnUnknownArgumentStartsNothing) {
    for (const char* help : {"--help", "-h", "/?"}) {
        std::string out;
        EXPECT_EQ(Run("ZK3xService", {help}, &out), 0) << help;
        EXPECT_NE(out.find("/UnregServer"), std::string::npos) << help << ": " << out;
    }
    // Status 2 tells a refused argument from the 0 of a normal end.
    for (const char* bad : {"/Bogus", "--automation", "stray"})
        EXPECT_EQ(Run("ZK3xService", {bad}), 2) << bad;
    EXPECT_FALSE(fs::exists(SocketPath())) << "no server was left serving";
    EXPECT_FALSE(KeyExists(kProgIdKey)) << "nothing was registered";
}

TEST_F(ServerProgramTest, UserStartRegistersAndRunsUntilTerminateWhichWritesEverySetting) {
    Process server = StartServer();
    // Answered only once start-up, registration included, is over.
    ASSERT_EQ(Run("zk3xctl", {"put", "level", "1", "0", "-25"}), 0);
    EXPECT_TRUE(KeyExists(kProgIdKey));
    EXPECT_TRUE(KeyExists(kTypeLibKey));
    // A user-started server outlives its objects.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(::kill(server.Pid(), 0), 0);
    // Holds only shortly after the change: the server writes changes on its own within about two
    // seconds, so a longer wait before this line would make it fail.
    EXPECT_FALSE(Dword(std::string(kSettingsKey) + "\\" + kUnitId, "Level LineAnalogIn Left"));

    ASSERT_EQ(Run("zk3xctl", {"terminate"}), 0);
    EXPECT_EQ(server.Wait(5000ms), std::optional<int>(0));
    EXPECT_EQ(Dword(std::string(kSettingsKey) + "\\" + kUnitId, "Level LineAnalogIn Left"), -25);
    // No rate was set in this test, so this is the rate the server started with.
    EXPECT_EQ(Dword(kSettingsKey, "CurrentSamplerate"), 48000);
}

TEST_F(ServerProgramTest, AKilledServerLosesNoChangeOlderThanTwoSeconds) {
    Process server = StartServer();
    ASSERT_EQ(Run("zk3xctl", {"put", "level", "1", "0", "-33"}), 0);
    // The promised two seconds plus 600 ms for a slow machine.
    std::this_thread::sleep_for(2600ms);
    // SIGKILL cannot be caught, so no exit path runs and whatever the registry holds was written
    // before this moment.
    ASSERT_EQ(::kill(server.Pid(), SIGKILL), 0);
    server.Wait(5000ms);
    EXPECT_EQ(Dword(std::string(kSettingsKey) + "\\" + kUnitId, "Level LineAnalogIn Left"), -33);

    // The next start sends the stored set back: the unit keeps what the user had.
    Process next = StartServer();
    std::string level;
    ASSERT_EQ(Run("zk3xctl", {"get", "level", "1", "0"}, &level), 0);
    EXPECT_EQ(level, "-33\n");
    EXPECT_EQ(Run("zk3xctl", {"terminate"}), 0);
    EXPECT_EQ(next.Wait(5000ms), std::optional<int>(0));
}

TEST_F(ServerProgramTest, AWmCloseFromAnotherProcessEndsThroughTheExitPath) {
    Process server = StartServer();
    ASSERT_EQ(Run("zk3xctl", {"put", "level", "1", "1", "-41"}), 0);
    // From here on this test process uses the server's folders as well. Without that, the window
    // search below would not look where the server has registered its window.
    scratch_.ApplyToThisProcess();
    HWND hidden = nullptr;
    // The server's window is known only by its process id; windows of other processes are passed
    // over.
    for (const auto& record : zk3x::window::detail::OtherTopLevels())
        if (record.process.pid == server.Pid())
            hidden = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(record.hwnd));
    // Must stop the test here, since posting to a null window would put the message in this
    // thread's own queue.
    ASSERT_NE(hidden, nullptr);
    // Posting returns at once, without waiting for the window to handle the message, so the end is
    // awaited separately.
    ASSERT_TRUE(PostMessageA(hidden, WM_CLOSE, 0, 0));
    EXPECT_EQ(server.Wait(5000ms), std::optional<int>(0));
    EXPECT_EQ(Dword(std::string(kSettingsKey) + "\\" + kUnitId, "Level LineAnalogIn Right"), -41);
}

TEST_F(ServerProgramTest, SigtermEndsThroughTheExitPathAndWritesEverySetting) {
    Process server = StartServer();
    ASSERT_EQ(Run("zk3xctl", {"put", "level", "1", "1", "-40"}), 0);
    ASSERT_EQ(Run("zk3xctl", {"put", "samplerate", "96000"}), 0);
    ASSERT_EQ(::kill(server.Pid(), SIGTERM), 0);
    // A status of 0 shows that the signal was handled and led to an ordinary exit, not that it
    // killed the process.
    EXPECT_EQ(server.Wait(5000ms), std::optional<int>(0));
    EXPECT_EQ(Dword(std::string(kSettingsKey) + "\\" + kUnitId, "Level LineAnalogIn Right"), -40);
    EXPECT_EQ(Dword(kSettingsKey, "CurrentSamplerate"), 96000);
    // An orderly end takes the socket file away, so a later StartServer() would wait for a new
    // one.
    EXPECT_FALSE(fs::exists(SocketPath()));
}

TEST_F(ServerProgramTest, OnTheFireWireBusOfAMachineWithoutAControllerItServesNoUnitsAndSaysWhy) {
    if (fs::exists("/dev/fw0"))
        GTEST_SKIP() << "this machine has a FireWire controller";
    // Replaces whatever backend SetUp() passed on, and so has to come before the server starts.
    scratch_.Set("ZK3X_DRIVER", "firewire");
    Process server = StartServer();
    std::string devices;
    ASSERT_EQ(Run("zk3xctl", {"devices"}, &devices), 0);
    // The command succeeds with an empty list: the server runs and answers although it has no unit
    // to offer.
    EXPECT_EQ(devices, "");
    ASSERT_EQ(Run("zk3xctl", {"terminate"}), 0);
    EXPECT_EQ(server.Wait(5000ms), std::optional<int>(0));
    EXPECT_NE(Log().find("[FireWire], no FireWire controller"), std::string::npos) << Log();
}

} // namespace
