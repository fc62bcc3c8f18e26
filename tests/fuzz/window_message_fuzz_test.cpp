// Each program is started on its own and every window message number,
// 0 to 0xFFFF, is sent to each of its top-level windows with hostile
// parameters, the way a hostile process of the same user could: as frames
// written straight to the program's window socket, past the sender's own
// checks. The program must refuse what may not cross and live on.
#include "platform/window/ipc_wire.h"
#include "platform/window/process_identity.h"
#include "platform/window/tests/raw_window_socket.h"
#include "platform/window/top_level_registry.h"
#include "tests/support/desktop_test.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace desktop = zk3x::testing::desktop;
namespace wire = zk3x::window::wire;
using namespace std::chrono_literals;

// Messages that ask a window to do what its user may ask of it (close, a
// menu command) are what a script of the user's legitimately sends; a
// program that closes on them hasn't died. They are left out.
bool LeftOut(std::uint32_t message) {
    return message == 0x0010 /* WM_CLOSE */ || message == 0x0111 /* WM_COMMAND */ ||
           message == 0x0112 /* WM_SYSCOMMAND */ || message == 0x00F5 /* BM_CLICK */;
}

class RawConnection {
public:
    explicit RawConnection(pid_t pid) : fd_(zk3x::window::testing::ConnectToWindowsOf(pid)) {}
    ~RawConnection() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Valid() const { return fd_ >= 0; }

    // Sends the frames and reads one reply each; false when the connection
    // broke or the replies stopped coming.
    bool Exchange(const std::vector<wire::Frame>& frames) {
        std::vector<std::byte> bytes;
        for (const auto& f : frames) {
            const auto one = wire::Encode(f);
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        std::size_t sent = 0;
        std::size_t replies = 0;
        while (replies < frames.size()) {
            pollfd p{fd_, static_cast<short>(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 10000) != 1)
                return false;
            if ((p.revents & POLLOUT) && sent < bytes.size()) {
                const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent,
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN)
                    return false;
                if (n > 0)
                    sent += static_cast<std::size_t>(n);
            }
            if (p.revents & (POLLIN | POLLHUP)) {
                std::byte buffer[65536];
                const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN))
                    return false;
                if (n > 0)
                    reader_.Append(std::span<const std::byte>(buffer, static_cast<std::size_t>(n)));
                wire::Frame reply;
                while (reader_.Next(&reply) == wire::FrameReader::Status::Ready)
                    ++replies;
            }
        }
        return true;
    }

private:
    int fd_ = -1;
    wire::FrameReader reader_;
};

struct Target {
    const char* program;
    std::vector<std::string> args;
};

// Sends every message number to every top-level window of the process;
// the number of messages sent, or -1 when the program stopped answering.
long FuzzWindowsOf(pid_t pid) {
    std::vector<std::uint32_t> windows;
    for (const auto& record : zk3x::window::detail::OtherTopLevels())
        if (record.process.pid == pid)
            windows.push_back(record.hwnd);
    if (windows.empty())
        return -1;
    RawConnection connection(pid);
    if (!connection.Valid())
        return -1;
    long sent = 0;
    std::uint32_t id = 1;
    const std::uint64_t hostile[][2] = {{0xFFFFFFFFFFFFFFFFull, 0x4141414141414141ull},
                                        {1, 0x00007FFFFFFFF000ull}};
    // The children can't be listed from outside, but a process's handles
    // come in order: those right after a top-level window are its controls.
    // They get the messages of the system and of the controls.
    struct Range {
        std::uint32_t hwnd, last, sets;
    };
    std::vector<Range> targets;
    for (std::uint32_t hwnd : windows) {
        targets.push_back({hwnd, 0xFFFF, 2});
        for (std::uint32_t child = hwnd + 1; child <= hwnd + 40; ++child)
            targets.push_back({child, 0x1FFF, 1});
    }
    for (const Range& target : targets) {
        const std::uint32_t hwnd = target.hwnd;
        std::vector<wire::Frame> batch;
        for (std::uint32_t message = 0; message <= target.last; ++message) {
            if (LeftOut(message))
                continue;
            for (std::uint32_t set = 0; set < target.sets; ++set) {
                const auto& params = hostile[set];
                wire::Frame f;
                f.kind = wire::Kind::Send;
                f.id = id++;
                f.message.hwnd = hwnd;
                f.message.message = message;
                f.message.wParam = params[0];
                f.message.lParam = static_cast<std::int64_t>(params[1]);
                batch.push_back(std::move(f));
            }
            if (batch.size() >= 512 || message == target.last) {
                if (!connection.Exchange(batch))
                    return -1;
                sent += static_cast<long>(batch.size());
                batch.clear();
            }
        }
    }
    return sent;
}

void PrintTo(const Target& target, std::ostream* os) {
    *os << target.program;
}

class WindowMessageFuzz : public ::testing::TestWithParam<Target> {};

TEST_P(WindowMessageFuzz, EveryMessageNumberWithHostileParametersLeavesTheProgramAlive) {
    const Target& target = GetParam();
    if (!std::filesystem::exists(desktop::Program(target.program)))
        GTEST_SKIP() << target.program << " is not built";
    desktop::Scratch scratch(std::string("fuzz-") + target.program);
    scratch.Set("ZK3X_UI", "headless");
    scratch.ApplyToThisProcess();
    desktop::Process program;
    desktop::StartOptions options;
    options.workingDir = desktop::BinDir().parent_path() / "share" / "zk3x";
    ASSERT_TRUE(program.Start(scratch, desktop::Program(target.program), target.args, options));
    // Its windows are up once they are listed.
    bool listed = false;
    for (int i = 0; i < 400 && !listed; ++i) {
        for (const auto& record : zk3x::window::detail::OtherTopLevels())
            listed = listed || record.process.pid == program.Pid();
        if (!listed)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(listed) << target.program << " showed no window";
    const long sent = FuzzWindowsOf(program.Pid());
    EXPECT_GT(sent, 0) << target.program << " stopped answering";
    EXPECT_TRUE(program.Running()) << target.program << " died";
    // And it still answers.
    RawConnection after(program.Pid());
    wire::Frame probe;
    probe.kind = wire::Kind::Probe;
    probe.id = 1;
    EXPECT_TRUE(after.Valid() && after.Exchange({probe})) << target.program;
    std::printf("%s: %ld messages sent to its windows\n", target.program, sent);
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowMessageFuzz,
                         ::testing::Values(Target{"ZK3xService", {}}, Target{"ZK3XAsio", {}},
                                           Target{"ui-gallery", {}}, Target{"skin-kit-gallery", {}},
                                           Target{"ZK32CP", {}}),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             std::string name = info.param.program;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
