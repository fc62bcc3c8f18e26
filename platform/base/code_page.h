// Conversions between wide text and the code pages of the 8-bit interfaces.
// The system's ANSI code page is UTF-8 (65001): the A forms of this platform
// take and give UTF-8, so CP_ACP, CP_THREAD_ACP and CP_OEMCP are UTF-8. The
// Western code page 1252, Latin-1 (28591) and US-ASCII (20127) are known
// too, for text that names them.
#pragma once

#include "platform/base/win_types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

UINT GetACP();
UINT GetOEMCP();

// Lengths are in characters (wide) and bytes (multibyte); -1 for a
// NUL-terminated input, which converts the NUL too. With a zero output size
// the size needed is returned. 0 with ERROR_INSUFFICIENT_BUFFER when the
// output is too small, ERROR_INVALID_PARAMETER for an unknown code page.
// Characters the code page lacks become `defaultChar` (or '?') and set
// `usedDefaultChar`; for UTF-8 both must be null, as on Windows.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR bytes,
                        int byteSize, LPCSTR defaultChar, BOOL* usedDefaultChar);
// Malformed input becomes U+FFFD, or with MB_ERR_INVALID_CHARS fails with
// ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide,
                        int wideSize);
