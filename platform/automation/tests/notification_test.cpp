// Notifications from a started test server to client windows, in this
// process and in client processes: during calls, at Terminate, with clients
// that come and go, hang or are killed.
#include "platform/automation/activation.h"
#include "platform/automation/automation_log.h"
#include "platform/automation/class_registration.h"
#include "platform/automation/command_line.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/automation/guid_string.h"
#include "platform/automation/tests/scratch_dirs.h"
#include "platform/automation/tests/test_class.h"
#include "platform/settings/registry.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <random>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zk3x::automation::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drives a started test server through DispatchDriver calls and checks which windows its
// notifications reach, in what order and how quickly. A test registers the server command,
// connects drivers, hands window handles to their objects and then fires. For windows of this
// process RecordNotes copies each WM_COPYDATA into one global list; client processes report theirs
// as text lines, read through ClientProcess. Registration has to come before the first connection,
// and a window handle before the fire that should reach it.
struct Note {
    HWND hwnd;
    WPARAM wParam;
    ULONG_PTR kind;
    DWORD size;
    std::uint32_t device, value;
};
std::mutex notesLock;
// Global because a window procedure is a plain function without access to the fixture; SetUp
// clears it since it outlives a test.
std::vector<Note> notes;

// The data behind lParam is good only while the message is handled, so it is copied here. An
// 8-byte payload is split, the first four bytes into device and the next four into value; with
// another size both stay 0. Returning 1 tells the sender that the message was handled.
LRESULT RecordNotes(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    Note n{hwnd, wParam, data->dwData, data->cbData, 0, 0};
    if (data->cbData == 8) {
        std::memcpy(&n.device, data->lpData, 4);
        std::memcpy(&n.value, static_cast<const char*>(data->lpData) + 4, 4);
    }
    std::lock_guard guard(notesLock);
    notes.push_back(n);
    return 1;
}

// The server's member takes a UI4, so the handle is cut to its low 32 bits.
std::uint32_t Handle(HWND hwnd) {
    return static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(hwnd));
}

// A client process whose standard output the test reads line by line.
class ClientProcess {
public:
    explicit ClientProcess(std::vector<std::string> args) {
        // Built before the fork, because a child forked from a process with several threads should
        // make only plain system calls until it runs exec.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        // O_CLOEXEC keeps clients started later from inheriting this write end, while dup2 gives
        // the child a descriptor 1 without that flag. Once the parent closes its copy, the child's
        // end shows as end of file in ReadLine.
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~ClientProcess() {
        // Wait sets pid_ to -1 once it has collected the child, so a number that may since belong
        // to another process is not signalled.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }
    // The next line, or "" when none came in time or the process ended.
    std::string ReadLine(std::chrono::milliseconds limit = 5000ms) {
        const auto end = Clock::now() + limit;
        // One read may bring several lines or half of one. The buffer is searched first, so lines
        // already received are returned without polling; a half line stays buffered for the next
        // call.
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[512];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Waits for the end; the exit status, or -1.
    int Wait(std::chrono::milliseconds limit = 5000ms) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            int status = 0;
            // WNOHANG leaves the time limit to the loop. A result of -1 stands for death by signal
            // as well as for a time-out.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }
    void Kill() { ::kill(pid_, SIGKILL); }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard guard(notesLock);
            notes.clear();
        }
        SetActivationLimits({10000ms, 1000ms});
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordNotes;
        wc.lpszClassName = "NotificationRecorder";
        RegisterClassA(&wc);
    }
    void TearDown() override {
        for (HWND w : windows_)
            DestroyWindow(w);
        for (pid_t pid : servers_)
            ::kill(pid, SIGKILL);
        // A killed server takes a moment to end, so reaping is repeated 50 times, 2 ms apart,
        // about 100 ms in all.
        for (int i = 0; i < 50; ++i) {
            ReapStartedServers();
            std::this_thread::sleep_for(2ms);
        }
        SetActivationLimits({});
    }
    void Register(const std::string& extra = "") {
        const auto server = OwnProgramDir() / kTestServerProgram;
        ASSERT_TRUE(RegisterLocalServer(TestRegistration(), server));
        HKEY key = nullptr;
        const std::string path = "CLSID\\" + GuidToString(kTestClsid) + "\\LocalServer32";
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Replaces the command written by RegisterLocalServer, so that extra options reach the
        // server when it is started. The stored size counts the closing null, as REG_SZ needs.
        const std::string command = QuoteArgument(server.native()) + " /Automation " + extra;
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1));
        RegCloseKey(key);
    }
    HWND Window() {
        HWND w = CreateWindowExA(0, "NotificationRecorder", "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, nullptr, nullptr);
        windows_.push_back(w);
        return w;
    }
    void Connect(DispatchDriver& d) {
        ASSERT_TRUE(d.CreateDispatch(kTestProgId));
        // Drivers served by one process report the same id, and the set keeps it once for TearDown
        // to kill.
        servers_.insert(static_cast<pid_t>(d.Call<std::uint32_t>(dispid::GetPid)));
    }
    std::vector<Note> Notes() {
        std::lock_guard guard(notesLock);
        return notes;
    }

    // As a member, this sets up the scratch folders before SetUp and the test body run.
    ScratchDirs& dirs_ = ProcessScratchDirs();
    std::vector<HWND> windows_;
    std::set<pid_t> servers_;
};

// The note reaches listener's window although silent makes the call, which shows that both objects
// live in one server.
TEST_F(NotificationTest, ANotificationSentDuringACallIsHandledMeanwhile) {
    Register();
    DispatchDriver listener, silent;
    Connect(listener);
    Connect(silent); // never registers a window: gets nothing
    HWND w = Window();
    ASSERT_NE(w, nullptr);
    listener.Call<std::uint32_t>(dispid::SetNotificationHandle, Handle(w));
    // The server's worker sends while this thread waits for the answer.
    silent.Call(dispid::Fire, std::uint32_t{5}, std::uint32_t{1}, std::uint32_t{48000});
    auto got = Notes();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, w);
    EXPECT_EQ(got[0].wParam, 5u);
    EXPECT_EQ(got[0].kind, 5u);
    EXPECT_EQ(got[0].size, 8u);
    EXPECT_EQ(got[0].device, 1u);
    EXPECT_EQ(got[0].value, 48000u);
    // A window that is gone is passed over at once.
    HWND later = Window();
    silent.Call<std::uint32_t>(dispid::SetNotificationHandle, Handle(later));
    DestroyWindow(w);
    // w was the first window made, so it is the first entry; removing it keeps TearDown from
    // destroying it again.
    windows_.erase(windows_.begin());
    const auto start = Clock::now();
    listener.Call(dispid::FireHere, std::uint32_t{7}, std::uint32_t{2}, std::uint32_t{0xFFFFFFFF});
    EXPECT_LT(Clock::now() - start, 2s);
    got = Notes();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].hwnd, later);
    EXPECT_EQ(got[1].kind, 7u);
    EXPECT_EQ(static_cast<std::int32_t>(got[1].value), -1);
}

TEST_F(NotificationTest, TerminateTellsEveryClientBeforeTheServerEnds) {
    Register();
    DispatchDriver a, b;
    Connect(a);
    Connect(b);
    HWND wa = Window(), wb = Window();
    b.Call<std::uint32_t>(dispid::SetNotificationHandle, Handle(wb));
    a.Call<std::uint32_t>(dispid::SetNotificationHandle, Handle(wa));
    a.Call(dispid::Terminate);
    const auto got = Notes();
    ASSERT_EQ(got.size(), 2u);
    // Each client is told on its own, in no order among them.
    EXPECT_TRUE((got[0].hwnd == wa && got[1].hwnd == wb) ||
                (got[0].hwnd == wb && got[1].hwnd == wa));
    for (const auto& n : got) {
        EXPECT_EQ(n.kind, 0u);
        EXPECT_EQ(n.device, 0u);
        EXPECT_EQ(n.value, 4u);
    }
    EXPECT_THROW(
        {
            for (int i = 0; i < 500; ++i) {
                b.Call<std::uint32_t>(dispid::GetPid);
                std::this_thread::sleep_for(10ms);
            }
        },
        DispatchError);
}

// Client processes that call all the time, passers-by that connect, register
// and drop, a client that hangs in its handler and is killed there; the
// server keeps answering and every steady client sees every notification.
TEST_F(NotificationTest, ClientsComeGoHangAndDieWhileTheServerNotifies) {
    Register();
    const std::string clientPath = (OwnProgramDir() / "automation_test_client").native();
    DispatchDriver control;
    Connect(control);

    constexpr int kSteady = 3;
    std::vector<std::unique_ptr<ClientProcess>> steady;
    for (int i = 0; i < kSteady; ++i) {
        steady.push_back(std::make_unique<ClientProcess>(std::vector<std::string>{clientPath}));
        ASSERT_EQ(steady.back()->ReadLine(), "ready");
    }
    ClientProcess hung({clientPath, "--hang"});
    ASSERT_EQ(hung.ReadLine(), "ready");

    std::atomic<bool> stop{false};
    std::thread passersBy([&] {
        // The fixed seed gives the same row of choices in each run; the timing still varies.
        std::mt19937 random(7);
        while (!stop) {
            DispatchDriver d;
            if (!d.CreateDispatch(kTestProgId))
                continue;
            // A window number that nobody owns, or none.
            if (random() % 2)
                d.Call<std::uint32_t>(dispid::SetNotificationHandle,
                                      static_cast<std::uint32_t>(0x7000 + random() % 64));
            if (random() % 2)
                d.Call<std::int32_t>(dispid::Add, std::int32_t{1}, std::int32_t{2});
        }
    });

    // The first notification reaches the hung client, which stops in its
    // handler; it is killed while the server waits on it.
    auto first = std::async(std::launch::async, [&] {
        // Fire returns only after the server's worker has finished, so it is called on a thread of
        // its own; the test's thread must stay free to read the hung client's line and kill it.
        DispatchDriver d;
        if (!d.CreateDispatch(kTestProgId))
            return false;
        d.Call(dispid::Fire, std::uint32_t{2}, std::uint32_t{1}, std::uint32_t{0});
        return true;
    });
    // The kind is printed twice, then device and value: Fire with 2, 1, 0 gives 2 2 1 0.
    ASSERT_EQ(hung.ReadLine(), "note 2 2 1 0");
    std::this_thread::sleep_for(50ms);
    hung.Kill();
    const auto killedAt = Clock::now();
    ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(first.get());
    EXPECT_LT(Clock::now() - killedAt, 5s); // not the 10 s time-out

    // Odd values go out from the server's worker thread, even ones from its main thread. The calls
    // follow one another, so each steady client should print 0 from the first fire and then 1 to
    // 40 in order, 41 lines.
    constexpr std::uint32_t kFires = 40;
    for (std::uint32_t i = 1; i <= kFires; ++i)
        control.Call(i % 2 ? dispid::Fire : dispid::FireHere, std::uint32_t{2}, std::uint32_t{1},
                     i);
    stop = true;
    passersBy.join();

    for (auto& c : steady)
        for (std::uint32_t i = 0; i <= kFires; ++i)
            ASSERT_EQ(c->ReadLine(), "note 2 2 1 " + std::to_string(i));
    EXPECT_EQ(control.Call<std::int32_t>(dispid::Add, std::int32_t{40}, std::int32_t{2}), 42);
    control.Call(dispid::Terminate);
    // Terminate sends 0, 0, 4 during the call, and each client is then expected to leave by itself
    // with status 0.
    for (auto& c : steady) {
        EXPECT_EQ(c->ReadLine(), "note 0 0 0 4");
        EXPECT_EQ(c->Wait(), 0);
    }
}

TEST_F(NotificationTest, AClientThatDoesNotAnswerInTimeIsSkipped) {
    Register("--notify-timeout 300");
    const std::string clientPath = (OwnProgramDir() / "automation_test_client").native();
    // The hung client has to be ready before d connects: objects are notified in creation order,
    // so w comes after the client that blocks.
    ClientProcess hung({clientPath, "--hang"});
    ASSERT_EQ(hung.ReadLine(), "ready");
    DispatchDriver d;
    Connect(d);
    HWND w = Window();
    d.Call<std::uint32_t>(dispid::SetNotificationHandle, Handle(w));
    const auto start = Clock::now();
    d.Call(dispid::FireHere, std::uint32_t{3}, std::uint32_t{1}, std::uint32_t{0});
    EXPECT_LT(Clock::now() - start, 3s);
    // Shows that the hung client did receive the note, so it was passed over for not answering and
    // not for being absent.
    EXPECT_EQ(hung.ReadLine(), "note 3 3 1 0");
    const auto got = Notes();
    ASSERT_EQ(got.size(), 1u); // the client after the hung one still got it
    EXPECT_EQ(got[0].hwnd, w);
}

} // namespace
} // namespace zk3x::automation::test
