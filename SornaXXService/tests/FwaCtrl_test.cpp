/*
 * Checks the two channels to the driver: CFwaCtrl, which talks to one unit, and CFwaStaticDevice,
 * which talks to the control device. Most tests run against the simulator, which logs requests and
 * can fail or hold them on demand, and then compare the returned code, the channel's state and the
 * log. Where a test needs a driver that is slow to cancel or sends an odd reply, a scripted
 * backend takes the simulator's place for that test. Time-outs run on a simulated clock that the
 * test advances, while short real waits only give other threads the chance to return too early.
 */
#include "SornaXXService/FcpFrame.h"
#include "SornaXXService/FwaCtrl.h"
#include "SornaXXService/FwaStaticDevice.h"
#include "SornaXXService/tests/SimulatedUnitTest.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/wait.h"
#include "platform/base/win_errors.h"
#include "platform/devices/driver_backend.h"
#include "platform/settings/profile.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace zk3x::server::testing {
namespace {

using namespace std::chrono_literals;

// A driver that keeps every request until the test finishes it and that takes
// its time over a cancel, as a real driver may; or that answers from a script.
class ScriptedDriver final : public devices::DriverBackend {
public:
    std::function<bool(devices::IoRequest&)> answer; // true when it answered

    // Every path opens. Each file keeps a plain reference to the driver, so the driver has to
    // outlive the channels; the tests ensure this by declaring it before them.
    std::shared_ptr<devices::DriverFile> Open(std::string_view, DWORD&) override {
        return std::make_shared<File>(*this);
    }
    std::vector<std::string> InterfacePaths(const GUID&) override {
        return {"\\\\?\\1394#korvel&zk32#0001a2b3c4d5e6f7#{b0a71ee0-ade1-4149-a0cb-154fbc5be26e}"};
    }

    // Taken under the lock because Submit may run on another thread than the test's. Only the
    // latest unanswered request is kept.
    std::shared_ptr<devices::IoRequest> Pending() {
        std::lock_guard guard(lock_);
        return pending_;
    }
    int Cancels() const { return cancels_; }

private:
    struct File final : devices::DriverFile {
        explicit File(ScriptedDriver& driver) : driver(driver) {}
        void Submit(const std::shared_ptr<devices::IoRequest>& request) override {
            if (driver.answer && driver.answer(*request))
                return;
            std::lock_guard guard(driver.lock_);
            driver.pending_ = request;
        }
        // Only counts. The request stays pending until the test completes it, which lets a test
        // look at the time between a cancel and the driver's real end of the request.
        void Cancel(const std::shared_ptr<devices::IoRequest>&) override { ++driver.cancels_; }
        ScriptedDriver& driver;
    };

    std::mutex lock_;
    std::shared_ptr<devices::IoRequest> pending_;
    std::atomic<int> cancels_{0};
};

// Installs a backend for one test.
class ScopedBackend {
public:
    // SetDriverBackend hands back the backend it replaces, and the destructor reinstalls that one.
    // Declare channels after this object, so that they close while their own backend is still
    // installed.
    explicit ScopedBackend(std::shared_ptr<devices::DriverBackend> backend)
        : previous_(devices::SetDriverBackend(std::move(backend))) {}
    ~ScopedBackend() { devices::SetDriverBackend(previous_); }

private:
    std::shared_ptr<devices::DriverBackend> previous_;
};

// With the default wait of 0 this is a plain poll. A longer wait gives a call that should still
// block real time in which to return wrongly.
template <class T> bool IsReady(std::future<T>& future, std::chrono::milliseconds wait = 0ms) {
    return future.wait_for(wait) == std::future_status::ready;
}

// A valid nine-byte request for tests that need some command to send. The rest of the frame stays
// zero, and length tells how much of it counts.
FcpRequest StreamStateStatus() {
    FcpRequest request{};
    const BYTE frame[] = {0x01, 0xFF, 0x00, 0x00, 0x07, 0xF5, 0x00, 0x00, 0x01};
    std::copy(std::begin(frame), std::end(frame), request.frame);
    request.timeout = FCP_REQUEST_TIMEOUT;
    request.length = sizeof(frame);
    return request;
}

class FwaCtrlTest : public SimulatedUnitTest {
protected:
    void SetUp() override {
        SimulatedUnitTest::SetUp();
        Sim().Reset(std::string("zk32:") + kUnitId);
        Sim().ClearLog();
        // The set is made after the reset so that it lists the simulated unit. Index 0 is then the
        // only valid one.
        set_ = CreateDeviceInfoSet(&GUID_FWA_DEVICE_INTERFACE);
        ASSERT_TRUE(set_);
    }

    DeviceInfoSet set_;
    CFwaCtrl ctrl_;
};

TEST_F(FwaCtrlTest, OpensTheIndexedInterfaceAndKeepsItsPath) {
    ASSERT_EQ(ctrl_.OpenByIndex(0, set_.get(), &GUID_FWA_DEVICE_INTERFACE), 0u);
    EXPECT_TRUE(ctrl_.IsOpen());
    ASSERT_NE(ctrl_.GetDevicePath(), nullptr);
    EXPECT_EQ(std::string(ctrl_.GetDevicePath()), Sim().Units().at(0).devicePath);

    ctrl_.Close();
    EXPECT_FALSE(ctrl_.IsOpen());
    EXPECT_EQ(ctrl_.GetDevicePath(), nullptr);
    ctrl_.Close(); // closing a closed channel does nothing
}

TEST_F(FwaCtrlTest, OpenPastTheLastInterfaceLeavesTheChannelClosed) {
    EXPECT_EQ(ctrl_.OpenByIndex(1, set_.get(), &GUID_FWA_DEVICE_INTERFACE), FWA_E_NO_MORE_DEVICES);
    EXPECT_FALSE(ctrl_.IsOpen());
    EXPECT_EQ(ctrl_.GetDevicePath(), nullptr);
}

TEST_F(FwaCtrlTest, OpenWithoutSetOrClassIsAnInvalidArgument) {
    EXPECT_EQ(ctrl_.OpenByIndex(0, nullptr, &GUID_FWA_DEVICE_INTERFACE), FWA_E_INVALID_ARG);
    EXPECT_EQ(ctrl_.OpenByIndex(0, set_.get(), nullptr), FWA_E_INVALID_ARG);
    EXPECT_FALSE(ctrl_.IsOpen());
}

// A refused open must leave the first one untouched. The unchanged path alone would not show that,
// so a request is sent through the old handle as well.
TEST_F(FwaCtrlTest, SecondOpenFailsAndKeepsTheOpenHandle) {
    ASSERT_EQ(ctrl_.OpenByIndex(0, set_.get(), &GUID_FWA_DEVICE_INTERFACE), 0u);
    const std::string path = ctrl_.GetDevicePath();

    EXPECT_EQ(ctrl_.OpenByIndex(0, set_.get(), &GUID_FWA_DEVICE_INTERFACE), FWA_E_ALREADY_OPEN);
    EXPECT_EQ(ctrl_.OpenByPath(path.c_str()), FWA_E_ALREADY_OPEN);

    ASSERT_NE(ctrl_.GetDevicePath(), nullptr);
    EXPECT_EQ(ctrl_.GetDevicePath(), path);
    FcpRequest request = StreamStateStatus();
    FcpResponse response{};
    EXPECT_EQ(ctrl_.SendFcpRequest(request, response), 0u);
}

TEST_F(FwaCtrlTest, OpenByPathHasNoInterfaceDetail) {
    const std::string path = Sim().Units().at(0).devicePath;
    ASSERT_EQ(ctrl_.OpenByPath(path.c_str()), 0u);
    EXPECT_TRUE(ctrl_.IsOpen());
    // The path comes from the interface detail that OpenByIndex reads. After OpenByPath it is null
    // although the channel is open, so a null path does not mean closed.
    EXPECT_EQ(ctrl_.GetDevicePath(), nullptr);
}

TEST_F(FwaCtrlTest, OpenOfAMissingDeviceFails) {
    EXPECT_EQ(
        ctrl_.OpenByPath("\\\\?\\1394#korvel&zk32#ffff#{b0a71ee0-ade1-4149-a0cb-154fbc5be26e}"),
        FWA_E_OPEN_FAILED);
    EXPECT_EQ(ctrl_.OpenByPath(nullptr), FWA_E_OPEN_FAILED);
    EXPECT_FALSE(ctrl_.IsOpen());
}

// Opening needs an event after the device handle has been obtained. When that event can't be made,
// the handle must be given back, which the count of open handles shows. A block read needs an
// event too, but its failure leaves the channel open, and the same read then succeeds.
TEST_F(FwaCtrlTest, FailureAfterTheDeviceOpenedClosesIt) {
    const std::size_t handles = base::OpenHandleCount();
    base::testing::FailEventCreations(1);
    EXPECT_EQ(ctrl_.OpenByIndex(0, set_.get(), &GUID_FWA_DEVICE_INTERFACE), FWA_E_NO_EVENT);
    EXPECT_FALSE(ctrl_.IsOpen());
    EXPECT_EQ(ctrl_.GetDevicePath(), nullptr);
    EXPECT_EQ(base::OpenHandleCount(), handles);

    ASSERT_EQ(ctrl_.OpenByIndex(0, set_.get(), &GUID_FWA_DEVICE_INTERFACE), 0u);
    ReadBlockRequest block{};
    block.addressLow = 0xC8020000;
    block.addressHigh = 0xFFFF;
    block.length = 104;
    BYTE data[104];
    DWORD bytes = 0;
    // Fails just the next creation, so the first read below fails and the second goes through.
    base::testing::FailEventCreations(1);
    EXPECT_EQ(ctrl_.ReadBlock(block, data, sizeof(data), &bytes, INFINITE), FWA_E_NO_EVENT);
    EXPECT_EQ(ctrl_.ReadBlock(block, data, sizeof(data), &bytes, INFINITE), 0u);
    ctrl_.Close();
    EXPECT_EQ(base::OpenHandleCount(), handles);
}

TEST_F(FwaCtrlTest, RequestsOnAClosedChannelNeverReachTheDriver) {
    FcpRequest request = StreamStateStatus();
    FcpResponse response{};
    ReadBlockRequest block{};
    BYTE data[16];
    DWORD bytes = 0;

    EXPECT_EQ(ctrl_.SendFcpRequest(request, response), FWA_E_NOT_OPEN);
    EXPECT_EQ(ctrl_.ReadNotification(response), FWA_E_NOT_OPEN);
    EXPECT_EQ(ctrl_.SetNotifyEvent(nullptr), FWA_E_NOT_OPEN);
    EXPECT_EQ(ctrl_.ClearNotifyEvent(), FWA_E_NOT_OPEN);
    EXPECT_EQ(ctrl_.ReadBlock(block, data, sizeof(data), &bytes, INFINITE), FWA_E_NOT_OPEN);
    // The error codes alone would not prove that the calls stopped early; the empty log does.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(FwaCtrlTest, FcpRequestCarriesTheFrameAndBringsBackTheResponse) {
    ASSERT_EQ(ctrl_.OpenByIndex(0, set_.get(), &GUID_FWA_DEVICE_INTERFACE), 0u);
    FcpRequest request = StreamStateStatus();
    FcpResponse response{};
    ASSERT_EQ(ctrl_.SendFcpRequest(request, response), 0u);
    // Nine bytes arrive, not the whole frame buffer: the request's length limits what is sent.
    EXPECT_EQ(Commands(), std::vector<std::string>{"01 FF 00 00 07 F5 00 00 01"});
    EXPECT_EQ(response.frame[0], 0x0C);
    EXPECT_EQ(response.frame[2], 0x00);
}

// This channel returns the driver's code unchanged, unlike CFwaStaticDevice, which turns it into
// FWA_E_REQUEST_FAILED.
TEST_F(FwaCtrlTest, DriverErrorsPassThrough) {
    ASSERT_EQ(ctrl_.OpenByIndex(0, set_.get(), &GUID_FWA_DEVICE_INTERFACE), 0u);
    Sim().FailRequests(kUnitId, IOCTL_FWA_FCP_REQUEST, ERROR_GEN_FAILURE);
    FcpRequest request = StreamStateStatus();
    FcpResponse response{};
    EXPECT_EQ(ctrl_.SendFcpRequest(request, response), ERROR_GEN_FAILURE);
    // An empty notification queue is an error of the driver's.
    EXPECT_NE(ctrl_.ReadNotification(response), 0u);
}

// Follows a notification from start to end: the notify command gets an interim answer at once, a
// change at the panel later queues a second frame and sets the event, and ReadNotification takes
// that frame from the queue.
TEST_F(FwaCtrlTest, UnsolicitedFramesSetTheNotifyEventAndQueue) {
    ASSERT_EQ(ctrl_.OpenByIndex(0, set_.get(), &GUID_FWA_DEVICE_INTERFACE), 0u);
    // Auto-reset and initially unset, so the successful wait below also clears it. Otherwise the
    // last check would still see the first signal.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(ctrl_.SetNotifyEvent(event), 0u);

    const FcpFrame notify = FcpFrame::Volume(avc::kNotify, 1, 1); // output 1's level
    FcpRequest request{};
    std::copy(notify.data(), notify.data() + notify.size(), request.frame);
    request.timeout = FCP_REQUEST_TIMEOUT;
    request.length = static_cast<DWORD>(notify.size());
    FcpResponse response{};
    ASSERT_EQ(ctrl_.SendFcpRequest(request, response), 0u);
    EXPECT_EQ(response.frame[0], avc::kInterim);

    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 12, -5));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ASSERT_EQ(ctrl_.ReadNotification(response), 0u);
    EXPECT_EQ(response.frame[0], 0x0D); // CHANGED
    EXPECT_EQ(response.frame[2], 0xB8);
    // The level is a signed byte: -5 arrives as 0xFB, which would compare as 251 without the cast.
    EXPECT_EQ(static_cast<signed char>(response.frame[10]), -5);
    EXPECT_NE(ctrl_.ReadNotification(response), 0u); // the queue is empty again

    ASSERT_EQ(ctrl_.ClearNotifyEvent(), 0u);
    // The notify command is sent again because in AV/C one such command reports one change.
    // Without it, the unset event would prove nothing about ClearNotifyEvent.
    ASSERT_EQ(ctrl_.SendFcpRequest(request, response), 0u);
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 12, -6));
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST_F(FwaCtrlTest, PendingFcpTransactionIsWaitedForWithoutLimit) {
    ASSERT_EQ(ctrl_.OpenByIndex(0, set_.get(), &GUID_FWA_DEVICE_INTERFACE), 0u);
    Sim().HoldRequests(kUnitId, IOCTL_FWA_FCP_REQUEST);
    FcpRequest request = StreamStateStatus();
    FcpResponse response{};
    auto result =
        std::async(std::launch::async, [&] { return ctrl_.SendFcpRequest(request, response); });
    // The request must have reached the driver before the clock moves, or the hour could pass
    // before the wait has begun.
    while (Sim().HeldCount() == 0)
        std::this_thread::sleep_for(1ms);

    clock_.Advance(std::chrono::hours(1));
    EXPECT_FALSE(IsReady(result, 50ms));

    // Another thread's request waits for the unit lock meanwhile.
    FcpRequest second = StreamStateStatus();
    FcpResponse secondResponse{};
    // The second call stays blocked and the held count stays at 1, so it waits before the driver
    // and not in it. Once the first request is released, both succeed.
    auto queued = std::async(std::launch::async,
                             [&] { return ctrl_.SendFcpRequest(second, secondResponse); });
    EXPECT_FALSE(IsReady(queued, 20ms));
    EXPECT_EQ(Sim().HeldCount(), 1u);

    Sim().ReleaseHeld();
    EXPECT_EQ(result.get(), 0u);
    EXPECT_EQ(response.frame[0], 0x0C);
    EXPECT_EQ(queued.get(), 0u);
}

TEST_F(FwaCtrlTest, BlockReadWaitsForTheDriverWhenAskedTo) {
    ASSERT_EQ(ctrl_.OpenByIndex(0, set_.get(), &GUID_FWA_DEVICE_INTERFACE), 0u);
    Sim().HoldRequests(kUnitId, IOCTL_FWA_READ_BLOCK);
    ReadBlockRequest block{};
    block.addressLow = 0xC8020000;
    block.addressHigh = 0xFFFF;
    block.length = 104;
    BYTE data[104] = {};
    DWORD bytes = 0;
    auto result = std::async(std::launch::async, [&] {
        // INFINITE makes the read outlast the simulated hour. The next test gives 100 instead and
        // gets a cancel.
        return ctrl_.ReadBlock(block, data, sizeof(data), &bytes, INFINITE);
    });
    while (Sim().HeldCount() == 0)
        std::this_thread::sleep_for(1ms);
    clock_.Advance(std::chrono::hours(1));
    EXPECT_FALSE(IsReady(result, 50ms));
    Sim().ReleaseHeld();
    EXPECT_EQ(result.get(), 0u);
    EXPECT_EQ(bytes, 104u);
}

TEST_F(FwaCtrlTest, BlockReadPastItsTimeOutIsCancelledAndReturnsOnlyOnceTheDriverIsDone) {
    auto driver = std::make_shared<ScriptedDriver>();
    ScopedBackend backend(driver);
    // Made after the scripted backend is installed, so it lists that driver's interface. The
    // fixture's set_ came from the simulator and would not fit here.
    DeviceInfoSet set = CreateDeviceInfoSet(&GUID_FWA_DEVICE_INTERFACE);
    CFwaCtrl ctrl;
    ASSERT_EQ(ctrl.OpenByIndex(0, set.get(), &GUID_FWA_DEVICE_INTERFACE), 0u);

    ReadBlockRequest block{};
    block.length = 104;
    BYTE data[104] = {};
    DWORD bytes = 0;
    auto result = std::async(
        std::launch::async, [&] { return ctrl.ReadBlock(block, data, sizeof(data), &bytes, 100); });
    // Move time until the wait has run out and the read was cancelled.
    while (driver->Cancels() == 0) {
        // Time is moved in repeated steps because the reading thread may not have started its wait
        // at the first one. Each step is as long as the whole time-out, so one step after the wait
        // began is enough.
        clock_.Advance(100ms);
        std::this_thread::sleep_for(1ms);
    }
    // The driver still holds the buffers: the call must not return yet.
    EXPECT_FALSE(IsReady(result, 50ms));

    driver->Pending()->Complete(ERROR_OPERATION_ABORTED);
    // The driver ends the request with ERROR_OPERATION_ABORTED, but the caller gets the reason for
    // the cancel, FWA_E_TIMEOUT.
    EXPECT_EQ(result.get(), FWA_E_TIMEOUT);
    EXPECT_EQ(driver->Cancels(), 1);
}

// --- The static control device ---------------------------------------------

class FwaStaticDeviceTest : public SimulatedUnitTest {
protected:
    void SetUp() override {
        SimulatedUnitTest::SetUp();
        Sim().Reset(std::string("zk32:") + kUnitId);
        Sim().ClearLog();
    }

    // Reaches the settings from which Open takes the saved rate. A test has to write its value
    // before Open and delete it afterwards, as a leftover would change the rate other tests start
    // with.
    static settings::Profile ServerProfile() {
        settings::Profile profile("SornaFWService");
        profile.SetRegistryKey("KORVEL Corporation");
        return profile;
    }
};

TEST_F(FwaStaticDeviceTest, OpenLoadsTheSavedSampleRate) {
    auto profile = ServerProfile();
    // Removed first so that the default of 48000 is tested even if an earlier run left a value.
    profile.DeleteProfileEntry("Settings", "CurrentSamplerate");
    {
        CFwaStaticDevice device;
        ASSERT_TRUE(device.Open());
        EXPECT_EQ(device.currentRate, 48000u);
    }
    ASSERT_TRUE(profile.WriteProfileInt("Settings", "CurrentSamplerate", 96000));
    CFwaStaticDevice device;
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(device.currentRate, 96000u);
    EXPECT_TRUE(device.Open()); // once open, open again succeeds at once
    profile.DeleteProfileEntry("Settings", "CurrentSamplerate");
}

TEST_F(FwaStaticDeviceTest, ABufferSizeOutsideTheDriversRangeNeverReachesIt) {
    CFwaStaticDevice device;
    ASSERT_TRUE(device.Open());
    const DWORD before = Sim().Driver().bufferMicroseconds;
    // 999 and 100001 probe just outside the accepted durations, 0 the unset value, and 0xFFFFFFFF
    // one that would become -1 in a signed comparison and slip under an upper limit.
    for (DWORD microseconds : {0u, 999u, 100001u, 0xFFFFFFFFu}) {
        Sim().ClearLog();
        EXPECT_FALSE(device.SetBufferSize(microseconds)) << microseconds;
        EXPECT_TRUE(Sim().Log().empty()) << microseconds << ": a request reached the driver";
    }
    EXPECT_EQ(Sim().Driver().bufferMicroseconds, before);
    // A valid size still goes through, so the refusals above came from the value and not from a
    // device that no longer works.
    EXPECT_TRUE(device.SetBufferSize(36000));
    EXPECT_EQ(Sim().Driver().bufferMicroseconds, 36000u);
}

TEST_F(FwaStaticDeviceTest, WithoutTheControlDeviceNothingReachesTheDriver) {
    Sim().SetStaticDevicePresent(false);
    CFwaStaticDevice device;
    EXPECT_FALSE(device.Open());
    // The device is used although Open failed: its calls return false, LastResult gives the
    // reason, and reconfigured stays false as nothing was halted.
    DWORD rate = 0;
    EXPECT_FALSE(device.GetSampleRate(rate));
    EXPECT_EQ(device.LastResult(), FWA_E_NOT_OPEN);
    EXPECT_FALSE(device.HaltStreaming());
    EXPECT_FALSE(device.reconfigured);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(FwaStaticDeviceTest, FailedRequestIsReportedAsRequestFailed) {
    CFwaStaticDevice device;
    ASSERT_TRUE(device.Open());
    // The failure applies to one request, so the second halt succeeds. reconfigured is set by a
    // halt that worked, not by an attempt, and resuming does not clear it.
    Sim().FailRequests(devices::sim::kStaticTarget, IOCTL_FWA_HALT_STREAMING, ERROR_GEN_FAILURE);
    EXPECT_FALSE(device.HaltStreaming());
    EXPECT_EQ(device.LastResult(), FWA_E_REQUEST_FAILED);
    EXPECT_FALSE(device.reconfigured);
    EXPECT_TRUE(device.HaltStreaming());
    EXPECT_TRUE(device.reconfigured);
    EXPECT_TRUE(device.ResumeStreaming());
    EXPECT_TRUE(device.reconfigured);
}

TEST_F(FwaStaticDeviceTest, SampleRateReadsAndWritesTrackCurrentRate) {
    CFwaStaticDevice device;
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.SetSampleRate(44100));
    EXPECT_EQ(device.currentRate, 44100u);
    EXPECT_EQ(Sim().Driver().sampleRate, 44100u);
    // Cleared so that the check below can only pass if the read itself stores the rate.
    device.currentRate = 0;
    DWORD rate = 0;
    ASSERT_TRUE(device.GetSampleRate(rate));
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(device.currentRate, 44100u);

    Sim().FailRequests(devices::sim::kStaticTarget, IOCTL_FWA_SET_SAMPLE_RATE, ERROR_GEN_FAILURE);
    EXPECT_FALSE(device.SetSampleRate(96000));
    // The failed write leaves the last rate that the driver accepted, 44100, and not the requested
    // 96000.
    EXPECT_EQ(device.currentRate, 44100u);
}

TEST_F(FwaStaticDeviceTest, BufferSizeUsesTheReserveOfItsDuration) {
    struct Case {
        DWORD microseconds;
        DWORD reserve;
    };
    CFwaStaticDevice device;
    ASSERT_TRUE(device.Open());
    // The reserve then goes 6000, 1000, 2000, 4000, 6000 over the cases. It differs from the one
    // before at each step, so every case has to take the long sequence of requests.
    ASSERT_TRUE(device.SetBufferSize(20000)); // reserve 6000, unlike the first case
    for (const Case& c :
         {Case{4000, 1000}, Case{4001, 2000}, Case{16000, 4000}, Case{16001, 6000}}) {
        SCOPED_TRACE(c.microseconds);
        EXPECT_EQ(CFwaStaticDevice::ReserveForDuration(c.microseconds), c.reserve);
        Sim().ClearLog();
        ASSERT_TRUE(device.SetBufferSize(c.microseconds));
        const std::string buffer = "SET_BUFFER " + std::to_string(c.microseconds);
        // A changed reserve is followed by a halt and a resume before the buffer is set. For 4000
        // the driver still holds 6000, so 1000 is written and streaming restarts, whereas the
        // repeat below finds 1000 already there and skips all three requests.
        EXPECT_EQ(Requests(), (std::vector<std::string>{
                                  "GET_RESERVE", "SET_RESERVE " + std::to_string(c.reserve),
                                  "HALT_STREAMING", "RESUME_STREAMING", buffer}));
        EXPECT_EQ(Sim().Driver().reserve, c.reserve);

        // The driver holds that reserve now: two requests only.
        Sim().ClearLog();
        ASSERT_TRUE(device.SetBufferSize(c.microseconds));
        EXPECT_EQ(Requests(), (std::vector<std::string>{"GET_RESERVE", buffer}));
    }
    EXPECT_TRUE(device.reconfigured);
}

TEST_F(FwaStaticDeviceTest, BufferSizeStillSetWhenTheReserveCannotBeRead) {
    CFwaStaticDevice device;
    ASSERT_TRUE(device.Open());
    Sim().FailRequests(devices::sim::kStaticTarget, IOCTL_FWA_GET_RESERVE, ERROR_GEN_FAILURE);
    EXPECT_TRUE(device.SetBufferSize(8000));
    // Without a known reserve, nothing is written to it and streaming is not interrupted. Only the
    // buffer request decides the result, which is why its own failure below returns false.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"GET_RESERVE", "SET_BUFFER 8000"}));
    Sim().FailRequests(devices::sim::kStaticTarget, IOCTL_FWA_SET_BUFFER, ERROR_GEN_FAILURE);
    EXPECT_FALSE(device.SetBufferSize(8000));
}

TEST_F(FwaStaticDeviceTest, BufferSettingsReportTheDurationAtTheCurrentRate) {
    CFwaStaticDevice device;
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.SetSampleRate(48000));
    // 256 samples at 48000 per second last 5333.3 microseconds, so the whole number 5333 stands
    // for 256 samples and is also what the conversion back gives.
    ASSERT_TRUE(device.SetBufferSize(5333)); // 256 samples at 48 kHz
    DWORD step = 0, microseconds = 0, samples = 0;
    ASSERT_TRUE(device.GetBufferSettings(step, microseconds, samples));
    EXPECT_EQ(samples, 256u);
    EXPECT_EQ(microseconds, 5333u);
    EXPECT_EQ(step, Sim().Driver().stepSize);

    // The duration is worked out from currentRate. A rate of 0 must give 0 microseconds and still
    // succeed, not divide by zero.
    device.currentRate = 0;
    ASSERT_TRUE(device.GetBufferSettings(step, microseconds, samples));
    EXPECT_EQ(microseconds, 0u);
}

TEST_F(FwaStaticDeviceTest, DeviceEntryNameIsWrittenBack) {
    CFwaStaticDevice device;
    ASSERT_TRUE(device.Open());
    DeviceListReply list{};
    ASSERT_TRUE(device.GetDeviceList(list));
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.entries[0], Sim().Units().at(0).entryId);

    DeviceEntry entry{};
    // The entry is read first and only its name replaced, so the other fields go back to the
    // driver as they came. The id that selects it is taken from the device list.
    ASSERT_TRUE(device.GetDeviceEntry(list.entries[0], entry));
    std::snprintf(entry.Name(), DeviceEntry::kNameCapacity, "ZK32 (%d)", 1);
    ASSERT_TRUE(device.SetDeviceEntry(entry));
    EXPECT_EQ(Sim().Units().at(0).name, "ZK32 (1)");
}

TEST_F(FwaStaticDeviceTest, DeviceListCountAboveTheLimitIsTheLimit) {
    auto driver = std::make_shared<ScriptedDriver>();
    // Answers each request at once with a zeroed list whose leading count is 70. Returning true
    // keeps the request from being stored as pending.
    driver->answer = [](devices::IoRequest& request) {
        std::vector<std::uint8_t> reply(sizeof(DeviceListReply), 0);
        devices::fwa::WriteWord(reply.data(), 70);
        request.Complete(0, reply);
        return true;
    };
    ScopedBackend backend(driver);
    CFwaStaticDevice device;
    ASSERT_TRUE(device.Open());
    DeviceListReply list{};
    ASSERT_TRUE(device.GetDeviceList(list));
    // The count is cut from 70 to 64, so a caller that walks the entries by count stays within the
    // limit whatever the driver claims.
    EXPECT_EQ(list.count, 64u);
}

} // namespace
} // namespace zk3x::server::testing
