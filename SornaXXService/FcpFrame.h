// The AV/C command frames the server sends in FCP, built from their parts:
// the function-block commands of the audio subunit (feature and selector
// blocks), the stream-format commands and the vendor-dependent commands of the
// units. Values enter a frame as their low byte.
#pragma once

#include "platform/base/win_types.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

namespace avc {

// ctype of a command.
inline constexpr BYTE kControl = 0x00;
inline constexpr BYTE kStatus = 0x01;
inline constexpr BYTE kNotify = 0x03;
// Response codes the server tests.
inline constexpr BYTE kNotImplemented = 0x08;
inline constexpr BYTE kAccepted = 0x09;
inline constexpr BYTE kStable = 0x0C; // IMPLEMENTED/STABLE
inline constexpr BYTE kInterim = 0x0F;

inline constexpr BYTE kAudioSubunit = 0x08; // audio subunit, ID 0
inline constexpr BYTE kUnit = 0xFF;

inline constexpr BYTE kVendorDependent = 0x00;
inline constexpr BYTE kStreamFormat = 0x2F;
inline constexpr BYTE kFunctionBlock = 0xB8;

inline constexpr BYTE kSelectorBlock = 0x80;
inline constexpr BYTE kFeatureBlock = 0x81;
inline constexpr BYTE kCurrent = 0x10; // control attribute
inline constexpr BYTE kSelectorLength = 0x02;
inline constexpr BYTE kVolumeControl = 0x02; // control data: 2 bytes, 1/256 dB big-endian
inline constexpr BYTE kMuteControl = 0x01;   // control data: 1 byte
inline constexpr BYTE kSelectorControl = 0x01;

inline constexpr BYTE kMuted = 0x70;
inline constexpr BYTE kUnmuted = 0x60;

// The stream-format subfunctions: the plug's current format and, for the
// notification of a change, its counterpart.
inline constexpr BYTE kFormatCurrent = 0xC0;
inline constexpr BYTE kFormatChange = 0xC1;

// Vendor-dependent command codes after the units' company id.
inline constexpr BYTE kSyncState = 0x21;
inline constexpr BYTE kStoreSettings = 0x22;
inline constexpr BYTE kMidiRemoteChannel = 0x23;
inline constexpr BYTE kMidiControl = 0x24;
inline constexpr BYTE kDefaultRouting = 0x25;

} // namespace avc

// One command frame, at most 12 bytes in this system.
class FcpFrame {
public:
    static constexpr std::size_t kCapacity = 12;

    constexpr FcpFrame(std::initializer_list<BYTE> bytes) : size_(bytes.size()) {
        std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), kCapacity), bytes_.begin());
        if (size_ > kCapacity)
            size_ = kCapacity;
    }

    constexpr const BYTE* data() const { return bytes_.data(); }
    constexpr std::size_t size() const { return size_; }

    // The volume of a feature block's channel (0 = master): the level in
    // whole decibels is the high byte.
    static constexpr FcpFrame Volume(BYTE ctype, DWORD block, DWORD channel, DWORD level = 0) {
        return {ctype,
                avc::kAudioSubunit,
                avc::kFunctionBlock,
                avc::kFeatureBlock,
                Low(block),
                avc::kCurrent,
                avc::kSelectorLength,
                Low(channel),
                avc::kVolumeControl,
                2,
                Low(level),
                0x00};
    }
    static constexpr FcpFrame Mute(BYTE ctype, DWORD block, DWORD channel, BYTE data = 0) {
        return {ctype,
                avc::kAudioSubunit,
                avc::kFunctionBlock,
                avc::kFeatureBlock,
                Low(block),
                avc::kCurrent,
                avc::kSelectorLength,
                Low(channel),
                avc::kMuteControl,
                1,
                data};
    }
    // A selector block's input plug; a STATUS asks with plug 0.
    static constexpr FcpFrame Selector(BYTE ctype, DWORD block, DWORD plug = 0) {
        return {ctype,
                avc::kAudioSubunit,
                avc::kFunctionBlock,
                avc::kSelectorBlock,
                Low(block),
                avc::kCurrent,
                avc::kSelectorLength,
                Low(plug),
                avc::kSelectorControl};
    }
    // The stream state, by stream selector; some units take the command
    // without one.
    static constexpr FcpFrame StreamState(BYTE ctype, BYTE selector, bool withSelector) {
        if (!withSelector)
            return {ctype, avc::kUnit, avc::kVendorDependent, 0x00, 0x07, 0xF5, 0x00, 0x00};
        return {ctype, avc::kUnit, avc::kVendorDependent, 0x00, 0x07, 0xF5, 0x00, 0x00, selector};
    }
    // The stream format of the unit's isochronous plug 1.
    static constexpr FcpFrame UnitFormat(BYTE ctype, BYTE subfunction) {
        return {ctype, avc::kUnit, avc::kStreamFormat, subfunction, 0x00, 0x00, 0x00, 0x01,
                0xFF,  0xFF};
    }
    // The stream format of the audio subunit's plug.
    static constexpr FcpFrame SubunitFormat(BYTE ctype) {
        return {ctype,
                avc::kAudioSubunit,
                avc::kStreamFormat,
                avc::kFormatCurrent,
                0x01,
                0x02,
                0x80,
                0x08,
                0x00,
                0xFF};
    }
    // A vendor-dependent command of the units' company (01 02 03).
    static constexpr FcpFrame Vendor(BYTE ctype, BYTE command) {
        return {ctype, avc::kUnit, avc::kVendorDependent, 0x01, 0x02, 0x03, command};
    }
    static constexpr FcpFrame Vendor(BYTE ctype, BYTE command, DWORD operand) {
        return {ctype, avc::kUnit, avc::kVendorDependent, 0x01, 0x02, 0x03, command, Low(operand)};
    }
    static constexpr FcpFrame Vendor(BYTE ctype, BYTE command, DWORD first, DWORD second) {
        return {ctype,      avc::kUnit, avc::kVendorDependent, 0x01, 0x02, 0x03, command,
                Low(first), Low(second)};
    }

    static constexpr BYTE Low(DWORD value) { return static_cast<BYTE>(value & 0xFF); }

private:
    std::array<BYTE, kCapacity> bytes_{};
    std::size_t size_;
};
