// Overlapped requests: pending transactions, their completion and
// cancellation, as the server's channel uses them.
#include "platform/base/wait.h"
#include "platform/devices/tests/sim_test_support.h"

#include <gtest/gtest.h>
#include <thread>

namespace zk3x::devices::testing {
namespace {

// Sends FCP transactions to a unit over a handle opened for overlapped I/O and follows them to
// their end: answered at once, held and released, cancelled, failed, or cut off by a closed handle
// or a vanished unit. Start issues the same status command from the fixture's buffers; when the
// request is held it returns FALSE with ERROR_IO_PENDING, and the outcome is then read through the
// event or GetOverlappedResult. Holding and releasing requests in the simulator takes the place of
// timing, so a test decides when a response arrives.
constexpr const char* kId = "0001A2B3C4D5E6F7";
const Bytes kLevelStatus = {0x01, 0x08, 0xB8, 0x81, 0x02, 0x10, 0x02, 0x01, 0x02, 0x02, 0, 0};

class OverlappedIo : public SimTest {
protected:
    // The event is auto-reset, so a wait that succeeds also clears it.
    void SetUp() override {
        SimTest::SetUp();
        device_ = CreateFileA(PathOf(kId).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(device_, INVALID_HANDLE_VALUE);
        overlapped_.hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        in_ = UnitClient::FcpInput(kLevelStatus);
        out_.assign(fwa::kFcpResponseSize, 0);
    }
    // The device goes first: closing it completes pending requests through overlapped_, and that
    // needs the event to exist still.
    void TearDown() override {
        CloseHandle(device_);
        CloseHandle(overlapped_.hEvent);
        SimTest::TearDown();
    }
    // Uses members as buffers because a pending request writes to them after this call has
    // returned.
    BOOL Start() {
        return DeviceIoControl(device_, fwa::kFcpRequest, in_.data(), fwa::kFcpRequestSize,
                               out_.data(), fwa::kFcpResponseSize, &count_, &overlapped_);
    }

    HANDLE device_ = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped_{};
    Bytes in_, out_;
    DWORD count_ = 0;
};

// Even with an immediate TRUE the event is set and Internal filled in, so a caller may wait in
// either case.
TEST_F(OverlappedIo, ATransactionThatCompletesAtOnceSetsTheEvent) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(overlapped_.Internal, ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(overlapped_.hEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(UnitClient::FrameOf(out_).at(0), 0x0C);
}

TEST_F(OverlappedIo, HeldTransactionPendsUntilReleased) {
    Sim().HoldRequests(kId, fwa::kFcpRequest);
    SetEvent(overlapped_.hEvent); // a start resets the event
    ASSERT_FALSE(Start());
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    // The event was set by hand before the start; a timeout here shows that starting the request
    // cleared it.
    EXPECT_EQ(WaitForSingleObject(overlapped_.hEvent, 0), WAIT_TIMEOUT);
    DWORD count = 0;
    EXPECT_FALSE(GetOverlappedResult(device_, &overlapped_, &count, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    // The command went out; its response has not come.
    EXPECT_EQ(Sim().FrameLines(),
              std::vector<std::string>{"0001A2B3C4D5E6F7 > 01 08 B8 81 02 10 02 01 02 02 00 00"});

    // Releases from a second thread because the main one blocks in the waiting call below.
    std::thread releaser([this] {
        while (Sim().HeldCount() == 0)
            std::this_thread::yield();
        Sim().ReleaseHeld(kId);
    });
    EXPECT_TRUE(GetOverlappedResult(device_, &overlapped_, &count, TRUE));
    releaser.join();
    EXPECT_EQ(count, fwa::kFcpResponseSize);
    EXPECT_EQ(UnitClient::FrameOf(out_).at(0), 0x0C);
    EXPECT_EQ(Sim().FrameLines().size(), 2u);
}

TEST_F(OverlappedIo, WaitingOnTheEventThenAskingWithoutWaiting) {
    Sim().HoldRequests(kId, 0);
    ASSERT_FALSE(Start());
    Sim().ReleaseHeld();
    EXPECT_EQ(WaitForSingleObject(overlapped_.hEvent, 1000), WAIT_OBJECT_0);
    DWORD count = 0;
    // The wait above has already cleared the event, so the result must come from the request's own
    // state.
    EXPECT_TRUE(GetOverlappedResult(device_, &overlapped_, &count, FALSE));
    EXPECT_EQ(count, fwa::kFcpResponseSize);
}

TEST_F(OverlappedIo, CancelIoCancelsOnlyTheCallingThreadsRequests) {
    // Another thread's FCP transaction is pending on the same handle.
    Sim().HoldRequests(kId, fwa::kFcpRequest);
    // An OVERLAPPED serves one request at a time, so the other thread's request gets its own, with
    // its own event and output buffer.
    OVERLAPPED theirs{};
    theirs.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Bytes theirOut(fwa::kFcpResponseSize, 0);
    std::thread worker([&] {
        DWORD count = 0;
        EXPECT_FALSE(DeviceIoControl(device_, fwa::kFcpRequest, in_.data(), fwa::kFcpRequestSize,
                                     theirOut.data(), fwa::kFcpResponseSize, &count, &theirs));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    });
    worker.join();

    // Our block read is held as well, then cancelled.
    Sim().HoldRequests(kId, fwa::kReadBlock);
    Bytes request(16, 0);
    fwa::WriteWord(request.data(), 0xC8020000);
    fwa::WriteWord(request.data() + 4, 0xFFFF);
    // The length asked for, equal to the size of the data buffer.
    fwa::WriteWord(request.data() + 8, 104);
    Bytes data(104, 0);
    DWORD count = 0;
    ASSERT_FALSE(DeviceIoControl(device_, fwa::kReadBlock, request.data(), 16, data.data(), 104,
                                 &count, &overlapped_));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(Sim().HeldCount(), 2u);

    ASSERT_TRUE(CancelIo(device_));
    EXPECT_FALSE(GetOverlappedResult(device_, &overlapped_, &count, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    // One of the two held requests is gone; the worker's is still pending, though the thread that
    // started it has ended.
    EXPECT_EQ(Sim().HeldCount(), 1u);
    EXPECT_FALSE(GetOverlappedResult(device_, &theirs, &count, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    EXPECT_EQ(Sim().ReleaseHeld(), 1u);
    EXPECT_TRUE(GetOverlappedResult(device_, &theirs, &count, TRUE));
    EXPECT_EQ(UnitClient::FrameOf(theirOut).at(0), 0x0C);
    CloseHandle(theirs.hEvent);
}

TEST_F(OverlappedIo, WithoutAnEventTheResultWaitsOnTheRequest) {
    Sim().HoldRequests(kId, fwa::kFcpRequest);
    OVERLAPPED bare{};
    DWORD count = 0;
    ASSERT_FALSE(DeviceIoControl(device_, fwa::kFcpRequest, in_.data(), fwa::kFcpRequestSize,
                                 out_.data(), fwa::kFcpResponseSize, &count, &bare));
    // The release may come before or after the wait begins; the result has to be the same.
    std::thread releaser([this] { Sim().ReleaseHeld(); });
    EXPECT_TRUE(GetOverlappedResult(device_, &bare, &count, TRUE));
    releaser.join();
}

// Both injections act once: the next request is affected and the one after it is normal.
TEST_F(OverlappedIo, InjectedFailuresAndWrongResponseCodes) {
    Sim().FailRequests(kId, fwa::kFcpRequest, ERROR_GEN_FAILURE);
    EXPECT_FALSE(Start());
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_TRUE(Start()); // only the one

    Sim().WrongResponseCode(kId, 0x0A);
    ASSERT_TRUE(Start());
    EXPECT_EQ(UnitClient::FrameOf(out_).at(0), 0x0A);
    ASSERT_TRUE(Start());
    EXPECT_EQ(UnitClient::FrameOf(out_).at(0), 0x0C);
}

TEST_F(OverlappedIo, AUnitThatVanishesInTheMiddleOfATransaction) {
    std::vector<DeviceBroadcast> seen;
    std::mutex lock;
    // Declared after seen and lock, so it's destroyed before them on any way out of the test.
    auto subscription = SubscribeDeviceBroadcasts([&](const DeviceBroadcast& b) {
        std::lock_guard guard(lock);
        seen.push_back(b);
    });
    Sim().VanishDuringTransaction(kId);
    // The unit may be gone before DeviceIoControl returns; either way the
    // transaction started and never got its response.
    BOOL done = Start();
    DWORD error = done ? ERROR_SUCCESS : GetLastError();
    DWORD count = 0;
    // When the start was left pending, the final error is fetched by waiting, so both timings end
    // in the same checks.
    if (error == ERROR_IO_PENDING) {
        done = GetOverlappedResult(device_, &overlapped_, &count, TRUE);
        error = done ? ERROR_SUCCESS : GetLastError();
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(error, ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(Sim().FrameLines(),
              std::vector<std::string>{"0001A2B3C4D5E6F7 > 01 08 B8 81 02 10 02 01 02 02 00 00"});
    // Lets the removal and its broadcasts finish before the unit list and seen are read.
    Sim().Flush();
    EXPECT_TRUE(Sim().Units().empty());
    // Its handle stays dead; its path no longer opens.
    EXPECT_FALSE(Start());
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(CreateFileA(PathOf(kId).c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    std::lock_guard guard(lock);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event, DBT_DEVICEQUERYREMOVE);
    EXPECT_EQ(seen[1].event, DBT_DEVICEREMOVECOMPLETE);
}

TEST_F(OverlappedIo, ClosingTheHandleAbortsItsPendingRequests) {
    Sim().HoldRequests(kId, fwa::kFcpRequest);
    ASSERT_FALSE(Start());
    CloseHandle(device_);
    // Keeps TearDown from closing the same handle value a second time.
    device_ = INVALID_HANDLE_VALUE;
    EXPECT_EQ(WaitForSingleObject(overlapped_.hEvent, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(overlapped_.Internal, ERROR_OPERATION_ABORTED);
    EXPECT_EQ(Sim().HeldCount(), 0u);
}

// An event is a valid handle but no device, and a well-formed path with an unknown id finds
// nothing; the two give different errors.
TEST_F(OverlappedIo, BadHandlesAndPaths) {
    DWORD count = 0;
    EXPECT_FALSE(DeviceIoControl(overlapped_.hEvent, fwa::kFcpRequest, nullptr, 0, nullptr, 0,
                                 &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CreateFileA("\\\\?\\1394#korvel&zk32#ffff#{b0a71ee0-ade1-4149-a0cb-154fbc5be26e}", 0,
                          0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Letter case doesn't matter, as on Windows.
    std::string upper = PathOf(kId);
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    HANDLE again = CreateFileA(upper.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

} // namespace
} // namespace zk3x::devices::testing
