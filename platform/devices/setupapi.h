// Device-interface enumeration in the shape of SetupAPI: a set of the present
// interfaces of a class, enumerated by index, each with a detail record that
// holds its device path.
#pragma once

#include "platform/base/win_types.h"

using HDEVINFO = void*;
inline const HDEVINFO INVALID_HDEVINFO = reinterpret_cast<HDEVINFO>(static_cast<LONG_PTR>(-1));

inline constexpr DWORD DIGCF_DEFAULT = 0x00000001u;
inline constexpr DWORD DIGCF_PRESENT = 0x00000002u;
inline constexpr DWORD DIGCF_ALLCLASSES = 0x00000004u;
inline constexpr DWORD DIGCF_PROFILE = 0x00000008u;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010u;

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;

// The fixed part is 8 bytes on 64-bit Windows (cbSize and the first
// character, padded); DevicePath runs on past the end of the structure.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;
    CHAR DevicePath[4];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_A = SP_DEVICE_INTERFACE_DETAIL_DATA_A*;
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 8);

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND parent, DWORD flags);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* interfaceClass,
                                 DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA interfaceData);
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                      LPDWORD requiredSize, PSP_DEVINFO_DATA device);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
