// zk3xctl against a fake server object of ISornaFWService served from a
// thread of the test process, and the interface table it relies on.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "platform/automation/dispatch_error.h"
#include "platform/automation/local_server.h"
#include "tools/zk3xctl/ctl.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace zk3x::automation;
namespace sfw = SornaFWServiceInterface;

// Two units: handle 1 of family 8 and handle 2 of family 3.
class FakeService : public AutomationObject {
public:
    // The store belongs to the fixture, so values put through one object can be read back through
    // any other object the factory makes.
    explicit FakeService(std::map<std::pair<DISPID, std::uint64_t>, Variant>& store)
        : store_(store) {}

    // Looks the member up by id and kind, coerces the arguments to its declared types, records the
    // call, then answers. Fixed answers come from the switch; the other members fall through to
    // store_, where a put writes and a get reads.
    Variant Invoke(DISPID id, InvokeKind kind, std::span<Variant> args) override {
        const MemberSignature* m = sfw::FindMember(id, kind);
        if (m == nullptr)
            throw DispatchError(status::kMemberNotFound, "", "");
        // Coercion comes before the recording, so a call refused here leaves no entry in calls.
        if (auto rc = CoerceArguments(*m, args); rc != status::kOk)
            throw DispatchError(rc, "", "");
        {
            // Invoke runs on the serving thread while Called reads the list from the test's
            // thread, hence the lock.
            std::lock_guard guard(callsLock);
            calls.push_back(std::string(m->name) + ":" + InvokeKindName(kind));
        }
        // Folds the first n arguments into one number and pairs it with the member id. For Level
        // with arguments 1 and 0x10000000, k goes from 0 to 1 and then to 1000003 + 268435456 =
        // 269435459.
        auto key = [&](std::size_t n) {
            std::uint64_t k = 0;
            for (std::size_t i = 0; i < n; ++i)
                k = k * 1000003 + args[i].AsUI4();
            return std::make_pair(id, k);
        };
        switch (id) {
        case sfw::Dispid::SetNotificationHandle:
            SetNotifyWindow(args[0].AsUI4());
            return Variant::FromUI4(0);
        case sfw::Dispid::GetNumDevices:
            return Variant::FromUI4(2);
        case sfw::Dispid::GetHandle:
            // Index 0 gives handle 1 and index 1 gives handle 2; a larger index gives 0, which is
            // no unit's handle.
            return Variant::FromUI4(args[0].AsUI4() < 2 ? args[0].AsUI4() + 1 : 0);
        case sfw::Dispid::GetFamilyID:
            return Variant::FromUI4(args[0].AsUI4() == 1   ? 8
                                    : args[0].AsUI4() == 2 ? 3
                                                           : 0xFFFFFFFF);
        case sfw::Dispid::GetASIOBufferSettings:
            // The three outputs go back through the by-reference arguments, beside the returned 0.
            args[0].SetOut(32);
            args[1].SetOut(5333);
            args[2].SetOut(256);
            return Variant::FromUI4(0);
        case sfw::Dispid::Terminate:
            terminated = true;
            return {};
        default:
            break;
        }
        // The last argument of a put is the value, so it is left out of the key. The key then
        // equals the one a get builds from the index arguments alone.
        if (kind == InvokeKind::PropertyPut) {
            store_[key(args.size() - 1)] = args.back();
            return {};
        }
        // A value never put reads as 0. Either way it is converted to the member's declared result
        // type, which matters where put and get differ, as for SR12Out34Routing.
        auto it = store_.find(key(args.size()));
        return it != store_.end() ? *ChangeType(it->second, m->result)
                                  : *ChangeType(Variant::FromUI4(0), m->result);
    }

    // The text has the form "Level:put", with the name spelled as in the interface table and not
    // as it was typed.
    static bool Called(const std::string& what) {
        std::lock_guard guard(callsLock);
        return std::find(calls.begin(), calls.end(), what) != calls.end();
    }
    // Static because the server's factory creates the objects and the tests hold no pointer to
    // them. The list therefore outlives each server, and TearDown has to clear it.
    static inline std::mutex callsLock;
    static inline std::vector<std::string> calls;
    static inline std::atomic<bool> terminated{false};

private:
    std::map<std::pair<DISPID, std::uint64_t>, Variant>& store_;
};

// Runs a LocalServer on a thread of its own and the commands on the test's thread, so that a
// command can block on a reply while the server answers it. Tests that need no server leave
// StartServer out.
class Zk3xctlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One set of private folders for the process: the window core keeps the first.
        std::string templ = (std::filesystem::temp_directory_path() / "zk3xctl-XXXXXX").native();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of templ.
        // The static root is set once, even if the suite is set up again in the same process.
        static const std::filesystem::path root = ::mkdtemp(templ.data());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
            std::filesystem::create_directories(root / name);
            ::setenv(name, (root / name).c_str(), 1);
        }
    }
    // Listening starts on the calling thread, before the serving thread exists, so a command
    // issued after this returns finds the server already there.
    void StartServer() {
        server_ = std::make_unique<LocalServer>(
            sfw::kClsid, [this] { return std::make_unique<FakeService>(store_); });
        ASSERT_EQ(server_->Listen(), ListenOutcome::Listening);
        server_->StartServing();
        thread_ = std::thread([this] {
            // The 10 ms limit on the poll lets the loop notice stop_ soon when no request arrives.
            // ServeOnce runs after each poll, whether or not it reported input.
            while (!stop_) {
                pollfd p{server_->WaitFd(), POLLIN, 0};
                ::poll(&p, 1, 10);
                server_->ServeOnce();
            }
        });
    }
    // The thread is joined before Shutdown, so no ServeOnce is running while the server closes.
    // The joinable check lets this run without a server, and also a second time after a test has
    // called it by hand.
    void TearDown() override {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            server_->Shutdown();
        }
        FakeService::calls.clear();
    }
    // Clears both streams first, so the expectations see the output of the last command only.
    int Ctl(std::vector<std::string_view> args) {
        out_.str("");
        err_.str("");
        return zk3x::ctl::Run(args, out_, err_);
    }

    // Declared before server_ and so destroyed after it, because the served objects hold a
    // reference to this map.
    std::map<std::pair<DISPID, std::uint64_t>, Variant> store_;
    std::unique_ptr<LocalServer> server_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::ostringstream out_, err_;
};

TEST_F(Zk3xctlTest, DevicesListsEveryUnit) {
    StartServer();
    ASSERT_EQ(Ctl({"devices"}), 0) << err_.str();
    // The values follow from the fake: index 0 gives handle 1, whose family is 8, and index 1
    // gives handle 2, whose family is 3.
    EXPECT_EQ(out_.str(), "index=0 handle=1 family=8\nindex=1 handle=2 family=3\n");
}

TEST_F(Zk3xctlTest, GetPutAndCallUseTheInterfaceTypes) {
    StartServer();
    EXPECT_EQ(Ctl({"put", "level", "1", "0x10000000", "-20"}), 0) << err_.str();
    EXPECT_EQ(Ctl({"get", "LEVEL", "1", "0x10000000"}), 0);
    EXPECT_EQ(out_.str(), "-20\n");
    EXPECT_EQ(Ctl({"put", "Mute", "1", "3", "0xFF"}), 0) << err_.str(); // hex: the I1 bits
    EXPECT_EQ(Ctl({"get", "mute", "1", "3"}), 0);
    EXPECT_EQ(out_.str(), "-1\n");
    // 0xBB80 is 48000. The property has no index arguments, so its key is the member id with 0.
    EXPECT_EQ(Ctl({"put", "SampleRate", "0xBB80"}), 0);
    EXPECT_EQ(Ctl({"get", "samplerate"}), 0);
    EXPECT_EQ(out_.str(), "48000\n");
    EXPECT_EQ(Ctl({"call", "GetFamilyID", "7"}), 0);
    EXPECT_EQ(out_.str(), "4294967295\n"); // UI4 prints unsigned
    EXPECT_EQ(Ctl({"call", "getasiobuffersettings"}), 0);
    // The returned value comes first, then the outputs in argument order.
    EXPECT_EQ(out_.str(), "0 32 5333 256\n");
    EXPECT_EQ(Ctl({"call", "StoreMixerSettings", "1"}), 0);
    // A method without a result prints nothing, not even an empty line.
    EXPECT_EQ(out_.str(), "");
    // The first entry shows two things: the typed "level" reached the server as member Level, and
    // the command made no other call before the put.
    EXPECT_EQ(FakeService::calls.front(), "Level:put");
}

TEST_F(Zk3xctlTest, WrongCommandLinesAreRefusedBeforeAnyCall) {
    // The server must be running here. Otherwise an empty call list would not show that the
    // command lines were refused on their own account.
    StartServer();
    // Each message is a fragment looked for in both streams together, so a case need not say where
    // it is printed. The numbers sit just past the limits: 128 for I1, whose highest value is 127,
    // -2147483649 for I4 and 0x100000000 for UI4.
    struct Case {
        std::vector<std::string_view> args;
        const char* message;
    } cases[] = {
        {{}, "usage"},
        {{"frobnicate"}, "unknown command"},
        {{"get", "Nothing"}, "no get member Nothing"},
        {{"get", "GetNumDevices"}, "used with call"},
        {{"call", "Level", "1", "0"}, "used with get"},
        {{"get", "Level", "1"}, "too few arguments"},
        {{"get", "Level", "1", "0", "5"}, "too many arguments"},
        {{"put", "Mute", "1", "0", "128"}, "not a I1 value"},
        {{"put", "Level", "1", "0", "-2147483649"}, "not a I4 value"},
        {{"call", "GetHandle", "-1"}, "not a UI4 value"},
        {{"call", "GetHandle", "0x100000000"}, "not a UI4 value"},
        {{"call", "GetHandle", "12abc"}, "not a UI4 value"},
        {{"call", "GetHandle", "-0x1"}, "not a UI4 value"},
        {{"watch", "--count"}, "unknown watch option"},
        {{"devices", "extra"}, "usage"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ctl(c.args), 2) << c.message;
        EXPECT_NE((err_.str() + out_.str()).find(c.message), std::string::npos)
            << c.message << ": " << err_.str() << out_.str();
    }
    EXPECT_TRUE(FakeService::calls.empty());
}

// No server is started, so help must be answered without reaching one.
TEST_F(Zk3xctlTest, HelpIsEverywhere) {
    for (std::vector<std::string_view> args : {std::vector<std::string_view>{"--help"},
                                               {"get", "--help"},
                                               {"put", "--help"},
                                               {"call", "--help"},
                                               {"devices", "--help"},
                                               {"watch", "--help"},
                                               {"terminate", "--help"},
                                               {"sim", "--help"}}) {
        EXPECT_EQ(Ctl(args), 0) << args[0];
        EXPECT_NE(out_.str().find("usage: zk3xctl"), std::string::npos) << args[0];
    }
    Ctl({"get", "--help"});
    EXPECT_NE(out_.str().find("Level DeviceHandle:UI4 LineID:UI4 -> I4"), std::string::npos);
}

// The command lines are well formed, so the status is 1 and not 2.
TEST_F(Zk3xctlTest, AnUnreachableServerIsAClearFailure) {
    // Nothing serves, and there is no ZK3xService beside the test program.
    EXPECT_EQ(Ctl({"devices"}), 1);
    EXPECT_NE(err_.str().find("cannot reach the server ZK3XFW.Service"), std::string::npos)
        << err_.str();
    EXPECT_EQ(Ctl({"sim", "units"}), 1);
    EXPECT_NE(err_.str().find("simulator"), std::string::npos);
}

TEST_F(Zk3xctlTest, AServerFailureIsReported) {
    StartServer();
    // An object whose every call fails with an automation exception.
    struct Refusing : AutomationObject {
        Variant Invoke(DISPID, InvokeKind, std::span<Variant>) override {
            throw DispatchError(status::kException, "CSornaFWServiceDoc::GetLevel", "it broke");
        }
    };
    // Stops the first server so that another can listen for the same class. stop_ must then go
    // back to false, or the new thread's loop would end at once.
    TearDown();
    stop_ = false;
    server_ =
        std::make_unique<LocalServer>(sfw::kClsid, [] { return std::make_unique<Refusing>(); });
    ASSERT_EQ(server_->Listen(), ListenOutcome::Listening);
    server_->StartServing();
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{server_->WaitFd(), POLLIN, 0};
            ::poll(&p, 1, 10);
            server_->ServeOnce();
        }
    });
    EXPECT_EQ(Ctl({"get", "Level", "1", "0"}), 1);
    // The line is made of the exception's source, a dash and its description.
    EXPECT_EQ(err_.str(), "zk3xctl: CSornaFWServiceDoc::GetLevel - it broke\n");
}

TEST_F(Zk3xctlTest, WatchPrintsEachNotificationOnItsOwnLine) {
    StartServer();
    // The watcher writes from another thread, so it gets streams of its own instead of the
    // fixture's.
    std::ostringstream out, err;
    auto watch = std::async(std::launch::async, [&] {
        std::vector<std::string_view> args = {"watch", "--count", "3", "--timeout", "5"};
        return zk3x::ctl::Run(args, out, err);
    });
    // Wait for the watcher's window to be registered.
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The deadline keeps the test from hanging if the registration never comes.
    while (!FakeService::Called("SetNotificationHandle:method") &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    server_->NotifyAll(5, 0, 48000);
    // The largest 32-bit value shows that the value is printed unsigned.
    server_->NotifyAll(2, 1, 0xFFFFFFFF);
    server_->NotifyAll(3, 1, 0);
    ASSERT_EQ(watch.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(watch.get(), 0) << err.str();
    EXPECT_EQ(out.str(), "kind=5 device=0 value=48000\nkind=2 device=1 value=4294967295\n"
                         "kind=3 device=1 value=0\n");
    // A timeout before the count is reached is a failure; without a count it is not.
    EXPECT_EQ(Ctl({"watch", "--count", "1", "--timeout", "0"}), 1);
    EXPECT_EQ(Ctl({"watch", "--timeout", "0"}), 0);
}

// Checks the table that both the command line and the fake look members up in.
TEST(SornaFWServiceInterfaceTable, EveryDispidHasItsMembersWithConsistentTypes) {
    std::set<DISPID> seen;
    for (const auto& m : sfw::kMembers) {
        // A property's get and put share one id, so the set counts ids and not table rows.
        seen.insert(m.dispid);
        ASSERT_LE(m.argumentCount, kMaxMemberArguments);
        if (m.kind == InvokeKind::PropertyPut) {
            // A put takes the get's arguments plus the value of the get's type.
            const MemberSignature* get = sfw::FindMember(m.dispid, InvokeKind::PropertyGet);
            // Stops the test here, since the lines below read through get.
            ASSERT_NE(get, nullptr) << m.name;
            EXPECT_EQ(get->name, m.name);
            ASSERT_EQ(m.argumentCount, get->argumentCount + 1) << m.name;
            for (std::size_t i = 0; i < get->argumentCount; ++i)
                EXPECT_EQ(m.argumentTypes[i], get->argumentTypes[i]) << m.name;
            if (m.dispid != sfw::Dispid::SR12Out34Routing) { // put takes I4, get gives UI4
                EXPECT_EQ(m.argumentTypes[m.argumentCount - 1], get->result) << m.name;
            }
            EXPECT_EQ(m.result, VarType::Empty);
        }
    }
    // Together these three prove there are no gaps: 33 different ids, the lowest 1 and the highest
    // 33, must be all of 1 to 33.
    EXPECT_EQ(seen.size(), 33u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 33);
    EXPECT_EQ(sfw::FindMember(sfw::Dispid::Level, InvokeKind::PropertyGet)->result, VarType::I4);
    // Type 2 of a Mute put is the value, after the two index arguments.
    EXPECT_EQ(sfw::FindMember(sfw::Dispid::Mute, InvokeKind::PropertyPut)->argumentTypes[2],
              VarType::I1);
    EXPECT_EQ(
        sfw::FindMember(sfw::Dispid::GetASIOBufferSettings, InvokeKind::Method)->argumentTypes[1],
        VarType::ByRefUI4);
    EXPECT_TRUE(FindKnownClass(sfw::kProgId)) << "the header makes the class known";
}

} // namespace
