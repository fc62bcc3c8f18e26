// The server's channel to one audio interface: a handle on the driver's
// device interface of that unit, opened for overlapped I/O. It carries the FCP
// transactions, the queue of unsolicited FCP frames and the block read of the
// unit's memory.
#pragma once

#include "SornaXXService/FwaIoctl.h"
#include "platform/base/critical_section.h"
#include "platform/base/win_types.h"
#include "platform/devices/device_io.h"
#include "platform/devices/setupapi.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class CFwaCtrl {
public:
    using Lock = zk3x::base::CriticalSection;
    using LockGuard = std::lock_guard<Lock>;

    CFwaCtrl() = default;
    virtual ~CFwaCtrl();
    CFwaCtrl(const CFwaCtrl&) = delete;
    CFwaCtrl& operator=(const CFwaCtrl&) = delete;

    // Opens the index-th present interface of the class in the set.
    DWORD OpenByIndex(DWORD index, HDEVINFO deviceInfoSet, const GUID* interfaceClass);
    // Opens the unit by its device path (the name of an arrival broadcast).
    DWORD OpenByPath(const char* path);
    // Closes the handle and the event and drops the detail; harmless when closed.
    void Close();
    bool IsOpen() const { return device_ != nullptr; }

    // The path from the interface detail, or null when the channel was not
    // opened by index (or is closed).
    const char* GetDevicePath() const;

    // Synchronous requests: one at a time per unit, under the unit lock, and
    // waited for as long as the driver holds them.
    DWORD SendFcpRequest(FcpRequest& request, FcpResponse& response);
    DWORD ReadNotification(FcpResponse& response);
    DWORD SetNotifyEvent(HANDLE event);
    DWORD ClearNotifyEvent();

    // Asynchronous block read with a request record of its own and a time-out
    // (INFINITE waits for the driver). Takes no lock. On time-out the request is
    // cancelled and the call returns only once the driver has let go of the
    // buffers.
    DWORD ReadBlock(const ReadBlockRequest& request, void* output, DWORD outputSize,
                    DWORD* bytesRead, DWORD timeoutMs);

    // The unit lock. Re-entrant: an operation that spans several requests (and
    // reads the shared FCP buffers between them) holds it across all of them.
    Lock& UnitLock() const { return lock_; }

private:
    DWORD OpenHandle(const char* path);
    void CloseLocked();
    DWORD SynchronousRequest(DWORD code, void* input, DWORD inputSize, void* output,
                             DWORD outputSize, DWORD* bytesReturned);

    std::atomic<HANDLE> device_{nullptr};
    OVERLAPPED overlapped_{}; // shared by every synchronous request; own auto-reset event
    mutable Lock lock_;
    // SP_DEVICE_INTERFACE_DETAIL_DATA_A of the unit, as SetupAPI filled it.
    std::unique_ptr<BYTE[]> detail_;
};

struct DeviceInfoSetDeleter {
    void operator()(void* set) const;
};
// An owned SetupAPI device-information set; destroyed with the pointer.
using DeviceInfoSet = std::unique_ptr<void, DeviceInfoSetDeleter>;

// The present interfaces of the class (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE),
// or none when the enumeration fails.
DeviceInfoSet CreateDeviceInfoSet(const GUID* interfaceClass);
