/*
 * Keeps a process-wide table of interface snapshots and serves device enumeration from it. A
 * caller makes a set, which copies the driver backend's paths for one class, walks it by index
 * until ERROR_NO_MORE_ITEMS, fetches a detail record for a member, and destroys the set at the
 * end. The enumeration step leaves the member's position in the interface record and the detail
 * step reads it back, so both calls must be given the same set. Table access runs under one lock,
 * and failures are reported through the last error.
 */
#include "platform/devices/setupapi.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/devices/driver_backend.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zk3x::devices {
namespace {

inline constexpr DWORD SPINT_ACTIVE = 0x00000001u;

// A snapshot of the present interfaces of one class, taken when the set is
// made; later arrivals and removals don't change it, as on Windows.
struct DeviceInfoSet {
    GUID interfaceClass{};
    std::vector<std::string> paths;
};

// Handles are plain numbers looked up in the map, not pointers to sets, so a stale handle fails
// the lookup instead of being dereferenced. The counter only moves forward: the first set gets
// 0x5E70000, the next 0x5E70004.
struct SetTable {
    std::mutex lock;
    std::map<std::uintptr_t, DeviceInfoSet> sets;
    std::uintptr_t next = 0x5E70000;
};

// The table is never deleted, so calls made while static objects are being destroyed at exit still
// find it.
SetTable& Sets() {
    static SetTable* table = new SetTable;
    return *table;
}

std::uintptr_t Key(HDEVINFO set) {
    return reinterpret_cast<std::uintptr_t>(set);
}

} // namespace
} // namespace zk3x::devices

using zk3x::devices::Key;
using zk3x::devices::Sets;

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR, HWND, DWORD flags) {
    if ((flags & DIGCF_DEVICEINTERFACE) == 0 || classGuid == nullptr) {
        // Device sets by setup class are not needed by this system.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HDEVINFO;
    }
    zk3x::devices::DeviceInfoSet set;
    set.interfaceClass = *classGuid;
    // The backend is asked before the table lock is taken, so its work neither blocks other
    // callers nor nests inside this lock.
    set.paths = zk3x::devices::CurrentDriverBackend()->InterfacePaths(*classGuid);
    auto& table = Sets();
    std::lock_guard guard(table.lock);
    const auto key = table.next;
    table.next += 4;
    table.sets.emplace(key, std::move(set));
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HDEVINFO>(key);
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA, const GUID* interfaceClass,
                                 DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA interfaceData) {
    auto& table = Sets();
    std::lock_guard guard(table.lock);
    auto it = table.sets.find(Key(set));
    if (it == table.sets.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (interfaceClass == nullptr || interfaceData == nullptr ||
        interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto& info = it->second;
    // Asking for a class other than the set's own ends like running past the last member, so an
    // enumeration loop simply finds nothing.
    if (!(*interfaceClass == info.interfaceClass) || memberIndex >= info.paths.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    interfaceData->InterfaceClassGuid = info.interfaceClass;
    interfaceData->Flags = zk3x::devices::SPINT_ACTIVE;
    interfaceData->Reserved = memberIndex + 1; // which member the detail call asks for
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                      LPDWORD requiredSize, PSP_DEVINFO_DATA device) {
    auto& table = Sets();
    std::lock_guard guard(table.lock);
    auto it = table.sets.find(Key(set));
    if (it == table.sets.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const auto& info = it->second;
    // Reserved holds the index plus one, so a zero-filled record that was never enumerated is
    // refused. Member 0 arrives here as 1 and reads paths[0].
    if (interfaceData == nullptr || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
        interfaceData->Reserved == 0 || interfaceData->Reserved > info.paths.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string& path = info.paths[interfaceData->Reserved - 1];
    // The size counts from the start of DevicePath, not from the padded structure size: a
    // 40-character path needs 4 + 40 + 1 = 45 bytes.
    const DWORD needed = static_cast<DWORD>(
        offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
    // The size is written before the buffer checks, so a first call with a null detail and size 0
    // fails with ERROR_INSUFFICIENT_BUFFER but tells the caller how much to allocate.
    if (requiredSize != nullptr)
        *requiredSize = needed;
    if (device != nullptr) {
        if (device->cbSize != sizeof(SP_DEVINFO_DATA)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        device->ClassGuid = info.interfaceClass;
        device->DevInst = static_cast<DWORD>(interfaceData->Reserved);
    }
    if (detail == nullptr) {
        if (detailSize != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // cbSize is the size of the fixed structure, 8, however large the buffer is; detailSize
    // carries the buffer's real size.
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (detailSize < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    auto& table = Sets();
    std::lock_guard guard(table.lock);
    // A handle that is unknown or was already destroyed erases nothing and is reported as invalid.
    if (table.sets.erase(Key(set)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
