// Clients that come and go while the unit keeps changing: the server keeps
// answering, and every client that is alive and registered when a change is
// reported hears of it, also when another client dies in the middle of
// being told.
#include "SornaXXService/tests/AutomationServerTest.h"
#include "platform/automation/automation_log.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zk3x::server::testing {
namespace {

namespace id = sfw::Dispid;

// The simulated ZK32 unit's one stream; its state tags each round.
constexpr std::uint8_t kStream = 1;
constexpr const char* kChildRole = "ZK3X_RELIABILITY_CHILD";
// Where the client process reports (its standard output is the test's).
constexpr int kReportFd = 3;

// A client on a thread of its own, with its own window and queue.
struct ThreadClient {
    std::atomic<bool> expects{false}; // alive and registered for this round
    std::atomic<bool> checked{false}; // its registration is known for sure
    std::atomic<bool> heard{false};
    std::atomic<int> wrongValues{0};
    std::atomic<int> callFailures{0};
};

thread_local ThreadClient* currentClient = nullptr;
// The value this round's change carries.
std::atomic<DWORD> roundValue{0};

LRESULT ThreadClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA || currentClient == nullptr)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    sfw::NotificationPayload payload{};
    std::memcpy(&payload, data->lpData, sizeof payload);
    // A walk that began in an earlier round may still bring its value.
    if (wParam == sfw::Notify::STREAM_STATUS && payload.device != 1)
        ++currentClient->wrongValues;
    if (wParam == sfw::Notify::STREAM_STATUS && payload.value == roundValue)
        currentClient->heard = true;
    return 1;
}

HWND MakeWindow() {
    WNDCLASSEXA existing{};
    if (!GetClassInfoExA(nullptr, "ReliabilityClient", &existing)) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ThreadClientProc;
        wc.lpszClassName = "ReliabilityClient";
        RegisterClassExA(&wc);
    }
    return CreateWindowExA(0, "ReliabilityClient", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           nullptr, nullptr);
}

void Pump() {
    window::ServePendingSends();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// A barrier whose waiters keep serving their windows: a client must never
// stop answering, or the server's worker waits on it.
class PumpingBarrier {
public:
    explicit PumpingBarrier(int count) : count_(count) {}
    void Wait(bool pump) {
        const int generation = generation_;
        if (++arrived_ == count_) {
            arrived_ = 0;
            ++generation_;
            return;
        }
        while (generation_ == generation) {
            if (pump)
                Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

private:
    const int count_;
    std::atomic<int> arrived_{0};
    std::atomic<int> generation_{0};
};

TEST_F(AutomationServerTest, ChurningClientsEachHearEveryChangeWhileRegistered) {
    StartServer();
    constexpr int kClients = 8;
    constexpr int kRounds = 120;
    ThreadClient clients[kClients];
    std::atomic<bool> roundOver{false};
    PumpingBarrier sync(kClients + 1);

    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            ThreadClient& me = clients[i];
            currentClient = &me;
            std::mt19937 random(1234u + static_cast<unsigned>(i));
            const HWND window = MakeWindow();
            const auto windowId = static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(window));
            auto driver = std::make_unique<automation::DispatchDriver>();
            bool registered = false;
            for (int round = 0; round < kRounds; ++round) {
                // Changes of its own: connect, drop, register, unregister, call.
                bool dropped = false;
                try {
                    if (!driver->IsDispatched()) {
                        if (random() % 4 != 0 && driver->CreateDispatch(sfw::kProgId))
                            registered = false;
                    } else if (random() % 6 == 0) {
                        if (random() % 2 == 0)
                            driver->ReleaseDispatch();
                        else
                            driver = std::make_unique<automation::DispatchDriver>();
                        dropped = registered;
                        registered = false;
                    }
                    if (driver->IsDispatched()) {
                        if (random() % 3 == 0) {
                            registered = !registered;
                            driver->Call<std::uint32_t>(id::SetNotificationHandle,
                                                        registered ? windowId : 0u);
                        }
                        if (driver->Call<std::uint32_t>(id::GetNumDevices) != 1)
                            ++me.callFailures;
                        driver->SetProperty(id::Level, 1u, 2u,
                                            -static_cast<std::int32_t>(random() % 60));
                    }
                } catch (const automation::DispatchError&) {
                    ++me.callFailures;
                }
                me.expects = driver->IsDispatched() && registered;
                // A dropped registration goes when the server reads the
                // drop; until then the window may still be told.
                me.checked = !dropped;
                me.heard = false;
                sync.Wait(true);
                while (!roundOver) {
                    Pump();
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                sync.Wait(true);
            }
            driver.reset();
            DestroyWindow(window);
        });

    int missed = 0, unexpected = 0;
    std::string missedRounds;
    for (int round = 0; round < kRounds; ++round) {
        // Never the unit's starting state, which would be no change at all.
        const auto value = static_cast<DWORD>(0x20 + round % 64);
        roundValue = value;
        roundOver = false;
        sync.Wait(false); // the clients have made their changes
        ASSERT_TRUE(Sim().SetStreamState(kUnitId, kStream, static_cast<std::uint8_t>(value)));
        auto allHeard = [&] {
            for (auto& c : clients)
                if (c.expects && !c.heard)
                    return false;
            return true;
        };
        // The unit's report of the change must be in as well: the worker
        // registers the unit's notification again before it reports, and the
        // next round's change would go unnoticed while it is not registered.
        auto reported = [&] { return lastStreamValue_.load() == value; };
        for (int i = 0; i < 5000 && !(allHeard() && reported()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A little longer, so that a wrong delivery would have happened too.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int i = 0; i < kClients; ++i) {
            auto& c = clients[i];
            if (c.expects && !c.heard) {
                ++missed;
                // What the server was told, to tell a lost report from a lost delivery.
                missedRounds += "round " + std::to_string(round) + " client " + std::to_string(i) +
                                ": the units last reported " +
                                std::to_string(lastStreamValue_.load()) + ", this round's value " +
                                std::to_string(value) + "\n";
            }
            if (!c.expects && c.checked && c.heard)
                ++unexpected;
        }
        roundOver = true;
        sync.Wait(false);
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(missed, 0) << missedRounds;
    EXPECT_EQ(unexpected, 0);
    for (auto& c : clients) {
        EXPECT_EQ(c.wrongValues, 0);
        EXPECT_EQ(c.callFailures, 0);
    }
    // The server still answers a new client.
    Client& late = Connect();
    EXPECT_EQ(late.driver.Call<std::uint32_t>(id::GetNumDevices), 1u);
}

// The client process of the next test: it registers, and in its first
// notification it says so on its report descriptor and then never returns.
TEST(ReliabilityChildProcess, HangsInItsFirstNotification) {
    if (std::getenv(kChildRole) == nullptr)
        GTEST_SKIP() << "run by ClientKilledWhileBeingToldHoldsUpNoOne";
    static const auto proc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_COPYDATA)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        const char byte = 'n';
        (void)!::write(kReportFd, &byte, 1);
        for (;;)
            ::pause();
    };
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "ReliabilityChild";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "ReliabilityChild", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
    automation::DispatchDriver driver;
    ASSERT_TRUE(driver.CreateDispatch(sfw::kProgId));
    driver.Call<std::uint32_t>(id::SetNotificationHandle,
                               static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(window)));
    const char ready = 'r';
    (void)!::write(kReportFd, &ready, 1);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
}

bool ReadByte(int fd, char expected) {
    pollfd pfd{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&pfd, 1, 5000) == 1 && ::read(fd, &byte, 1) == 1 && byte == expected;
}

// A client process that registers, then hangs in its first notification.
struct HangingClient {
    pid_t pid = -1;
    int report = -1;

    bool Start() {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        std::string self = "/proc/self/exe", filter = "--gtest_filter=ReliabilityChildProcess.*";
        char* argv[] = {self.data(), filter.data(), nullptr};
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
        env.push_back(std::string(kChildRole) + "=1");
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], kReportFd);
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        report = out[0];
        return rc == 0 && ReadByte(report, 'r');
    }
    bool IsBeingTold() const { return ReadByte(report, 'n'); }
    void Kill() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~HangingClient() {
        Kill();
        if (report >= 0)
            ::close(report);
    }
};

// Serves this thread's windows for a short real while.
void PumpBriefly() {
    for (int i = 0; i < 50; ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(AutomationServerTest, AClientHangingInItsHandlerHoldsUpNoOtherClientNorCall) {
    StartServer();
    // The hanging client is created first: it would be told first.
    HangingClient hanging;
    ASSERT_TRUE(hanging.Start()) << "the client process did not register";
    Client& other = Connect();
    other.Register();
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 12, -10));
    ASSERT_TRUE(hanging.IsBeingTold());
    // The other client hears it while the first still hangs, and calls are
    // answered meanwhile.
    EXPECT_TRUE(PumpUntil([&] { return !other.notes.empty(); }));
    EXPECT_EQ(other.notes, (std::vector<Note>{{3, 1, 0}}));
    EXPECT_EQ(other.driver.Call<std::uint32_t>(id::GetNumDevices), 1u);
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 13, -11));
    EXPECT_TRUE(PumpUntil([&] { return other.notes.size() == 2; }));
    hanging.Kill();
    EXPECT_EQ(other.driver.Call<std::uint32_t>(id::GetNumDevices), 1u);
}

TEST_F(AutomationServerTest, AClientThatDoesNotAnswerForTenSecondsIsDroppedOnceAndToldAgainLater) {
    StartServer();
    std::vector<std::string> lines;
    std::mutex linesLock;
    automation::SetLogSink([&](automation::LogTopic topic, std::string_view line) {
        std::lock_guard guard(linesLock);
        if (topic == automation::LogTopic::Notifications)
            lines.emplace_back(line);
    });
    HangingClient hanging;
    ASSERT_TRUE(hanging.Start()) << "the client process did not register";
    Client& other = Connect();
    other.Register();
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 12, -10));
    ASSERT_TRUE(hanging.IsBeingTold());
    // Two more while it hangs: queued for it, told to the other at once.
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 13, -10));
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 14, -10));
    EXPECT_TRUE(PumpUntil([&] { return other.notes.size() == 3; }));
    clock_.Advance(std::chrono::milliseconds(9900));
    PumpBriefly();
    {
        std::lock_guard guard(linesLock);
        EXPECT_TRUE(lines.empty()) << "dropped before its ten seconds";
    }
    clock_.Advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(PumpUntil([&] {
        std::lock_guard guard(linesLock);
        return !lines.empty();
    }));
    automation::SetLogSink(nullptr);
    std::lock_guard guard(linesLock);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no answer, 2 queued notifications dropped"), std::string::npos)
        << lines[0];
}

} // namespace
} // namespace zk3x::server::testing
