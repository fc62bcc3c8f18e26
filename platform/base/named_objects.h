// Mutexes and semaphores. Unnamed ones are private to the process; named ones
// are shared by all processes of the user (the single-instance checks of the
// programs rely on it): creating a name that exists opens the existing object
// and reports ERROR_ALREADY_EXISTS, and a name lives as long as some process
// holds a handle to it; a process that ends, even by a crash, lets go of its
// handles and of a mutex it owned (the next owner's wait reports
// WAIT_ABANDONED_0). A mutex is re-entrant for its owning thread.
//
// Mutexes and semaphores share one namespace of names: a mutex name can't
// be reopened as a semaphore (ERROR_INVALID_HANDLE). Names are case-sensitive;
// a leading "Local\" is the default namespace and is dropped.
#pragma once

#include "platform/base/win_types.h"

#include <string>
#include <string_view>

inline constexpr DWORD SYNCHRONIZE = 0x00100000u;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001u;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;
inline constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002u;
inline constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003u;

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// Null with ERROR_FILE_NOT_FOUND when no object has the name.
HANDLE OpenMutexA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
// ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                        LPCSTR name);
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                        LPCWSTR name);
HANDLE OpenSemaphoreA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
HANDLE OpenSemaphoreW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
// ERROR_TOO_MANY_POSTS (and no change) when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

namespace zk3x::base {
// The file-system name a kernel object name is kept under (no path
// separators, never "." or ".."), for tests and diagnostics.
std::string NamedObjectFileName(std::string_view name);
} // namespace zk3x::base
