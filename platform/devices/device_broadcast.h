// Device-change broadcasts: the records that WM_DEVICECHANGE carries, and the
// process-wide stream of them that the driver backend publishes. The window
// system turns the stream into WM_DEVICECHANGE messages for the windows that
// registered for a class (RegisterDeviceNotificationA); this layer knows
// nothing of windows.
#pragma once

#include "platform/base/win_types.h"

#include <functional>
#include <memory>
#include <string>

inline constexpr UINT WM_DEVICECHANGE = 0x0219;
inline constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WPARAM DBT_DEVICEQUERYREMOVE = 0x8001;
inline constexpr WPARAM DBT_DEVICEQUERYREMOVEFAILED = 0x8002;
inline constexpr WPARAM DBT_DEVICEREMOVEPENDING = 0x8003;
inline constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr DWORD DBT_DEVTYP_OEM = 0x00000000u;
inline constexpr DWORD DBT_DEVTYP_VOLUME = 0x00000002u;
inline constexpr DWORD DBT_DEVTYP_PORT = 0x00000003u;
inline constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 0x00000005u;
inline constexpr DWORD DBT_DEVTYP_HANDLE = 0x00000006u;
inline constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x00000000u;
inline constexpr DWORD DEVICE_NOTIFY_ALL_INTERFACE_CLASSES = 0x00000004u;

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};
using PDEV_BROADCAST_HDR = DEV_BROADCAST_HDR*;

struct DEV_BROADCAST_DEVICEINTERFACE_A {
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    char dbcc_name[1]; // runs on past the structure, NUL-terminated
};
using PDEV_BROADCAST_DEVICEINTERFACE_A = DEV_BROADCAST_DEVICEINTERFACE_A*;

// The records of the other device types; Windows sends them to every window
// whatever it registered for.
struct DEV_BROADCAST_VOLUME {
    DWORD dbcv_size;
    DWORD dbcv_devicetype;
    DWORD dbcv_reserved;
    DWORD dbcv_unitmask;
    WORD dbcv_flags;
};

struct DEV_BROADCAST_PORT_A {
    DWORD dbcp_size;
    DWORD dbcp_devicetype;
    DWORD dbcp_reserved;
    char dbcp_name[1]; // runs on past the structure, NUL-terminated
};

struct DEV_BROADCAST_OEM {
    DWORD dbco_size;
    DWORD dbco_devicetype;
    DWORD dbco_reserved;
    DWORD dbco_identifier;
    DWORD dbco_suppfunc;
};

using HDEVNOTIFY = void*;

namespace zk3x::devices {

// One broadcast as the backend publishes it.
struct DeviceBroadcast {
    WPARAM event = 0; // DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE, ...
    DWORD deviceType = DBT_DEVTYP_DEVICEINTERFACE;
    GUID interfaceClass{}; // for DBT_DEVTYP_DEVICEINTERFACE
    std::string name;      // the device path, upper case as Windows sends it
    DWORD unitMask = 0;    // for DBT_DEVTYP_VOLUME
};

// Unsubscribes when destroyed.
class BroadcastSubscription {
public:
    virtual ~BroadcastSubscription() = default;
};

using BroadcastListener = std::function<void(const DeviceBroadcast&)>;

// Listeners are called on the backend's thread, one broadcast at a time, in
// the order the broadcasts happen. A listener must not block for long.
std::unique_ptr<BroadcastSubscription> SubscribeDeviceBroadcasts(BroadcastListener listener);

// Publishes a broadcast to every listener (used by the backends).
void PublishDeviceBroadcast(const DeviceBroadcast& broadcast);

} // namespace zk3x::devices
