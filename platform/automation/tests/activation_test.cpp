/*
 * Exercises the way from a registered class to a running server process, then command-line
 * splitting and switch parsing on their own. The fixture writes the test class to the registry,
 * and the tests create objects through DispatchDriver, which starts or finds the real test server
 * program. PidOf notes each server's process so that TearDown can kill it. Registry keys,
 * activation limits and the list of known classes outlast a single test, so the fixture resets
 * them. Waits for a process are polled against a deadline, so a failure ends the test instead of
 * hanging it.
 */
#include "platform/automation/activation.h"
#include "platform/automation/class_registration.h"
#include "platform/automation/command_line.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/automation/guid_string.h"
#include "platform/automation/server_switches.h"
#include "platform/automation/tests/scratch_dirs.h"
#include "platform/automation/tests/test_class.h"
#include "platform/automation/unix_socket.h"
#include "platform/settings/registry.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <thread>

namespace zk3x::automation::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads a string value below HKEY_CLASSES_ROOT; a null name means the key's default value. A
// missing key and a missing value both give nullopt, which lets the tests check removal with
// EXPECT_FALSE.
std::optional<std::string> ReadDefault(const std::string& path, const char* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char data[512];
    DWORD size = sizeof data, type = 0;
    const auto rc =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(data);
}

class ActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an interrupted earlier run may have left, so that each test starts with the
        // class unregistered.
        Unregister();
        SetActivationLimits({10000ms, 1000ms});
        server_ = OwnProgramDir() / kTestServerProgram;
        ASSERT_TRUE(std::filesystem::exists(server_)) << server_;
    }
    void TearDown() override {
        // Servers that a test left running end with it.
        for (pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        // Nothing is taken out of pids_ here, so a test that noted a server spends all 100 rounds
        // of 5 ms, about half a second, on reaping; a test that noted none skips the loop.
        for (int i = 0; i < 100 && !pids_.empty(); ++i) {
            ReapStartedServers();
            std::this_thread::sleep_for(5ms);
        }
        SetActivationLimits({});
        ForgetKnownClass(kTestClsid);
        Unregister();
    }
    static void Unregister() {
        // The results are ignored because a test may have registered only some of these keys, or
        // none.
        for (const std::string& key :
             {std::string(kTestProgId), "CLSID\\" + GuidToString(kTestClsid),
              "TypeLib\\" + GuidToString(kTestTypeLib),
              "Interface\\" + GuidToString(kTestInterface)})
            RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    }
    // Registers the server normally, then overwrites its command if there are extra switches:
    // "--exit 3" gives the quoted path followed by /Automation --exit 3. The order matters, since
    // registering last would write the plain command again. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void RegisterWith(const std::string& extra = "") {
        ASSERT_TRUE(RegisterLocalServer(TestRegistration(), server_));
        if (!extra.empty()) {
            HKEY key = nullptr;
            const std::string path = "CLSID\\" + GuidToString(kTestClsid) + "\\LocalServer32";
            ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            const std::string command = QuoteArgument(server_.native()) + " /Automation " + extra;
            // The size includes the terminating null, as REG_SZ data requires.
            RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>(command.size() + 1));
            RegCloseKey(key);
        }
    }
    // Asks the server itself for its process id, so it needs a live connection. Several tests call
    // it just to have the process noted for TearDown and ignore the result.
    std::uint32_t PidOf(DispatchDriver& d) {
        const auto pid = d.Call<std::uint32_t>(dispid::GetPid);
        pids_.insert(static_cast<pid_t>(pid));
        return pid;
    }

    ScratchDirs& dirs_ = ProcessScratchDirs();
    std::filesystem::path server_;
    std::set<pid_t> pids_;
};

TEST_F(ActivationTest, RegistrationIsLaidOutAsTheComponentSystemKeepsIt) {
    // Nothing is started in this test, so the path need not exist. Its spaces check that the
    // command is stored quoted; otherwise the split below would give more than two arguments.
    const auto spaced = dirs_.Root() / "Program Files" / "ZK3x Server";
    ASSERT_TRUE(RegisterLocalServer(TestRegistration(), spaced));
    const std::string clsid = GuidToString(kTestClsid);
    const std::string lib = "TypeLib\\" + GuidToString(kTestTypeLib) + "\\1.0";
    const std::string iid = "Interface\\" + GuidToString(kTestInterface);
    EXPECT_EQ(ReadDefault(std::string(kTestProgId) + "\\CLSID"), clsid);
    EXPECT_EQ(ReadDefault("CLSID\\" + clsid + "\\ProgID"), kTestProgId);
    const auto command = ReadDefault("CLSID\\" + clsid + "\\LocalServer32");
    ASSERT_TRUE(command);
    EXPECT_EQ(SplitCommandLine(*command),
              (std::vector<std::string>{spaced.native(), "/Automation"}));
    EXPECT_EQ(ReadDefault(lib), "TestServer");
    EXPECT_EQ(ReadDefault(lib + "\\0\\win64"), spaced.native());
    EXPECT_EQ(ReadDefault(iid), "ITestServer");
    EXPECT_EQ(ReadDefault(iid + "\\TypeLib", "Version"), "1.0");
    EXPECT_EQ(ClassFromProgId(kTestProgId), std::optional<CLSID>(kTestClsid));

    ASSERT_TRUE(UnregisterTypeLib(kTestTypeLib, 1, 0));
    EXPECT_FALSE(ReadDefault(lib));
    // Version 1.0 was the only one, so the library's own key has to go with it.
    EXPECT_FALSE(ReadDefault("TypeLib\\" + GuidToString(kTestTypeLib)));
    EXPECT_FALSE(ReadDefault(iid));
    // The class stays registered.
    EXPECT_EQ(ReadDefault(std::string(kTestProgId) + "\\CLSID"), clsid);
    EXPECT_EQ(ReadDefault("CLSID\\" + clsid + "\\LocalServer32"), command);
    EXPECT_TRUE(UnregisterTypeLib(kTestTypeLib, 1, 0)); // again: nothing left to remove
}

TEST_F(ActivationTest, CreationStartsTheRegisteredServerOnceAndItEndsWithItsLastObject) {
    RegisterWith();
    DispatchDriver a, b;
    ASSERT_TRUE(a.CreateDispatch(kTestProgId));
    ASSERT_TRUE(b.CreateDispatch(kTestProgId));
    const auto pid = PidOf(a);
    EXPECT_NE(pid, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(PidOf(b), pid);
    // Both objects are counted by the same process, which shows that the second creation joined
    // the running server.
    EXPECT_EQ(a.Call<std::uint32_t>(dispid::ObjectCount), 2u);
    a.ReleaseDispatch();
    b.ReleaseDispatch();
    const auto end = Clock::now() + 5s;
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still counts as
    // existing, so the loop has to reap as well as wait.
    while (::kill(static_cast<pid_t>(pid), 0) == 0 && Clock::now() < end) {
        ReapStartedServers();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "server still runs";
    // A server that ends in order removes its socket file; one that is killed can't, as a later
    // test shows.
    EXPECT_FALSE(std::filesystem::exists(ServerSocketPath(kTestClsid)));
}

// False once the process has ended and been collected (a zombie still has
// its /proc entry).
bool WaitUntilCollected(pid_t pid) {
    // Unlike the fixture's loops, this one doesn't call ReapStartedServers, so it succeeds only if
    // ended servers are collected without the test's help.
    const auto entry = "/proc/" + std::to_string(pid);
    const auto end = Clock::now() + 5s;
    while (std::filesystem::exists(entry) && Clock::now() < end)
        std::this_thread::sleep_for(5ms);
    return !std::filesystem::exists(entry);
}

TEST_F(ActivationTest, StartedServersThatEndAreCollectedWhileTheClientLives) {
    // The client's own child: its exit status stays the client's to collect.
    const pid_t own = ::fork();
    ASSERT_GE(own, 0);
    // _exit leaves the forked copy at once, without running the test program's exit handlers or
    // flushing output buffers it shares with the parent.
    if (own == 0)
        ::_exit(7);

    RegisterWith();
    DispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch(kTestProgId));
    const auto released = static_cast<pid_t>(PidOf(d));
    d.ReleaseDispatch(); // its last object: the server ends
    EXPECT_TRUE(WaitUntilCollected(released)) << "a server that ended is left a zombie";
    // The first server has been collected by now, so this creation needs a new process, which is
    // then killed instead of released.
    ASSERT_TRUE(d.CreateDispatch(kTestProgId));
    const auto killed = static_cast<pid_t>(PidOf(d));
    ::kill(killed, SIGKILL);
    EXPECT_TRUE(WaitUntilCollected(killed)) << "a killed server is left a zombie";
    // Started directly rather than through a creation, because this server exits with status 3
    // before it serves anything.
    const pid_t failed = SpawnDetached({server_.native(), "/Automation", "--exit", "3"});
    ASSERT_GT(failed, 0);
    EXPECT_TRUE(WaitUntilCollected(failed)) << "a server that could not start is left a zombie";

    int status = 0;
    // A collector that waited for any child would already have taken this status, and waitpid
    // would fail here. Getting 7 back shows that only started servers are collected.
    ASSERT_EQ(::waitpid(own, &status, 0), own);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

TEST_F(ActivationTest, AnUnregisteredClassIsStartedFromBesideTheProgram) {
    DispatchDriver d;
    EXPECT_FALSE(d.CreateDispatch(kTestProgId));
    EXPECT_EQ(d.LastCreateStatus(), status::kClassNotRegistered);
    // From here on the class is known to the process although the registry still has no entry for
    // it, so the same creation now succeeds.
    AddKnownClass(TestRegistration());
    ASSERT_TRUE(d.CreateDispatch(kTestProgId));
    PidOf(d);
    // A registration that points at a server that is gone falls back too.
    ASSERT_TRUE(RegisterLocalServer(TestRegistration(), dirs_.Root() / "moved" / "server"));
    // The first server must end, or the next creation could simply connect to it and never try the
    // registered path that doesn't exist.
    d.Call(dispid::Terminate);
    d.ReleaseDispatch();
    DispatchDriver again;
    const auto end = Clock::now() + 5s;
    bool ok = false;
    // A creation may fail while the first server is still shutting down, so it is repeated for up
    // to 5 s.
    while (!ok && Clock::now() < end)
        ok = again.CreateDispatch(kTestProgId);
    ASSERT_TRUE(ok);
    PidOf(again);
}

TEST_F(ActivationTest, AServerThatNeverServesIsAQuickCreationFailure) {
    struct Case {
        const char* what;
        std::string extra;
        std::filesystem::path program;
    } cases[] = {
        {"ends at once", "--exit 3", server_},
        {"does not exist", "", dirs_.Root() / "nowhere"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(RegisterLocalServer(TestRegistration(), c.program));
        // Replaces the registration just made with one that carries the switches. RegisterWith
        // uses server_, which is also this case's program.
        if (!c.extra.empty())
            RegisterWith(c.extra);
        DispatchDriver d;
        const auto start = Clock::now();
        EXPECT_FALSE(d.CreateDispatch(kTestProgId)) << c.what;
        EXPECT_EQ(d.LastCreateStatus(), status::kServerExecFailure) << c.what;
        // Well before the 10 s start limit: the grace after the exit, or nothing.
        EXPECT_LT(Clock::now() - start, 5s) << c.what;
        EXPECT_FALSE(d.IsDispatched());
        // A driver that never got an object answers with a zero value and doesn't throw, unlike
        // one whose server died after connecting.
        EXPECT_EQ(d.Call<std::uint32_t>(dispid::GetPid), 0u);
    }
}

TEST_F(ActivationTest, AServerThatDoesNotComeUpInTimeFailsTheCreation) {
    // The server starts serving only after 3000 ms, ten times the 300 ms allowed for the start.
    RegisterWith("--serve-after 3000");
    SetActivationLimits({300ms, 100ms});
    DispatchDriver d;
    const auto start = Clock::now();
    EXPECT_FALSE(d.CreateDispatch(kTestProgId));
    // The bound of 2 s lies below the server's 3 s delay, so the failure must come from the limit
    // and not from waiting until the server was up.
    EXPECT_LT(Clock::now() - start, 2s);
    // The late server does serve in the end; it is stopped through its object.
    SetActivationLimits({10000ms, 1000ms});
    ASSERT_TRUE(d.CreateDispatch(kTestProgId));
    PidOf(d);
}

TEST_F(ActivationTest, ClientsActivatingTogetherShareOneServer) {
    // The delay keeps the server from answering while the four clients arrive, so they all meet a
    // server that is still starting.
    RegisterWith("--serve-after 200");
    constexpr int kClients = 4;
    std::vector<std::future<std::uint32_t>> pids;
    // Sized before the threads start: each one holds a reference to its element, which a growing
    // vector would invalidate.
    std::vector<DispatchDriver> drivers(kClients);
    for (int i = 0; i < kClients; ++i)
        pids.push_back(std::async(std::launch::async, [&d = drivers[i]] {
            // PidOf isn't used here because it changes pids_, which has no lock; the ids are added
            // after all threads have delivered. A failed creation is reported as 0.
            return d.CreateDispatch(kTestProgId) ? d.Call<std::uint32_t>(dispid::GetPid) : 0u;
        }));
    std::set<std::uint32_t> servers;
    for (auto& p : pids)
        servers.insert(p.get());
    for (auto pid : servers)
        pids_.insert(static_cast<pid_t>(pid));
    // Equal ids collapse into one entry. If all four clients failed, the set would be {0} and also
    // have size 1, so the next check rules that out.
    EXPECT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers.count(0), 0u) << "a client failed";
    // The drivers still hold their objects, so the shared server must count 4.
    EXPECT_EQ(drivers[0].Call<std::uint32_t>(dispid::ObjectCount),
              static_cast<std::uint32_t>(kClients));
}

TEST_F(ActivationTest, AKilledServersSocketIsTakenOverByTheNextServer) {
    RegisterWith();
    DispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch(kTestProgId));
    const auto first = PidOf(d);
    ::kill(static_cast<pid_t>(first), SIGKILL);
    try {
        d.Call<std::uint32_t>(dispid::GetPid);
        ADD_FAILURE() << "no error from a dead server";
    } catch (const DispatchError& e) {
        EXPECT_EQ(e.Code(), status::kDisconnected);
    }
    // The killed process had no chance to remove its socket file, so the next creation finds a
    // file that nobody listens on and must start a new server all the same.
    EXPECT_TRUE(std::filesystem::exists(ServerSocketPath(kTestClsid)));
    DispatchDriver next;
    ASSERT_TRUE(next.CreateDispatch(kTestProgId));
    EXPECT_NE(PidOf(next), first);
}

TEST_F(ActivationTest, AServerThatDiesDuringACallRaises) {
    RegisterWith();
    DispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch(kTestProgId));
    // The process is noted first, since it can't be asked for its id after the crash.
    PidOf(d);
    EXPECT_THROW(d.Call(dispid::Crash), DispatchError);
}

TEST(CommandLine, SplitsWithoutAShell) {
    // Characters special to a shell, such as ; and $( and backquotes, stay ordinary text, and only
    // blanks outside quotes separate arguments. A quoted pair with nothing in it still counts as
    // an empty argument, while an empty line gives none.
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"/opt/zk3x/ZK3xService /Automation", {"/opt/zk3x/ZK3xService", "/Automation"}},
        {"\"/opt/my dir/ZK3xService\" /Automation", {"/opt/my dir/ZK3xService", "/Automation"}},
        {"  a\t b  ", {"a", "b"}},
        {"a;rm -rf x", {"a;rm", "-rf", "x"}},
        {"$(touch x) `y`", {"$(touch", "x)", "`y`"}},
        {"\"say \\\"hi\\\"\" \"\"", {"say \"hi\"", ""}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
    // Quoting and splitting must be inverses. The empty string is the edge case: unquoted, it
    // would vanish from the line.
    for (const char* arg : {"plain", "with space", "quote\"in", "back\\slash", ""})
        EXPECT_EQ(SplitCommandLine(QuoteArgument(arg)), std::vector<std::string>{arg});
}

TEST(ServerSwitchesTest, RecognisesTheComponentSystemSwitches) {
    // Mixes both lead characters with lower and upper case. The first entry is the program name
    // and is skipped.
    const char* argv[] = {"ZK3xService", "-automation", "/UNREGSERVER", "/Embedding", "file"};
    auto s = ParseServerSwitches(5, argv);
    EXPECT_TRUE(s.automation);
    EXPECT_TRUE(s.embedding);
    EXPECT_TRUE(s.unregisterServer);
    EXPECT_FALSE(s.registerServer);
    EXPECT_TRUE(s.StartedForObject());
    const char* none[] = {"ZK3xService", "/Regserver", "Automation"};
    s = ParseServerSwitches(3, none);
    EXPECT_FALSE(s.StartedForObject());
    EXPECT_TRUE(s.registerServer);
    EXPECT_EQ(s.unknown, "Automation") << "a word without its slash is no switch";

    struct Case {
        std::vector<std::string_view> args;
        bool help;
        std::string unknown;
    };
    // With two unknown switches, "-Bogus" is kept and "/x" is ignored. "--automation" loses only
    // one dash, and the remaining "-automation" matches no name, so it is reported whole.
    for (const Case& c :
         {Case{{"--help"}, true, ""}, Case{{"-h"}, true, ""}, Case{{"/?"}, true, ""},
          Case{{"/Automation", "-Bogus", "/x"}, false, "-Bogus"},
          Case{{"--automation"}, false, "--automation"}, Case{{}, false, ""}}) {
        const auto parsed = ParseServerSwitches(c.args);
        EXPECT_EQ(parsed.help, c.help) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(parsed.unknown, c.unknown) << (c.args.empty() ? "" : c.args[0]);
    }
}

} // namespace
} // namespace zk3x::automation::test
