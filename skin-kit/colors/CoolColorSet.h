// A colour set: what a user can change about the skin, five primary
// colours and the render mode, and the built-in sets the colour dialog
// offers. Its stored form is the six 32-bit words in this order, 24 bytes
// little-endian.
#pragma once

#include "platform/base/win_types.h"
#include "skin-kit/CoolColors.h"

#include <array>
#include <cstdint>
#include <string>

struct ColorSet {
    std::uint32_t background = 0; // COOL_BACK
    std::uint32_t text = 0;       // COOL_TEXT
    std::uint32_t statics = 0;    // COOL_LUM
    std::uint32_t peakHigh = 0;   // COOL_PEAK_HIGH
    std::uint32_t peakLow = 0;    // COOL_PEAK_LOW
    std::uint32_t renderMode = 0;

    // The five colours in stored order: roles 0, 8, 4, 11, 10.
    std::uint32_t& Field(int index);
    std::uint32_t Field(int index) const;
    bool operator==(const ColorSet&) const = default;
};
static_assert(sizeof(ColorSet) == 24);

namespace zk3x::skin::colors {

// The roles the five colours set, in stored order.
inline constexpr std::array<int, 5> kSetRoles{COOL_BACK, COOL_TEXT, COOL_LUM, COOL_PEAK_HIGH,
                                              COOL_PEAK_LOW};
inline constexpr std::size_t kStoredSize = 24;

// The built-in sets, numbered as the preset list's item data; user sets
// follow from kFirstUserSet on.
inline constexpr int kDefaultSet = 0;
inline constexpr int kRandomSet = 1;
inline constexpr int kWindowsSet = 2;
inline constexpr int kMidnightBlue = 3;
inline constexpr int kBlackWhite = 6;
inline constexpr int kBuiltInCount = 11;
inline constexpr int kFirstUserSet = 11;

// The display name of a built-in set, empty outside 0..10.
const wchar_t* BuiltInName(int number);
// The table's values of sets 3 to 10; "Midnight Blue" for any other number
// (the colours every skin starts with).
ColorSet BuiltInSet(int number);

// The stored form, and back. A value shorter than 24 bytes fills what it
// holds; the rest keeps "Midnight Blue".
std::array<std::uint8_t, kStoredSize> Encode(const ColorSet& set);
ColorSet Decode(const std::uint8_t* bytes, std::size_t size);

// The mode a set brings when applied: its own, with RM_FRAME and
// RM_NOCAPTION kept from before and RM_AUTOSHADES always on.
int AppliedMode(int given, int previous);

// The 15-bit generator the random set's formula is made for (the C
// standard's own example generator), so that a seed gives the same colours
// on every machine.
class Rand15 {
public:
    explicit Rand15(std::uint32_t seed) : state_(seed) {}
    int Next();

private:
    std::uint32_t state_;
};

// The seed of a random set: two successive readings of the time in seconds,
// their low 32 bits multiplied.
std::uint32_t RandomSeed(std::int64_t first, std::int64_t second);
// Background, static controls, peak high, peak low and text, each
// ((draw << 15) + draw) & 0xFFFFFF; mode 9.
ColorSet RandomSet(std::uint32_t seed);

} // namespace zk3x::skin::colors
