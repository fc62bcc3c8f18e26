/*
 * Hands out window handles from blocks of 4096 numbers and finds the process behind a handle. A
 * counter file in the meeting folder, advanced under a file lock, gives out the blocks, and a file
 * per block under "owners" records who took it. Allocation touches these files only when its
 * current block runs out. Lookup goes the other way, from the handle's upper bits to the owner
 * record, with a per-process cache in front for repeated sends.
 */
#include "platform/window/handle_allocator.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace zk3x::window::detail {
namespace {

constexpr std::uint32_t kBlockBits = 12;
constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
// 0x80000000 >> 12 is 0x80000, so the last block is 0x7FFFF and the highest handle 0x7FFFFFFF.
constexpr std::uint32_t kLastBlock = (0x80000000u >> kBlockBits) - 1;

// Five hex digits hold every block up to kLastBlock; block 18 becomes "00012". Writer and reader
// of the owner records must both use this name.
std::string BlockName(std::uint32_t block) {
    char name[16];
    std::snprintf(name, sizeof name, "%05x", block);
    return name;
}

// Takes the next block from the shared counter; 0 when the folder can't be
// used (then a block from the pid keeps handles unique at least in practice).
std::uint32_t TakeSharedBlock() {
    const auto folder = MeetingFolder();
    if (folder.empty())
        return 0;
    const auto counterPath = folder / "handle-blocks";
    const int fd = ::open(counterPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return 0;
    std::uint32_t block = 0;
    // The lock spans reading and rewriting the counter, so two processes can't take the same
    // number.
    if (::flock(fd, LOCK_EX) == 0) {
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        unsigned long last = 0;
        // An empty or unreadable counter counts as 0, which makes the first block 1.
        if (n > 0)
            last = std::strtoul(text, nullptr, 10);
        block = static_cast<std::uint32_t>(last) + 1;
        if (block > kLastBlock || block == 0)
            block = 1;
        const std::string next = std::to_string(block) + "\n";
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, next.data(), next.size(), 0) != static_cast<ssize_t>(next.size()))
            block = 0;
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    if (block == 0)
        return 0;
    const auto owners = folder / "owners";
    ::mkdir(owners.c_str(), 0700);
    // The record is written before any handle of the block is given out, so a peer that receives
    // one can look up its owner.
    if (!WriteFileAtomically(owners / BlockName(block), Format(SelfIdentity()) + "\n"))
        return 0;
    return block;
}

struct Allocator {
    std::mutex lock;
    pid_t pid = 0;
    std::uint32_t block = 0;
    std::uint32_t next = kBlockSize; // exhausted: take a block first
};

} // namespace

std::uint32_t AllocateWindowHandle() {
    static Allocator& allocator = *new Allocator;
    std::lock_guard guard(allocator.lock);
    // The inherited block still belongs to the parent; going on with it would give both processes
    // the same handles.
    if (allocator.pid != ::getpid()) { // a forked child starts afresh
        allocator.pid = ::getpid();
        allocator.next = kBlockSize;
    }
    for (;;) {
        if (allocator.next >= kBlockSize) {
            std::uint32_t block = TakeSharedBlock();
            if (block == 0)
                block = 1 + static_cast<std::uint32_t>(::getpid()) % kLastBlock;
            allocator.block = block;
            allocator.next = 0;
        }
        // Block 0x12 with next at 5 gives 0x12005. Block 0xF ends in 0xFFFF, which is skipped, and
        // the loop then takes a new block.
        const std::uint32_t handle = (allocator.block << kBlockBits) | allocator.next++;
        if (handle != 0 && handle != 0xFFFF)
            return handle;
    }
}

std::optional<ProcessIdentity> OwnerOfHandle(std::uint32_t handle) {
    const std::uint32_t block = handle >> kBlockBits;
    if (block == 0 || block > kLastBlock)
        return std::nullopt;
    const auto folder = MeetingFolder();
    if (folder.empty())
        return std::nullopt;
    auto record = ReadSmallFile(folder / "owners" / BlockName(block));
    if (!record)
        return std::nullopt;
    auto identity = ParseIdentity(*record);
    if (!identity || !IsRunning(*identity))
        return std::nullopt;
    return identity;
}

namespace {

// Owners by block, for the sends that follow the first: reading the owner
// record and the process's start time costs more than a send itself.
struct OwnerCache {
    std::mutex lock;
    pid_t pid = 0;
    std::unordered_map<std::uint32_t, ProcessIdentity> owners;
};

OwnerCache& Owners() {
    static OwnerCache& cache = *new OwnerCache;
    return cache;
}

} // namespace

std::optional<ProcessIdentity> RememberedOwnerOfHandle(std::uint32_t handle) {
    const std::uint32_t block = handle >> kBlockBits;
    auto& cache = Owners();
    {
        std::lock_guard guard(cache.lock);
        if (cache.pid != ::getpid()) { // a forked child starts afresh
            cache.pid = ::getpid();
            cache.owners.clear();
        }
        auto it = cache.owners.find(block);
        if (it != cache.owners.end())
            return it->second;
    }
    // The files are read without the lock. Two threads may look up the same block at once, and the
    // later one just stores its answer over the other's.
    auto owner = OwnerOfHandle(handle);
    // Failures aren't remembered, so the next call looks again.
    if (owner) {
        std::lock_guard guard(cache.lock);
        if (cache.owners.size() >= 4096) // peers come and go: don't grow for ever
            cache.owners.clear();
        cache.owners[block] = *owner;
    }
    return owner;
}

void ForgetOwnerOfHandle(std::uint32_t handle) {
    auto& cache = Owners();
    std::lock_guard guard(cache.lock);
    // Forgets the owner for all handles of the block, not just this one.
    cache.owners.erase(handle >> kBlockBits);
}

} // namespace zk3x::window::detail
