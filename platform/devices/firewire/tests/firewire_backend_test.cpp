// The FireWire backend against the fake kernel whose units are a private
// simulator's: what discovery finds, how frames travel and come back, and
// what the bus does to transactions (resets, INTERIM, lost answers,
// removal, permissions). The backend's time-outs run on a manual clock.
#include "platform/base/clock.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/wait.h"
#include "platform/base/win_errors.h"
#include "platform/devices/device_broadcast.h"
#include "platform/devices/device_io.h"
#include "platform/devices/firewire/fake_kernel.h"
#include "platform/devices/firewire/firewire_backend.h"
#include "platform/devices/fwa_driver.h"
#include "platform/devices/sim/simulator.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace zk3x::devices::firewire {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The GUIDs as the simulator spells them, in upper-case hex; the same digits appear as
// 0x0001A2B3C4D5E6F7 in the node list.
constexpr const char* kZk32 = "0001A2B3C4D5E6F7";
constexpr const char* kZk31 = "0001A2B3C4D5E6F8";

// A control command: byte 4 is block 1, byte 7 channel 1 and the last byte the value 0x70. An
// accepted one is answered with 0x09 in the first byte.
const Bytes kMuteOut1 = {0x00, 0x08, 0xB8, 0x81, 0x01, 0x10, 0x02, 0x01, 0x01, 0x01, 0x70};
// A status request whose last byte, 0xFF, is a placeholder for the value in the answer; its answer
// starts with 0x0C.
const Bytes kSyncStatus = {0x01, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x21, 0xFF};

std::string Upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Waits in real time, about 5 seconds at most, for work done on other threads. The manual clock is
// not moved by it, so no backend time-out can pass meanwhile.
bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 5000 && !condition(); ++i)
        std::this_thread::sleep_for(1ms);
    return condition();
}

// A status other than 0 is the last error of the call, and the frame is then empty.
struct Answer {
    DWORD status = 0;
    Bytes frame;
};

// Puts a private simulator, fake kernel and backend behind the process-wide driver calls for one
// test. Each test calls Start before anything else; TearDown then puts the earlier backend back.
// Handles opened through the helpers are closed there too, so a failed assertion leaks none.
class FirewireBackendTest : public ::testing::Test {
protected:
    // Discovery may already log and meet faults, so the order matters: the hook changes the kernel
    // first, then the log sink and the broadcast subscription are set, and only then is the
    // backend created.
    void Start(const std::string& units, FakeKernel::Options kernelOptions = {},
               const std::function<void(FakeKernel&)>& before = {}) {
        sim_ = sim::Simulator::Create({{}, units, {}, false});
        kernel_ = std::make_shared<FakeKernel>(sim_, kernelOptions);
        if (before)
            before(*kernel_);
        SetDriverLogSink([this](std::string_view line) {
            std::lock_guard guard(lock_);
            log_.emplace_back(line);
        });
        subscription_ = SubscribeDeviceBroadcasts([this](const DeviceBroadcast& b) {
            std::lock_guard guard(lock_);
            broadcasts_.push_back(b);
        });
        Options options;
        options.kernel = kernel_;
        // Time-outs expire only when a test advances this clock, so a slow machine can't cause
        // one.
        options.clock = &clock_;
        options.familyTable = [] { return SimulatedFamilyTable(); };
        backend_ = FirewireBackend::Create(std::move(options));
        previous_ = SetDriverBackend(backend_);
    }

    void TearDown() override {
        // Handles are closed while the backend that opened them is still installed and running.
        for (HANDLE h : handles_)
            CloseHandle(h);
        // A test that ended before Start finished has no backend to take down. Otherwise the stack
        // is shut down from the top: backend, kernel, simulator.
        if (backend_) {
            SetDriverBackend(previous_);
            backend_->Shutdown();
            kernel_->Shutdown();
            sim_->Shutdown();
        }
        subscription_.reset();
        // The sink captures this fixture, so it must be gone before the fixture is destroyed.
        SetDriverLogSink(nullptr);
    }

    // Gives an empty path when the simulator lists no such unit.
    std::string PathOf(const char* uniqueId) {
        for (const auto& unit : sim_->Units())
            if (unit.uniqueId == uniqueId)
                return unit.devicePath;
        return {};
    }
    // Valid handles are remembered for TearDown, so tests must not close them on their own.
    HANDLE OpenPath(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            handles_.push_back(h);
        return h;
    }
    HANDLE OpenUnit(const char* uniqueId) { return OpenPath(PathOf(uniqueId)); }

    // Sends one frame and waits for its answer. The request has the frame's length at byte 4 and
    // the frame from byte 8, so the 11 bytes of a mute command fill bytes 8 to 18. It touches no
    // fixture state, which lets tests run it on another thread while they steer the kernel.
    static Answer Fcp(HANDLE unit, const Bytes& frame) {
        std::vector<std::uint8_t> in(fwa::kFcpRequestSize, 0);
        fwa::WriteWord(in.data(), 2000);
        fwa::WriteWord(in.data() + 4, static_cast<DWORD>(frame.size()));
        std::copy(frame.begin(), frame.end(), in.begin() + 8);
        std::vector<std::uint8_t> out(fwa::kFcpResponseSize, 0);
        DWORD bytes = 0;
        Answer answer;
        if (!DeviceIoControl(unit, fwa::kFcpRequest, in.data(), static_cast<DWORD>(in.size()),
                             out.data(), static_cast<DWORD>(out.size()), &bytes, nullptr)) {
            answer.status = GetLastError();
            return answer;
        }
        // The reply starts with the length of the frame, and the frame follows from byte 4; the
        // rest of the fixed-size buffer is padding.
        answer.frame.assign(out.begin() + 4, out.begin() + 4 + fwa::ReadWord(out.data()));
        return answer;
    }
    // Returns 0 or the last error. An empty vector is passed as a null buffer of size 0, and the
    // size of a non-empty out tells the driver how much room there is.
    static DWORD Request(HANDLE device, DWORD code, Bytes in, Bytes& out) {
        DWORD bytes = 0;
        if (!DeviceIoControl(device, code, in.empty() ? nullptr : in.data(),
                             static_cast<DWORD>(in.size()), out.empty() ? nullptr : out.data(),
                             static_cast<DWORD>(out.size()), &bytes, nullptr))
            return GetLastError();
        return 0;
    }

    // The simulator's log lines have the form "id direction frame". The direction is > for frames
    // sent to the unit, < for its answers and ! for notifications of its own; only the frame text
    // is returned, oldest first.
    std::vector<std::string> FramesOf(const char* uniqueId, char direction) {
        std::vector<std::string> frames;
        const std::string mark = std::string(uniqueId) + " " + direction + " ";
        for (const auto& line : sim_->FrameLines())
            if (line.rfind(mark, 0) == 0)
                frames.push_back(line.substr(mark.size()));
        return frames;
    }
    bool Logged(const std::string& part) {
        std::lock_guard guard(lock_);
        for (const auto& line : log_)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Returns a copy, so the caller can look at it while more broadcasts arrive.
    std::vector<DeviceBroadcast> Broadcasts() {
        std::lock_guard guard(lock_);
        return broadcasts_;
    }

    // The backend keeps a pointer to this clock. Being declared first, it is destroyed after the
    // backend.
    base::ManualClock clock_;
    std::shared_ptr<sim::Simulator> sim_;
    std::shared_ptr<FakeKernel> kernel_;
    std::shared_ptr<FirewireBackend> backend_;
    std::shared_ptr<DriverBackend> previous_;
    std::unique_ptr<BroadcastSubscription> subscription_;
    std::vector<HANDLE> handles_;
    // Guards log_ and broadcasts_, which the callbacks fill and the test reads.
    std::mutex lock_;
    std::vector<std::string> log_;
    std::vector<DeviceBroadcast> broadcasts_;
};

TEST_F(FirewireBackendTest, DiscoveryOpensTheAvcUnitsOfTheTableUnderTheDriversPaths) {
    Start(std::string("zk32:") + kZk32 + ",other:00000000000000AA,zk31:" + kZk31);
    const auto nodes = backend_->Nodes();
    // Three units and the controller's own node, in the order they were given to Start.
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].devnode, "/dev/fw0"); // the controller: no AV/C unit
    EXPECT_FALSE(nodes[0].avc);
    EXPECT_EQ(nodes[1].family, 8);
    EXPECT_EQ(nodes[1].guid, 0x0001A2B3C4D5E6F7ull);
    EXPECT_TRUE(nodes[2].avc);
    EXPECT_EQ(nodes[2].family, 0); // an AV/C unit the table doesn't know
    EXPECT_EQ(nodes[3].family, 7);

    // The paths are the simulated driver's, byte for byte, in bus order.
    EXPECT_EQ(backend_->InterfacePaths(kFwaInterfaceClass),
              (std::vector<std::string>{PathOf(kZk32), PathOf(kZk31)}));
    // The unit is on the bus and in the node list, but family 0 has no interface to open.
    EXPECT_EQ(OpenPath(PathOf("00000000000000AA")), INVALID_HANDLE_VALUE);
    EXPECT_NE(OpenPath(Upper(PathOf(kZk31))), INVALID_HANDLE_VALUE); // letter case doesn't matter

    // The device list names them in the same order; entries keep their names.
    HANDLE control = OpenPath(kFwaStaticDevicePath);
    ASSERT_NE(control, INVALID_HANDLE_VALUE);
    Bytes list(fwa::kDeviceListSize);
    ASSERT_EQ(Request(control, fwa::kGetDeviceList, {}, list), 0u);
    ASSERT_EQ(fwa::ReadWord(list.data()), 2u);
    // The count is the first word and the ids follow, four bytes each, so bytes 8 to 11 hold the
    // id of the second unit, the ZK31.
    Bytes id(list.begin() + 8, list.begin() + 12);
    Bytes entry(fwa::kDeviceEntrySize);
    ASSERT_EQ(Request(control, fwa::kGetDeviceEntry, id, entry), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(entry.data() + 8), "ZK31");
    // The name starts at byte 8 of the entry. The changed entry is written back whole and then
    // read again under the same id.
    std::strcpy(reinterpret_cast<char*>(entry.data() + 8), "ZK31 (2)");
    ASSERT_EQ(Request(control, fwa::kSetDeviceEntry, entry, list), 0u);
    Bytes again(fwa::kDeviceEntrySize);
    ASSERT_EQ(Request(control, fwa::kGetDeviceEntry, id, again), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(again.data() + 8), "ZK31 (2)");
}

TEST_F(FirewireBackendTest, FramesAndBlockReadsComeBackAsFromTheSimulatedDriver) {
    Start(std::string("zk32:") + kZk32);
    HANDLE unit = OpenUnit(kZk32);
    ASSERT_NE(unit, INVALID_HANDLE_VALUE);
    const Bytes frames[] = {
        kMuteOut1,
        {0x01, 0x08, 0xB8, 0x81, 0x01, 0x10, 0x02, 0x01, 0x01, 0x01, 0x00},
        kSyncStatus,
        {0x01, 0xFF, 0x2F, 0xC0, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF},
        {0x01, 0x08, 0xB8, 0x80, 0x09, 0x10, 0x02, 0x00, 0x01}, // no such selector
    };
    // Even the request for a selector that doesn't exist must return status 0: a refusal by the
    // unit is an answer frame, not a failed call.
    for (const auto& frame : frames) {
        const Answer answer = Fcp(unit, frame);
        ASSERT_EQ(answer.status, 0u);
        // The simulator logged what the unit answered; the backend hands back the same.
        EXPECT_EQ(sim::FormatFrame(answer.frame), FramesOf(kZk32, '<').back());
    }
    EXPECT_EQ(FramesOf(kZk32, '>').front(), "00 08 B8 81 01 10 02 01 01 01 70");
    // The key is block 1, channel 1, taken from bytes 4 and 7 of the mute command.
    EXPECT_EQ(sim_->StateOf(kZk32)->mutes.at({1, 1}), 0x70);

    sim_->SetFirmwareVersion(kZk32, 0x02030405);
    Bytes read(16, 0);
    fwa::WriteWord(read.data(), 0xC8020000);
    fwa::WriteWord(read.data() + 4, 0xFFFF);
    // The length asked for equals the size of the output buffer, 104 bytes, and the firmware
    // version is found at byte 52 of that block.
    fwa::WriteWord(read.data() + 8, 104);
    Bytes data(104);
    ASSERT_EQ(Request(unit, fwa::kReadBlock, read, data), 0u);
    EXPECT_EQ(fwa::ReadWord(data.data() + 52), 0x02030405u);
    fwa::WriteWord(read.data(), 0x10000000); // memory the unit doesn't have
    EXPECT_EQ(Request(unit, fwa::kReadBlock, read, data), static_cast<DWORD>(ERROR_GEN_FAILURE));
}

TEST_F(FirewireBackendTest, NotifyKeepsItsWatchAndQueuesTheChangedFrame) {
    Start(std::string("zk32:") + kZk32);
    HANDLE unit = OpenUnit(kZk32);
    // An auto-reset event: the successful wait below also clears it.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    handles_.push_back(event);
    Bytes handle(8, 0);
    // The handle travels as 64 bits, low word first, so both halves have to be written.
    fwa::WriteWord(handle.data(), static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(event)));
    fwa::WriteWord(handle.data() + 4,
                   static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(event) >> 32));
    Bytes none;
    ASSERT_EQ(Request(unit, fwa::kSetNotifyEvent, handle, none), 0u);

    // Level notification of output 1: INTERIM now, CHANGED when it moves.
    const Answer interim =
        Fcp(unit, {0x03, 0x08, 0xB8, 0x81, 0x01, 0x10, 0x02, 0x01, 0x02, 0x02, 0x00, 0x00});
    // The call itself ends with the INTERIM response; the later CHANGED frame is fetched from the
    // queue after the event is signalled.
    ASSERT_EQ(interim.status, 0u);
    EXPECT_EQ(interim.frame[0], 0x0F);
    // Moves the level from the unit's side, without a command from the host.
    ASSERT_TRUE(sim_->PanelLevel(kZk32, 12, -10));
    ASSERT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    Bytes out(fwa::kFcpResponseSize);
    ASSERT_EQ(Request(unit, fwa::kGetFcpNotification, {}, out), 0u);
    const Bytes changed(out.begin() + 4, out.begin() + 4 + fwa::ReadWord(out.data()));
    EXPECT_EQ(sim::FormatFrame(changed), FramesOf(kZk32, '!').back());
    EXPECT_EQ(changed[0], 0x0D);
    // -10 as a signed byte is 256 - 10 = 246, which is 0xF6.
    EXPECT_EQ(changed[10], 0xF6);
    // The watch fired once: the next move queues nothing until it is armed again.
    ASSERT_TRUE(sim_->PanelLevel(kZk32, 12, -20));
    EXPECT_EQ(Request(unit, fwa::kGetFcpNotification, {}, out),
              static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

TEST_F(FirewireBackendTest, InterimThenAcceptedWaitsPastTheFirstResponseTime) {
    Start(std::string("zk32:") + kZk32);
    HANDLE unit = OpenUnit(kZk32);
    kernel_->InterimFirst();
    // Counted before the command is sent, so the wait below sees exactly one more release.
    const std::size_t released = kernel_->RequestsReleased();
    // Fcp blocks until the final answer, so it runs on another thread while this one controls the
    // kernel and the clock.
    auto answer = std::async(std::launch::async, [&] { return Fcp(unit, kMuteOut1); });
    ASSERT_TRUE(Eventually([&] { return kernel_->HeldAnswers() == 1; }));
    // The clock may move only after the INTERIM has been taken in. Otherwise the 500 ms would
    // count against the first 100 ms limit and the command would be sent again.
    ASSERT_TRUE(Eventually([&] { return kernel_->RequestsReleased() == released + 1; }));
    clock_.Advance(500ms); // past 100 ms: an INTERIM unit may take longer
    EXPECT_EQ(answer.wait_for(50ms), std::future_status::timeout);
    kernel_->ReleaseAnswers();
    const Answer final = answer.get();
    ASSERT_EQ(final.status, 0u);
    EXPECT_EQ(final.frame[0], 0x09);
    // One command in all: waiting past the limit did not cause a second sending.
    EXPECT_EQ(kernel_->CommandsSeen(), 1u);
}

TEST_F(FirewireBackendTest, LostAnswersAreAskedForOnceMoreThenTimeOut) {
    struct Case {
        // With one answer lost the second sending succeeds; with two lost both sendings go
        // unanswered and the call times out.
        int lost;
        DWORD status;
    } cases[] = {{1, ERROR_SUCCESS}, {2, ERROR_TIMEOUT}};
    Start(std::string("zk32:") + kZk32);
    HANDLE unit = OpenUnit(kZk32);
    std::size_t seen = 0;
    for (const auto& c : cases) {
        kernel_->LoseAnswers(c.lost);
        auto answer = std::async(std::launch::async, [&] { return Fcp(unit, kSyncStatus); });
        // The command must have reached the unit before the clock moves, so that the 100 ms run
        // from a request already sent.
        ASSERT_TRUE(Eventually([&] { return kernel_->CommandsSeen() == seen + 1; }));
        EXPECT_EQ(answer.wait_for(20ms), std::future_status::timeout);
        clock_.Advance(100ms);
        ASSERT_TRUE(Eventually([&] { return kernel_->CommandsSeen() == seen + 2; }));
        // Only the second case needs this: its repeated command is lost as well and has to run out
        // of time too.
        if (c.lost == 2)
            clock_.Advance(100ms);
        EXPECT_EQ(answer.get().status, c.status) << c.lost;
        // Each case sends its command twice, so the second case waits for a total of 3 and then 4.
        seen += 2;
    }
    EXPECT_TRUE(Logged("does not answer"));
    EXPECT_EQ(Fcp(unit, kSyncStatus).status, 0u); // the unit is still served
}

TEST_F(FirewireBackendTest, ATransactionCutByABusResetIsCarriedOutOnTheNewGeneration) {
    Start(std::string("zk32:") + kZk32);
    HANDLE unit = OpenUnit(kZk32);
    const auto generation = kernel_->Generation();

    // The write meets the reset: the unit never saw it; sent again at once.
    kernel_->CutNextCommand();
    Answer cut = Fcp(unit, kMuteOut1);
    ASSERT_EQ(cut.status, 0u);
    EXPECT_EQ(cut.frame[0], 0x09);
    // The write that was cut isn't counted, since it did not reach the unit; the one command seen
    // is the repeat.
    EXPECT_EQ(kernel_->CommandsSeen(), 1u);
    EXPECT_EQ(kernel_->Generation(), generation + 1);

    // The unit had the command, then the reset lost its answer: asked again
    // on the new generation once the answer is overdue.
    kernel_->HoldAnswers();
    // The answer must be held before the reset, so that the unit has certainly carried out the
    // command whose answer is then lost.
    auto answer = std::async(std::launch::async, [&] { return Fcp(unit, kSyncStatus); });
    ASSERT_TRUE(Eventually([&] { return kernel_->HeldAnswers() == 1; }));
    kernel_->ResetBus();
    EXPECT_EQ(kernel_->HeldAnswers(), 0u);
    // The reset alone doesn't trigger the repeat here; the response time has to pass.
    clock_.Advance(100ms);
    const Answer retried = answer.get();
    ASSERT_EQ(retried.status, 0u);
    EXPECT_EQ(retried.frame[0], 0x0C);
    // The mute command arrived once, because its first write was cut, while the status request
    // arrived twice.
    EXPECT_EQ(FramesOf(kZk32, '>'),
              (std::vector<std::string>{"00 08 B8 81 01 10 02 01 01 01 70",
                                        "01 FF 00 01 02 03 21 FF", "01 FF 00 01 02 03 21 FF"}));
}

TEST_F(FirewireBackendTest, HotPlugIsBroadcastAsTheSimulatedDriverDoes) {
    Start(std::string("zk32:") + kZk32);
    HANDLE first = OpenUnit(kZk32);
    const auto generation = kernel_->Generation();
    ASSERT_EQ(sim_->Plug("zk31", kZk31), kZk31);
    ASSERT_TRUE(Eventually([&] { return backend_->UnitCount() == 2; }));
    // The unit count is awaited first and then flushed, so the broadcasts are not read before they
    // have been handed out.
    backend_->Flush();
    ASSERT_EQ(Broadcasts().size(), 1u);
    EXPECT_EQ(Broadcasts()[0].event, DBT_DEVICEARRIVAL);
    // Broadcast names carry the device path in upper case, unlike the path the simulator lists.
    EXPECT_EQ(Broadcasts()[0].name, Upper(PathOf(kZk31)));
    EXPECT_TRUE(Broadcasts()[0].interfaceClass == kFwaInterfaceClass);
    // A node joining resets the bus; the units already open go on answering.
    EXPECT_GT(kernel_->Generation(), generation);
    EXPECT_EQ(Fcp(first, kSyncStatus).status, 0u);
    EXPECT_EQ(Fcp(OpenUnit(kZk31), kSyncStatus).status, 0u);

    // Taken before the unit is unplugged, as the lookup goes through the simulator's list of
    // units.
    const std::string path = PathOf(kZk32);
    ASSERT_TRUE(sim_->Unplug(kZk32));
    ASSERT_TRUE(Eventually([&] { return backend_->UnitCount() == 1; }));
    backend_->Flush();
    const auto all = Broadcasts();
    // The arrival from before, then two for the removal: the query first and the completed removal
    // after it.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].event, DBT_DEVICEQUERYREMOVE);
    EXPECT_EQ(all[2].event, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(all[2].name, Upper(path));
    EXPECT_EQ(backend_->InterfacePaths(kFwaInterfaceClass),
              std::vector<std::string>{PathOf(kZk31)});
    // The handle opened before the removal is still open, but requests on it now fail.
    EXPECT_EQ(Fcp(first, kSyncStatus).status, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(FirewireBackendTest, AUnitRemovedWithARequestInFlightEndsIt) {
    Start(std::string("zk32:") + kZk32);
    HANDLE unit = OpenUnit(kZk32);
    kernel_->HoldAnswers();
    auto answer = std::async(std::launch::async, [&] { return Fcp(unit, kSyncStatus); });
    // The request is in flight once its answer is held; only then is the unit pulled out.
    ASSERT_TRUE(Eventually([&] { return kernel_->HeldAnswers() == 1; }));
    ASSERT_TRUE(sim_->Unplug(kZk32));
    // The manual clock is not advanced in this test, so it must be the removal that ends the
    // request and not a time-out.
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(answer.get().status, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    Bytes out(fwa::kFcpResponseSize);
    // Requests that wait for no answer from the unit fail in the same way.
    EXPECT_EQ(Request(unit, fwa::kGetFcpNotification, {}, out),
              static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(FirewireBackendTest, ANodeTheUserMayNotOpenIsListedAndExplained) {
    // Access is denied through the hook, before discovery tries to open the node. fw0 is the
    // controller, so fw1 is the ZK32.
    Start(std::string("zk32:") + kZk32 + ",zk31:" + kZk31, {},
          [](FakeKernel& kernel) { kernel.DenyAccess("/dev/fw1"); });
    const auto nodes = backend_->Nodes();
    // The denied node keeps its place in the list, and the ZK31 after it is still identified and
    // offered.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].access, BusNode::Access::NoPermission);
    EXPECT_EQ(nodes[2].family, 7);
    EXPECT_EQ(backend_->InterfacePaths(kFwaInterfaceClass),
              std::vector<std::string>{PathOf(kZk31)});
    EXPECT_TRUE(Logged("no permission to open /dev/fw1"));
    EXPECT_TRUE(Logged("udev rule"));
}

TEST_F(FirewireBackendTest, WithoutAControllerThereAreNoUnitsAndItIsSaid) {
    Start(std::string("zk32:") + kZk32, {.controller = false});
    EXPECT_FALSE(backend_->ControllerPresent());
    EXPECT_TRUE(backend_->InterfacePaths(kFwaInterfaceClass).empty());
    EXPECT_TRUE(Logged("no FireWire controller"));
    HANDLE control = OpenPath(kFwaStaticDevicePath);
    // The control device doesn't depend on hardware: it opens and reports an empty list.
    ASSERT_NE(control, INVALID_HANDLE_VALUE);
    // Filled with 0xAA so that a count of 0 must have been written by the driver.
    Bytes list(fwa::kDeviceListSize, 0xAA);
    ASSERT_EQ(Request(control, fwa::kGetDeviceList, {}, list), 0u);
    EXPECT_EQ(fwa::ReadWord(list.data()), 0u);
}

TEST_F(FirewireBackendTest, TheDriversRateGoesToEveryUnitAndTheBufferIsKept) {
    Start(std::string("zk32:") + kZk32 + ",zk31:" + kZk31);
    HANDLE control = OpenPath(kFwaStaticDevicePath);
    Bytes rate(8, 0), none;
    // The rate is the second word of the request, and of the reply as well.
    fwa::WriteWord(rate.data() + 4, 44100);
    ASSERT_EQ(Request(control, fwa::kSetSampleRate, rate, none), 0u);
    for (const char* id : {kZk32, kZk31}) {
        // Each unit gets two commands, one for its input plug (0x19) and one for its output plug
        // (0x18), both with 0x01 as the code for 44100.
        EXPECT_EQ(FramesOf(id, '>'),
                  (std::vector<std::string>{"00 FF 19 00 90 01 FF FF", "00 FF 18 00 90 01 FF FF"}));
        EXPECT_EQ(sim_->StreamRateOf(id), 44100u);
    }
    Bytes reply(fwa::kSampleRateReplySize);
    ASSERT_EQ(Request(control, fwa::kGetSampleRate, {}, reply), 0u);
    EXPECT_EQ(fwa::ReadWord(reply.data() + 4), 44100u);

    // A unit on its external clock at 48000 refuses another rate: the rate stays.
    HANDLE unit = OpenUnit(kZk31);
    // Puts just the ZK31 on its external clock, so one of the two units will refuse the next rate.
    ASSERT_EQ(Fcp(unit, {0x00, 0x08, 0xB8, 0x80, 0x04, 0x10, 0x02, 0x01, 0x01}).status, 0u);
    fwa::WriteWord(rate.data() + 4, 96000);
    // One refusal is enough to fail the whole request, and the rate reported afterwards is still
    // 44100.
    EXPECT_EQ(Request(control, fwa::kSetSampleRate, rate, none),
              static_cast<DWORD>(ERROR_GEN_FAILURE));
    ASSERT_EQ(Request(control, fwa::kGetSampleRate, {}, reply), 0u);
    EXPECT_EQ(fwa::ReadWord(reply.data() + 4), 44100u);

    Bytes buffer(16, 0), record(16);
    // The length is given in microseconds: 0.004 s times 44100 is 176.4, reported as 176 samples
    // at byte 12 of the record.
    fwa::WriteWord(buffer.data(), 4000);
    ASSERT_EQ(Request(control, fwa::kSetBuffer, buffer, none), 0u);
    ASSERT_EQ(Request(control, fwa::kGetBuffer, {}, record), 0u);
    EXPECT_EQ(fwa::ReadWord(record.data() + 12), 176u); // 4 ms at 44100 Hz
    EXPECT_EQ(Request(control, fwa::kHaltStreaming, {}, none), 0u);
    EXPECT_EQ(Request(control, fwa::kResumeStreaming, {}, none), 0u);
}

} // namespace
} // namespace zk3x::devices::firewire
