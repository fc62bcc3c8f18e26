/*
 * Checks the global memory functions on fixed blocks, whose handle is their address, and on
 * moveable blocks, whose handle differs from it. The tests follow a block from allocation through
 * locking to freeing, then pass in handles that are no block.
 */
#include "platform/base/global_memory.h"
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

TEST(GlobalMemoryTest, FixedAndMoveableBlocksGiveZeroedAlignedMemoryOfTheirSize) {
    for (UINT flags : {GPTR, GHND}) {
        SCOPED_TRACE(flags);
        HGLOBAL block = GlobalAlloc(flags, 100);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), 100u);
        auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 4, 0u)
            << "templates need DWORD alignment";
        EXPECT_TRUE(std::all_of(bytes, bytes + 100, [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(GlobalHandle(bytes), block);
        // The two sides must agree: the address differs from the handle for the moveable block and
        // equals it for the fixed one.
        EXPECT_EQ((flags & GMEM_MOVEABLE) != 0, static_cast<void*>(bytes) != block);
        GlobalUnlock(block);
        // Null means the block was freed; a failed free hands the handle back.
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

TEST(GlobalMemoryTest, MoveableBlocksCountLocksAndKeepTheirAddress) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    void* first = GlobalLock(block);
    void* second = GlobalLock(block);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);
    EXPECT_TRUE(GlobalUnlock(block));
    // A stale error is planted so that NO_ERROR below can only come from GlobalUnlock itself. The
    // count goes from 2 to 1 (true), to 0 (false without an error), and the third call fails with
    // ERROR_NOT_LOCKED.
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), NO_ERROR) << "the last unlock is no failure";
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, HandlesThatAreNoBlockAreRefusedNotFollowed) {
    HGLOBAL block = GlobalAlloc(GHND, 4);
    ASSERT_EQ(GlobalFree(block), nullptr);
    int local = 0;
    // A freed handle, a stack address and null. Each must be looked up among the live blocks
    // before use, as reading through it could crash.
    for (HGLOBAL bad : {block, static_cast<HGLOBAL>(&local), static_cast<HGLOBAL>(nullptr)}) {
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GlobalFree(bad), bad);
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE);
    }
    EXPECT_EQ(GlobalHandle(&local), nullptr);
}

TEST(GlobalMemoryTest, AnEmptyBlockStillHasAnAddress) {
    // Null means a failed allocation, so a block of 0 bytes still needs a real address.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

} // namespace
