// The geometry of the slider's level meter: which rectangles of the meter
// are lit for given levels, where the peak-hold line lies, and, between two
// sets of levels, which rectangles change and where their new pixels come
// from. The full paint and the meter-only paint share it, so both light
// exactly the same pixels.
#pragma once

#include "platform/ui/gdi/wingdi.h"

#include <array>
#include <cstddef>

namespace zk3x::skin {

// What the last full paint saw: fixed until the position, range, size,
// style or colours change.
struct SliderMeterLayout {
    RECT channel{}; // the channel shrunk by one pixel: the peak line's frame
    RECT meter{};   // the channel shrunk by two: where bars are lit
    int minimum = 0;
    int maximum = 0;
    bool vertical = false;
    bool columns = false; // the audio slider's two-column meter
};

// The owner's values that the meter shows.
struct SliderMeterLevels {
    int level1 = 0;
    int level2 = 0;
    int peak = 0;
    bool peakLine = false; // an audio slider asked for the peak-hold line

    bool operator==(const SliderMeterLevels&) const = default;
};

// The lit rectangles: one bar, or one per column. Empty ones are zero.
std::array<RECT, 2> LitRectangles(const SliderMeterLayout& layout, int level1, int level2);

// The peak-hold line's two rows, or an empty rectangle when it is not shown.
RECT PeakLineRectangle(const SliderMeterLayout& layout, const SliderMeterLevels& levels);

// Where a changed rectangle's pixels come from: the slider composed with its
// meter dark, with it lit all over, or under a peak-coloured band; the thumb
// lies on top in all three.
enum class MeterSource { Dark, Lit, Peak };

struct MeterCopy {
    RECT rect{};
    MeterSource from = MeterSource::Dark;
};

// At most two pieces a column, the old peak line put back (dark, then lit
// where the columns now are) and the new one.
inline constexpr std::size_t kMaxMeterCopies = 8;

struct MeterChanges {
    std::array<MeterCopy, kMaxMeterCopies> copies{};
    std::size_t count = 0;
    RECT bounds{}; // all copies together; empty when nothing changed
};

// The copies, in order, that turn the meter showing `before` into the one
// showing `after`. Copies later in the list lie over earlier ones.
MeterChanges ChangesBetween(const SliderMeterLayout& layout, const SliderMeterLevels& before,
                            const SliderMeterLevels& after);

} // namespace zk3x::skin
