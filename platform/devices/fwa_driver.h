// What the FireWire audio driver offers at its device interface and its
// control device: the interface class, the control codes and the sizes of
// their buffers. Every backend answers these requests; buffers are byte arrays
// of little-endian 32-bit words.
#pragma once

#include "platform/base/win_types.h"
#include "platform/devices/device_io.h"

#include <cstdint>
#include <vector>

namespace zk3x::devices {

// {B0A71EE0-ADE1-4149-A0CB-154FBC5BE26E}
inline constexpr GUID kFwaInterfaceClass = {
    0xB0A71EE0, 0xADE1, 0x4149, {0xA0, 0xCB, 0x15, 0x4F, 0xBC, 0x5B, 0xE2, 0x6E}};
// The system's audio device category (KSCATEGORY_AUDIO), where the audio
// drivers of every maker register their interfaces.
inline constexpr GUID kAudioCategory = {
    0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

inline constexpr const char* kFwaStaticDevicePath = "\\\\.\\{B0A71EE0-ADE1-4149-A0CB-154FBC5BE26E}";
inline constexpr const char* kFwaInterfaceClassText = "{b0a71ee0-ade1-4149-a0cb-154fbc5be26e}";
inline constexpr const char* kAudioCategoryText = "{6994ad04-93ef-11d0-a3cc-00a0c9223196}";

namespace fwa {

inline constexpr DWORD kDeviceType = 0x8088;
inline constexpr DWORD Code(DWORD function, DWORD method = METHOD_BUFFERED) {
    return CTL_CODE(kDeviceType, function, method, FILE_ANY_ACCESS);
}

inline constexpr DWORD kFcpRequest = Code(0xC01);
inline constexpr DWORD kGetFcpNotification = Code(0xC02);
inline constexpr DWORD kSetNotifyEvent = Code(0xC03);
inline constexpr DWORD kClearNotifyEvent = Code(0xC04);
inline constexpr DWORD kReadBlock = Code(0xB15, METHOD_OUT_DIRECT);
inline constexpr DWORD kGetDeviceList = Code(0xA18);
inline constexpr DWORD kGetDeviceEntry = Code(0xA48);
inline constexpr DWORD kSetDeviceEntry = Code(0xA49);
inline constexpr DWORD kHaltStreaming = Code(0xA81);
inline constexpr DWORD kResumeStreaming = Code(0xA80);
inline constexpr DWORD kGetSampleRate = Code(0xA30);
inline constexpr DWORD kSetSampleRate = Code(0xA31);
inline constexpr DWORD kGetReserve = Code(0xAA0);
inline constexpr DWORD kSetReserve = Code(0xAA1);
inline constexpr DWORD kGetBuffer = Code(0xAA2);
inline constexpr DWORD kSetBuffer = Code(0xAA3);
static_assert(kFcpRequest == 0x80883004 && kReadBlock == 0x80882C56 && kSetBuffer == 0x80882A8C);

// A short name of a control code for logs ("FCP_REQUEST"), or null.
const char* CodeName(DWORD code);

inline constexpr DWORD kFrameCapacity = 512;
inline constexpr DWORD kFcpRequestSize = 520;  // timeout, length, frame
inline constexpr DWORD kFcpResponseSize = 516; // length, frame
inline constexpr DWORD kReadBlockRequestSize = 16;
inline constexpr DWORD kMaxDevices = 64;
inline constexpr DWORD kDeviceListSize = 4 + 4 * kMaxDevices;
inline constexpr DWORD kDeviceEntrySize = 432;
inline constexpr DWORD kDeviceEntryNameOffset = 8;
inline constexpr DWORD kSampleRateReplySize = 44;
inline constexpr DWORD kSampleRateRequestSize = 8;
inline constexpr DWORD kBufferRecordSize = 16;

// The firmware area of a unit that the block read reaches.
inline constexpr std::uint64_t kFirmwareAddress = 0xFFFFC8020000ull;
inline constexpr DWORD kFirmwareAreaSize = 104;
inline constexpr DWORD kFirmwareVersionOffset = 52;

inline DWORD ReadWord(const std::uint8_t* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
// Word `index` of a request's input, 0 past its end.
inline DWORD WordAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    return bytes.size() >= 4 * (index + 1) ? ReadWord(bytes.data() + 4 * index) : 0;
}
inline void WriteWord(std::uint8_t* p, DWORD value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

} // namespace fwa
} // namespace zk3x::devices
