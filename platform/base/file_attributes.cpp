#include "platform/base/file_attributes.h"

#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/base/windows_path.h"

#include <cerrno>
#include <unistd.h>

namespace zk3x::base {
namespace {

DWORD MissingError(const std::filesystem::path& path) {
    struct stat folder {};
    const auto parent = path.parent_path();
    if (!parent.empty() && ::stat(parent.c_str(), &folder) != 0)
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

DWORD Attributes(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : MissingError(path));
        return INVALID_FILE_ATTRIBUTES;
    }
    return FileAttributesOf(path, info);
}

BOOL Delete(const std::filesystem::path& path) {
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(path.c_str()) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

} // namespace

DWORD FileAttributesOf(const std::filesystem::path& path, const struct stat& info) {
    DWORD attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    const std::string name = path.filename().string();
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (!S_ISDIR(info.st_mode))
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    return attributes;
}

FILETIME ToFileTime(const struct timespec& time) {
    // 1601-01-01 to 1970-01-01 in 100-nanosecond steps.
    constexpr std::uint64_t kEpochDifference = 116444736000000000ull;
    const std::uint64_t ticks = kEpochDifference +
                                static_cast<std::uint64_t>(time.tv_sec) * 10000000ull +
                                static_cast<std::uint64_t>(time.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

} // namespace zk3x::base

DWORD GetFileAttributesW(LPCWSTR path) {
    if (path == nullptr || *path == L'\0') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return zk3x::base::Attributes(zk3x::base::ResolveWindowsPath(std::wstring_view(path)));
}

DWORD GetFileAttributesA(LPCSTR path) {
    if (path == nullptr || *path == '\0') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return zk3x::base::Attributes(zk3x::base::ResolveWindowsPath(std::string_view(path)));
}

BOOL DeleteFileW(LPCWSTR path) {
    if (path == nullptr || *path == L'\0') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return zk3x::base::Delete(zk3x::base::ResolveWindowsPath(std::wstring_view(path)));
}

BOOL DeleteFileA(LPCSTR path) {
    if (path == nullptr || *path == '\0') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return zk3x::base::Delete(zk3x::base::ResolveWindowsPath(std::string_view(path)));
}
