/*
 * Turns device broadcasts into WM_DEVICECHANGE messages for the windows that asked for them.
 * RegisterDeviceNotificationA checks the filter and stores a registration in one process-wide
 * registry, which subscribes to the broadcast stream when the first one is added. Each broadcast
 * then picks its windows under the registry's lock, is laid out as a binary record and is sent
 * with the lock released. Windows found to be destroyed lose their registrations along the way.
 */
#include "platform/devices/device_notification.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace zk3x::devices {
namespace {

struct Registration {
    HWND window = nullptr;
    bool allClasses = false;
    GUID interfaceClass{};
};

class Registry {
public:
    HDEVNOTIFY Add(const Registration& registration) {
        std::lock_guard guard(lock_);
        // Subscribing with lock_ held can't deadlock with a running Deliver, because
        // SubscribeDeviceBroadcasts takes only the short listener lock and not the one held during
        // calls.
        if (!subscription_)
            subscription_ = SubscribeDeviceBroadcasts(
                [this](const DeviceBroadcast& broadcast) { Deliver(broadcast); });
        // Handles start at 0xDE0000 and go up by 4 (0xDE0000, 0xDE0004, ...). A removed one isn't
        // given out again, so a stale handle finds nothing.
        const auto id = next_;
        next_ += 4;
        byId_.emplace(id, registration);
        return reinterpret_cast<HDEVNOTIFY>(id);
    }

    // False for an unknown or already removed handle. A broadcast that has already collected its
    // recipients may still reach the window after this returns.
    bool Remove(HDEVNOTIFY handle) {
        std::lock_guard guard(lock_);
        return byId_.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
    }

private:
    // Runs on the broadcast thread; the registry's lock is not held while a
    // window handles the message, so that its handler may register or
    // unregister.
    void Deliver(const DeviceBroadcast& broadcast) {
        std::vector<HWND> recipients;
        {
            std::lock_guard guard(lock_);
            for (const auto& [id, r] : byId_) {
                const bool wanted = broadcast.deviceType != DBT_DEVTYP_DEVICEINTERFACE ||
                                    r.allClasses || r.interfaceClass == broadcast.interfaceClass;
                // The search keeps a window with several matching registrations from getting the
                // message more than once.
                if (wanted &&
                    std::find(recipients.begin(), recipients.end(), r.window) == recipients.end())
                    recipients.push_back(r.window);
            }
        }
        if (recipients.empty())
            return;
        // One record serves all recipients and lives until the last send returns, so a window must
        // copy what it wants to keep.
        std::vector<std::uint64_t> record = Record(broadcast);
        for (HWND window : recipients) {
            if (!IsWindow(window)) {
                Forget(window); // destroyed without unregistering
                continue;
            }
            SendMessageA(window, WM_DEVICECHANGE, broadcast.event,
                         reinterpret_cast<LPARAM>(record.data()));
        }
    }

    // Drops all registrations of the window. It takes lock_ itself, and the mutex isn't recursive,
    // so the caller must not hold it.
    void Forget(HWND window) {
        std::lock_guard guard(lock_);
        std::erase_if(byId_, [window](const auto& item) { return item.second.window == window; });
    }

    // The record in 8-byte aligned storage, as the structures want it.
    static std::vector<std::uint64_t> Record(const DeviceBroadcast& broadcast) {
        std::vector<std::uint8_t> bytes;
        // Zero-fills the buffer, so fields not set later read as 0. It may reallocate, so pointers
        // into the buffer are taken only after this call.
        auto header = [&](std::size_t size) {
            bytes.assign(size, 0);
            auto* h = reinterpret_cast<DEV_BROADCAST_HDR*>(bytes.data());
            h->dbch_size = static_cast<DWORD>(size);
            h->dbch_devicetype = broadcast.deviceType;
        };
        switch (broadcast.deviceType) {
        case DBT_DEVTYP_DEVICEINTERFACE: {
            const std::size_t offset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
            // The name starts at offset 28 and the structure takes 32 bytes. A 10-character name
            // needs 28 + 10 + 1 = 39 bytes; an empty one needs 29, so the maximum keeps the whole
            // structure backed by storage.
            header(std::max(offset + broadcast.name.size() + 1,
                            sizeof(DEV_BROADCAST_DEVICEINTERFACE_A)));
            auto* r = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(bytes.data());
            // Replaces the size from the header with the exact length including the NUL: 29 for an
            // empty name, although 32 bytes are allocated.
            r->dbcc_size = static_cast<DWORD>(offset + broadcast.name.size() + 1);
            r->dbcc_classguid = broadcast.interfaceClass;
            std::memcpy(bytes.data() + offset, broadcast.name.c_str(), broadcast.name.size() + 1);
            break;
        }
        case DBT_DEVTYP_VOLUME: {
            header(sizeof(DEV_BROADCAST_VOLUME));
            reinterpret_cast<DEV_BROADCAST_VOLUME*>(bytes.data())->dbcv_unitmask =
                broadcast.unitMask;
            break;
        }
        case DBT_DEVTYP_PORT: {
            const std::size_t offset = offsetof(DEV_BROADCAST_PORT_A, dbcp_name);
            // Same scheme with the name at offset 12: "COM3" gives 12 + 4 + 1 = 17 bytes.
            header(std::max(offset + broadcast.name.size() + 1, sizeof(DEV_BROADCAST_PORT_A)));
            reinterpret_cast<DEV_BROADCAST_HDR*>(bytes.data())->dbch_size =
                static_cast<DWORD>(offset + broadcast.name.size() + 1);
            std::memcpy(bytes.data() + offset, broadcast.name.c_str(), broadcast.name.size() + 1);
            break;
        }
        case DBT_DEVTYP_OEM:
            header(sizeof(DEV_BROADCAST_OEM));
            break;
        default:
            header(sizeof(DEV_BROADCAST_HDR));
            break;
        }
        // Rounds up to whole 8-byte words: 39 bytes become (39 + 7) / 8 = 5 words, with the spare
        // byte zero.
        std::vector<std::uint64_t> aligned((bytes.size() + 7) / 8, 0);
        std::memcpy(aligned.data(), bytes.data(), bytes.size());
        return aligned;
    }

    std::mutex lock_;
    std::map<std::uintptr_t, Registration> byId_; // guarded by lock_
    std::uintptr_t next_ = 0xDE0000;              // guarded by lock_
    std::unique_ptr<BroadcastSubscription> subscription_;
};

Registry& TheRegistry() {
    static auto* registry = new Registry; // its subscription lives as long as the process
    return *registry;
}

} // namespace
} // namespace zk3x::devices

HDEVNOTIFY RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags) {
    // With the all-classes bit masked out, nothing else may be set: flags 0 and 4 pass, 1 and 5
    // fail.
    if ((flags & ~DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != DEVICE_NOTIFY_WINDOW_HANDLE ||
        filter == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto* header = static_cast<const DEV_BROADCAST_HDR*>(filter);
    // The size need only reach the name, which is enough to cover the class read below.
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND window = static_cast<HWND>(recipient);
    if (window == nullptr || !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    zk3x::devices::Registration registration;
    registration.window = window;
    registration.allClasses = (flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0;
    // Copied by value, so the caller may free the filter after the call. With allClasses set, it
    // plays no part in matching.
    registration.interfaceClass =
        static_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(filter)->dbcc_classguid;
    SetLastError(ERROR_SUCCESS);
    return zk3x::devices::TheRegistry().Add(registration);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
    if (!zk3x::devices::TheRegistry().Remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
