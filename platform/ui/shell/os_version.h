// The operating-system version query. The answer is the NT family (platform
// 2) with the running kernel's release as major, minor and build number
// ("6.1.27-amd64" gives 6, 1, 27), so version texts show the real system.
#pragma once

#include "platform/base/win_types.h"

#include <filesystem>
#include <string>
#include <string_view>

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr BYTE VER_NT_WORKSTATION = 1;

// dwOSVersionInfoSize must be the size of OSVERSIONINFOW or OSVERSIONINFOEXW
// (ERROR_INSUFFICIENT_BUFFER otherwise). The service-pack text is empty.
BOOL GetVersionExW(LPOSVERSIONINFOW info);
BOOL GetVersionExA(LPOSVERSIONINFOA info);

namespace zk3x::shell {

struct KernelVersion {
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
};
// "6.1.0-18-amd64" gives 6, 1, 0; missing numbers are 0.
KernelVersion ParseKernelRelease(const char* release);

// The running kernel's release text ("6.1.0-18-amd64"); empty when unknown.
std::wstring KernelRelease();
// The distribution's name as its users know it, from os-release
// (/etc/os-release, else /usr/lib/os-release): PRETTY_NAME, else NAME with
// VERSION; empty without either file.
std::wstring DistributionName();
// The name above from the text of an os-release file (shell-style
// assignments; values may be quoted, with backslash escapes in double
// quotes).
std::wstring ParseDistributionName(std::string_view osRelease);

namespace testing {
// Reads os-release from this file instead (empty: the system's files).
void SetOsReleaseFile(const std::filesystem::path& file);
} // namespace testing

} // namespace zk3x::shell
