// The driver behind the device API. CreateFileA, DeviceIoControl and the
// SetupAPI enumeration hand every request to the backend in use; the embedded
// unit simulator is the default. A backend for real hardware (FCP through the
// kernel's FireWire character devices) implements the same three small
// classes, so that nothing above this layer changes with the backend.
#pragma once

#include "platform/base/win_types.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct OVERLAPPED;

namespace zk3x::base {
class Event;
}

namespace zk3x::devices {

// One DeviceIoControl request, from its start to its completion. The backend
// either completes it inside Submit or keeps it and completes it later from
// any thread; the first completion wins and later ones are ignored.
class IoRequest {
public:
    IoRequest(DWORD code, std::vector<std::uint8_t> input, void* output, DWORD outputSize,
              OVERLAPPED* overlapped, std::shared_ptr<base::Event> event);
    IoRequest(const IoRequest&) = delete;
    IoRequest& operator=(const IoRequest&) = delete;

    DWORD Code() const { return code_; }
    const std::vector<std::uint8_t>& Input() const { return input_; }
    DWORD OutputSize() const { return outputSize_; }
    std::thread::id Issuer() const { return issuer_; }

    // Copies `data` (at most OutputSize bytes) to the caller's buffer, records
    // the status and the byte count in the OVERLAPPED and sets its event.
    // Returns false when the request had already completed.
    bool Complete(DWORD status, std::span<const std::uint8_t> data = {});

    bool IsDone() const;
    // Blocks until the request has completed; returns its status.
    DWORD Wait();
    DWORD Status() const;
    DWORD BytesTransferred() const;

private:
    const DWORD code_;
    const std::vector<std::uint8_t> input_;
    void* const output_;
    const DWORD outputSize_;
    OVERLAPPED* const overlapped_;
    const std::shared_ptr<base::Event> event_;
    const std::thread::id issuer_;

    mutable std::mutex lock_;
    std::condition_variable done_;
    bool completed_ = false; // guarded by lock_
    DWORD status_ = 0;
    DWORD bytes_ = 0;
};

// An open device at the backend: a unit's interface or the control device.
// Destroying it is the close of the last handle: the backend finishes what is
// still pending on it (ERROR_OPERATION_ABORTED) and forgets what the handle
// had registered.
class DriverFile {
public:
    virtual ~DriverFile() = default;
    virtual void Submit(const std::shared_ptr<IoRequest>& request) = 0;
    // Finishes a pending request early with ERROR_OPERATION_ABORTED; nothing
    // when the backend no longer holds it.
    virtual void Cancel(const std::shared_ptr<IoRequest>& request) = 0;
};

class DriverBackend {
public:
    virtual ~DriverBackend() = default;
    // Opens a device path; letter case does not matter. Null with a system
    // error code (ERROR_FILE_NOT_FOUND for a device that isn't there).
    virtual std::shared_ptr<DriverFile> Open(std::string_view path, DWORD& error) = 0;
    // Paths of the present interfaces of a class, in enumeration order.
    virtual std::vector<std::string> InterfacePaths(const GUID& interfaceClass) = 0;
};

// The backend in use: one installed with SetDriverBackend, else the one the
// environment variable ZK3X_DRIVER names at first use: "firewire" (the
// kernel's FireWire bus), "auto" (the bus when a unit of a known family is on
// it, else the simulator), "firewire-sim" (the FireWire backend over a fake
// kernel whose nodes are the simulator's units); anything else, or nothing,
// the process's unit simulator.
std::shared_ptr<DriverBackend> CurrentDriverBackend();
// Installs a backend (null brings back the simulator); returns the previous.
std::shared_ptr<DriverBackend> SetDriverBackend(std::shared_ptr<DriverBackend> backend);

// Lines for the user about the driver: no controller, no permission, a unit
// that stops answering. They go to standard error unless a sink is set (the
// server adds them to its log as well).
void DriverLog(std::string_view line);
void SetDriverLogSink(std::function<void(std::string_view)> sink);

} // namespace zk3x::devices
