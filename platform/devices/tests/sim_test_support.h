// Shared pieces of the device tests: isolated folders, a fresh simulator and
// a small client that talks to a unit through the device API.
#pragma once

#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/devices/device_io.h"
#include "platform/devices/fwa_driver.h"
#include "platform/devices/sim/simulator.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zk3x::devices::testing {

using Bytes = std::vector<std::uint8_t>;

// Own folders for every test, a simulator with the given units.
class SimTest : public ::testing::Test {
protected:
    // The three folders are created and exported before the simulator is reset, so anything Reset
    // looks up through these variables already lies in this test's own directory.
    void SetUpWith(const std::string& units) {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zk3x-devices-XXXXXX";
        root_ = ::mkdtemp(pattern);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
            auto dir = root_ / name;
            std::filesystem::create_directories(dir);
            ::setenv(name, dir.c_str(), 1);
        }
        sim::TheSimulator().Reset(units);
    }
    void SetUp() override { SetUpWith("zk32:0001A2B3C4D5E6F7"); }
    void TearDown() override {
        // The simulator is flushed and emptied while the folders still exist; they are removed
        // only afterwards.
        sim::TheSimulator().Flush();
        sim::TheSimulator().Reset("");
        // With an error code argument a failed removal is reported there instead of being thrown,
        // so a leftover folder does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    sim::Simulator& Sim() { return sim::TheSimulator(); }

    std::filesystem::path root_;
};

// Searches the units the simulator has now; an unknown id gives an empty path.
inline std::string PathOf(const std::string& uniqueId) {
    for (const auto& unit : sim::TheSimulator().Units())
        if (unit.uniqueId == uniqueId)
            return unit.devicePath;
    return {};
}

// A unit opened for overlapped I/O, with synchronous helpers.
class UnitClient {
public:
    // A failed open is not reported here: the handle stays INVALID_HANDLE_VALUE and the test asks
    // IsOpen.
    explicit UnitClient(const std::string& path) {
        handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
        // An auto-reset event, not signalled at first. Every request of this client uses it, so
        // only one may be in flight at a time.
        event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    ~UnitClient() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        CloseHandle(event_);
    }
    // A copy would close the same two handles a second time.
    UnitClient(const UnitClient&) = delete;
    UnitClient& operator=(const UnitClient&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return handle_; }

    // Issues a request and waits for it; returns 0 or the error.
    DWORD Request(DWORD code, const Bytes& in, Bytes& out) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_;
        DWORD count = 0;
        // DeviceIoControl takes a non-const input pointer, hence the copy.
        Bytes input = in;
        if (DeviceIoControl(handle_, code, input.empty() ? nullptr : input.data(),
                            static_cast<DWORD>(input.size()), out.empty() ? nullptr : out.data(),
                            static_cast<DWORD>(out.size()), &count, &overlapped))
            return ERROR_SUCCESS;
        DWORD error = GetLastError();
        // On an overlapped handle ERROR_IO_PENDING means the request has started; any other error
        // is final and there is nothing to wait for.
        if (error != ERROR_IO_PENDING)
            return error;
        // TRUE blocks until the request is done, which also keeps the local OVERLAPPED and input
        // copy alive as long as they are in use.
        if (!GetOverlappedResult(handle_, &overlapped, &count, TRUE))
            return GetLastError();
        return ERROR_SUCCESS;
    }

    // The request has a fixed size: 2000 at byte 0, the frame length at byte 4, the frame from
    // byte 8 and zeros after it. A frame of 8 bytes fills bytes 8 to 15. The frame must not be
    // longer than kFcpRequestSize - 8.
    static Bytes FcpInput(const Bytes& frame) {
        Bytes in(fwa::kFcpRequestSize, 0);
        fwa::WriteWord(in.data(), 2000);
        fwa::WriteWord(in.data() + 4, static_cast<DWORD>(frame.size()));
        std::copy(frame.begin(), frame.end(), in.begin() + 8);
        return in;
    }
    // The response starts with the frame length and the frame follows at byte 4, so a length of 8
    // selects bytes 4 to 11.
    static Bytes FrameOf(const Bytes& response) {
        const DWORD length = fwa::ReadWord(response.data());
        return Bytes(response.begin() + 4, response.begin() + 4 + length);
    }

    // The response frame to a command frame (empty on a transport failure).
    Bytes Fcp(const Bytes& frame) {
        // Sized up front, because Request offers out.size() as the capacity and does not resize
        // the buffer.
        Bytes out(fwa::kFcpResponseSize, 0);
        if (Request(fwa::kFcpRequest, FcpInput(frame), out) != ERROR_SUCCESS)
            return {};
        return FrameOf(out);
    }
    Bytes Notification() {
        Bytes out(fwa::kFcpResponseSize, 0);
        if (Request(fwa::kGetFcpNotification, {}, out) != ERROR_SUCCESS)
            return {};
        return FrameOf(out);
    }
    DWORD SetNotifyEvent(HANDLE event) {
        // The handle travels as a 64-bit number in two words, low word first: 0x100000010 becomes
        // 0x10 and 1. Widening before the shift keeps a shift by 32 defined where pointers have 32
        // bits.
        Bytes in(8, 0);
        const auto value = reinterpret_cast<std::uintptr_t>(event);
        fwa::WriteWord(in.data(), static_cast<DWORD>(value));
        fwa::WriteWord(in.data() + 4, static_cast<DWORD>(static_cast<std::uint64_t>(value) >> 32));
        Bytes out;
        return Request(fwa::kSetNotifyEvent, in, out);
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    HANDLE event_ = nullptr;
};

} // namespace zk3x::devices::testing
