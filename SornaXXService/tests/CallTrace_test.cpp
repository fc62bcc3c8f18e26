// The server's opt-in trace of the calls its clients make: the line each
// call gives, and the trace of a running server that a client drove.
#include "SornaXXService/CallTrace.h"
#include "platform/automation/dispatch_types.h"
#include "tests/support/desktop_test.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace desktop = zk3x::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zk3x::automation::CallRecord;
using zk3x::automation::InvokeKind;
using zk3x::automation::Variant;

// Each record holds the process id, member id, kind of call, arguments, status and result, in that
// order. Unsigned values come out in decimal when small (1, 192000) and in hex when large
// (0x10000000, 0xf0001234), while signed ones stay decimal (-3, -1). A put without a result reads
// "ok", a failed call shows its status in hex where the result would be, and an id without a known
// name, such as 99, is written as dispid99.
TEST(CallTraceLine, NamesTheMemberAndWritesEachValueAsItsTypeReads) {
    const std::vector<Variant> pairWrite{Variant::FromUI4(1), Variant::FromUI4(0x10000000),
                                         Variant::FromI4(-3)};
    const std::vector<Variant> muteRead{Variant::FromUI4(1), Variant::FromUI4(12)};
    const std::vector<Variant> none;
    const std::vector<Variant> window{Variant::FromUI4(0xF0001234)};
    const struct {
        CallRecord call;
        const char* line;
    } cases[] = {
        {{42, 6, InvokeKind::PropertyPut, pairWrite, 0, {}},
         "pid=42 Level put 1 0x10000000 -3 = ok"},
        {{42, 7, InvokeKind::PropertyGet, muteRead, 0, Variant::FromI1(-1)},
         "pid=42 Mute get 1 12 = -1"},
        {{7, 2, InvokeKind::Method, none, 0, Variant::FromUI4(1)}, "pid=7 GetNumDevices call = 1"},
        {{7, 5, InvokeKind::PropertyGet, none, 0, Variant::FromUI4(192000)},
         "pid=7 SampleRate get = 192000"},
        {{7, 1, InvokeKind::Method, window, 0, Variant::FromUI4(0)},
         "pid=7 SetNotificationHandle call 0xf0001234 = 0"},
        {{7, 6, InvokeKind::PropertyPut, muteRead, zk3x::automation::status::kBadParamCount, {}},
         "pid=7 Level put 1 12 = error 0x8002000e"},
        {{7, 99, InvokeKind::Method, none, zk3x::automation::status::kMemberNotFound, {}},
         "pid=7 dispid99 call = error 0x80020003"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallTrace::Describe(c.call), c.line);
}

TEST(CallTraceProgram, AServerStartedWithATraceWritesEveryCallOfItsClients) {
    for (const char* program : {"ZK3xService", "zk3xctl"})
        if (!fs::exists(desktop::Program(program)))
            GTEST_SKIP() << program << " is not built in " << desktop::BinDir();
    desktop::Scratch scratch("trace-test");
    scratch.Set("ZK3X_SIM_UNITS", "zk32:0001A2B3C4D5E6F7");
    const fs::path trace = scratch.Root() / "calls.txt";
    // Both settings are made before Start, because a process that already runs would not see them.
    scratch.Set("ZK3X_TRACE_CALLS", trace.string());

    desktop::Process server;
    ASSERT_TRUE(server.Start(scratch, desktop::Program("ZK3xService")));
    auto ctl = [&](const std::vector<std::string>& args) {
        return desktop::Run(scratch, desktop::Program("zk3xctl"), args);
    };
    bool up = false;
    // The server needs a moment before it can answer, so the client is run until it exits with 0.
    // With 400 tries and 25 ms after each failure, the test waits at least 10 s before it gives
    // up.
    for (int i = 0; i < 400 && !up; ++i) {
        up = ctl({"devices"}) == 0;
        if (!up)
            std::this_thread::sleep_for(25ms);
    }
    ASSERT_TRUE(up);
    // The get has to read back the -3 that the put wrote, although the put selects its target with
    // 0x10000000 and the get with 0.
    ASSERT_EQ(ctl({"put", "Level", "1", "0x10000000", "-3"}), 0);
    ASSERT_EQ(ctl({"get", "Level", "1", "0"}), 0);
    // The server is ended and its exit awaited before the file is read, so no line can still be on
    // its way.
    ASSERT_EQ(ctl({"terminate"}), 0);
    ASSERT_TRUE(server.Wait(10s).has_value());

    std::vector<std::string> lines;
    std::istringstream in(desktop::ReadFile(trace));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The lines of the put and the get: time, process, call.
    std::vector<std::string> tails;
    for (const std::string& line : lines) {
        // The time fills the 24 characters before "pid=". This check has to stop the test on a
        // short line, since the index and compare calls below reach that far.
        ASSERT_GT(line.size(), 24u) << line;
        EXPECT_EQ(line[4], '-') << line;
        EXPECT_EQ(line[10], 'T') << line;
        EXPECT_EQ(line.compare(24, 4, "pid="), 0) << line;
        const auto member = line.find(' ', 24);
        ASSERT_NE(member, std::string::npos);
        // 28 is 24 plus the four characters of "pid=", so the substring is the bare number. It
        // must differ from the server's own id: the trace names the calling process, and each
        // zk3xctl run is a separate one.
        EXPECT_NE(line.substr(28, member - 28), std::to_string(server.Pid())) << line;
        tails.push_back(line.substr(member + 1));
    }
    // Searches all lines instead of fixed positions, because the number of start-up polls varies
    // from run to run.
    const auto has = [&](const std::string& tail) {
        return std::find(tails.begin(), tails.end(), tail) != tails.end();
    };
    EXPECT_TRUE(has("Level put 1 0x10000000 -3 = ok")) << desktop::ReadFile(trace);
    EXPECT_TRUE(has("Level get 1 0 = -3")) << desktop::ReadFile(trace);
    EXPECT_TRUE(has("Terminate call = ok")) << desktop::ReadFile(trace);
}

TEST(CallTraceProgram, NoTraceWithoutTheSetting) {
    ::unsetenv("ZK3X_TRACE_CALLS");
    EXPECT_EQ(CallTrace::FromEnvironment(), nullptr);
    // Nothing creates this folder, so the file's parent is missing and the open has to fail. The
    // result is the same null as with no setting at all.
    const fs::path folder = fs::temp_directory_path() / "zk3x-trace-unwritable-none";
    ::setenv("ZK3X_TRACE_CALLS", (folder / "missing" / "calls.txt").c_str(), 1);
    EXPECT_EQ(CallTrace::FromEnvironment(), nullptr) << "a file that can't be made: no trace";
    ::unsetenv("ZK3X_TRACE_CALLS");
}

} // namespace
