// What the panel knows of the unit it controls: the values of the last
// reading or change (also what a scene file stores, in this order) and the
// devices the server reported.
#pragma once

#include <array>
#include <cstdint>

// Line IDs of a ZK32: six stereo mixer strips, left then right, then the
// four outputs and the master output.
namespace LineId {
inline constexpr std::uint32_t AnalogInL = 0;
inline constexpr std::uint32_t DigitalInL = 2;
inline constexpr std::uint32_t DawIn12L = 4;
inline constexpr std::uint32_t DawIn34L = 6;
inline constexpr std::uint32_t DawIn56L = 8;
inline constexpr std::uint32_t MixerMasterL = 10;
inline constexpr std::uint32_t Output1 = 12;
inline constexpr std::uint32_t Output4 = 15;
inline constexpr std::uint32_t MasterOut = 16;
inline constexpr std::uint32_t Count = 17;
// Marks a Level write made for both sides of a linked stereo pair.
inline constexpr std::uint32_t PairFlag = 0x10000000;
} // namespace LineId

// Destinations of SourceForOutXX.
namespace OutputId {
inline constexpr std::uint32_t AnalogOut12 = 0;
inline constexpr std::uint32_t AnalogOut34 = 1;
inline constexpr std::uint32_t DigitalOut = 2;
inline constexpr std::uint32_t Count = 3;
} // namespace OutputId

// Source codes an output can take.
namespace SourceCode {
inline constexpr std::uint32_t DawIn12 = 0;
inline constexpr std::uint32_t DawIn34 = 1;
inline constexpr std::uint32_t AnalogIn = 2;
inline constexpr std::uint32_t DigitalIn = 3;
inline constexpr std::uint32_t DigitalMixer = 4;
inline constexpr std::uint32_t DawIn56 = 5;  // Digital Out only
inline constexpr std::uint32_t NonAudio = 6; // Digital Out only
} // namespace SourceCode

inline constexpr std::uint32_t kPanelFamily = 8; // ZK32

struct PanelSettings {
    std::array<std::int32_t, LineId::Count> levels{};
    std::array<std::int32_t, LineId::Count> mutes{};
    std::array<std::uint32_t, OutputId::Count> routing{};
    std::int32_t spare = 0;
    std::int32_t analogMono = 0;
    std::int32_t clockSource = 0; // 0 internal, 1 external
    std::uint32_t sampleRate = 0; // Hz
};

struct DeviceList {
    static constexpr std::size_t kCapacity = 4;
    std::int32_t count = 0;
    std::uint32_t currentDevice = 0; // 0: no device is controlled
    std::array<std::uint32_t, kCapacity> handles{};
};
