/*
 * Carries the Win32-style device calls over to the driver backend in use. CreateFileA wraps the
 * backend's open device in a kernel object behind a handle; DeviceIoControl finds that object
 * again, packs its arguments into an IoRequest, tracks it on the handle and submits it. The
 * outcome comes back on two paths: the request's own state, which a blocking call waits on, and
 * the caller's OVERLAPPED, which GetOverlappedResult reads under the wait lock. CancelIo uses the
 * tracked requests to find those of the calling thread.
 */
#include "platform/devices/device_io.h"

#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/wait.h"
#include "platform/base/win_errors.h"
#include "platform/devices/driver_backend.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace zk3x::devices {
namespace {

// The kernel object behind a handle from CreateFileA: the backend's open
// device and the requests issued through this handle, for CancelIo.
class DeviceFileObject final : public base::KernelObject {
public:
    DeviceFileObject(std::shared_ptr<DriverFile> file, bool overlapped)
        : file_(std::move(file)), overlapped_(overlapped) {}

    DriverFile& Driver() const { return *file_; }
    bool Overlapped() const { return overlapped_; }

    // Finished or freed requests are dropped on each call, so the list doesn't grow with the
    // number of requests ever issued. The references are weak: tracking doesn't keep a request
    // alive. IsDone takes the request's own lock while lock_ is held, so code holding a request's
    // lock must not call into this object.
    void Track(const std::shared_ptr<IoRequest>& request) {
        std::lock_guard guard(lock_);
        std::erase_if(issued_, [](const std::weak_ptr<IoRequest>& weak) {
            auto alive = weak.lock();
            return !alive || alive->IsDone();
        });
        issued_.push_back(request);
    }

    // Returns strong references, so the caller can cancel after lock_ is released. A request may
    // still complete between this check and the cancel.
    std::vector<std::shared_ptr<IoRequest>> PendingOf(std::thread::id thread) {
        std::vector<std::shared_ptr<IoRequest>> result;
        std::lock_guard guard(lock_);
        for (auto& weak : issued_)
            if (auto request = weak.lock();
                request && !request->IsDone() && request->Issuer() == thread)
                result.push_back(std::move(request));
        return result;
    }

private:
    const std::shared_ptr<DriverFile> file_;
    const bool overlapped_;
    std::mutex lock_;
    std::vector<std::weak_ptr<IoRequest>> issued_; // guarded by lock_
};

// Each literal is four characters once unescaped: two backslashes, a question mark or dot, and a
// backslash. A path such as "C:\a.txt" doesn't match.
bool IsDevicePath(std::string_view path) {
    return path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\");
}

} // namespace
} // namespace zk3x::devices

using zk3x::devices::DeviceFileObject;

// The unnamed parameters (access, sharing, security, template) have no effect.
HANDLE CreateFileA(LPCSTR fileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Only devices are opened here; files go through the C++ library.
    if (!zk3x::devices::IsDevicePath(fileName)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // A device can be opened but not created, so CREATE_NEW, CREATE_ALWAYS and unknown values are
    // refused before the backend is asked.
    if (creationDisposition != OPEN_EXISTING && creationDisposition != OPEN_ALWAYS) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Preset for a backend that returns null without setting a code; the test below also replaces
    // ERROR_SUCCESS, so a failed open doesn't report success.
    DWORD error = ERROR_FILE_NOT_FOUND;
    auto file = zk3x::devices::CurrentDriverBackend()->Open(fileName, error);
    if (!file) {
        SetLastError(error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Of the flags only FILE_FLAG_OVERLAPPED is kept; it decides whether DeviceIoControl may
    // return before the request is done.
    HANDLE handle = zk3x::base::InsertObject(std::make_shared<DeviceFileObject>(
        std::move(file), (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     LPOVERLAPPED overlapped) {
    auto file = zk3x::base::ReferenceAs<DeviceFileObject>(device);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A null buffer is accepted only with a size of zero.
    if ((inBufferSize > 0 && inBuffer == nullptr) || (outBufferSize > 0 && outBuffer == nullptr)) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    std::shared_ptr<zk3x::base::Event> event;
    if (overlapped != nullptr && overlapped->hEvent != nullptr) {
        event = zk3x::base::ReferenceAs<zk3x::base::Event>(overlapped->hEvent);
        if (!event) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Must come before Submit: the backend may complete the request inside it, and a later
        // reset would wipe out that signal.
        event->Reset();
    }
    if (overlapped != nullptr) {
        std::lock_guard guard(zk3x::base::WaitLock());
        // Also set before Submit, or it would overwrite the status of a request that completes at
        // once and leave GetOverlappedResult waiting.
        overlapped->Internal = ERROR_IO_PENDING;
        overlapped->InternalHigh = 0;
    }
    const auto* in = static_cast<const std::uint8_t*>(inBuffer);
    // The input is copied, so the caller may reuse that buffer after the call. The output buffer
    // is written directly on completion and must stay valid until then.
    auto request = std::make_shared<zk3x::devices::IoRequest>(
        ioControlCode, std::vector<std::uint8_t>(in, in + inBufferSize), outBuffer, outBufferSize,
        overlapped, std::move(event));
    file->Track(request);
    file->Driver().Submit(request);

    // Pending is reported only for a handle opened overlapped, with an OVERLAPPED, while the
    // request still runs. A request completed inside Submit falls through and returns its result
    // directly; on other handles the call blocks even if an OVERLAPPED was given.
    if (file->Overlapped() && overlapped != nullptr && !request->IsDone()) {
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    // Returns at once if the request is already done. The byte count is stored on failure too,
    // where it is 0.
    const DWORD status = request->Wait();
    if (bytesReturned != nullptr)
        *bytesReturned = request->BytesTransferred();
    if (status != ERROR_SUCCESS) {
        SetLastError(status);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetOverlappedResult(HANDLE device, LPOVERLAPPED overlapped, LPDWORD bytesTransferred,
                         BOOL wait) {
    if (overlapped == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!zk3x::base::ReferenceAs<DeviceFileObject>(device)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto status = [overlapped] {
        std::lock_guard guard(zk3x::base::WaitLock());
        return overlapped->Internal;
    };
    if (status() == ERROR_IO_PENDING) {
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // Waiting on the event consumes an auto-reset signal, as on Windows;
        // a signal that someone else gave only sends us round again.
        bool eventUsable = overlapped->hEvent != nullptr;
        // Ends when the request completes or when waiting on the event fails; in the second case
        // the condition below takes over.
        while (eventUsable && status() == ERROR_IO_PENDING)
            eventUsable = WaitForSingleObject(overlapped->hEvent, INFINITE) == WAIT_OBJECT_0;
        // Covers requests without an event. When the loop above has already seen the completion,
        // the predicate holds and this returns immediately.
        std::unique_lock guard(zk3x::base::WaitLock());
        zk3x::base::WaitCondition().wait(
            guard, [overlapped] { return overlapped->Internal != ERROR_IO_PENDING; });
    }
    DWORD result = 0;
    DWORD count = 0;
    {
        // Status and count are written together under this lock, so they are read together under
        // it as well.
        std::lock_guard guard(zk3x::base::WaitLock());
        result = static_cast<DWORD>(overlapped->Internal);
        count = static_cast<DWORD>(overlapped->InternalHigh);
    }
    if (bytesTransferred != nullptr)
        *bytesTransferred = count;
    if (result != ERROR_SUCCESS) {
        SetLastError(result);
        return FALSE;
    }
    return TRUE;
}

// Succeeds even when nothing is pending. Requests that other threads issued on the same handle
// keep running.
BOOL CancelIo(HANDLE device) {
    auto file = zk3x::base::ReferenceAs<DeviceFileObject>(device);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (auto& request : file->PendingOf(std::this_thread::get_id()))
        file->Driver().Cancel(request);
    return TRUE;
}
