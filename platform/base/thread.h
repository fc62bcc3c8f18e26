// Threads behind handles. A thread's handle is waitable and becomes signalled
// when the thread ends, so waiting on it joins it. Closing the handle of a
// running thread only drops the handle: the thread runs on to its end.
#pragma once

#include "platform/base/win_types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
inline constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000u;
inline constexpr DWORD STILL_ACTIVE = 259;

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// Security attributes are ignored; a stack size of 0 takes the default. With
// CREATE_SUSPENDED the routine starts at the first ResumeThread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE startAddress, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId);
// Returns the previous suspend count, or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the routine's return value.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// The priority is remembered and reported back; scheduling is left alone.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// A pseudo-handle meaning "the calling thread" (needs no CloseHandle); the
// priority functions accept it.
HANDLE GetCurrentThread();
DWORD GetThreadId(HANDLE thread);
// Unique among all threads of the machine while they live.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
