// Searching a folder for files by a name pattern, as the programs list their
// scene files: "Scenes\*.sce" finds "a.sce" and "B.SCE". The folder part is a
// Windows-style path (see windows_path.h: backslashes, relative to the
// current folder, letter case ignored); the last component is a pattern in
// which '*' stands for any run of characters and '?' for one, matched without
// regard to letter case. A pattern ending in ".*" also matches names without
// a dot ("*.*" matches everything). Entries come in name order, letter case
// ignored; "." and ".." are among them when the pattern matches them.
#pragma once

#include "platform/base/win_types.h"

#include <string_view>

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using WIN32_FIND_DATA = WIN32_FIND_DATAW;
using LPWIN32_FIND_DATA = WIN32_FIND_DATAW*;

// The first match, or INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (no
// match), ERROR_PATH_NOT_FOUND (no such folder) or ERROR_INVALID_PARAMETER.
// A name too long for cFileName is skipped.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
// FALSE with ERROR_NO_MORE_FILES after the last match.
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);

namespace zk3x::base {

// The pattern rule above, for one name.
bool MatchesFilePattern(std::wstring_view pattern, std::wstring_view name);

} // namespace zk3x::base
