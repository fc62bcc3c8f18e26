#include "platform/base/global_memory.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Addresses are 16-byte aligned, moveable tokens never are, so the two kinds
// of handle can't be mistaken for each other.
constexpr std::size_t kAlignment = 16;
constexpr std::uintptr_t kTokenTag = 0x4;

struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};

struct Block {
    std::unique_ptr<void, FreeBlock> memory;
    SIZE_T size = 0;
    bool moveable = false;
    UINT locks = 0;
};

struct Table {
    std::mutex lock;
    std::map<HGLOBAL, Block> blocks;
    std::map<const void*, HGLOBAL> byAddress;
    std::uintptr_t nextToken = 1;
};

Table& Blocks() {
    static Table* table = new Table; // lives as long as the process
    return *table;
}

Block* Find(Table& t, HGLOBAL memory) {
    auto it = t.blocks.find(memory);
    return it == t.blocks.end() ? nullptr : &it->second;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    const std::size_t rounded =
        ((bytes == 0 ? 1 : bytes) + kAlignment - 1) / kAlignment * kAlignment;
    if (rounded < bytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = std::aligned_alloc(kAlignment, rounded);
    if (raw == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT)
        std::memset(raw, 0, rounded);
    Table& t = Blocks();
    std::lock_guard guard(t.lock);
    HGLOBAL handle = raw;
    const bool moveable = (flags & GMEM_MOVEABLE) != 0;
    if (moveable)
        handle = reinterpret_cast<HGLOBAL>((t.nextToken++ << 4) | kTokenTag);
    Block block;
    block.memory.reset(raw);
    block.size = bytes;
    block.moveable = moveable;
    t.byAddress[raw] = handle;
    t.blocks.emplace(handle, std::move(block));
    return handle;
}

LPVOID GlobalLock(HGLOBAL memory) {
    Table& t = Blocks();
    std::lock_guard guard(t.lock);
    Block* block = Find(t, memory);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (block->moveable && block->locks < GMEM_LOCKCOUNT)
        ++block->locks;
    return block->memory.get();
}

BOOL GlobalUnlock(HGLOBAL memory) {
    Table& t = Blocks();
    std::lock_guard guard(t.lock);
    Block* block = Find(t, memory);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!block->moveable || block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    Table& t = Blocks();
    std::lock_guard guard(t.lock);
    auto it = t.blocks.find(memory);
    if (it == t.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    t.byAddress.erase(it->second.memory.get());
    t.blocks.erase(it);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    Table& t = Blocks();
    std::lock_guard guard(t.lock);
    const Block* block = Find(t, memory);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->size;
}

HGLOBAL GlobalHandle(LPCVOID address) {
    Table& t = Blocks();
    std::lock_guard guard(t.lock);
    auto it = t.byAddress.find(address);
    if (it == t.byAddress.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

UINT GlobalFlags(HGLOBAL memory) {
    Table& t = Blocks();
    std::lock_guard guard(t.lock);
    const Block* block = Find(t, memory);
    if (block == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    return block->locks;
}
