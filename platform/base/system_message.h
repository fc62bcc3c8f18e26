// System message texts for error codes, and the local memory they are
// returned in. The table has a text for every code in win_errors.h, each
// ending in "\r\n" as the system's texts do.
#pragma once

#include "platform/base/win_types.h"

#include <cstdarg>

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100u;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200u;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400u;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800u;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000u;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000u;
inline constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FFu;

inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD LANG_ENGLISH = 0x09;
inline constexpr WORD SUBLANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr WORD SUBLANG_ENGLISH_US = 0x01;
inline constexpr DWORD MAKELANGID(WORD primary, WORD sub) {
    return (static_cast<DWORD>(sub) << 10) | primary;
}

using HLOCAL = HANDLE;
inline constexpr UINT LMEM_FIXED = 0x0000u;
inline constexpr UINT LMEM_ZEROINIT = 0x0040u;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// Only FORMAT_MESSAGE_FROM_SYSTEM is served (inserts are never expanded);
// any language is accepted and gets the English text. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER `buffer` is really a char** that receives
// memory to free with LocalFree, otherwise the text is copied into `buffer`
// of `size` characters (ERROR_INSUFFICIENT_BUFFER when it doesn't fit).
// Returns the length without the terminator, or 0 with
// ERROR_MR_MID_NOT_FOUND for a code without a text.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* arguments);
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, va_list* arguments);

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Returns null on success, as Windows does.
HLOCAL LocalFree(HLOCAL memory);
