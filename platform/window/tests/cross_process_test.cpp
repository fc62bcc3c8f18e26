/*
 * Runs a second process that owns a window and checks finding it, posting and sending to it, and
 * what happens when it is busy, dies or receives bad frames. Each test gets a fresh peer, which
 * reports what it handled as lines on a pipe, read in order. The tests rely on the peer's answers:
 * WM_APP + 1 returns twice its wParam, WM_APP + 2 sends WM_COPYDATA to the window in lParam and
 * returns that result plus one, and WM_APP + 3 sleeps for wParam milliseconds. Many tests end with
 * a WM_APP + 1 to show that the peer still works.
 */
#include "platform/base/last_error.h"
#include "platform/base/user_dirs.h"
#include "platform/base/win_errors.h"
#include "platform/window/cross_process_rules.h"
#include "platform/window/event_loop.h"
#include "platform/window/ipc_wire.h"
#include "platform/window/message_queue.h"
#include "platform/window/process_identity.h"
#include "platform/window/tests/raw_window_socket.h"
#include "platform/window/tests/test_support.h"
#include "platform/window/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so that the peer runs with the same environment as this test.
extern char** environ;

using namespace zk3x::window::testing;
using namespace std::chrono_literals;

namespace {

// The peer program (window_peer.cpp), started beside this test binary.
class Peer {
public:
    // Any failure here leaves hwnd_ null, since a constructor can't use ASSERT. The fixture checks
    // the handle in SetUp.
    explicit Peer(const std::string& title) {
        const auto program =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "window_test_peer";
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The peer's standard output becomes the write end of the pipe, which is how Line reads
        // its reports.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string programText = program.string();
        char* argv[] = {programText.data(), const_cast<char*>(title.c_str()), nullptr};
        if (posix_spawn(&pid_, programText.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent has closed its copy of the write end by now. If it kept one, Line would block
        // forever after the peer's exit and never see the end of the output.
        output_ = ::fdopen(out[0], "r");
        // Blocks until the peer has printed its first line, so its window exists when the
        // constructor returns. From "ready 1234" the number after the six leading characters is
        // the handle.
        const std::string ready = Line();
        if (ready.rfind("ready ", 0) == 0)
            hwnd_ = reinterpret_cast<HWND>(std::stoull(ready.substr(6)));
    }
    ~Peer() {
        Kill();
        if (output_ != nullptr)
            std::fclose(output_);
    }
    HWND Hwnd() const { return hwnd_; }
    pid_t Pid() const { return pid_; }

    // The next line the peer printed ("" at its end).
    std::string Line() {
        char buffer[256];
        if (output_ == nullptr || std::fgets(buffer, sizeof buffer, output_) == nullptr)
            return "";
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    void Kill() {
        // The guard matters: kill with a pid of -1 would signal every process this user may
        // signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    int Wait() {
        int status = 0;
        if (pid_ > 0)
            ::waitpid(pid_, &status, 0);
        // Once reaped, the pid may be given to another process. Clearing it keeps a later Kill,
        // the destructor's included, from hitting that one.
        pid_ = -1;
        // Gives the exit code of a peer that ended by itself, and -1 for one ended by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    HWND hwnd_ = nullptr;
};

// GoogleTest builds a new fixture for each test, so each one starts its own peer, and the
// destructor kills it even when an assertion ends the test early.
class CrossProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::Instance().Reset();
        // A fatal failure in SetUp skips the test body, so the tests can use the handle without
        // checking it.
        ASSERT_NE(peer_.Hwnd(), nullptr);
    }
    void TearDown() override { Recorder::Instance().Reset(); }
    Peer peer_{"ZK31/ZK32 ASIO"};
};

TEST_F(CrossProcessTest, FindWindowSeesTheOtherProcessesWindow) {
    EXPECT_EQ(FindWindowA(nullptr, "ZK31/ZK32 ASIO"), peer_.Hwnd());
    EXPECT_EQ(FindWindowW(L"windowpeer", nullptr), peer_.Hwnd());
    // Class and title must both match: here the title is right and the class is not the peer's.
    EXPECT_EQ(FindWindowA("Recorder", "ZK31/ZK32 ASIO"), nullptr);
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(peer_.Hwnd(), &pid), 0u);
    EXPECT_EQ(pid, static_cast<DWORD>(peer_.Pid()));
    char title[32];
    // The returned length leaves out the terminating null, so the title counts 14 characters.
    EXPECT_EQ(GetWindowTextA(peer_.Hwnd(), title, 32), 14);
    EXPECT_STREQ(title, "ZK31/ZK32 ASIO");
    EXPECT_TRUE(IsWindow(peer_.Hwnd()));
    HWND mine = CreateRecorder(L"mine");
    // Handles are told apart across processes, so a local window can't be mistaken for the peer's.
    EXPECT_NE(mine, peer_.Hwnd());
    DestroyWindow(mine);
}

TEST_F(CrossProcessTest, PostedSystemCommandsReachTheOlderInstance) {
    ASSERT_TRUE(PostMessageA(peer_.Hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0));
    // A post returns before the peer has handled it. Reading the peer's line blocks until it has,
    // so no sleep is needed. SC_RESTORE is 0xF120, printed as 61728.
    EXPECT_EQ(peer_.Line(), "syscommand 61728");
    ASSERT_TRUE(PostMessageA(peer_.Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0)) << GetLastError();
    EXPECT_EQ(peer_.Line(), "syscommand 61536");
    EXPECT_EQ(peer_.Line(), "destroyed");
    // Waits for the peer's own exit, so the search that follows can't run while the window is
    // still there.
    EXPECT_EQ(peer_.Wait(), 0);
    EXPECT_EQ(FindWindowA(nullptr, "ZK31/ZK32 ASIO"), nullptr);
}

TEST_F(CrossProcessTest, CopyDataIsCopiedAcrossAndTheResultComesBack) {
    struct Case {
        ULONG_PTR kind;
        std::vector<unsigned char> payload;
    } cases[] = {
        {3, {1, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF}}, // {device 1, -20}
        {0, {}},
        {7, std::vector<unsigned char>(zk3x::window::wire::kMaxData, 0x5A)},
    };
    for (auto& c : cases) {
        COPYDATASTRUCT data{c.kind, static_cast<DWORD>(c.payload.size()),
                            c.payload.empty() ? nullptr : c.payload.data()};
        // The peer is expected to return kind * 1000000 + sum of the bytes. The first case sums to
        // 1 + 236 + 3 * 255 = 1002, which makes 3001002.
        const unsigned long long sum = std::accumulate(c.payload.begin(), c.payload.end(), 0ull);
        const LRESULT result =
            SendMessageA(peer_.Hwnd(), WM_COPYDATA, c.kind, reinterpret_cast<LPARAM>(&data));
        EXPECT_EQ(result, static_cast<LRESULT>(c.kind * 1000000 + sum));
        // The printed line is needed as well as the result: for the empty block the expected
        // result is 0, the same as a failed send would return.
        EXPECT_EQ(peer_.Line(), "copydata " + std::to_string(c.kind) + " " +
                                    std::to_string(c.payload.size()) + " " + std::to_string(sum));
    }
    // A larger block than a notification could ever need is refused.
    std::vector<unsigned char> big(zk3x::window::wire::kMaxData + 1, 1);
    // One byte over the limit. The sender refuses it, so the peer prints nothing for it.
    COPYDATASTRUCT tooBig{1, static_cast<DWORD>(big.size()), big.data()};
    SetLastError(0);
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&tooBig)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 1, 21, 0), 42); // plain numbers cross too
    DWORD_PTR result = 0;
    EXPECT_TRUE(
        SendMessageTimeoutA(peer_.Hwnd(), WM_APP + 1, 5, 0, SMTO_ABORTIFHUNG, 10000, &result));
    EXPECT_EQ(result, 10u);
}

TEST_F(CrossProcessTest, ASendBackWhileWaitingIsServed) {
    HWND mine = CreateRecorder(L"client");
    std::string seen;
    // The handler runs on this same thread, inside the SendMessageA below, which serves incoming
    // sends while it waits. That's why `seen` needs no lock.
    Recorder::Instance().SetHandler([&](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_COPYDATA)
            return false;
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
        seen.assign(static_cast<const char*>(data->lpData), data->cbData);
        *r = 40;
        return true;
    });
    // The handler's 40 goes back to the peer, which adds one and returns 41. Without serving sends
    // both processes would wait for each other.
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 2, 0, reinterpret_cast<LPARAM>(mine)), 41);
    EXPECT_EQ(seen, "back");
    DestroyWindow(mine);
}

TEST_F(CrossProcessTest, PointersDoNotCross) {
    SetLastError(0);
    // A send with a pointer fails with ERROR_INVALID_PARAMETER, while the post of WM_COPYDATA
    // below fails with ERROR_MESSAGE_SYNC_ONLY, because that message may cross only as a send.
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    char byte = 1;
    COPYDATASTRUCT data{1, 1, &byte};
    EXPECT_FALSE(PostMessageA(peer_.Hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 1, 1, 0), 2); // the peer is unharmed
}

// Checks the rule function alone, without a peer, so it doesn't use the fixture.
TEST(CrossProcessRules, OnlyPlainNumbersAndCopiedBlocksCross) {
    using zk3x::window::CrossProcess;
    using zk3x::window::CrossProcessRule;
    struct Case {
        UINT message;
        LPARAM lParam;
        CrossProcess rule;
    };
    // The same message can fall on either side: WM_TIMER passes with lParam 0 and is refused with
    // a procedure address. The create and destroy messages are refused even with lParam 0, so the
    // rule is about more than pointers.
    const Case cases[] = {
        {WM_COPYDATA, 1, CrossProcess::CopyData},
        {WM_SYSCOMMAND, 0, CrossProcess::Numbers},
        {WM_COMMAND, 0x1234, CrossProcess::Numbers},
        {WM_CLOSE, 0, CrossProcess::Numbers},
        {WM_APP + 1, 0x41414141, CrossProcess::Numbers},
        {0xC123, 7, CrossProcess::Numbers},      // a registered message
        {0x0113, 0, CrossProcess::Numbers},      // WM_TIMER without a procedure
        {0x0113, 0x1000, CrossProcess::Refused}, // ... with one
        {WM_SETTEXT, 1, CrossProcess::Refused},
        {0x000D, 1, CrossProcess::Refused},      // WM_GETTEXT
        {0x014C, 1, CrossProcess::Refused},      // CB_FINDSTRING
        {0x018F, 1, CrossProcess::Refused},      // LB_FINDSTRING
        {0x00B0, 1, CrossProcess::Refused},      // EM_GETSEL
        {WM_USER + 1, 1, CrossProcess::Refused}, // a class's own: the kit's, a trackbar's
        {0x1300 + 10, 1, CrossProcess::Refused}, // TCM_
        {0x0001, 0, CrossProcess::Refused},      // WM_CREATE
        {0x0002, 0, CrossProcess::Refused},      // WM_DESTROY
        {0x0081, 0, CrossProcess::Refused},      // WM_NCCREATE
        {0x0082, 0, CrossProcess::Refused},      // WM_NCDESTROY
        {0x10000, 0, CrossProcess::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrossProcessRule(c.message, 0, c.lParam), c.rule) << std::hex << c.message;
}

// Frames written straight to the peer's socket, as a sender that ignores
// the rules would write them.
class HostileSender {
public:
    explicit HostileSender(pid_t pid) : fd_(zk3x::window::testing::ConnectToWindowsOf(pid)) {}
    ~HostileSender() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Connected() const { return fd_ >= 0; }
    bool Write(const std::vector<std::byte>& bytes) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return; otherwise
        // SIGPIPE would end the whole test program. A partly sent buffer counts as failure too.
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // The reply's error, or -1 when the connection closed or nothing came.
    long Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        zk3x::window::wire::Frame frame;
        frame.kind = zk3x::window::wire::Kind::Send;
        frame.id = ++id_;
        // The wire format carries window handles as 32-bit numbers.
        frame.message.hwnd = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd));
        frame.message.message = message;
        frame.message.wParam = wParam;
        frame.message.lParam = lParam;
        if (!Write(zk3x::window::wire::Encode(frame)))
            return -1;
        // The reply's id isn't compared. This works because each Send waits for its answer before
        // the next one goes out.
        return ReadReplyError();
    }
    // True when the peer closed the connection within the time.
    bool Closed(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        std::byte buffer[256];
        // Poll also wakes for a hang-up, and recv then gives 0 or an error. Data that arrives, or
        // silence until the time is up, counts as not closed.
        return ::poll(&p, 1, timeoutMs) == 1 && ::recv(fd_, buffer, sizeof buffer, 0) <= 0;
    }

private:
    long ReadReplyError() {
        zk3x::window::wire::FrameReader reader;
        for (;;) {
            zk3x::window::wire::Frame frame;
            // Asked before each read, since one frame may come in several pieces. The loop goes on
            // until the reader has a whole one.
            if (reader.Next(&frame) == zk3x::window::wire::FrameReader::Status::Ready)
                return static_cast<long>(frame.reply.error);
            pollfd p{fd_, POLLIN, 0};
            std::byte buffer[256];
            // The limit of five seconds applies to each wait for more bytes, not to the whole
            // reply.
            if (::poll(&p, 1, 5000) != 1)
                return -1;
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return -1;
            reader.Append(std::span<const std::byte>(buffer, static_cast<std::size_t>(n)));
        }
    }
    int fd_ = -1;
    std::uint32_t id_ = 0;
};

TEST_F(CrossProcessTest, AHostileSenderIsRefusedByTheReceiverWhichLivesOn) {
    HostileSender hostile(peer_.Pid());
    ASSERT_TRUE(hostile.Connected());
    // All six go over one connection, so the test also shows that a refused message gets an error
    // reply and doesn't end the connection.
    for (UINT message : {0x014Cu, 0x000Du, WM_SETTEXT, WM_USER + 1, 0x0082u, 0x0002u})
        EXPECT_EQ(hostile.Send(peer_.Hwnd(), message, 0, 0x4141414141LL), ERROR_INVALID_PARAMETER)
            << std::hex << message;
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 1, 2, 0), 4) << "the peer is unharmed";

    // A header that announces more than a copied block may hold is the end
    // of that connection, before the peer takes any of it in.
    std::vector<std::byte> header(zk3x::window::wire::kHeaderSize);
    // Four 32-bit fields: the magic, the version with the kind in its upper half, the announced
    // size and the id. 16u << 20 announces 16777216 bytes, and none of them are sent, so the peer
    // has to decide from the header alone.
    const std::uint32_t fields[4] = {zk3x::window::wire::kMagic,
                                     zk3x::window::wire::kVersion | (1u << 16), 16u << 20, 1};
    std::memcpy(header.data(), fields, sizeof fields);
    ASSERT_TRUE(hostile.Write(header));
    EXPECT_TRUE(hostile.Closed(2000));
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 1, 3, 0), 6);
}

TEST_F(CrossProcessTest, AFrameLeftUnfinishedClosesItsConnection) {
    HostileSender hostile(peer_.Pid());
    ASSERT_TRUE(hostile.Connected());
    zk3x::window::wire::Frame frame;
    frame.kind = zk3x::window::wire::Kind::Send;
    frame.id = 1;
    frame.message.hwnd = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(peer_.Hwnd()));
    frame.message.message = WM_APP + 1;
    auto bytes = zk3x::window::wire::Encode(frame);
    // With the last three bytes missing the frame is valid so far, and the peer can only wait for
    // the rest.
    bytes.resize(bytes.size() - 3);
    ASSERT_TRUE(hostile.Write(bytes));
    // The two checks bracket the time-out: still open after one second, closed within two seconds
    // after the limit.
    EXPECT_FALSE(hostile.Closed(1000)) << "closed before its time-out";
    EXPECT_TRUE(hostile.Closed(zk3x::window::wire::kUnfinishedFrameTimeoutMs + 2000));
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 1, 5, 0), 10);
}

TEST_F(CrossProcessTest, SendTimesOutOnABusyReceiver) {
    // Starts at 5 so that the check for 0 proves the failed call wrote it.
    DWORD_PTR result = 5;
    SetLastError(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendMessageTimeoutA(peer_.Hwnd(), WM_APP + 3, 2000, 0, SMTO_NORMAL, 100, &result));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 0u);
    // The peer sleeps for 2000 ms and the send gives up after 100 ms. Staying under 1500 ms shows
    // that the sender didn't wait for the sleeper.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST_F(CrossProcessTest, ASendGivenUpBeforeItBeganIsDroppedAndLateRepliesConfuseNothing) {
    DWORD_PTR result = 0;
    // The peer sleeps in the first; the second waits behind it and is given up.
    EXPECT_FALSE(SendMessageTimeoutA(peer_.Hwnd(), WM_APP + 3, 400, 0, SMTO_NORMAL, 50, &result));
    char byte = 1;
    COPYDATASTRUCT dropped{4, 1, &byte};
    // About 50 ms of the peer's 400 ms sleep have passed, and this waits 50 more, so it is given
    // up before the peer can begin it.
    EXPECT_FALSE(SendMessageTimeoutA(peer_.Hwnd(), WM_COPYDATA, 4,
                                     reinterpret_cast<LPARAM>(&dropped), SMTO_NORMAL, 50, &result));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    COPYDATASTRUCT kept{5, 1, &byte};
    // The sleeper's late reply arrives first on the same connection.
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_COPYDATA, 5, reinterpret_cast<LPARAM>(&kept)), 5000001);
    // The first line the peer prints is about kind 5, so the block of kind 4 was never handled.
    EXPECT_EQ(peer_.Line(), "copydata 5 1 1");
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 1, 7, 0), 14);
}

TEST_F(CrossProcessTest, ASendServedWhileWaitingMaySendToThePeerAgain) {
    HWND mine = CreateRecorder(L"client");
    LRESULT inner = 0;
    // Three calls are nested here: our WM_APP + 2 to the peer, its WM_COPYDATA back to us, and
    // from inside that our WM_APP + 1 to the peer.
    Recorder::Instance().SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_COPYDATA)
            return false;
        // The peer is inside its procedure, waiting for us: it serves this.
        inner = SendMessageA(peer_.Hwnd(), WM_APP + 1, 50, 0);
        *r = 40;
        return true;
    });
    // The outer result is still 40 + 1, so the inner reply of 100 was matched to its own send.
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 2, 0, reinterpret_cast<LPARAM>(mine)), 41);
    EXPECT_EQ(inner, 100);
    DestroyWindow(mine);
}

TEST_F(CrossProcessTest, ABusyThreadDoesNotHoldUpSendsToAnotherThreadsWindow) {
    // The peer's connection to us first carries a send to this thread's
    // window, then, while this thread is busy, one to another thread's.
    HWND mine = CreateRecorder(L"busy");
    // Written by the pumping thread and read by this one, both as the handle and as the sign that
    // the window exists.
    std::atomic<HWND> other{nullptr};
    std::atomic<bool> stop{false};
    std::thread pumping([&] {
        // Created on this thread because a window belongs to the thread that creates it, and only
        // that thread can handle its messages.
        other = CreateRecorder(L"pumping");
        MSG msg;
        while (!stop) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            // Returns after at most 20 ms, so the loop notices `stop` even when no message comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        DestroyWindow(other);
    });
    while (other == nullptr)
        std::this_thread::sleep_for(1ms);
    // No handler is set, so the recorder's answer is 0 and the peer returns 1. This round trip
    // also opens the peer's connection to us before the real check.
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 2, 0, reinterpret_cast<LPARAM>(mine)), 1);
    // A post and not a send: a waiting SendMessage would serve sends on this thread, and the
    // thread has to stay busy.
    ASSERT_TRUE(PostMessageA(peer_.Hwnd(), WM_APP + 2, 0, reinterpret_cast<LPARAM>(other.load())));
    const auto end = std::chrono::steady_clock::now() + 3s;
    auto copies = [&] {
        auto seen = Recorder::Instance().Messages(other);
        return std::count(seen.begin(), seen.end(), static_cast<UINT>(WM_COPYDATA));
    };
    while (copies() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms); // busy: no look at this thread's queue
    // The count must be exactly one, so a message delivered twice would fail as well.
    EXPECT_EQ(copies(), 1);
    stop = true;
    pumping.join();
    DestroyWindow(mine);
}

TEST_F(CrossProcessTest, ThreadsSendToOnePeerAtOnce) {
    constexpr int kThreads = 6, kSends = 200;
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed. The comparison happens after
    // all have been joined.
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSends; ++i) {
                // Values differ between threads, so a reply handed to the wrong sender shows up.
                // Thread 2 at its eighth send uses 200007 and expects 400014.
                const WPARAM value = static_cast<WPARAM>(t * 100000 + i);
                DWORD_PTR result = 0;
                if (!SendMessageTimeoutA(peer_.Hwnd(), WM_APP + 1, value, 0, SMTO_NORMAL, 5000,
                                         &result) ||
                    result != value * 2)
                    ++wrong[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// The descriptor that lists the folder is counted too. It is there in every call, so it cancels
// out when two counts are compared.
int OpenDescriptors() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator()));
}

TEST_F(CrossProcessTest, ConnectionsToEndedPeersAreLetGo) {
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 1, 1, 0), 2);
    peer_.Kill();
    // Taken after the first peer has been used and killed, so what this process needs for sending
    // is already open.
    const int before = OpenDescriptors();
    for (int i = 0; i < 5; ++i) {
        // Lives for one turn of the loop: its destructor kills the process and closes the pipe,
        // leaving only a kept connection to be counted.
        Peer other("short-lived");
        ASSERT_NE(other.Hwnd(), nullptr);
        EXPECT_EQ(SendMessageA(other.Hwnd(), WM_APP + 1, 3, 0), 6);
    }
    EXPECT_LE(OpenDescriptors(), before + 1); // at most the last one, until the next connection
}

TEST_F(CrossProcessTest, SendToAKilledProcessFailsAtOnce) {
    // Saved because the peer is killed before the handle is used again.
    const HWND hwnd = peer_.Hwnd();
    EXPECT_EQ(SendMessageA(hwnd, WM_APP + 1, 1, 0), 2); // a connection to it is kept
    // Kill also reaps the process, so its pid no longer exists when the next send tries the kept
    // connection.
    peer_.Kill();
    SetLastError(0);
    const auto start = std::chrono::steady_clock::now();
    char byte = 1;
    COPYDATASTRUCT data{1, 1, &byte};
    EXPECT_EQ(SendMessageA(hwnd, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&data)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(FindWindowA(nullptr, "ZK31/ZK32 ASIO"), nullptr); // its record is stale
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(CrossProcessTest, ASendFailsAtOnceWhenItsReceiverIsKilledMeanwhile) {
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 1, 1, 0), 2);
    // Signals the pid directly and leaves reaping to the fixture, because peer_.Kill() would
    // change pid_ on a second thread.
    std::thread killer([this] {
        std::this_thread::sleep_for(100ms);
        ::kill(peer_.Pid(), SIGKILL);
    });
    const auto start = std::chrono::steady_clock::now();
    SetLastError(0);
    // The peer would sleep for 3000 ms, and this send has no deadline. Returning within 1500 ms is
    // possible only if the death of the receiver ends the wait.
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 3, 3000, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    killer.join();
}

int ConnectTo(pid_t pid) {
    const auto path = zk3x::base::RuntimeDir() / "windows" / (std::to_string(pid) + ".sock");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The struct was zeroed and one byte is left out of the copy, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(CrossProcessTest, MalformedFramesCloseOnlyTheirConnection) {
    // The binary frames need their length of 16 spelled out, since a string built from the literal
    // alone would stop at its first zero byte.
    const std::vector<std::string> garbage{
        std::string("GET / HTTP/1.1\r\n\r\n"),
        std::string("ZKWM\x01\x00\x01\x00\xFF\xFF\xFF\x7F\x01\x00\x00\x00", 16), // huge
        std::string("ZKWM\x01\x00\x05\x00\x00\x00\x00\x00\x01\x00\x00\x00", 16), // a reply
    };
    for (const auto& bytes : garbage) {
        const int fd = ConnectTo(peer_.Pid());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        char buffer[16];
        // Limits the read to two seconds. A connection left open then gives -1, which differs from
        // the 0 of a close, so the test fails and doesn't hang.
        timeval wait{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        EXPECT_EQ(::read(fd, buffer, sizeof buffer), 0); // closed by the receiver
        ::close(fd);
    }
    EXPECT_EQ(SendMessageA(peer_.Hwnd(), WM_APP + 1, 4, 0), 8);
}

} // namespace
