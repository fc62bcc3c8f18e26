/*
 * Holds the rules of a colour set: its built-in values, its stored form, the render mode it brings
 * and how a random set is made. Field numbers the six words in stored order, and Encode and Decode
 * walk a set through it, so that numbering is the storage format and can't change without
 * misreading saved values. Decode starts from the encoded "Midnight Blue", which is also what
 * BuiltInSet falls back to. RandomSet turns a seed, as RandomSeed makes it, into colours through
 * Rand15.
 */
#include "skin-kit/colors/CoolColorSet.h"

#include <algorithm>

std::uint32_t& ColorSet::Field(int index) {
    switch (index) {
    case 0:
        return background;
    case 1:
        return text;
    case 2:
        return statics;
    case 3:
        return peakHigh;
    case 4:
        return peakLow;
    default:
        return renderMode;
    }
}

std::uint32_t ColorSet::Field(int index) const {
    // Shares the switch above; the reference it yields is only read here, so the const set stays
    // unchanged.
    return const_cast<ColorSet*>(this)->Field(index);
}

namespace zk3x::skin::colors {

namespace {

constexpr const wchar_t* kNames[kBuiltInCount] = {
    L"- Default -", L"- Random -", L"- Windows -", L"Midnight Blue", L"Green",   L"Grey 1",
    L"Black/White", L"Grey 2",     L"Hot Metal",   L"Producer",      L"RedStar",
};

constexpr ColorSet Make(COLORREF back, COLORREF text, COLORREF statics, COLORREF high, COLORREF low,
                        std::uint32_t mode) {
    return ColorSet{back, text, statics, high, low, mode};
}

// Row 0 is set number 3: the first three names have no row, so a number is looked up at number -
// kMidnightBlue.
constexpr ColorSet kTable[] = {
    Make(RGB(55, 68, 89), RGB(250, 182, 107), RGB(0, 120, 180), RGB(255, 0, 0), RGB(0, 255, 0), 9),
    Make(RGB(52, 92, 92), RGB(250, 182, 107), RGB(50, 60, 65), RGB(255, 0, 0), RGB(255, 255, 0), 9),
    Make(RGB(78, 78, 78), RGB(201, 201, 201), RGB(116, 186, 186), RGB(96, 194, 194),
         RGB(48, 97, 97), 9),
    Make(RGB(56, 56, 56), RGB(255, 255, 255), RGB(64, 64, 64), RGB(170, 170, 170),
         RGB(102, 102, 102), 8),
    Make(RGB(88, 98, 98), RGB(201, 201, 201), RGB(116, 186, 186), RGB(200, 100, 0), RGB(0, 255, 0),
         9),
    Make(RGB(65, 65, 80), RGB(185, 185, 185), RGB(110, 120, 235), RGB(255, 90, 0), RGB(0, 255, 0),
         9),
    Make(RGB(63, 74, 82), RGB(251, 196, 134), RGB(97, 114, 126), RGB(255, 0, 0), RGB(0, 255, 0), 9),
    Make(RGB(122, 37, 44), RGB(255, 255, 225), RGB(97, 114, 126), RGB(255, 0, 0), RGB(0, 255, 0),
         9),
};

} // namespace

const wchar_t* BuiltInName(int number) {
    return number >= 0 && number < kBuiltInCount ? kNames[number] : L"";
}

ColorSet BuiltInSet(int number) {
    if (number >= kMidnightBlue && number < kBuiltInCount)
        return kTable[number - kMidnightBlue];
    return kTable[0];
}

std::array<std::uint8_t, kStoredSize> Encode(const ColorSet& set) {
    std::array<std::uint8_t, kStoredSize> bytes{};
    for (int word = 0; word < 6; ++word) {
        // Shifting makes the byte order independent of the machine: RGB(52, 92, 92) is 0x005C5C34
        // and is stored as 52, 92, 92, 0.
        const std::uint32_t v = set.Field(word);
        for (int b = 0; b < 4; ++b)
            bytes[static_cast<std::size_t>(word * 4 + b)] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return bytes;
}

ColorSet Decode(const std::uint8_t* bytes, std::size_t size) {
    auto full = Encode(BuiltInSet(kMidnightBlue));
    // Null bytes leave "Midnight Blue" whole, and bytes past the 24th are ignored.
    if (bytes != nullptr)
        std::copy_n(bytes, std::min(size, kStoredSize), full.begin());
    ColorSet set;
    for (int word = 0; word < 6; ++word) {
        std::uint32_t v = 0;
        for (int b = 3; b >= 0; --b)
            v = (v << 8) | full[static_cast<std::size_t>(word * 4 + b)];
        set.Field(word) = v;
    }
    return set;
}

int AppliedMode(int given, int previous) {
    return given | (previous & (RM_FRAME | RM_NOCAPTION)) | RM_AUTOSHADES;
}

int Rand15::Next() {
    // The unsigned product wraps at 32 bits, which the sequence depends on. From seed 1 the state
    // becomes 1103527590, and dividing by 65536 gives 16838.
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ / 65536u) % 32768u);
}

std::uint32_t RandomSeed(std::int64_t first, std::int64_t second) {
    // Both readings are cut to 32 bits before the product, which wraps as well: 0x100000003 and 5
    // give 3 * 5 = 15.
    return static_cast<std::uint32_t>(first) * static_cast<std::uint32_t>(second);
}

ColorSet RandomSet(std::uint32_t seed) {
    Rand15 generator(seed);
    auto draw = [&generator] {
        // Two statements fix which draw is the high one; within a single expression the order of
        // the calls would be open.
        const auto high = static_cast<std::uint32_t>(generator.Next());
        const auto low = static_cast<std::uint32_t>(generator.Next());
        return ((high << 15) + low) & 0xFFFFFFu;
    };
    ColorSet set;
    // The order of these draws is part of the formula: text comes last, unlike in the stored
    // order, and swapping two lines changes the colours of a seed.
    set.background = draw();
    set.statics = draw();
    set.peakHigh = draw();
    set.peakLow = draw();
    set.text = draw();
    set.renderMode = 9;
    return set;
}

} // namespace zk3x::skin::colors
