// The handle table as each thread sees it through its own lookups: an object
// freed anywhere is gone everywhere, and a freed handle names nothing again.
#include "platform/ui/gdi/gdi_object.h"
#include "platform/ui/gdi/wingdi.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace zk3x::gdi {
namespace {

TEST(HandleTable, AnObjectFreedOnOneThreadIsGoneForAnotherThatLookedItUp) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    ASSERT_NE(brush, nullptr);
    bool seenBefore = false, seenAfter = true, penSeen = false;
    std::atomic<int> step{0};
    std::thread other([&] {
        seenBefore = LookupAs<BrushObject>(brush) != nullptr;
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        seenAfter = LookupAs<BrushObject>(brush) != nullptr;
        penSeen = GetObjectType(pen) == OBJ_PEN;
        DeleteObject(pen); // freed here, looked up again there
    });
    while (step != 1)
        std::this_thread::yield();
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
    const auto held = LookupGdiObject(brush);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(LookupGdiObject(brush), nullptr) << "even while a caller still holds it";
    step = 2;
    other.join();
    EXPECT_TRUE(seenBefore);
    EXPECT_FALSE(seenAfter);
    EXPECT_TRUE(penSeen);
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_TRUE(held->removed.IsSet());
}

TEST(HandleTable, LookupsThatShareACacheSlotFindTheirOwnObjects) {
    // Handles 64 slots apart meet in one slot of the per-thread cache.
    std::vector<HBRUSH> brushes;
    for (int i = 0; i < 200; ++i)
        brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 200; ++i) {
            auto brush = LookupAs<BrushObject>(brushes[i]);
            ASSERT_NE(brush, nullptr);
            EXPECT_EQ(brush->color, RGB(i, 0, 0));
        }
    for (int i = 0; i < 200; i += 2)
        DeleteObject(brushes[i]);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(LookupGdiObject(brushes[i]) != nullptr, i % 2 == 1) << i;
    for (int i = 1; i < 200; i += 2)
        DeleteObject(brushes[i]);
}

// What a thread's end runs after its cache went (thread-local objects made
// before it, static destructors) still finds and frees objects.
struct FreesAtThreadEnd {
    HBRUSH brush = nullptr;
    bool* foundAtEnd = nullptr;
    ~FreesAtThreadEnd() {
        if (brush == nullptr)
            return;
        *foundAtEnd = LookupGdiObject(brush) != nullptr;
        DeleteObject(brush);
    }
};
thread_local FreesAtThreadEnd t_freesAtEnd;

TEST(HandleTable, ObjectsAreFoundAndFreedAfterTheThreadsCacheWent) {
    bool foundAtEnd = false;
    HBRUSH brush = nullptr;
    std::thread([&] {
        t_freesAtEnd.foundAtEnd = &foundAtEnd; // made before the cache: ends after it
        brush = CreateSolidBrush(RGB(9, 9, 9));
        ASSERT_NE(LookupGdiObject(brush), nullptr); // now in the thread's cache
        t_freesAtEnd.brush = brush;
    }).join();
    EXPECT_TRUE(foundAtEnd);
    EXPECT_EQ(LookupGdiObject(brush), nullptr);
}

} // namespace
} // namespace zk3x::gdi
