// The contract with the FireWire audio driver as the server sees it: the
// interface class, the control codes under their driver names, the layout of
// each request's buffers and the result codes of the two channels that talk to
// it (CFwaCtrl per unit, CFwaStaticDevice once).
//
// Every multi-byte field of a driver buffer is a little-endian 32-bit word
// whatever the host's byte order, so the buffers are byte arrays with word
// accessors rather than structs of native integers.
#pragma once

#include "platform/base/win_types.h"
#include "platform/devices/device_io.h"
#include "platform/devices/fwa_driver.h"

#include <cstddef>

inline constexpr GUID GUID_FWA_DEVICE_INTERFACE = zk3x::devices::kFwaInterfaceClass;
inline constexpr const char* FWA_STATIC_DEVICE_PATH = zk3x::devices::kFwaStaticDevicePath;

// Unit channel.
inline constexpr DWORD IOCTL_FWA_FCP_REQUEST = zk3x::devices::fwa::kFcpRequest;
inline constexpr DWORD IOCTL_FWA_GET_FCP_NOTIFICATION = zk3x::devices::fwa::kGetFcpNotification;
inline constexpr DWORD IOCTL_FWA_SET_NOTIFY_EVENT = zk3x::devices::fwa::kSetNotifyEvent;
inline constexpr DWORD IOCTL_FWA_CLEAR_NOTIFY_EVENT = zk3x::devices::fwa::kClearNotifyEvent;
inline constexpr DWORD IOCTL_FWA_READ_BLOCK = zk3x::devices::fwa::kReadBlock;
// Static control device.
inline constexpr DWORD IOCTL_FWA_GET_DEVICE_LIST = zk3x::devices::fwa::kGetDeviceList;
inline constexpr DWORD IOCTL_FWA_GET_DEVICE_ENTRY = zk3x::devices::fwa::kGetDeviceEntry;
inline constexpr DWORD IOCTL_FWA_SET_DEVICE_ENTRY = zk3x::devices::fwa::kSetDeviceEntry;
inline constexpr DWORD IOCTL_FWA_HALT_STREAMING = zk3x::devices::fwa::kHaltStreaming;
inline constexpr DWORD IOCTL_FWA_RESUME_STREAMING = zk3x::devices::fwa::kResumeStreaming;
inline constexpr DWORD IOCTL_FWA_GET_SAMPLE_RATE = zk3x::devices::fwa::kGetSampleRate;
inline constexpr DWORD IOCTL_FWA_SET_SAMPLE_RATE = zk3x::devices::fwa::kSetSampleRate;
inline constexpr DWORD IOCTL_FWA_GET_RESERVE = zk3x::devices::fwa::kGetReserve;
inline constexpr DWORD IOCTL_FWA_SET_RESERVE = zk3x::devices::fwa::kSetReserve;
inline constexpr DWORD IOCTL_FWA_GET_BUFFER = zk3x::devices::fwa::kGetBuffer;
inline constexpr DWORD IOCTL_FWA_SET_BUFFER = zk3x::devices::fwa::kSetBuffer;

// The codes as the units' driver defines them (device type 0x8088).
static_assert(IOCTL_FWA_FCP_REQUEST == 0x80883004);
static_assert(IOCTL_FWA_GET_FCP_NOTIFICATION == 0x80883008);
static_assert(IOCTL_FWA_SET_NOTIFY_EVENT == 0x8088300C);
static_assert(IOCTL_FWA_CLEAR_NOTIFY_EVENT == 0x80883010);
static_assert(IOCTL_FWA_READ_BLOCK == 0x80882C56);
static_assert(IOCTL_FWA_GET_DEVICE_LIST == 0x80882860);
static_assert(IOCTL_FWA_GET_DEVICE_ENTRY == 0x80882920);
static_assert(IOCTL_FWA_SET_DEVICE_ENTRY == 0x80882924);
static_assert(IOCTL_FWA_HALT_STREAMING == 0x80882A04);
static_assert(IOCTL_FWA_RESUME_STREAMING == 0x80882A00);
static_assert(IOCTL_FWA_GET_SAMPLE_RATE == 0x808828C0);
static_assert(IOCTL_FWA_SET_SAMPLE_RATE == 0x808828C4);
static_assert(IOCTL_FWA_GET_RESERVE == 0x80882A80);
static_assert(IOCTL_FWA_SET_RESERVE == 0x80882A84);
static_assert(IOCTL_FWA_GET_BUFFER == 0x80882A88);
static_assert(IOCTL_FWA_SET_BUFFER == 0x80882A8C);

// Results of the channels: 0 is success; anything else is either a system
// error passed through or one of these.
inline constexpr DWORD FWA_E_OPEN_FAILED = 0xE0008001;
inline constexpr DWORD FWA_E_NOT_OPEN = 0xE0008002;
inline constexpr DWORD FWA_E_TIMEOUT = 0xE0008003;
inline constexpr DWORD FWA_E_INVALID_ARG = 0xE0008008;
inline constexpr DWORD FWA_E_NO_MORE_DEVICES = 0xE0008010;
inline constexpr DWORD FWA_E_NO_MEMORY = 0xE0008020;
inline constexpr DWORD FWA_E_ALREADY_OPEN = 0xE0000030;
inline constexpr DWORD FWA_E_NO_EVENT = 0xE0000100;
inline constexpr DWORD FWA_E_REQUEST_FAILED = 0xE0000001;

// A little-endian 32-bit word inside a driver buffer.
struct LeWord {
    BYTE bytes[4];

    constexpr operator DWORD() const {
        return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
               (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    }
    constexpr LeWord& operator=(DWORD value) {
        bytes[0] = static_cast<BYTE>(value);
        bytes[1] = static_cast<BYTE>(value >> 8);
        bytes[2] = static_cast<BYTE>(value >> 16);
        bytes[3] = static_cast<BYTE>(value >> 24);
        return *this;
    }
};
static_assert(sizeof(LeWord) == 4);

inline constexpr DWORD FCP_FRAME_SIZE = 512;
// The driver holds each FCP transaction this long; the server never changes it.
inline constexpr DWORD FCP_REQUEST_TIMEOUT = 2000;

// Input of IOCTL_FWA_FCP_REQUEST.
struct FcpRequest {
    LeWord timeout;
    LeWord length; // frame bytes that follow
    BYTE frame[FCP_FRAME_SIZE];
};
static_assert(sizeof(FcpRequest) == 520 &&
              sizeof(FcpRequest) == zk3x::devices::fwa::kFcpRequestSize);

// Output of IOCTL_FWA_FCP_REQUEST and IOCTL_FWA_GET_FCP_NOTIFICATION; byte 0
// of the frame is the AV/C response code. The length is the driver's and is
// not consulted.
struct FcpResponse {
    LeWord length;
    BYTE frame[FCP_FRAME_SIZE];
};
static_assert(sizeof(FcpResponse) == 516 &&
              sizeof(FcpResponse) == zk3x::devices::fwa::kFcpResponseSize);

// Input of IOCTL_FWA_READ_BLOCK; the output is the data, `length` bytes.
struct ReadBlockRequest {
    LeWord addressLow;
    LeWord addressHigh; // 16 bits used
    LeWord length;
    LeWord reserved;
};
static_assert(sizeof(ReadBlockRequest) == zk3x::devices::fwa::kReadBlockRequestSize);

inline constexpr DWORD FWA_MAX_DEVICES = 64;

// Output of IOCTL_FWA_GET_DEVICE_LIST.
struct DeviceListReply {
    LeWord count;
    LeWord entries[FWA_MAX_DEVICES];
};
static_assert(sizeof(DeviceListReply) == 260 &&
              sizeof(DeviceListReply) == zk3x::devices::fwa::kDeviceListSize);

// Output of IOCTL_FWA_GET_DEVICE_ENTRY, input of IOCTL_FWA_SET_DEVICE_ENTRY.
// Only the display name is ours; every other byte goes back as it came.
struct DeviceEntry {
    static constexpr std::size_t kNameOffset = 8;
    static constexpr std::size_t kNameCapacity = 432 - kNameOffset;

    BYTE bytes[432];

    char* Name() { return reinterpret_cast<char*>(bytes + kNameOffset); }
    const char* Name() const { return reinterpret_cast<const char*>(bytes + kNameOffset); }
};
static_assert(sizeof(DeviceEntry) == zk3x::devices::fwa::kDeviceEntrySize &&
              DeviceEntry::kNameOffset == zk3x::devices::fwa::kDeviceEntryNameOffset);

// Output of IOCTL_FWA_GET_SAMPLE_RATE: the rate in Hz is word 1.
struct SampleRateReply {
    LeWord words[11];
};
static_assert(sizeof(SampleRateReply) == zk3x::devices::fwa::kSampleRateReplySize);

// Input of IOCTL_FWA_SET_SAMPLE_RATE: a word 0, then the rate in Hz.
struct SampleRateRequest {
    LeWord zero;
    LeWord rate;
};
static_assert(sizeof(SampleRateRequest) == zk3x::devices::fwa::kSampleRateRequestSize);

// The ASIO buffer records of IOCTL_FWA_GET/SET_RESERVE and _GET/SET_BUFFER.
struct BufferRecord {
    LeWord words[4];
};
static_assert(sizeof(BufferRecord) == zk3x::devices::fwa::kBufferRecordSize);
