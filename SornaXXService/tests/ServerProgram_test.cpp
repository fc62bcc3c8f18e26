// The ZK3xService program itself, started as a user or a client would start
// it, each run with folders of its own: one copy only, what each command
// line registers, and the settings written at the end however it ends.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kUnitId = "0001A2B3C4D5E6F7";
constexpr const char* kSettingsKey = "HKCU\\Software\\KORVEL Corporation\\SornaFWService\\Settings";
constexpr const char* kTypeLibKey = "HKCR\\TypeLib\\{D3B88DA4-DE9C-47BC-A81C-E403A4E0EC58}\\1.0";
constexpr const char* kProgIdKey = "HKCR\\ZK3XFW.Service\\CLSID";
constexpr const char* kSocketName = "{C573B3CB-731E-49ED-9A6B-C0B20746E078}.sock";

class ServerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The programs: $ZK3X_BIN_DIR, else bin/ beside this test's tests/.
        if (const char* bin = std::getenv("ZK3X_BIN_DIR"))
            bin_ = bin;
        else
            bin_ = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
        for (const char* program : {"ZK3xService", "zk3xctl", "zk3xreg"})
            if (!fs::exists(bin_ / program))
                GTEST_SKIP() << program << " is not built in " << bin_;
        char pattern[] = "/tmp/zk3x-program-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The environment of every program the test runs: its own folders,
        // one simulated ZK32 unit, nothing inherited that changes them.
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("XDG_", 0) == 0 || entry.rfind("ZK3X_", 0) == 0)
                continue;
            env_.push_back(entry);
        }
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
            fs::create_directories(root_ / name);
            env_.push_back(std::string(name) + "=" + (root_ / name).string());
        }
        fs::permissions(root_ / "XDG_RUNTIME_DIR", fs::perms::owner_all);
        env_.push_back(std::string("ZK3X_SIM_UNITS=zk32:") + kUnitId);
        env_.push_back("ZK3X_LOG_FILE=" + LogPath().string());
    }

    void TearDown() override {
        for (pid_t pid : started_)
            if (::kill(pid, 0) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        std::error_code ignored;
        if (!root_.empty())
            fs::remove_all(root_, ignored);
    }

    fs::path LogPath() const { return root_ / "server.log"; }
    fs::path SocketPath() const { return root_ / "XDG_RUNTIME_DIR" / "zk3x" / kSocketName; }

    pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
                int stdoutFd = -1) {
        std::vector<std::string> argv{(bin_ / program).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> av, ev;
        for (auto& a : argv)
            av.push_back(a.data());
        av.push_back(nullptr);
        for (auto& e : env_)
            ev.push_back(e.data());
        ev.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, av[0], &actions, nullptr, av.data(), ev.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << std::strerror(rc);
        if (rc == 0)
            started_.push_back(pid);
        return pid;
    }

    // The exit status, or nullopt when the process is still running after `limit`.
    static std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (r < 0 || std::chrono::steady_clock::now() > end)
                return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
    }

    // Runs a tool to its end; its status, with its standard output in `out`.
    int Run(const std::string& program, const std::vector<std::string>& args,
            std::string* out = nullptr) {
        const fs::path capture = root_ / "out.txt";
        std::FILE* file = std::fopen(capture.c_str(), "w");
        const pid_t pid = Spawn(program, args, fileno(file));
        std::fclose(file);
        const auto status = WaitExit(pid, 10000ms);
        if (out != nullptr) {
            std::ifstream in(capture);
            std::stringstream text;
            text << in.rdbuf();
            *out = text.str();
        }
        return status.value_or(-1);
    }

    // Starts the server and waits until its class socket exists.
    pid_t StartServer(const std::vector<std::string>& args = {}) {
        const pid_t pid = Spawn("ZK3xService", args);
        for (int i = 0; i < 1000 && !fs::exists(SocketPath()); ++i)
            std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(fs::exists(SocketPath()));
        return pid;
    }

    bool KeyExists(const std::string& key) { return Run("zk3xreg", {"get", key}) == 0; }

    // A REG_DWORD as a signed number, or nullopt.
    std::optional<long long> Dword(const std::string& key, const std::string& name) {
        std::string out;
        if (Run("zk3xreg", {"get", key, name}, &out) != 0)
            return std::nullopt;
        const long long v = std::stoll(out);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }

    std::string Log() const {
        std::ifstream in(LogPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path bin_;
    fs::path root_;
    std::vector<std::string> env_;
    std::vector<pid_t> started_;
};

TEST_F(ServerProgramTest, SecondStartEndsAtOnceAndLeavesTheFirstServing) {
    const pid_t first = StartServer();
    std::string devices;
    ASSERT_EQ(Run("zk3xctl", {"devices"}, &devices), 0);
    EXPECT_EQ(devices, "index=0 handle=1 family=8\n");

    const pid_t second = Spawn("ZK3xService", {});
    EXPECT_EQ(WaitExit(second, 3000ms), std::optional<int>(0));
    EXPECT_EQ(::kill(first, 0), 0);
    std::string again;
    EXPECT_EQ(Run("zk3xctl", {"put", "level", "1", "0", "-12"}), 0);
    EXPECT_EQ(Run("zk3xctl", {"get", "level", "1", "0"}, &again), 0);
    EXPECT_EQ(again, "-12\n");
    EXPECT_EQ(Run("zk3xctl", {"terminate"}), 0);
    EXPECT_EQ(WaitExit(first), std::optional<int>(0));
}

TEST_F(ServerProgramTest, EmbeddingStartWritesNoRegistrationAndEndsWithItsLastObject) {
    const pid_t server = StartServer({"-EMBEDDING"});
    std::string devices;
    ASSERT_EQ(Run("zk3xctl", {"devices"}, &devices), 0);
    EXPECT_EQ(devices, "index=0 handle=1 family=8\n");
    // The last object went with zk3xctl: the server ends by itself.
    EXPECT_EQ(WaitExit(server), std::optional<int>(0));
    EXPECT_FALSE(KeyExists(kProgIdKey));
    EXPECT_FALSE(KeyExists(kTypeLibKey));
}

TEST_F(ServerProgramTest, RegisterThenUnregisterRemovesOnlyTheTypeLibraryAfterTheUnitList) {
    ASSERT_EQ(Run("ZK3xService", {"/RegServer"}), 0);
    EXPECT_TRUE(KeyExists(kProgIdKey));
    EXPECT_TRUE(KeyExists(kTypeLibKey));

    // Without the control device the unit list fails, and says so: proof
    // that it was built before the command line was read.
    env_.push_back("ZK3X_SIM_STATIC=0");
    ASSERT_EQ(Run("ZK3xService", {"/unregserver"}), 0);
    EXPECT_FALSE(KeyExists(kTypeLibKey));
    EXPECT_TRUE(KeyExists(kProgIdKey));
    EXPECT_NE(Log().find("[CSornaFWServiceApp::OpenDriver], Unable to open static device instance"),
              std::string::npos)
        << Log();
}

TEST_F(ServerProgramTest, UserStartRegistersAndRunsUntilTerminateWhichWritesEverySetting) {
    const pid_t server = StartServer();
    // Answered only once start-up, registration included, is over.
    ASSERT_EQ(Run("zk3xctl", {"put", "level", "1", "0", "-25"}), 0);
    EXPECT_TRUE(KeyExists(kProgIdKey));
    EXPECT_TRUE(KeyExists(kTypeLibKey));
    // A user-started server outlives its objects.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(::kill(server, 0), 0);
    EXPECT_FALSE(Dword(std::string(kSettingsKey) + "\\" + kUnitId, "Level LineAnalogIn Left"));

    ASSERT_EQ(Run("zk3xctl", {"terminate"}), 0);
    EXPECT_EQ(WaitExit(server), std::optional<int>(0));
    EXPECT_EQ(Dword(std::string(kSettingsKey) + "\\" + kUnitId, "Level LineAnalogIn Left"), -25);
    EXPECT_EQ(Dword(kSettingsKey, "CurrentSamplerate"), 48000);
}

TEST_F(ServerProgramTest, SigtermEndsThroughTheExitPathAndWritesEverySetting) {
    const pid_t server = StartServer();
    ASSERT_EQ(Run("zk3xctl", {"put", "level", "1", "1", "-40"}), 0);
    ASSERT_EQ(Run("zk3xctl", {"put", "samplerate", "96000"}), 0);
    ASSERT_EQ(::kill(server, SIGTERM), 0);
    EXPECT_EQ(WaitExit(server), std::optional<int>(0));
    EXPECT_EQ(Dword(std::string(kSettingsKey) + "\\" + kUnitId, "Level LineAnalogIn Right"), -40);
    EXPECT_EQ(Dword(kSettingsKey, "CurrentSamplerate"), 96000);
    EXPECT_FALSE(fs::exists(SocketPath()));
}

} // namespace
