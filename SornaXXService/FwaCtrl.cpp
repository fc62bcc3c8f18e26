/*
 * Opens a device interface, found through SetupAPI or given by path, and exchanges I/O control
 * requests with its driver. Most requests go through SynchronousRequest, which holds the lock
 * until the driver is done because they share one OVERLAPPED record and its event. ReadBlock
 * brings its own record and event and doesn't take the lock, so it can run beside them and give up
 * after a time limit. Calls that return a DWORD give 0 for success, otherwise an FWA_E code or a
 * system error.
 */
#include "SornaXXService/FwaCtrl.h"

#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/wait.h"
#include "platform/base/win_errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// Closes a kernel handle at the end of the scope that made it.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ~ScopedHandle() {
        if (handle_)
            CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

constexpr std::size_t kDevicePathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);

} // namespace

void DeviceInfoSetDeleter::operator()(void* set) const {
    if (set)
        SetupDiDestroyDeviceInfoList(set);
}

// Lists only interfaces that are present. Both failure values become an empty set, because the
// deleter tests for null alone and would pass INVALID_HDEVINFO on.
DeviceInfoSet CreateDeviceInfoSet(const GUID* interfaceClass) {
    HDEVINFO set = SetupDiGetClassDevsA(interfaceClass, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HDEVINFO || set == nullptr)
        return DeviceInfoSet();
    return DeviceInfoSet(set);
}

CFwaCtrl::~CFwaCtrl() {
    Close();
}

// Looks up the interface at this index, fetches its path and opens it. Past the last interface it
// returns FWA_E_NO_MORE_DEVICES, so a caller can count up from 0 until then. The set is only
// borrowed.
DWORD CFwaCtrl::OpenByIndex(DWORD index, HDEVINFO deviceInfoSet, const GUID* interfaceClass) {
    LockGuard guard(lock_);
    if (device_)
        return FWA_E_ALREADY_OPEN;
    if (deviceInfoSet == nullptr || deviceInfoSet == INVALID_HDEVINFO || interfaceClass == nullptr)
        return FWA_E_INVALID_ARG;
    detail_.reset();

    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof(interfaceData);
    if (!SetupDiEnumDeviceInterfaces(deviceInfoSet, nullptr, interfaceClass, index,
                                     &interfaceData)) {
        const DWORD error = GetLastError();
        return error == ERROR_NO_MORE_ITEMS ? FWA_E_NO_MORE_DEVICES : error;
    }

    DWORD required = 0;
    // This call only asks for the size. It is expected to fail for want of a buffer, so the
    // failure counts only when no size came back.
    if (!SetupDiGetDeviceInterfaceDetailA(deviceInfoSet, &interfaceData, nullptr, 0, &required,
                                          nullptr) &&
        required == 0) {
        const DWORD error = GetLastError();
        // An error of 0 would read as success to the caller, hence the substitute.
        return error ? error : ERROR_INVALID_DATA;
    }
    // Never smaller than the fixed part, and one zero byte past what SetupAPI
    // fills so that the path is terminated whatever the driver reported.
    const std::size_t size =
        std::max<std::size_t>(required, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) + 1;
    std::unique_ptr<BYTE[]> detail(new (std::nothrow) BYTE[size]());
    if (!detail)
        return FWA_E_NO_MEMORY;
    auto* record = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(detail.get());
    // SetupAPI wants the size of the fixed structure here, not that of the whole buffer.
    record->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(deviceInfoSet, &interfaceData, record,
                                          static_cast<DWORD>(size - 1), nullptr, nullptr))
        return GetLastError();

    const DWORD result =
        OpenHandle(reinterpret_cast<const char*>(detail.get() + kDevicePathOffset));
    // The record is kept only for an open device, so GetDevicePath returns null after a failed
    // open.
    if (result == 0)
        detail_ = std::move(detail);
    return result;
}

// No detail record exists for a device opened this way, so GetDevicePath returns null for it.
DWORD CFwaCtrl::OpenByPath(const char* path) {
    LockGuard guard(lock_);
    // Opening over an open handle would lose it.
    if (device_)
        return FWA_E_ALREADY_OPEN;
    detail_.reset();
    if (path == nullptr)
        return FWA_E_OPEN_FAILED;
    return OpenHandle(path);
}

// Callers hold the lock and have checked that no device is open. The device handle is stored last,
// after the event is in place, because SynchronousRequest and ReadBlock first look at it without
// the lock.
DWORD CFwaCtrl::OpenHandle(const char* path) {
    HANDLE device =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE || device == nullptr)
        return FWA_E_OPEN_FAILED;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) {
        CloseHandle(device);
        return FWA_E_NO_EVENT;
    }
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event;
    device_ = device;
    return 0;
}

void CFwaCtrl::Close() {
    // Waits for a synchronous request in flight on another thread.
    LockGuard guard(lock_);
    CloseLocked();
}

// The caller holds the lock. Swapping in null before closing makes unlocked readers see a closed
// device, and a repeated call finds nothing left to close.
void CFwaCtrl::CloseLocked() {
    if (HANDLE device = device_.exchange(nullptr))
        CloseHandle(device);
    if (overlapped_.hEvent)
        CloseHandle(overlapped_.hEvent);
    overlapped_ = OVERLAPPED{};
    detail_.reset();
}

// The pointer leads into the detail record and is dangling once the device is closed; copy the
// string to keep it longer.
const char* CFwaCtrl::GetDevicePath() const {
    LockGuard guard(lock_);
    if (!detail_)
        return nullptr;
    return reinterpret_cast<const char*>(detail_.get() + kDevicePathOffset);
}

DWORD CFwaCtrl::SynchronousRequest(DWORD code, void* input, DWORD inputSize, void* output,
                                   DWORD outputSize, DWORD* bytesReturned) {
    if (!device_)
        return FWA_E_NOT_OPEN;
    LockGuard guard(lock_);
    HANDLE device = device_;
    if (!device) // closed while this thread waited for the lock
        return FWA_E_NOT_OPEN;
    DWORD bytes = 0;
    DWORD result = 0;
    if (!DeviceIoControl(device, code, input, inputSize, output, outputSize, &bytes,
                         &overlapped_)) {
        result = GetLastError();
        // Waits without a time limit while holding the lock, so a request the driver leaves
        // pending also holds up Close and the other synchronous requests.
        if (result == ERROR_IO_PENDING)
            result = GetOverlappedResult(device, &overlapped_, &bytes, TRUE) ? 0 : GetLastError();
    }
    if (bytesReturned)
        *bytesReturned = bytes;
    return result;
}

// A result of 0 says only that the driver completed the request; the response code inside the
// frame is left for the caller to check.
DWORD CFwaCtrl::SendFcpRequest(FcpRequest& request, FcpResponse& response) {
    return SynchronousRequest(IOCTL_FWA_FCP_REQUEST, &request, sizeof(request), &response,
                              sizeof(response), nullptr);
}

DWORD CFwaCtrl::ReadNotification(FcpResponse& response) {
    return SynchronousRequest(IOCTL_FWA_GET_FCP_NOTIFICATION, nullptr, 0, &response,
                              sizeof(response), nullptr);
}

DWORD CFwaCtrl::SetNotifyEvent(HANDLE event) {
    // The driver takes the handle value as a 64-bit little-endian number.
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(event));
    LeWord input[2];
    // A handle value of 0x1A4 is sent as the words 0x1A4 and 0.
    input[0] = static_cast<DWORD>(value);
    input[1] = static_cast<DWORD>(value >> 32);
    return SynchronousRequest(IOCTL_FWA_SET_NOTIFY_EVENT, input, sizeof(input), nullptr, 0,
                              nullptr);
}

DWORD CFwaCtrl::ClearNotifyEvent() {
    return SynchronousRequest(IOCTL_FWA_CLEAR_NOTIFY_EVENT, nullptr, 0, nullptr, 0, nullptr);
}

DWORD CFwaCtrl::ReadBlock(const ReadBlockRequest& request, void* output, DWORD outputSize,
                          DWORD* bytesRead, DWORD timeoutMs) {
    // The handle is read once so that the request, the wait and the cancel all use the same one.
    HANDLE device = device_;
    if (!device)
        return FWA_E_NOT_OPEN;

    // The request's own record: it must outlive the driver's use of it.
    ScopedHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!event.get())
        return FWA_E_NO_EVENT;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    ReadBlockRequest input = request;

    DWORD bytes = 0;
    // The error code is fetched at once, before another system call can replace it.
    const DWORD status = DeviceIoControl(device, IOCTL_FWA_READ_BLOCK, &input, sizeof(input),
                                         output, outputSize, &bytes, &overlapped)
                             ? 0
                             : GetLastError();
    DWORD result = status;
    bool inFlight = false;
    if (status == ERROR_IO_PENDING) {
        if (WaitForSingleObject(event.get(), timeoutMs) == WAIT_TIMEOUT) {
            result = FWA_E_TIMEOUT;
            inFlight = true;
        } else if (GetOverlappedResult(device, &overlapped, &bytes, FALSE)) {
            result = 0;
        } else {
            result = GetLastError();
            // A wait that failed without the request finishing must not let the
            // buffers go while the driver still writes them.
            inFlight = result == ERROR_IO_INCOMPLETE;
        }
    }
    if (inFlight) {
        // CancelIo reaches only requests issued by the calling thread, so it has to run here, on
        // the thread that started the read.
        CancelIo(device);
        // Cancelling only asks the driver to stop. The event, the record, the input copy and the
        // caller's buffer must stay until it signals completion.
        WaitForSingleObject(event.get(), INFINITE);
        // Refreshes the byte count only. A read that finished just before the cancel is still
        // reported as FWA_E_TIMEOUT.
        GetOverlappedResult(device, &overlapped, &bytes, FALSE);
    }
    if (bytesRead)
        *bytesRead = bytes;
    return result;
}
