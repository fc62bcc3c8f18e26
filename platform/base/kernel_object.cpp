/*
 * Keeps the process-wide handle table and the lock and condition shared by all waits. The table
 * has its own lock, separate from WaitLock, and it covers only lookups and changes of the map.
 * ReferenceObject hands out shared ownership, so an object removed from the table lives until its
 * last reference goes.
 */
#include "platform/base/kernel_object.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"

#include <unordered_map>

namespace zk3x::base {
namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Windows hands out multiples of 4; 0 and -1 are never valid.
    std::uintptr_t next = 0x100;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable; // outlives static destructors
    return *table;
}

} // namespace

// Never deleted, like the table, so waits during static destruction still find it.
std::mutex& WaitLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::condition_variable& WaitCondition() {
    static std::condition_variable* condition = new std::condition_variable;
    return *condition;
}

void NotifyWaiters() {
    WaitCondition().notify_all();
}

HANDLE InsertObject(std::shared_ptr<KernelObject> object) {
    auto& table = Table();
    std::lock_guard guard(table.lock);
    // Values only count up (0x100, 0x104, 0x108), so a closed handle doesn't come to name a newer
    // object.
    const std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> ReferenceObject(HANDLE handle) {
    auto& table = Table();
    std::lock_guard guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

bool RemoveObject(HANDLE handle) {
    // Its place before `guard` matters: locals are destroyed in reverse order, so the lock is
    // released before the object's destructor runs.
    std::shared_ptr<KernelObject> doomed; // destroyed outside the table lock
    auto& table = Table();
    std::lock_guard guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table.objects.end())
        return false;
    doomed = std::move(it->second);
    table.objects.erase(it);
    return true;
}

std::size_t OpenHandleCount() {
    auto& table = Table();
    std::lock_guard guard(table.lock);
    return table.objects.size();
}

} // namespace zk3x::base

BOOL CloseHandle(HANDLE handle) {
    if (!zk3x::base::RemoveObject(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
