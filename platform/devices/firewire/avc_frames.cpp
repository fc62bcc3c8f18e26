#include "platform/devices/firewire/avc_frames.h"

#include <algorithm>
#include <initializer_list>

namespace zk3x::devices::firewire::avc {
namespace {

constexpr std::uint8_t kFunctionBlock = 0xB8;
constexpr std::uint8_t kVendorDependent = 0x00;
constexpr std::uint8_t kStreamFormat = 0x2F;
constexpr std::uint8_t kSelector = 0x80;
constexpr std::uint8_t kFeature = 0x81;

constexpr std::uint32_t kRates[] = {32000, 44100, 48000, 88200, 96000, 176400, 192000};

// The operand bytes that name what a command addresses.
std::vector<std::size_t> TargetBytes(std::span<const std::uint8_t> c) {
    std::vector<std::size_t> bytes = {1, 2};
    if (c.size() < 3)
        return bytes;
    auto add = [&](std::initializer_list<std::size_t> more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
    };
    switch (c[2]) {
    case kFunctionBlock:
        add({3, 4, 5, 6});
        if (c.size() > 3 && c[3] == kFeature)
            add({7, 8});
        else if (c.size() > 3 && c[3] == kSelector)
            add({8});
        break;
    case kVendorDependent:
        add({3, 4, 5, 6});
        break;
    case kStreamFormat:
        add({3, 4, 5, 6, 7});
        break;
    case kOutputPlugSignalFormat:
    case kInputPlugSignalFormat:
        add({3});
        break;
    default:
        break;
    }
    return bytes;
}

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() < 3 || b.size() < 3)
        return false;
    for (std::size_t i : TargetBytes(a)) {
        const bool inA = i < a.size(), inB = i < b.size();
        if (inA != inB || (inA && a[i] != b[i]))
            return false;
    }
    return true;
}

} // namespace

bool Answers(std::span<const std::uint8_t> command, std::span<const std::uint8_t> response) {
    return SameBytes(command, response);
}

bool SameTarget(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return SameBytes(a, b);
}

int SamplingFrequencyCode(std::uint32_t hz) {
    for (std::size_t i = 0; i < std::size(kRates); ++i)
        if (kRates[i] == hz)
            return static_cast<int>(i);
    return -1;
}

std::uint32_t RateOfSamplingFrequencyCode(int code) {
    return code >= 0 && static_cast<std::size_t>(code) < std::size(kRates)
               ? kRates[static_cast<std::size_t>(code)]
               : 0;
}

std::vector<std::uint8_t> PlugSignalFormatControl(std::uint8_t opcode, std::uint32_t hz) {
    const int code = SamplingFrequencyCode(hz);
    if (code < 0)
        return {};
    return {kControl, 0xFF, opcode, 0x00, 0x90, static_cast<std::uint8_t>(code), 0xFF, 0xFF};
}

} // namespace zk3x::devices::firewire::avc
