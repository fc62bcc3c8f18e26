#include "platform/automation/automation_log.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/automation/local_server.h"
#include "platform/automation/tests/scratch_dirs.h"
#include "platform/automation/tests/server_thread.h"
#include "platform/automation/unix_socket.h"
#include "platform/automation/wire_protocol.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zk3x::automation::test {
namespace {

using namespace std::chrono_literals;

class LocalServerTest : public ::testing::Test {
protected:
    ScratchDirs& dirs_ = ProcessScratchDirs();
};

// Polls every 5 ms. The last check after the deadline catches a condition that came true during
// the final sleep.
template <class F> bool Eventually(F condition, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

TEST_F(LocalServerTest, CallsCarryTypedArgumentsResultsAndOutputs) {
    ServerThread server;
    DispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch(kTestClsid));
    EXPECT_EQ(d.Call<std::int32_t>(dispid::Add, std::int32_t{2}, std::int32_t{-5}), -3);
    // This value lies above the signed 32-bit range, so it shows that the property stays unsigned
    // in both directions.
    d.SetProperty(dispid::Value, std::uint32_t{0xFFFFFFF0});
    EXPECT_EQ(d.GetProperty<std::uint32_t>(dispid::Value), 0xFFFFFFF0u);
    // Signed 8-bit both ways; an I4 argument is brought to I1 by the server.
    EXPECT_EQ(d.Call<std::int8_t>(dispid::Narrow, std::int8_t{5}), -5);
    EXPECT_EQ(d.Call<std::int8_t>(dispid::Narrow, std::int32_t{-100}), 100);

    // The starting values differ from the expected 7 and 8, so an output that was never written
    // would be noticed.
    std::uint32_t first = 1, second = 2;
    EXPECT_EQ(d.Call<std::uint32_t>(dispid::Outputs, std::uint32_t{0}, &first, &second), 0u);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(second, 8u);
    first = 1, second = 2;
    EXPECT_EQ(d.Call<std::uint32_t>(dispid::Outputs, std::uint32_t{1}, &first, &second),
              0xFFFFFFFFu);
    EXPECT_EQ(first, 1u); // a failed call leaves the outputs alone
    EXPECT_EQ(second, 2u);
}

TEST_F(LocalServerTest, FailedCallsRaiseAndTheObjectStaysUsable) {
    ServerThread server;
    DispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch(kTestClsid));
    try {
        d.Call(dispid::Fail);
        FAIL() << "no error";
    } catch (const DispatchError& e) {
        EXPECT_EQ(e.Code(), status::kException);
        EXPECT_STREQ(e.what(), "TestObject::Fail - it failed");
    }
    // The cases are an unknown identifier, one argument where Add takes two, 1000 for a signed
    // 8-bit parameter that ends at 127, and a method asked for as a property. The last fails
    // because a member is looked up by identifier and kind together.
    struct Case {
        std::function<void()> call;
        std::uint32_t code;
    } cases[] = {
        {[&] { d.Call(99); }, status::kMemberNotFound},
        {[&] { d.Call(dispid::Add, std::int32_t{1}); }, status::kBadParamCount},
        {[&] { d.Call(dispid::Narrow, std::int32_t{1000}); }, status::kOverflow},
        {[&] { d.GetProperty<std::uint32_t>(dispid::Add); }, status::kMemberNotFound},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for " << std::hex << c.code;
        } catch (const DispatchError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_FALSE(e.Description().empty());
        }
    }
    // The same driver still works, so none of the errors above cost it its connection or object.
    EXPECT_EQ(d.Call<std::int32_t>(dispid::Add, std::int32_t{1}, std::int32_t{1}), 2);
}

TEST_F(LocalServerTest, WithoutAnObjectCallsAreSkipped) {
    DispatchDriver d;
    EXPECT_FALSE(d.CreateDispatch(kTestClsid)); // nobody serves, nothing to start
    EXPECT_EQ(d.LastCreateStatus(), status::kClassNotRegistered);
    EXPECT_FALSE(d.IsDispatched());
    // Both outputs point at this variable; it must keep its 42 because a skipped call writes
    // nothing back.
    std::uint32_t out = 42;
    EXPECT_EQ(d.Call<std::uint32_t>(dispid::Outputs, std::uint32_t{0}, &out, &out), 0u);
    EXPECT_EQ(out, 42u);
    EXPECT_EQ(d.GetProperty<std::int32_t>(dispid::Value), 0);
    EXPECT_NO_THROW(d.SetProperty(dispid::Value, std::uint32_t{1}));
    EXPECT_NO_THROW(d.ReleaseDispatch());
}

TEST_F(LocalServerTest, EachCreationIsItsOwnObjectUntilReleased) {
    ServerThread server;
    DispatchDriver a, b;
    ASSERT_TRUE(a.CreateDispatch(kTestClsid));
    ASSERT_TRUE(b.CreateDispatch(kTestClsid));
    EXPECT_EQ(server.Created(), 2);
    EXPECT_EQ(a.Call<std::uint32_t>(dispid::ObjectCount), 2u);
    a.SetProperty(dispid::Value, std::uint32_t{9}); // state behind the objects is shared
    EXPECT_EQ(b.GetProperty<std::uint32_t>(dispid::Value), 9u);
    a.ReleaseDispatch();
    // The server handles the release on its own thread, so the count is polled and not read just
    // once.
    ASSERT_TRUE(Eventually([&] { return server.Server().ObjectCount() == 1; }));
    // Objects are numbered from 0 in creation order: a's is 0 and b's is 1.
    EXPECT_EQ(server.LastReleased(), 0);
    {
        DispatchDriver moved = std::move(b); // the object moves with the driver
        EXPECT_EQ(moved.Call<std::uint32_t>(dispid::ObjectCount), 1u);
        EXPECT_FALSE(b.IsDispatched());
    } // a connection that ends releases its object too
    ASSERT_TRUE(Eventually([&] { return server.LastReleased() == 1; }));
    EXPECT_EQ(server.Server().ObjectCount(), 0u);
}

TEST_F(LocalServerTest, AClientThatConnectsBeforeServingWaits) {
    // The server listens but doesn't serve yet, so a client can connect while its creation request
    // stays unanswered.
    ServerThread server(/*serve=*/false);
    ASSERT_EQ(server.ListenResult(), ListenOutcome::Listening);
    auto created = std::async(std::launch::async, [] {
        DispatchDriver d;
        const bool ok = d.CreateDispatch(kTestClsid);
        return ok ? d.Call<std::uint32_t>(dispid::ObjectCount) : 0u;
    });
    // Still having no result after 200 ms shows that the client is waiting and hasn't failed.
    EXPECT_EQ(created.wait_for(200ms), std::future_status::timeout);
    EXPECT_EQ(server.Created(), 0);
    server.StartServing();
    EXPECT_EQ(created.get(), 1u);
}

TEST_F(LocalServerTest, AServerThatGoesAwayRaisesOnEveryLaterCall) {
    auto server = std::make_unique<ServerThread>();
    DispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch(kTestClsid));
    server.reset();
    // The second round shows that the driver remembers the loss and doesn't fall back to skipping
    // calls as if it never had an object.
    for (int i = 0; i < 2; ++i) {
        try {
            d.Call<std::uint32_t>(dispid::GetPid);
            ADD_FAILURE() << "no error";
        } catch (const DispatchError& e) {
            EXPECT_EQ(e.Code(), status::kDisconnected);
        }
    }
    EXPECT_NO_THROW(d.ReleaseDispatch());
    EXPECT_FALSE(std::filesystem::exists(ServerSocketPath(kTestClsid)));
}

// Raw connections that break the protocol in every way; each must end only
// its own connection.
TEST_F(LocalServerTest, ABrokenClientIsDroppedAndOthersCarryOn) {
    // Declared before the server so that they outlive it, because the sink refers to both.
    std::mutex logLock;
    std::vector<std::string> lines;
    SetLogSink([&](std::string_view line) {
        std::lock_guard guard(logLock);
        lines.emplace_back(line);
    });
    ServerThread server;
    DispatchDriver good;
    ASSERT_TRUE(good.CreateDispatch(kTestClsid));

    wire::Create create;
    create.clsid = kTestClsid;
    const auto createFrame = wire::Encode(create);
    // Puts a four-byte length, low byte first, in front of a body: three bytes of body get 3, 0,
    // 0, 0. The upper two bytes stay zero, which is enough for the short bodies used here.
    auto frame = [](std::vector<std::uint8_t> body) {
        std::vector<std::uint8_t> f = {static_cast<std::uint8_t>(body.size()),
                                       static_cast<std::uint8_t>(body.size() >> 8), 0, 0};
        f.insert(f.end(), body.begin(), body.end());
        return f;
    };
    wire::Create oldVersion = create;
    oldVersion.version = 0;
    // Some lengths are false on purpose. FF FF FF 7F announces 0x7FFFFFFF bytes, about 2 GiB, and
    // must be refused without waiting for them; 20, 0, 0, 0 announces twenty bytes of which only
    // two follow. Cases with createFirst get a valid creation in front, so the bad bytes meet a
    // connection that already has an object.
    struct Case {
        const char* what;
        bool createFirst;
        std::vector<std::uint8_t> bytes;
        bool expectCreated; // the server answers before closing
    } cases[] = {
        {"garbage body", false, frame({0x77, 1, 2}), false},
        {"call before creation", false, wire::Encode(wire::Invoke{1, 2, InvokeKind::Method, {}}),
         false},
        {"oversized length", false, {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, false},
        {"zero length", true, {0, 0, 0, 0}, true},
        {"second creation", true, createFrame, true},
        {"truncated call then hang-up", true, {20, 0, 0, 0, 3, 1}, true},
        {"bad value type", true, frame({3, 1, 0, 0, 0, 2, 0, 0, 0, 1, 1, 0x99, 0, 0, 0, 0, 0}),
         true},
        {"other protocol version", false, wire::Encode(oldVersion), true},
    };
    for (const auto& c : cases) {
        UniqueFd raw = ConnectUnix(ServerSocketPath(kTestClsid));
        ASSERT_TRUE(raw.Valid());
        if (c.createFirst) {
            ASSERT_TRUE(SendAll(raw.Get(), createFrame));
        }
        // The result is ignored, since the server may close the connection before everything has
        // been sent.
        SendAll(raw.Get(), c.bytes);
        // Closes the sending direction only: the server sees the input end in the middle of a
        // frame, while the test can still read the answer.
        if (std::string_view(c.what).find("hang-up") != std::string_view::npos)
            ::shutdown(raw.Get(), SHUT_WR);
        // The server closes the connection: reading ends (after any answer).
        std::vector<std::uint8_t> got;
        std::uint8_t buf[256];
        // With this timeout a connection the server wrongly keeps open ends in n == -1 after five
        // seconds, not in a test that hangs.
        timeval tv{5, 0};
        ::setsockopt(raw.Get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ssize_t n;
        while ((n = ::recv(raw.Get(), buf, sizeof buf, 0)) > 0)
            got.insert(got.end(), buf, buf + n);
        EXPECT_EQ(n, 0) << c.what << ": connection not closed";
        // Only the presence of an answer is compared, not its content; a refused protocol version
        // is answered too.
        EXPECT_EQ(!got.empty(), c.expectCreated) << c.what;
        // The well-behaved client is tried after each broken one, so a failure names the case that
        // caused it.
        EXPECT_EQ(good.Call<std::int32_t>(dispid::Add, std::int32_t{20}, std::int32_t{22}), 42)
            << c.what;
    }
    // Only the good client's object may remain; those created by the broken connections must be
    // released with them.
    EXPECT_TRUE(Eventually([&] { return server.Server().ObjectCount() == 1; }));
    // The sink is global and refers to locals of this test, so it has to be taken out before they
    // go.
    SetLogSink(nullptr);
    std::lock_guard guard(logLock);
    EXPECT_GE(lines.size(), 6u);
}

TEST_F(LocalServerTest, ADeadServersSocketIsTakenOverALiveOneIsNot) {
    const auto path = ServerSocketPath(kTestClsid);
    {
        // What a killed server leaves: a socket file nobody accepts on.
        UniqueFd dead(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        // Closing the descriptor at the end of this block doesn't remove the file that bind
        // created, which leaves just the stale path the test needs.
        ASSERT_EQ(::bind(dead.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    ServerThread first;
    EXPECT_EQ(first.ListenResult(), ListenOutcome::Listening);
    {
        // The null factory is never needed, because this server doesn't get as far as creating an
        // object.
        LocalServer second(kTestClsid, nullptr);
        EXPECT_EQ(second.Listen(), ListenOutcome::AlreadyServed);
    } // and it leaves the first one's socket in place
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Mode 0600 lets only the owning user connect.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    DispatchDriver d;
    // Connecting through the path proves that the socket file still belongs to the first server.
    EXPECT_TRUE(d.CreateDispatch(kTestClsid));
}

TEST_F(LocalServerTest, AClientSendsNothingToASocketOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const auto path = ServerSocketPath(kTestClsid);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t impostor = ::fork();
    if (impostor == 0) {
        // Bound before the child turns into another user, so it may sit in
        // our folder; it then listens as that user.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::unlink(path.c_str());
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(10);
        ::chmod(path.c_str(), 0666);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd, 4) != 0)
            ::_exit(11);
        (void)!::write(ready[1], "r", 1);
        // Tells the test of every connection that sent something.
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            std::uint8_t buf[64];
            if (peer >= 0 && ::recv(peer, buf, sizeof buf, 0) > 0)
                (void)!::write(ready[1], "s", 1);
            if (peer >= 0)
                ::close(peer);
        }
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    DispatchDriver d;
    EXPECT_FALSE(d.CreateDispatch(kTestClsid));
    UniqueFd raw = ConnectUnix(path);
    EXPECT_FALSE(raw.Valid());
    EXPECT_EQ(errno, EPERM);
    ::kill(impostor, SIGKILL);
    ::waitpid(impostor, nullptr, 0);
    ::fcntl(ready[0], F_SETFL, O_NONBLOCK);
    EXPECT_LE(::read(ready[0], &byte, 1), 0) << "the client sent a request";
    ::unlink(path.c_str());
    ::close(ready[0]);
    ::close(ready[1]);
}

// A process that opens `count` connections to the class and holds them
// without a word; says 'r' on `ready` once they are all made.
pid_t Flood(const std::filesystem::path& path, int count, int ready) {
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // Never outlives the test, whatever way the test ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    for (int i = 0; i < count; ++i) {
        // Not blocking: a full backlog refuses at once instead of holding
        // the flood up.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd >= 0)
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    (void)!::write(ready, "r", 1);
    for (;;)
        ::pause();
}

void SilentFlood(Serving how);

double ProcessCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

TEST_F(LocalServerTest, AFloodOfSilentConnectionsNeitherSpinsTheServerNorLocksOthersOut) {
    for (const Serving how : {Serving::Polled, Serving::Attached}) {
        SCOPED_TRACE(how == Serving::Polled ? "polled" : "attached to the message loop");
        SilentFlood(how);
    }
}

void SilentFlood(Serving how) {
    // The server's process may hold only a few more descriptors than now,
    // so the flood reaches the limit long before its end.
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    int open = 0;
    for (int fd = 0; fd < 4096; ++fd)
        open += ::fcntl(fd, F_GETFD) != -1;
    ServerThread server(true, how);
    server.Server().SetCreationTimeout(300ms);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(open + 48);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t flood = Flood(ServerSocketPath(kTestClsid), 300, ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    // Flooded: the server neither spins nor stops serving others for long.
    const double before = ProcessCpuMs();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(ProcessCpuMs() - before, 150.0) << "the server spins on its listener";
    // The silent ones are closed after their time-out, so a client gets in.
    EXPECT_TRUE(Eventually(
        [&] {
            DispatchDriver d;
            return d.CreateDispatch(kTestClsid) &&
                   d.Call<std::int32_t>(dispid::Add, std::int32_t{2}, std::int32_t{3}) == 5;
        },
        5000ms));
    ::kill(flood, SIGKILL);
    ::waitpid(flood, nullptr, 0);
    ::setrlimit(RLIMIT_NOFILE, &old);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(LocalServerTest, OneProcessGetsNoMoreThanItsShareOfConnections) {
    ServerThread server;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const int count = static_cast<int>(LocalServer::kMaxConnectionsPerProcess) + 40;
    const pid_t flood = Flood(ServerSocketPath(kTestClsid), count, ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // This process is another one: it is still served at once.
    DispatchDriver d;
    ASSERT_TRUE(d.CreateDispatch(kTestClsid));
    EXPECT_EQ(d.Call<std::int32_t>(dispid::Add, std::int32_t{1}, std::int32_t{1}), 2);
    ::kill(flood, SIGKILL);
    ::waitpid(flood, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(LocalServerTest, PeersOfAnotherUserAreRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    std::mutex logLock;
    std::vector<std::string> lines;
    SetLogSink([&](std::string_view line) {
        std::lock_guard guard(logLock);
        lines.emplace_back(line);
    });
    ServerThread server;
    // Open the folder and socket to everyone, so only the peer check stands.
    const auto path = ServerSocketPath(kTestClsid);
    for (auto p = path.parent_path(); p != dirs_.Root().parent_path(); p = p.parent_path())
        ::chmod(p.c_str(), 0755);
    ::chmod(path.c_str(), 0666);
    wire::Create create;
    create.clsid = kTestClsid;
    const auto frame = wire::Encode(create); // nothing may allocate after fork
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        // A bare connect: our own clients would not even talk to a server
        // of another user, and here the server's check is what is tried.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd.Valid() ||
            ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(11);
        SendAll(fd.Get(), frame);
        std::uint8_t buf[64];
        // Closed without an answer (a reset, as the request was never read).
        ::_exit(::recv(fd.Get(), buf, sizeof buf, 0) <= 0 ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (auto p = path.parent_path(); p != dirs_.Root().parent_path(); p = p.parent_path())
        ::chmod(p.c_str(), 0700);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(server.Created(), 0);
    SetLogSink(nullptr);
    std::lock_guard guard(logLock);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("uid 65534"), std::string::npos) << lines[0];
}

TEST_F(LocalServerTest, NotificationsReachEveryRegisteredWindowEachInItsOwnOrder) {
    struct Sent {
        DWORD kind;
        std::vector<std::uint8_t> payload;
    };
    std::mutex lock;
    std::map<DWORD, std::vector<Sent>> sent;
    ServerThread server;
    server.Server().SetNotificationSender(
        [&](DWORD w, DWORD k, std::span<const std::uint8_t, 8> p) {
            std::lock_guard guard(lock);
            sent[w].push_back({k, {p.begin(), p.end()}});
            // A window that is gone doesn't stop the others.
            return w == 300 ? SendOutcome::Gone : SendOutcome::Delivered;
        });
    DispatchDriver a, none, c, d;
    ASSERT_TRUE(a.CreateDispatch(kTestClsid));
    ASSERT_TRUE(none.CreateDispatch(kTestClsid));
    ASSERT_TRUE(c.CreateDispatch(kTestClsid));
    ASSERT_TRUE(d.CreateDispatch(kTestClsid));
    d.Call<std::uint32_t>(dispid::SetNotificationHandle, std::uint32_t{400});
    c.Call<std::uint32_t>(dispid::SetNotificationHandle, std::uint32_t{300});
    a.Call<std::uint32_t>(dispid::SetNotificationHandle, std::uint32_t{100});
    a.Call(dispid::Fire, std::uint32_t{5}, std::uint32_t{0}, std::uint32_t{48000});
    d.Call<std::uint32_t>(dispid::SetNotificationHandle, std::uint32_t{0}); // stops them
    a.Call(dispid::FireHere, std::uint32_t{7}, std::uint32_t{0x01020304},
           std::uint32_t{0xFFFFFFFF});
    ASSERT_TRUE(server.Server().DrainNotifications(3000ms));
    std::lock_guard guard(lock);
    ASSERT_EQ(sent[100].size(), 2u);
    EXPECT_EQ(sent[100][0].kind, 5u);
    EXPECT_EQ(sent[100][0].payload, (std::vector<std::uint8_t>{0, 0, 0, 0, 0x80, 0xBB, 0, 0}));
    EXPECT_EQ(sent[100][1].kind, 7u);
    EXPECT_EQ(sent[100][1].payload,
              (std::vector<std::uint8_t>{4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(sent[300].size(), 1u) << "a window that is gone is told nothing more";
    ASSERT_EQ(sent[400].size(), 1u);
    EXPECT_EQ(sent[400][0].kind, 5u);
}

TEST_F(LocalServerTest, AWindowThatDoesNotAnswerHoldsUpOnlyItself) {
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> quickSends{0};
    std::atomic<int> slowSends{0};
    std::vector<std::string> lines;
    SetLogSink([&](LogTopic topic, std::string_view line) {
        std::lock_guard guard(lock);
        if (topic == LogTopic::Notifications)
            lines.emplace_back(line);
    });
    ServerThread server;
    server.Server().SetNotificationSender([&](DWORD w, DWORD, std::span<const std::uint8_t, 8>) {
        if (w != 1) {
            ++quickSends;
            return SendOutcome::Delivered;
        }
        ++slowSends;
        std::unique_lock guard(lock);
        released.wait(guard, [&] { return release; });
        return SendOutcome::NoAnswer; // as after its time-out
    });
    DispatchDriver hung, quick;
    ASSERT_TRUE(hung.CreateDispatch(kTestClsid));
    ASSERT_TRUE(quick.CreateDispatch(kTestClsid));
    hung.Call<std::uint32_t>(dispid::SetNotificationHandle, std::uint32_t{1});
    quick.Call<std::uint32_t>(dispid::SetNotificationHandle, std::uint32_t{2});
    // Straight from a thread of the server's, as a unit's worker does (the
    // test object's Fire would wait for every client).
    for (std::uint32_t i = 0; i < 5; ++i)
        server.Server().NotifyAll(3, 1, i);
    // The other client hears all five, and calls are answered, while the
    // first one still hangs in its first notification.
    EXPECT_TRUE(Eventually([&] { return quickSends == 5; }));
    EXPECT_EQ(quick.Call<std::int32_t>(dispid::Add, std::int32_t{1}, std::int32_t{2}), 3);
    EXPECT_EQ(slowSends, 1);
    EXPECT_FALSE(server.Server().DrainNotifications(0ms)) << "a send still runs";
    {
        std::lock_guard guard(lock);
        release = true;
    }
    released.notify_all();
    // Its four queued notifications were dropped, once logged; a later one
    // is tried again.
    EXPECT_TRUE(server.Server().DrainNotifications(3000ms));
    EXPECT_EQ(slowSends, 1);
    server.Server().NotifyAll(3, 1, 9);
    EXPECT_TRUE(Eventually([&] { return slowSends == 2; }));
    EXPECT_TRUE(server.Server().DrainNotifications(3000ms));
    SetLogSink(nullptr);
    std::lock_guard guard(lock);
    ASSERT_EQ(lines.size(), 1u) << "logged once, not for every notification";
    EXPECT_NE(lines[0].find("no answer, 4 queued notifications dropped"), std::string::npos)
        << lines[0];
}

TEST_F(LocalServerTest, WorkersNotifyWhileClientsComeAndGo) {
    std::atomic<int> sends{0};
    ServerThread server;
    server.Server().SetNotificationSender([&](DWORD, DWORD, std::span<const std::uint8_t, 8>) {
        sends++;
        return SendOutcome::Delivered;
    });
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            while (!stop)
                server.Server().NotifyAll(2, 1, 0);
        });
    DispatchDriver steady;
    ASSERT_TRUE(steady.CreateDispatch(kTestClsid));
    steady.Call<std::uint32_t>(dispid::SetNotificationHandle, std::uint32_t{1});
    for (int i = 0; i < 50; ++i) {
        DispatchDriver passing;
        ASSERT_TRUE(passing.CreateDispatch(kTestClsid));
        passing.Call<std::uint32_t>(dispid::SetNotificationHandle,
                                    static_cast<std::uint32_t>(2 + i));
    }
    stop = true;
    for (auto& w : workers)
        w.join();
    EXPECT_GT(sends.load(), 0);
    EXPECT_EQ(steady.Call<std::uint32_t>(dispid::ObjectCount), 1u);
}

} // namespace
} // namespace zk3x::automation::test
