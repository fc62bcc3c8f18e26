#include "platform/devices/driver_backend.h"

#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/win_errors.h"
#include "platform/devices/device_io.h"
#include "platform/devices/firewire/firewire_backend.h"
#include "platform/devices/firewire/simulated_bus.h"
#include "platform/devices/sim/simulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zk3x::devices {

// Must run on the issuing thread, since CancelIo selects requests by the thread id recorded here.
IoRequest::IoRequest(DWORD code, std::vector<std::uint8_t> input, void* output, DWORD outputSize,
                     OVERLAPPED* overlapped, std::shared_ptr<base::Event> event)
    : code_(code), input_(std::move(input)), output_(output), outputSize_(outputSize),
      overlapped_(overlapped), event_(std::move(event)), issuer_(std::this_thread::get_id()) {}

bool IoRequest::Complete(DWORD status, std::span<const std::uint8_t> data) {
    {
        std::lock_guard guard(lock_);
        if (completed_)
            return false;
        DWORD count = 0;
        if (status == ERROR_SUCCESS && output_ != nullptr) {
            // Excess data is cut off without an error: 100 bytes into a 64-byte buffer give a
            // count of 64. On failure the buffer stays untouched and the count is 0.
            count = static_cast<DWORD>(std::min<std::size_t>(data.size(), outputSize_));
            if (count > 0)
                std::memcpy(output_, data.data(), count);
        }
        bytes_ = count;
        status_ = status;
        completed_ = true;
        if (overlapped_ != nullptr) {
            // Written under the wait lock so that a waiter without an event
            // (GetOverlappedResult on the condition) can't miss the change.
            // The caller may free the OVERLAPPED as soon as Internal changes,
            // so nothing touches it afterwards.
            std::lock_guard waitGuard(base::WaitLock());
            overlapped_->InternalHigh = count;
            overlapped_->Internal = status;
        }
    }
    done_.notify_all();
    // Done after lock_ is released. Without an event, GetOverlappedResult sleeps on the shared
    // condition and needs the explicit wake-up.
    if (event_)
        event_->Set();
    else
        base::NotifyWaiters();
    return true;
}

bool IoRequest::IsDone() const {
    std::lock_guard guard(lock_);
    return completed_;
}

DWORD IoRequest::Wait() {
    std::unique_lock guard(lock_);
    done_.wait(guard, [this] { return completed_; });
    return status_;
}

// Reads 0, the same as ERROR_SUCCESS, until the request completes, so check IsDone first.
DWORD IoRequest::Status() const {
    std::lock_guard guard(lock_);
    return status_;
}

DWORD IoRequest::BytesTransferred() const {
    std::lock_guard guard(lock_);
    return bytes_;
}

namespace {
std::mutex& BackendLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::shared_ptr<DriverBackend>& InstalledBackend() {
    static auto* backend = new std::shared_ptr<DriverBackend>;
    return *backend;
}

// The backend ZK3X_DRIVER asks for, made once.
std::shared_ptr<DriverBackend> ConfiguredBackend() {
    static auto* configured =
        new std::shared_ptr<DriverBackend>([]() -> std::shared_ptr<DriverBackend> {
            const char* value = std::getenv("ZK3X_DRIVER");
            const std::string choice = value != nullptr ? value : "";
            if (choice == "firewire")
                return firewire::FirewireBackend::Create({});
            if (choice == "firewire-sim")
                return firewire::SimulatedBusBackend(sim::TheSimulatorPointer());
            if (choice == "auto") {
                auto bus = firewire::FirewireBackend::Create({});
                if (bus->UnitCount() > 0)
                    return bus;
                bus->Shutdown();
                DriverLog(
                    "FireWire: no unit of a known family on the bus; using the simulated units");
            }
            return nullptr;
        }());
    return *configured;
}

std::mutex& LogLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::function<void(std::string_view)>& LogSink() {
    static auto* sink = new std::function<void(std::string_view)>;
    return *sink;
}

} // namespace

std::shared_ptr<DriverBackend> CurrentDriverBackend() {
    {
        std::lock_guard guard(BackendLock());
        if (InstalledBackend())
            return InstalledBackend();
    }
    if (auto configured = ConfiguredBackend())
        return configured;
    return sim::TheSimulatorPointer();
}

void DriverLog(std::string_view line) {
    std::function<void(std::string_view)> sink;
    {
        std::lock_guard guard(LogLock());
        sink = LogSink();
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void SetDriverLogSink(std::function<void(std::string_view)> sink) {
    std::lock_guard guard(LogLock());
    LogSink() = std::move(sink);
}

std::shared_ptr<DriverBackend> SetDriverBackend(std::shared_ptr<DriverBackend> backend) {
    std::lock_guard guard(BackendLock());
    // Moved out to the caller, so the old backend isn't destroyed under the lock.
    auto previous = std::move(InstalledBackend());
    InstalledBackend() = std::move(backend);
    return previous;
}

} // namespace zk3x::devices
