// Global memory blocks, as programs use them for data they build in memory
// and hand to the system (dialog templates, clipboard-style buffers). A
// fixed block's handle is its address; a moveable block's handle is a token
// that GlobalLock turns into the address, counting the locks. Blocks are
// never moved, so a pointer stays valid until the block is freed.
#pragma once

#include "platform/base/win_types.h"

using HGLOBAL = HANDLE;

inline constexpr UINT GMEM_FIXED = 0x0000u;
inline constexpr UINT GMEM_MOVEABLE = 0x0002u;
inline constexpr UINT GMEM_ZEROINIT = 0x0040u;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// GlobalFlags: the lock count sits in the low byte.
inline constexpr UINT GMEM_LOCKCOUNT = 0x00FFu;
inline constexpr UINT GMEM_INVALID_HANDLE = 0x8000u;

// Null with ERROR_NOT_ENOUGH_MEMORY when the block can't be had. A block of
// 0 bytes still has an address.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address (a moveable block's lock count goes up), or null with
// ERROR_INVALID_HANDLE for a handle that is no block.
LPVOID GlobalLock(HGLOBAL memory);
// TRUE while a moveable block stays locked; FALSE when the count reached 0
// (last error NO_ERROR) or the block was not locked (ERROR_NOT_LOCKED).
BOOL GlobalUnlock(HGLOBAL memory);
// Null on success; the handle itself, with ERROR_INVALID_HANDLE, when it is
// no block (so freeing twice is reported, not a crash).
HGLOBAL GlobalFree(HGLOBAL memory);
// The size asked for, 0 for a handle that is no block.
SIZE_T GlobalSize(HGLOBAL memory);
// The handle of the block at `address` (its first byte), or null.
HGLOBAL GlobalHandle(LPCVOID address);
// The lock count in the low byte, or GMEM_INVALID_HANDLE.
UINT GlobalFlags(HGLOBAL memory);
