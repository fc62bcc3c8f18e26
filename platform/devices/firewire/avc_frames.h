// What the backend needs of AV/C over FCP: the two registers, the response
// codes it acts on, how a response is matched to its command, and the plug
// signal format commands that carry the sample rate.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zk3x::devices::firewire::avc {

inline constexpr std::uint64_t kFcpCommandAddress = 0xFFFFF0000B00ull;
inline constexpr std::uint64_t kFcpResponseAddress = 0xFFFFF0000D00ull;
inline constexpr std::uint32_t kFcpRegisterSize = 0x200;

inline constexpr std::uint8_t kControl = 0x00;
inline constexpr std::uint8_t kStatus = 0x01;
inline constexpr std::uint8_t kNotify = 0x03;
inline constexpr std::uint8_t kAccepted = 0x09;
inline constexpr std::uint8_t kStable = 0x0C;
inline constexpr std::uint8_t kChanged = 0x0D;
inline constexpr std::uint8_t kInterim = 0x0F;

inline constexpr std::uint8_t kOutputPlugSignalFormat = 0x18;
inline constexpr std::uint8_t kInputPlugSignalFormat = 0x19;

// Whether `response` answers `command`: the same subunit and opcode and the
// same operands that name the target (function block and channel, company
// and command, plug); the operands that carry values may differ.
bool Answers(std::span<const std::uint8_t> command, std::span<const std::uint8_t> response);
// Two commands that address the same target (a later NOTIFY replaces an earlier one).
bool SameTarget(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// 00 FF 18|19 00 90 sfc FF FF: plug 0 to AM824 at the rate; empty for a
// rate without a code.
std::vector<std::uint8_t> PlugSignalFormatControl(std::uint8_t opcode, std::uint32_t hz);
// The sampling frequency code of IEC 61883-6 (0 32 kHz ... 6 192 kHz), -1 for none.
int SamplingFrequencyCode(std::uint32_t hz);
std::uint32_t RateOfSamplingFrequencyCode(int code); // 0 for none

} // namespace zk3x::devices::firewire::avc
