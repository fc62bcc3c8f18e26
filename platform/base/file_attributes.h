// File attributes and deleting files, on Windows-style paths (see
// windows_path.h: backslashes, relative to the current folder, letter case
// ignored).
#pragma once

#include "platform/base/find_file.h"
#include "platform/base/win_types.h"

#include <filesystem>
#include <sys/stat.h>

// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND
// when nothing is there. A file that nobody may write is read-only; names
// beginning with a dot are hidden; other files are archive, folders
// FILE_ATTRIBUTE_DIRECTORY.
DWORD GetFileAttributesW(LPCWSTR path);
DWORD GetFileAttributesA(LPCSTR path);
// Deletes a file (not a folder: ERROR_ACCESS_DENIED, as for a read-only
// file).
BOOL DeleteFileW(LPCWSTR path);
BOOL DeleteFileA(LPCSTR path);

namespace zk3x::base {

// The attributes of an entry as the functions above report them.
DWORD FileAttributesOf(const std::filesystem::path& path, const struct stat& info);
// Seconds and nanoseconds since 1970 as a FILETIME.
FILETIME ToFileTime(const struct timespec& time);

} // namespace zk3x::base
