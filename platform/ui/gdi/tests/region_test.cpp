// Regions against a pixel model: every combination gives the canonical
// banded form that the same set of pixels, built row by row, has.
#include "platform/ui/gdi/region.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace zk3x::gdi {
namespace {

// Bounds the random rectangles: edges run from 0 to 12, so covered pixels run from 0 to 11.
constexpr int kSide = 12;

bool In(const Region& region, int x, int y) {
    return region.Contains(x, y);
}

// The canonical region of the pixels for which `take` holds.
template <class F> Region FromPixels(F take) {
    // Scans one pixel beyond the area on every side, so a combination that spills over an edge
    // would differ. Each pixel becomes its own one-wide span, in row order and left to right, and
    // FromRowSpans has to join neighbours into the canonical form.
    std::vector<Region::RowSpan> spans;
    for (int y = -1; y <= kSide; ++y)
        for (int x = -1; x <= kSide; ++x)
            if (take(x, y))
                spans.push_back({y, x, x + 1});
    return Region::FromRowSpans(spans);
}

// Unites up to three rectangles. A count of zero, or equal opposite edges, gives an empty region,
// so empty operands are tested too.
Region RandomRegion(std::mt19937& random) {
    std::uniform_int_distribution<int> coordinate(0, kSide);
    std::uniform_int_distribution<int> count(0, 3);
    Region region;
    for (int n = count(random); n > 0; --n) {
        int l = coordinate(random), r = coordinate(random);
        int t = coordinate(random), b = coordinate(random);
        region = region.Unite(
            Region(RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}));
    }
    return region;
}

TEST(Regions, CombinationsMatchTheirPixels) {
    // The fixed seed makes a failing round number reproducible.
    std::mt19937 random(7);
    const Region::Op ops[] = {Region::Op::And, Region::Op::Or, Region::Op::Xor, Region::Op::Diff};
    for (int round = 0; round < 3000; ++round) {
        const Region a = RandomRegion(random);
        const Region b = RandomRegion(random);
        for (Region::Op op : ops) {
            const Region got = Region::Combine(a, b, op);
            const Region want = FromPixels([&](int x, int y) {
                const bool ia = In(a, x, y), ib = In(b, x, y);
                switch (op) {
                case Region::Op::And:
                    return ia && ib;
                case Region::Op::Or:
                    return ia || ib;
                case Region::Op::Xor:
                    return ia != ib;
                case Region::Op::Diff:
                    return ia && !ib;
                }
                return false;
            });
            // Compares the stored form, not just coverage: the same pixels cut into different
            // rectangles would fail.
            ASSERT_TRUE(got == want) << "round " << round << " op " << static_cast<int>(op);
            ASSERT_EQ(got.Kind(), want.Kind());
        }
    }
}

TEST(Regions, OneRectangleGrowsAndCopiesKeepTheirOwnRectangles) {
    Region one(RECT{0, 0, 4, 4});
    Region copy = one;
    ASSERT_EQ(copy.Rects().size(), 1u);
    // Columns 4 and 5 stay uncovered, so the two rectangles cannot merge into one.
    Region two = one.Unite(Region(RECT{6, 0, 8, 4}));
    ASSERT_EQ(two.Rects().size(), 2u);
    Region twoCopy = two;
    // Moving the copy must leave the rectangles of two where they were.
    twoCopy.Offset(1, 1);
    EXPECT_EQ(two.Rects()[0].left, 0);
    EXPECT_EQ(twoCopy.Rects()[0].left, 1);
    EXPECT_EQ(twoCopy.Rects()[1].left, 7);
    copy = two; // one rectangle becomes two, and back
    EXPECT_TRUE(copy == two);
    copy = one;
    EXPECT_TRUE(copy == one);
    EXPECT_EQ(copy.Bounds().right, 4);
    // Left equals right, so the region is empty although the rectangle is six rows tall.
    EXPECT_TRUE(Region(RECT{3, 3, 3, 9}).Empty());
}

} // namespace
} // namespace zk3x::gdi
